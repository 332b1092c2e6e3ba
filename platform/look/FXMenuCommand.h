// The system's menu command: a menu entry with its accelerator text at the
// right and an icon column at least 22 pixels wide, which shows the entry's
// check or radio mark when it has one.  The marks are three-frame strips
// (normal, active, disabled) shared by all commands while any is created.
#pragma once

#include "platform/look/FXMenuCaption.h"

// Menu command states.
enum : FXuint {
  MENUSTATE_CHECK = 0x10,  // shows the check mark
  MENUSTATE_RADIO = 0x20,  // shows the radio mark
};

// The narrowest icon column of a menu command.
constexpr FXint MenuIconColumn = 22;

class FXMenuCommand : public FXZMenuEntry<FX::FXMenuCommand> {
  FXDECLARE(FXMenuCommand)
 protected:
  FXMenuCommand() = default;

 public:
  // `text` is "label\taccelerator\thelp".
  FXMenuCommand(FX::FXComposite* parent, const FXString& text, FX::FXIcon* icon = nullptr,
                FX::FXObject* target = nullptr, FX::FXSelector sel = 0, FXuint opts = 0);
  ~FXMenuCommand() override;

  void create() override;
  void destroy() override;

  FXint getTextAreaWidth(FXint width) override;
  FXint getIconWidth() override;
  FXint getDefaultWidth() override;

  void setAccelText(const FXString& text);
  const FXString& getAccelText() const { return accel16; }

  // The check and radio marks (MENUSTATE_* bits).
  void setCheck(FXbool checked);
  FXbool getCheck() const { return (menuState & MENUSTATE_CHECK) != 0; }
  void setRadioCheck(FXbool checked);
  FXbool getRadioCheck() const { return (menuState & MENUSTATE_RADIO) != 0; }
  FXuint getMenuState() const { return menuState; }

  // ID_CHECK and ID_UNCHECK (from the target's update) set the check mark.
  long onCheck(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUncheck(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  // The accelerator acts on the command as its target has it now: the
  // update pass that enables it may not have run since the state changed
  // (keys typed faster than the loop goes idle), and a key the command
  // takes must not be dropped for a stale grey.
  long onAccel(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;

  // Where the mark goes: centred in the icon column.
  FXint markX();
  FXint markY();

  // The shared marks, null while no command is created (or the image could
  // not be made: the mark is then drawn with lines).
  static FX::FXImage* getCheckMark() { return checkMark; }
  static FX::FXImage* getRadioMark() { return radioMark; }
  static FXint getCreatedCount() { return created; }

 protected:
  void drawIndicator(FXDCWindow* dc) override;

 private:
  void release();
  void drawLineMark(FXDCWindow* dc, bool radio);

  FXString accel16;
  FXuint menuState = 0;
  bool counted = false;

  static FX::FXImage* checkMark;
  static FX::FXImage* radioMark;
  static FXint created;
};
