/*
 * Builds the message box and runs it on the GUI thread. A caller fills an FXZMessageBoxRequest,
 * and showMessageBoxRequest hands runRequest to the installed GUI runner. runRequest answers at
 * once from the settings for a remembered warning, otherwise creates the box, runs it modally and
 * stores the check's answer. The box lays its buttons out from the flags in a fixed order and
 * gives them one common width. It wraps its text to the width it will have, and turns each button
 * press or close into a modal result.
 */
#include "platform/dialogs/FXZMessageBox.h"

#include "platform/dialogs/message_icons.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXCheckButton.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXZApp.h"
#include "platform/resources/message_catalog.h"
#include "platform/textview/FXZTextView.h"
#include "platform/textview/markup_parser.h"
#include "resources/message_ids.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

#include <FXPNGIcon.h>

// Button presses, the close box, Escape (ID_CANCEL) and the check are all routed here; the button
// range covers every id from commandOf(MSGBOX_OK) to commandOf(MSGBOX_CUSTOM4).
FXDEFMAP(FXZMessageBox) FXZMessageBoxMap[] = {
    FXMAPFUNC(FX::SEL_COMMAND, FXZMessageBox::ID_DONTSHOW, FXZMessageBox::onCmdDontShow),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL, FXZMessageBox::onCmdButton),
    // The toolkit's dialog takes the close box straight to its own cancel,
    // which would answer 0.
    FXMAPFUNC(FX::SEL_CLOSE, 0, FXZMessageBox::onCmdButton),
    FXMAPFUNCS(FX::SEL_COMMAND, FXZMessageBox::commandOf(MSGBOX_OK), FXZMessageBox::commandOf(MSGBOX_CUSTOM4),
               FXZMessageBox::onCmdButton),
};

FXIMPLEMENT(FXZMessageBox, FXZDialog, FXZMessageBoxMap, ARRAYNUMBER(FXZMessageBoxMap))

