/*
 * Builds the volume-lock question: a wrapping text view whose link goes to onCmdMore, and one
 * button per choice bit set in the flags word, in the choices table's order. The dialog caps its
 * default width at widthLimit. It then fits the text's wrap width and each button's fixed height
 * to whatever width it is measured or laid out at. A choice button's command id, less
 * ID_LOCK_CHOOSE_OTHER, becomes the modal result.
 */
#include "browser/dialogs/FXZDaLockDialog.h"

#include "browser/app/lock_choices.h"
#include "browser/dialogs/dialog_icons.h"
#include "platform/app/FXZarvoldApp.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/resources/message_catalog.h"
#include "platform/textview/FXZTextView.h"
#include "resources/message_ids.h"

#include <algorithm>

FXDEFMAP(FXZDaLockDialog) FXZDaLockDialogMap[] = {
    FXMAPFUNC(FX::SEL_COMMAND, FXZDaLockDialog::ID_LOCK_MORE, FXZDaLockDialog::onCmdMore),
    FXMAPFUNCS(FX::SEL_COMMAND, FXZDaLockDialog::ID_LOCK_CHOOSE_OTHER, FXZDaLockDialog::ID_LOCK_CHOICE_LAST,
               FXZDaLockDialog::onCmdChoice),
};

FXIMPLEMENT(FXZDaLockDialog, FXZDialog, FXZDaLockDialogMap, ARRAYNUMBER(FXZDaLockDialogMap))

namespace {

struct Choice {
  FXuint bit;
  FXuint message;
  FXint icon;
  FXuint command;
};

// In the order the buttons are shown.
constexpr Choice choices[] = {
    {LOCK_CHOICE_RETRY, MSG_LOCK_RETRY, LOCK_ICON_RETRY, FXZDaLockDialog::ID_LOCK_RETRY},
    {LOCK_CHOICE_DISMOUNT, MSG_DISMOUNT, LOCK_ICON_DISMOUNT, FXZDaLockDialog::ID_LOCK_DISMOUNT},
    {LOCK_CHOICE_REBOOT_NOW, MSG_REBOOT_NOW, LOCK_ICON_REBOOT, FXZDaLockDialog::ID_LOCK_REBOOT},
    {LOCK_CHOICE_REBOOT_AT_BOOT, MSG_REBOOT_AT_BOOT, LOCK_ICON_REBOOT, FXZDaLockDialog::ID_LOCK_REBOOT},
    {LOCK_CHOICE_CHOOSE_OTHER, MSG_CHOOSE_OTHER, LOCK_ICON_CHOOSE_OTHER, FXZDaLockDialog::ID_LOCK_CHOOSE_OTHER},
};

constexpr FXuint dialogPad = 10;
constexpr FXuint spacing = 4;
constexpr FXuint buttonPad = 2;

FX::FXIcon* choiceIcon(FX::FXApp* app, FXint index) {
  const std::vector<FXuchar>& png = fxLockChoiceIconPng(index);
  if (auto* system = dynamic_cast<FXZarvoldApp*>(app))
    return system->getIcon(png.data(), messageBoxIconOptions, messageBoxIconTransparent, false);
  return nullptr;
}

}  // namespace

FXZDaLockDialog::FXZDaLockDialog(FX::FXWindow* owner, FXuint flags)
    : FXZDialog(owner, toFox(catalogString(MSG_LOCK_TITLE)), flags, 0, 0, 0, 0, dialogPad, dialogPad, dialogPad,
                dialogPad, spacing, spacing) {
  auto* row = new FXZHorizontalFrame(this, FX::LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  textView =
      new FXZTextView(row, this, ID_LOCK_MORE,
                      FXuint(FX::LAYOUT_FILL_X) | FX::VSCROLLER_NEVER | FX::HSCROLLER_NEVER | TEXTVIEW_BASECOLOR);
  textView->setText(catalogString(MSG_LOCK_QUESTION));

  auto* column = new FXZVerticalFrame(this, FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0,
                                      spacing, spacing);
  // Their explanations wrap: each is as high as its text needs at the
  // width it gets (fitButtons).
  constexpr FXuint buttonOptions = FXuint(FX::BUTTON_TOOLBAR) | FX::FRAME_RAISED | FX::ICON_BEFORE_TEXT |
                                   FX::JUSTIFY_LEFT | FX::LAYOUT_FILL_X | FX::LAYOUT_FIX_HEIGHT;
  // Only choices whose bit is in flags get a button. Because the choose-other bit is DECOR_CLOSE,
  // a dialog with a close box gets that button too; both reboot forms send ID_LOCK_REBOOT.
  for (const Choice& c : choices) {
    if ((flags & c.bit) == 0) continue;
    buttons.push_back(new FXButton(column, catalogString(c.message), choiceIcon(getApp(), c.icon), this, c.command,
                                   buttonOptions, 0, 0, 0, 0, buttonPad, buttonPad, buttonPad, buttonPad));
  }
}

FXint FXZDaLockDialog::textWidthFor(FXint dialogWidth) const {
  // Never below 1, so a dialog narrower than its padding still gives the text a positive width.
  return std::max(1, dialogWidth - getPadLeft() - getPadRight());
}

FXint FXZDaLockDialog::getDefaultWidth() {
  // Clearing the hint first lets the base measure the unwrapped width. For example, a natural
  // width of 600 returns 400, and with 10 padding each side fitButtons then wraps at 380.
  textView->setWidthHint(0);
  return std::min(FXZDialog::getDefaultWidth(), widthLimit);
}

void FXZDaLockDialog::fitButtons(FXint dialogWidth) {
  const FXint w = textWidthFor(dialogWidth);
  textView->setWidthHint(w);
  for (FX::FXButton* b : buttons) {
    // Only a change asks for another layout.
    const FXint h = b->getHeightForWidth(w);
    if (b->getHeight() != h) b->setHeight(h);
  }
}

FXint FXZDaLockDialog::getDefaultHeight() {
  // Heights are fitted to the default width first, so the measured height includes the wrapped
  // question and the buttons' wrapped text.
  fitButtons(getDefaultWidth());
  return FXZDialog::getDefaultHeight();
}

void FXZDaLockDialog::layout() {
  fitButtons(width);
  FXZDialog::layout();
}

long FXZDaLockDialog::onCmdMore(FX::FXObject*, FX::FXSelector, void*) {
  // Without a target the link does nothing and the event is reported unhandled.
  return target ? target->handle(this, FXSEL(FX::SEL_COMMAND, message), nullptr) : 0;
}

long FXZDaLockDialog::onCmdChoice(FX::FXObject*, FX::FXSelector sel, void*) {
  // Subtracting ID_LOCK_CHOOSE_OTHER turns the ids into LOCK_ANSWER_* values: choose other 0,
  // retry 1, dismount 2, and either reboot 3.
  getApp()->stopModal(this, static_cast<FXint>(FXSELID(sel) - ID_LOCK_CHOOSE_OTHER));
  hide();
  return 1;
}
