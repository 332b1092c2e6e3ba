// The one modal message box of the system: an icon, a text in the text
// view's markup, an optional "Do not show this message again" check and a
// row of buttons chosen by bit flags.  The box answers with the flag of the
// pressed button; closing it (or Escape) answers MSGBOX_CANCEL.
//
// showMessageBox and showMessageBoxRequest may be called from any thread:
// the box is built, run and deleted on the GUI thread through
// messagebox_gui_runner.
#pragma once

#include "platform/FXString.h"
#include "platform/look/FXZWindow.h"

#include <vector>

#include <fx.h>

class FXZTextView;

// Message types: the icon, the default title and the default buttons.
enum : FXint {
  MSGBOX_TYPE_ERROR = 0,
  MSGBOX_TYPE_INFORMATION = 1,
  MSGBOX_TYPE_CONFIRMATION = 2,
  MSGBOX_TYPE_WARNING = 3,
  MSGBOX_TYPE_WARNING_DONTSHOW = 4,  // with the check; remembered under the request's key
};

// Button flags; the box answers with one of them.
enum : FXuint {
  MSGBOX_OK = 0x1,
  MSGBOX_CANCEL = 0x2,
  MSGBOX_YES = 0x4,
  MSGBOX_NO = 0x8,
  MSGBOX_QUIT = 0x10,
  MSGBOX_REBOOT = 0x20,
  MSGBOX_RETRY = 0x40,
  MSGBOX_IGNORE = 0x80,
  MSGBOX_IGNORE_ALL = 0x100,
  MSGBOX_CUSTOM1 = 0x200,
  MSGBOX_CUSTOM2 = 0x400,
  MSGBOX_CUSTOM3 = 0x800,
  MSGBOX_CUSTOM4 = 0x1000,
  MSGBOX_BUTTONS = 0x1FFF,
};

// Bits 28-31 of the flags: the position, among the buttons placed, of the
// default button.
inline constexpr FXuint MSGBOX_DEFAULT_SHIFT = 28;
constexpr FXuint msgboxDefaultButton(FXuint position) { return position << MSGBOX_DEFAULT_SHIFT; }

struct FXZMessageBoxRequest {
  FX::FXWindow* owner = nullptr;  // the box belongs to it (the root window will do)
  FXint type = MSGBOX_TYPE_INFORMATION;
  FXString text;          // markup of the text view
  FXString title;         // empty: the type's title
  FXuint flags = 0;       // button flags and default position; 0: the type's buttons
  FXString buttonLabels;  // the custom buttons' labels, separated by TABs
  FXString key;           // settings entry of the check's answer; empty: not remembered
};

// Runs `function(argument)` on the GUI thread, waits for it and returns its
// result.  The application installs its own; the default runs the function
// at once on the GUI thread (the process's main thread) and, on any other
// thread, answers MSGBOX_CANCEL without running it.
using FXZGuiRunner = FXint (*)(FXint (*function)(void*), void* argument);
extern FXZGuiRunner messagebox_gui_runner;
FXint messageBoxRunHere(FXint (*function)(void*), void* argument);

// Fetches a built-in icon by the address of its PNG data, once per
// application.  The application installs its image cache; the default
// keeps a cache of its own.
using FXZIconSource = FX::FXIcon* (*)(FX::FXApp* app, const void* pngData);
extern FXZIconSource messagebox_icon_source;
// The image options the icons are made with.  Not opaque: the toolkit cuts
// an icon's shape from its alpha channel, so that its transparent parts
// show the box's background.  (The application's cache reads options 0 as
// opaque; keeping the pixels changes nothing of the drawing.)
inline constexpr FXuint messageBoxIconOptions = FX::IMAGE_KEEP;
// Their transparent colour; with the options above it is not looked at.
inline constexpr FX::FXColor messageBoxIconTransparent = FXRGBA(0, 0, 0, 255);

// The settings section of the check's answers.
inline constexpr const char* messageBoxDontShowSection = "DontShow";
// Widest box a long text makes.
inline constexpr FXint messageBoxWidthLimit = 450;
// Narrowest button.
inline constexpr FXint messageBoxButtonMinWidth = 80;

FXuint showMessageBox(FX::FXWindow* owner, FXint type, const FXString& text, const FXString& title = FXString(),
                      FXuint flags = 0, const FXString& buttonLabels = FXString());
FXuint showMessageBoxRequest(const FXZMessageBoxRequest& request);

class FXZMessageBox : public FXZDialog {
  FXDECLARE(FXZMessageBox)
 public:
  enum {
    ID_DONTSHOW = FX::FXDialogBox::ID_LAST,
    // A button's command id is ID_BUTTON + its flag.
    ID_BUTTON,
    ID_LAST = FXuint(ID_BUTTON) + MSGBOX_CUSTOM4 + 1,
  };
  static constexpr FXuint commandOf(FXuint flag) { return FXuint(ID_BUTTON) + flag; }

  // A box for the request's fields, not yet created on the display: the
  // type's icon, title and buttons (for flags 0), the check for type 4.
  // GUI thread.
  static FXZMessageBox* create(FX::FXWindow* owner, FXint type, const FXString& text, const FXString& title,
                               FXuint flags, const FXString& buttonLabels, const FXString& key);

  // Markup that the text view rejects is shown as plain text.
  FXZMessageBox(FX::FXWindow* owner, const FXString& title, const FXString& text, FXuint flags, FX::FXIcon* icon,
                FXuint options, const FXString& buttonLabels, bool withCheck, const FXString& key);
  // A box of its own on the screen, owned by no window.
  FXZMessageBox(FX::FXApp* app, const FXString& title, const FXString& text, FXuint flags, FX::FXIcon* icon,
                FXuint options, const FXString& buttonLabels, bool withCheck, const FXString& key);

  using FXZDialog::create;

  void layout() override;
  FXint getDefaultWidth() override;
  FXint getDefaultHeight() override;
  // Gives every button the widest one's width, at least 80.
  virtual void equalizeButtons();

  bool isDontShowChecked() const { return dontShowChecked; }
  FX::FXHorizontalFrame* getButtonRow() const { return buttonRow; }
  FXZTextView* getTextView() const { return textView; }
  const std::vector<FX::FXButton*>& getButtons() const { return buttons; }
  FX::FXCheckButton* getDontShowCheck() const { return dontShowCheck; }
  FX::FXLabel* getIconLabel() const { return iconLabel; }

  long onCmdDontShow(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdButton(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  FXZMessageBox() = default;

 private:
  void build(const FXString& text, FXuint flags, FX::FXIcon* icon, const FXString& buttonLabels, bool withCheck);
  // The width the text view gets in a box `boxWidth` wide.
  FXint textViewWidthFor(FXint boxWidth) const;

  FX::FXHorizontalFrame* buttonRow = nullptr;
  FX::FXHorizontalFrame* messageRow = nullptr;
  FX::FXLabel* iconLabel = nullptr;
  FXZTextView* textView = nullptr;
  FX::FXCheckButton* dontShowCheck = nullptr;
  std::vector<FX::FXButton*> buttons;
  bool dontShowChecked = false;
  bool buttonsOutOfDate = true;
  FXString key;
};