namespace {

// The buttons in the order they are placed, left to right.  Custom buttons
// take their labels from the request.
struct ButtonKind {
  // The button's flag: it selects the button from the request's flags and, through commandOf,
  // gives its command id and the box's answer.
  FXuint flag;
  FXuint label;  // catalog message; 0 for a custom button
  // Index of the custom button's label among the TAB-separated buttonLabels; -1 for a catalog
  // button.
  FXint customField;
};

// The order here is the left-to-right order of the buttons and the order counted by the default
// position in bits 28-31.
constexpr ButtonKind buttonKinds[] = {
    {MSGBOX_OK, MSG_OK, -1},
    {MSGBOX_YES, MSG_YES, -1},
    {MSGBOX_QUIT, MSG_QUIT, -1},
    {MSGBOX_REBOOT, MSG_REBOOT, -1},
    {MSGBOX_RETRY, MSG_RETRY, -1},
    {MSGBOX_IGNORE, MSG_IGNORE, -1},
    {MSGBOX_IGNORE_ALL, MSG_IGNORE_ALL, -1},
    {MSGBOX_NO, MSG_NO, -1},
    {MSGBOX_CANCEL, MSG_CANCEL, -1},
    {MSGBOX_CUSTOM1, 0, 0},
    {MSGBOX_CUSTOM2, 0, 1},
    {MSGBOX_CUSTOM3, 0, 2},
    {MSGBOX_CUSTOM4, 0, 3},
};

// Dialog options: title, close box and border.
constexpr FXuint boxDecorations = FXuint(FX::DECOR_TITLE) | FX::DECOR_CLOSE | FX::DECOR_BORDER;

constexpr FXuint buttonOptions = FXuint(FX::BUTTON_NORMAL) | FX::LAYOUT_FIX_WIDTH;
// Only the default button carries the default option: every button with
// it makes itself the default when it is created, so the last one would
// win.
constexpr FXuint defaultButtonOptions = buttonOptions | FXuint(FX::BUTTON_DEFAULT) | FX::BUTTON_INITIAL;

// Space between a button's frame and its text; custom labels get it too,
// so that a long one does not touch the frame.
constexpr FXint buttonSidePad = 5;

// More levels than any caller nests; ending a level that is not there does
// nothing.
constexpr int waitCursorLevels = 256;

// On Linux the main thread's thread id equals the process id, so this is true only on the thread
// that started the process.
bool onMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

// Default icon source. Icons are cached per (application, PNG data address) under a mutex, so each
// pair is decoded once even when several threads ask.
FX::FXIcon* ownIconCache(FX::FXApp* app, const void* pngData) {
  static std::mutex lock;
  static std::map<std::pair<FX::FXApp*, const void*>, FX::FXIcon*> icons;
  std::lock_guard<std::mutex> hold(lock);
  // operator[] inserts a null entry on the first lookup, and the test below fills it.
  FX::FXIcon*& icon = icons[{app, pngData}];
  if (!icon) {
    if (FXZApp* own = FXZApp::of(app))
      icon = own->createIcon(pngData, messageBoxIconOptions, messageBoxIconTransparent, false);
    else
      icon = new FX::FXPNGIcon(app, pngData, messageBoxIconTransparent, messageBoxIconOptions, 1, 1);
  }
  return icon;
}

// An unknown type, a missing PNG or a null icon source all give a box without an icon.
FX::FXIcon* iconForType(FX::FXApp* app, FXint type) {
  FXZMessageIcon which;
  switch (type) {
    case MSGBOX_TYPE_ERROR: which = FXZMessageIcon::Error; break;
    case MSGBOX_TYPE_INFORMATION: which = FXZMessageIcon::Information; break;
    case MSGBOX_TYPE_CONFIRMATION: which = FXZMessageIcon::Question; break;
    case MSGBOX_TYPE_WARNING:
    case MSGBOX_TYPE_WARNING_DONTSHOW: which = FXZMessageIcon::Warning; break;
    default: return nullptr;
  }
  const std::vector<FXuchar>& png = messageIconPng(which);
  if (png.empty() || !messagebox_icon_source) return nullptr;
  return messagebox_icon_source(app, png.data());
}

// The application's own settings when it is an FXZApp, else the toolkit registry.
FX::FXSettings& settingsOf(FX::FXApp* app) {
  if (FXZApp* own = FXZApp::of(app)) return own->settings();
  return app->reg();
}

// The first shown window on the owner chain, else the root window.
FX::FXWindow* shownOwner(FX::FXApp* app, FX::FXWindow* owner) {
  // A window is used only if it is both created on the display (id() non-zero) and shown, so the
  // box never belongs to a hidden or unrealised window.
  for (FX::FXWindow* w = owner; w; w = w->getOwner())
    if (w->id() && w->shown()) return w;
  return app->getRootWindow();
}

// The runner's function: it always runs on the GUI thread and returns the answer as an FXint.
FXint runRequest(void* argument) {
  const auto& request = *static_cast<const FXZMessageBoxRequest*>(argument);
  FX::FXApp* app = FX::FXApp::instance();
  // Without an application or a display no box can be shown, so the answer is Cancel.
  if (!app || !app->getDisplay()) return MSGBOX_CANCEL;
  FX::FXSettings& settings = settingsOf(app);
  // Read here, on the GUI thread, which alone touches the settings.
  const bool remembered = request.type == MSGBOX_TYPE_WARNING_DONTSHOW && !request.key.isEmpty();
  const FX::FXString entry = toFox(request.key);
  // A remembered warning whose entry reads 1 is answered with OK and no box is shown.
  if (remembered && settings.readIntEntry(messageBoxDontShowSection, entry.text(), 0) == 1) return MSGBOX_OK;

  FX::FXWindow* owner = shownOwner(app, request.owner);
  FXZMessageBox* box = FXZMessageBox::create(owner, request.type, request.text, request.title, request.flags,
                                             request.buttonLabels, request.key);
  // The wait cursor is unwound by many levels, so that whatever nesting the caller left, the box
  // does not show a busy cursor.
  for (int i = 0; i < waitCursorLevels; ++i) app->endWaitCursor();
  const FXuint result = box->execute(FX::PLACEMENT_SCREEN);
  // The answer is remembered only when the user both checked the box and pressed OK; Cancel or
  // closing the box leaves the entry untouched.
  if (result == MSGBOX_OK && remembered && box->isDontShowChecked())
    settings.writeIntEntry(messageBoxDontShowSection, entry.text(), 1);
  delete box;
  return static_cast<FXint>(result);
}

}  // namespace

// Default GUI runner: the function runs only when called on the main thread; on any other thread
// the answer is MSGBOX_CANCEL.
FXint messageBoxRunHere(FXint (*function)(void*), void* argument) {
  if (!onMainThread()) return MSGBOX_CANCEL;
  return function(argument);
}

FXZGuiRunner messagebox_gui_runner = &messageBoxRunHere;
FXZIconSource messagebox_icon_source = &ownIconCache;

FXuint showMessageBox(FX::FXWindow* owner, FXint type, const FXString& text, const FXString& title, FXuint flags,
                      const FXString& buttonLabels) {
  FXZMessageBoxRequest request;
  request.owner = owner;
  request.type = type;
  request.text = text;
  request.title = title;
  request.flags = flags;
  request.buttonLabels = buttonLabels;
  return showMessageBoxRequest(request);
}

FXuint showMessageBoxRequest(const FXZMessageBoxRequest& request) {
  // A null runner falls back to the default.
  FXZGuiRunner runner = messagebox_gui_runner ? messagebox_gui_runner : &messageBoxRunHere;
  // The const_cast only fits the runner's void* signature; runRequest reads the request through a
  // const reference.
  return static_cast<FXuint>(runner(&runRequest, const_cast<FXZMessageBoxRequest*>(&request)));
}

