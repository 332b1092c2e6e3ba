/*
 * Builds a label, a value field and OK, Cancel and Help buttons. Each change of the text is
 * checked through value, and OK is enabled only for a number from 0 to 255. Return in the field
 * goes to qv_acceptOnEnter with OK. The caller reads the byte with value after the dialog is
 * accepted.
 */
#include "editor/dialogs/qv_fill_dlg.h"

#include "editor/core/field_numbers.h"
#include "editor/dialogs/qv_help.h"
#include "editor/dialogs/qv_widgets.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

FXDEFMAP(qv_fill_dlg) qv_fill_dlgMap[] = {
    FXMAPFUNC(FX::SEL_CHANGED, qv_fill_dlg::ID_VALUE, qv_fill_dlg::onChangedValue),
    FXMAPFUNC(FX::SEL_COMMAND, qv_fill_dlg::ID_VALUE, qv_fill_dlg::onCmdEnter),
    FXMAPFUNC(FX::SEL_COMMAND, qv_fill_dlg::ID_HELP, qv_fill_dlg::onCmdHelp),
};

FXIMPLEMENT(qv_fill_dlg, FXZDialog, qv_fill_dlgMap, ARRAYNUMBER(qv_fill_dlgMap))

namespace {

constexpr FXint value_columns = 4;
// With TEXTFIELD_ENTER_ONLY the field's command is only its Return, so leaving the field with a
// changed text does not act like OK.
constexpr FXuint field_options = FXuint(FX::TEXTFIELD_NORMAL) | FX::TEXTFIELD_ENTER_ONLY | FX::LAYOUT_FILL_X;
constexpr FXint button_spacing = 10;
constexpr FXuint dialog_decorations = FXuint(FX::DECOR_TITLE) | FX::DECOR_BORDER | FX::DECOR_CLOSE;
// The largest value of one byte.
constexpr uint64_t byte_maximum = 255;

}  // namespace

qv_fill_dlg::qv_fill_dlg(FX::FXWindow* owner)
    : FXZDialog(qv_dialogOwner(owner), toFox(catalogString(MSG_FILL_TITLE)), dialog_decorations, 0, 0, 0, 0, 10, 10, 10,
                10, 4, 4) {
  FX::FXVerticalFrame* column = qv_makeVerticalTarget(this, nullptr, 0, FX::LAYOUT_FILL_X);
  qv_makeLabel(column, catalogString(MSG_ENTER_FILL_VALUE));
  field = qv_makeTextField(column, value_columns, this, ID_VALUE, field_options);
  ok = qv_makeOkCancelHelp(this, this, button_spacing, ID_HELP, 0);
}

void qv_fill_dlg::create() {
  FXZDialog::create();
  // The value is shown with the cursor after it, nothing selected.
  field->setText("0");
  field->setFocus();
  // Position 1 is just after the single digit "0".
  field->setCursorPos(1);
  // The field's focus took the default from OK, which it keeps.
  ok->setDefault(TRUE);
  // Checked here for the text just set; "0" passes, so OK starts enabled.
  enableOk();
}

bool qv_fill_dlg::value(uint8_t* out) const {
  uint64_t typed = 0;
  // The limit 255 makes the uint8_t cast lossless. A null out only tests the text, as enableOk
  // does.
  if (!qv_acceptNumber(fromFox(field->getText()), byte_maximum, &typed)) return false;
  if (out) *out = uint8_t(typed);
  return true;
}

void qv_fill_dlg::enableOk() {
  if (value(nullptr))
    ok->enable();
  else
    ok->disable();
}

long qv_fill_dlg::onChangedValue(FX::FXObject*, FX::FXSelector, void*) {
  enableOk();
  return 1;
}

long qv_fill_dlg::onCmdEnter(FX::FXObject*, FX::FXSelector, void*) {
  qv_acceptOnEnter(this, ok);
  return 1;
}

long qv_fill_dlg::onCmdHelp(FX::FXObject*, FX::FXSelector, void*) {
  qv_showHelp(this, HELP_KIND_FILL);
  return 1;
}
