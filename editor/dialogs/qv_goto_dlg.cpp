/*
 * Lays out four labelled fields in a two-column grid above OK, Cancel and Help, with goto_address
 * holding the geometry and the opened range. Typing in the absolute field rewrites the three
 * cylinder, head and sector fields; typing in any of those rewrites the absolute field. Either way
 * OK follows the computed accepted flag. The result is always read from the absolute field, and
 * qv_runGoto owns the dialog for one modal run.
 */
#include "editor/dialogs/qv_goto_dlg.h"

#include "editor/dialogs/qv_help.h"
#include "editor/dialogs/qv_messages.h"
#include "editor/dialogs/qv_widgets.h"
#include "engine/model/disk.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "resources/message_ids.h"

#include <memory>

FXDEFMAP(qv_goto_dlg) qv_goto_dlgMap[] = {
    FXMAPFUNC(FX::SEL_CHANGED, qv_goto_dlg::ID_ABSOLUTE, qv_goto_dlg::onChangedAbsolute),
    FXMAPFUNCS(FX::SEL_CHANGED, qv_goto_dlg::ID_CYLINDER, qv_goto_dlg::ID_SECTOR, qv_goto_dlg::onChangedChs),
    FXMAPFUNCS(FX::SEL_COMMAND, qv_goto_dlg::ID_ABSOLUTE, qv_goto_dlg::ID_SECTOR, qv_goto_dlg::onCmdEnter),
    FXMAPFUNC(FX::SEL_COMMAND, qv_goto_dlg::ID_HELP, qv_goto_dlg::onCmdHelp),
};

FXIMPLEMENT(qv_goto_dlg, FXZDialog, qv_goto_dlgMap, ARRAYNUMBER(qv_goto_dlgMap))

namespace {

constexpr FXint field_columns = 10;
// A field's command is its Return only: a field that loses the focus with
// a changed text (as the dialog closes) must not answer for OK.
constexpr FXuint field_options = FXuint(FX::TEXTFIELD_NORMAL) | FX::TEXTFIELD_ENTER_ONLY;
constexpr FXint button_spacing = 10;
constexpr FXuint dialog_decorations = FXuint(FX::DECOR_TITLE) | FX::DECOR_BORDER | FX::DECOR_CLOSE;

FXString decimal(uint32_t value) {
  FXString text;
  // Widened to 64 bits to match the %I64u conversion.
  return text.format(u"%I64u", uint64_t(value));
}

FXString textOf(FX::FXTextField* field) { return fromFox(field->getText()); }

void showText(FX::FXTextField* field, const FXString& text) { field->setText(toFox(text)); }

}  // namespace

qv_goto_dlg::qv_goto_dlg(FX::FXWindow* owner, const disk_position& cursor, uint32_t firstSector, uint32_t lastSector)
    : FXZDialog(qv_dialogOwner(owner), toFox(catalogString(MSG_GOTO_TITLE)), dialog_decorations, 0, 0, 0, 0, 10, 10, 10,
                10, 4, 4),
      disk(cursor.disk) {
  // Without a disk the geometry and diskLast keep their defaults. diskLast 0 then lets only sector
  // 0 be accepted.
  if (disk) {
    address.geometry = disk->geometry;
    address.diskLast = disk->last_sector;
  }
  address.first = firstSector;
  address.last = lastSector;

  chs firstAt, lastAt;
  // The cylinder label shows the cylinders of the range's first and last sector.
  lba_to_chs(firstAt, firstSector, address.geometry);
  lba_to_chs(lastAt, lastSector, address.geometry);
  FX::FXMatrix* grid = qv_makeMatrix(this, 2);
  FXString text;
  qv_makeLabel(grid, qv_formatMessage(text, MSG_ABSOLUTE, firstSector, lastSector));
  absolute = qv_makeTextField(grid, field_columns, this, ID_ABSOLUTE, field_options);
  qv_makeLabel(grid, qv_formatMessage(text, MSG_CYLINDER, firstAt.cylinder, lastAt.cylinder));
  cylinder = qv_makeTextField(grid, field_columns, this, ID_CYLINDER, field_options);
  // The head label gives the highest head, the sector label the sectors per track, from the
  // geometry.
  qv_makeLabel(grid, qv_formatMessage(text, MSG_HEAD, address.geometry.head));
  head = qv_makeTextField(grid, field_columns, this, ID_HEAD, field_options);
  qv_makeLabel(grid, qv_formatMessage(text, MSG_GOTO_SECTOR, address.geometry.sector));
  sector = qv_makeTextField(grid, field_columns, this, ID_SECTOR, field_options);
  ok = qv_makeOkCancelHelp(this, this, button_spacing, ID_HELP, 0);

  // The cursor's sector is the start. showAddress then fills the three address fields and sets OK
  // for it.
  showText(absolute, decimal(cursor.sector));
  showAddress();
}

void qv_goto_dlg::create() {
  FXZDialog::create();
  absolute->setFocus();
  absolute->selectAll();
  // The field's focus took the default from OK, which it keeps.
  ok->setDefault(TRUE);
}

void qv_goto_dlg::showAddress() {
  const goto_address::from_absolute at = address.fromAbsolute(textOf(absolute));
  // A number with no address in the geometry shows "?" in all three fields, while OK may still be
  // enabled.
  showText(cylinder, at.valid ? decimal(at.address.cylinder) : FXString(u"?"));
  showText(head, at.valid ? decimal(at.address.head) : FXString(u"?"));
  showText(sector, at.valid ? decimal(at.address.sector) : FXString(u"?"));
  if (at.accepted)
    ok->enable();
  else
    ok->disable();
}

void qv_goto_dlg::showAbsolute() {
  const goto_address::from_chs at = address.fromChs(textOf(cylinder), textOf(head), textOf(sector));
  // When the three fields name no address, the absolute field shows "?" and OK is disabled, since
  // accepted stays false.
  showText(absolute, at.valid ? decimal(at.sector) : FXString(u"?"));
  if (at.accepted)
    ok->enable();
  else
    ok->disable();
}

long qv_goto_dlg::onChangedAbsolute(FX::FXObject*, FX::FXSelector, void*) {
  showAddress();
  return 1;
}

long qv_goto_dlg::onChangedChs(FX::FXObject*, FX::FXSelector, void*) {
  showAbsolute();
  return 1;
}

long qv_goto_dlg::onCmdEnter(FX::FXObject*, FX::FXSelector, void*) {
  qv_acceptOnEnter(this, ok);
  return 1;
}

long qv_goto_dlg::onCmdHelp(FX::FXObject*, FX::FXSelector, void*) {
  qv_showHelp(this, HELP_KIND_GOTO);
  return 1;
}

void qv_goto_dlg::result(disk_position* out) const {
  // The absolute field holds the computed number after typing in the address fields too, so one
  // source serves both ways of entry.
  const goto_address::from_absolute at = address.fromAbsolute(textOf(absolute));
  out->init(disk, at.sector, 0, PANE_HEX, NIBBLE_HIGH);
}

bool qv_runGoto(FX::FXWindow* owner, const disk_position& cursor, uint32_t firstSector, uint32_t lastSector,
                disk_position* target) {
  // The unique_ptr deletes the dialog once the result has been read or it was cancelled.
  std::unique_ptr<qv_goto_dlg> dialog(new qv_goto_dlg(owner, cursor, firstSector, lastSector));
  // A zero from execute means the dialog was cancelled or closed, and the target is left
  // untouched.
  if (!dialog->execute(FX::PLACEMENT_SCREEN)) return false;
  dialog->result(target);
  return true;
}