// ---------------------------------------------------------------------------

FXZMessageBox* FXZMessageBox::create(FX::FXWindow* owner, FXint type, const FXString& text, const FXString& title,
                                     FXuint flags, const FXString& buttonLabels, const FXString& key) {
  // With flags 0 the type's buttons apply. Example: MSGBOX_TYPE_CONFIRMATION with flags
  // msgboxDefaultButton(1) has no button bits, so it gets YES|NO, keeps the default position 1 and
  // makes No the default.
  FX::FXApp* app = owner ? owner->getApp() : FX::FXApp::instance();
  FXString caption = title;
  FXuint buttons = 0;
  switch (type) {
    case MSGBOX_TYPE_ERROR:
      if (caption.isEmpty()) caption = catalogString(MSG_TITLE_ERROR);
      buttons = MSGBOX_OK;
      break;
    case MSGBOX_TYPE_INFORMATION:
      if (caption.isEmpty()) caption = catalogString(MSG_TITLE_INFORMATION);
      buttons = MSGBOX_OK;
      break;
    case MSGBOX_TYPE_CONFIRMATION:
      if (caption.isEmpty()) caption = catalogString(MSG_TITLE_CONFIRMATION);
      buttons = MSGBOX_YES | MSGBOX_NO;
      break;
    case MSGBOX_TYPE_WARNING:
    case MSGBOX_TYPE_WARNING_DONTSHOW:
      if (caption.isEmpty()) caption = catalogString(MSG_TITLE_WARNING);
      buttons = MSGBOX_OK;
      break;
    default: break;
  }
  if ((flags & MSGBOX_BUTTONS) == 0) flags |= buttons;
  FX::FXIcon* icon = iconForType(app, type);
  const bool withCheck = type == MSGBOX_TYPE_WARNING_DONTSHOW;
  // A null owner or the root window gives a box owned by no window, built through the application
  // constructor.
  if (!owner || owner == app->getRootWindow())
    return new FXZMessageBox(app, caption, text, flags, icon, boxDecorations, buttonLabels, withCheck, key);
  return new FXZMessageBox(owner, caption, text, flags, icon, boxDecorations, buttonLabels, withCheck, key);
}

FXZMessageBox::FXZMessageBox(FX::FXWindow* owner, const FXString& title, const FXString& text, FXuint flags,
                             FX::FXIcon* icon, FXuint options, const FXString& buttonLabels, bool withCheck,
                             const FXString& key)
    : FXZDialog(owner, toFox(title), options, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4), key(key) {
  build(text, flags, icon, buttonLabels, withCheck);
}

FXZMessageBox::FXZMessageBox(FX::FXApp* app, const FXString& title, const FXString& text, FXuint flags,
                             FX::FXIcon* icon, FXuint options, const FXString& buttonLabels, bool withCheck,
                             const FXString& key)
    : FXZDialog(app, toFox(title), options, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4), key(key) {
  build(text, flags, icon, buttonLabels, withCheck);
}

void FXZMessageBox::build(const FXString& text, FXuint flags, FX::FXIcon* icon, const FXString& buttonLabels,
                          bool withCheck) {
  // The first getDefaultWidth must equalise the buttons before any layout has run.
  buttonsOutOfDate = true;
  auto* content = new FXZVerticalFrame(this, FX::LAYOUT_FILL, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
  messageRow = new FXZHorizontalFrame(content, FX::LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
  iconLabel = new FXLabel(messageRow, FXString(), icon, FXuint(FX::ICON_BEFORE_TEXT) | FX::LAYOUT_CENTER_Y, 0, 0, 0, 0,
                          2, 2, 2, 2);
  textView = new FXZTextView(
      messageRow, nullptr, 0,
      FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_CENTER_Y | FXuint(FX::VSCROLLER_NEVER) | TEXTVIEW_BASECOLOR);
  // Markup that does not parse (a caller spliced in a "<" without its ">")
  // still tells the user something: the text as it is.
  if (!textView->setText(text)) textView->setText(escapeMarkupText(text));
  if (withCheck)
    dontShowCheck = new FXCheckButton(content, catalogString(MSG_DONT_SHOW), this, ID_DONTSHOW,
                                      FXuint(FX::CHECKBUTTON_NORMAL) | FX::LAYOUT_CENTER_X, 0, 0, 0, 0, 2, 2, 2, 2);
  buttonRow = new FXZHorizontalFrame(
      content,
      FXuint(FX::LAYOUT_SIDE_BOTTOM) | FX::LAYOUT_CENTER_X | FXuint(FX::PACK_UNIFORM_WIDTH) | FX::PACK_UNIFORM_HEIGHT,
      0, 0, 0, 0, 20, 20, 0, 0, 20, 0);
  // The default position counts the buttons actually placed. Example: YES|NO with position 1
  // places Yes at 0 and No at 1, so No is the default; a position past the last button leaves no
  // default.
  const FXuint defaultPosition = flags >> MSGBOX_DEFAULT_SHIFT;
  for (const ButtonKind& kind : buttonKinds) {
    if (!(flags & kind.flag)) continue;
    const bool custom = kind.customField >= 0;
    // Custom labels are the customField-th TAB-separated field of buttonLabels; catalog buttons
    // take their label from the message catalog.
    const FXString label = custom ? buttonLabels.extract(kind.customField, u'\t') : catalogString(kind.label);
    const bool isDefault = buttons.size() == defaultPosition;
    auto* button =
        new FXButton(buttonRow, label, nullptr, this, commandOf(kind.flag),
                     isDefault ? defaultButtonOptions : buttonOptions, 0, 0, 0, 0, buttonSidePad, buttonSidePad, 2, 2);
    buttons.push_back(button);
    // The default button has the focus when the box opens.
    if (isDefault) button->setFocus();
  }
}

void FXZMessageBox::equalizeButtons() {
  // Every button gets the widest default width, never less than messageBoxButtonMinWidth.
  FXint w = messageBoxButtonMinWidth;
  for (FX::FXButton* b : buttons) w = std::max(w, b->getDefaultWidth());
  // The toolkit's setWidth asks for a new layout even when the width stays:
  // from layout, which equalises every time, that would lay the box out
  // again and again while it waits.
  for (FX::FXButton* b : buttons)
    if (b->getWidth() != w) b->setWidth(w);
  buttonsOutOfDate = false;
}

// Box width minus the box's pads, the message row's pads and border, the icon label's width and
// the row's spacing. Example: 450 wide with pads 10 and 10, a borderless row and an icon label 36
// wide gives 450-20-36-4 = 390. It is never below 1.
FXint FXZMessageBox::textViewWidthFor(FXint boxWidth) const {
  FXint w = boxWidth - getPadLeft() - getPadRight();
  w -= messageRow->getPadLeft() + messageRow->getPadRight() + 2 * messageRow->getBorderWidth();
  w -= iconLabel->getDefaultWidth() + messageRow->getHSpacing();
  return std::max(1, w);
}

void FXZMessageBox::layout() {
  // Buttons are equalised and the text is wrapped to the current width before the packer places
  // the children.
  equalizeButtons();
  textView->setWidthHint(textViewWidthFor(width));
  FXZDialog::layout();
  // This clears the dirty mark that the children's resizing above may have left, so the box is not
  // laid out again for it.
  flags &= ~FLAG_DIRTY;
}

FXint FXZMessageBox::getDefaultWidth() {
  if (buttonsOutOfDate) equalizeButtons();
  // A hint of 0 lets the text view report its unwrapped width.
  textView->setWidthHint(0);
  const FXint w = FXZDialog::getDefaultWidth();
  // A wide text is capped at messageBoxWidthLimit, unless the button row needs more. Example: text
  // 700 and buttons 300 give 450; buttons 500 give 500 plus the box's pads.
  if (w <= messageBoxWidthLimit) return w;
  return std::max(messageBoxWidthLimit, buttonRow->getDefaultWidth() + getPadLeft() + getPadRight());
}

FXint FXZMessageBox::getDefaultHeight() {
  // The text wraps to the width the box will have.
  const FXint w = getDefaultWidth();
  textView->setWidthHint(textViewWidthFor(w));
  return FXZDialog::getDefaultHeight();
}

long FXZMessageBox::onCmdDontShow(FX::FXObject*, FX::FXSelector, void* ptr) {
  // The check button passes its new state in ptr: non-null means checked.
  dontShowChecked = ptr != nullptr;
  return 0;
}

long FXZMessageBox::onCmdButton(FX::FXObject*, FX::FXSelector sel, void*) {
  const FXuint id = FXSELID(sel);
  const bool cancelled = FXSELTYPE(sel) == FX::SEL_CLOSE || id == FX::FXDialogBox::ID_CANCEL;
  // A button's answer is its flag. Example: No sends ID_BUTTON+8, so the answer is 8 (MSGBOX_NO).
  const FXuint result = cancelled ? MSGBOX_CANCEL : id - ID_BUTTON;
  // A target that handles the answer keeps the box open and the modal loop running.
  if (target && target->tryHandle(this, FXSEL(FX::SEL_COMMAND, message), reinterpret_cast<void*>(FXuval(result))))
    return 1;
  // Otherwise the modal loop ends with the answer and the box hides.
  getApp()->stopModal(this, static_cast<FXint>(result));
  hide();
  return 1;
}
