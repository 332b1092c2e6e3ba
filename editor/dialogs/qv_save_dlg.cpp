/*
 * Builds the save question for one sector or for a list of sectors, with Yes, No and Cancel in one
 * button row, and runs it modally. Every button and the close box reach one handler, which maps
 * the command to a SAVE_ANSWER value, stops the modal loop with it and hides the dialog. The
 * runner then repaints what the dialog covered and returns the stored answer. The save-all variant
 * collects the cached buffers that report edits and asks about them as a list.
 */
#include "editor/dialogs/qv_save_dlg.h"

#include "editor/core/buffer_list.h"
#include "editor/core/ptr_list.h"
#include "editor/core/sector_buffer.h"
#include "editor/dialogs/qv_messages.h"
#include "editor/dialogs/qv_widgets.h"
#include "engine/model/disk.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXLabel.h"
#include "resources/message_ids.h"

#include <memory>

FXDEFMAP(qv_save_dlg) qv_save_dlgMap[] = {
    FXMAPFUNC(FX::SEL_COMMAND, qv_save_dlg::ID_YES, qv_save_dlg::onCmdAnswer),
    FXMAPFUNC(FX::SEL_COMMAND, qv_save_dlg::ID_NO, qv_save_dlg::onCmdAnswer),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL, qv_save_dlg::onCmdAnswer),
    FXMAPFUNC(FX::SEL_CLOSE, 0, qv_save_dlg::onCmdAnswer),
};

FXIMPLEMENT(qv_save_dlg, FXZDialog, qv_save_dlgMap, ARRAYNUMBER(qv_save_dlgMap))

namespace {

constexpr FXint button_spacing = 20;
constexpr FXuint dialog_decorations = FXuint(FX::DECOR_TITLE) | FX::DECOR_BORDER | FX::DECOR_CLOSE;

FXLabel* leftLabel(FX::FXComposite* parent, const FXString& text) {
  FXLabel* label = qv_makeLabel(parent, text);
  label->setJustify(FX::JUSTIFY_LEFT);
  return label;
}

// A save before a direct write, or the write itself, follows the answer.
int run(std::unique_ptr<qv_save_dlg> dialog) {
  dialog->execute(FX::PLACEMENT_SCREEN);
  // The repaint runs before returning, so the windows under the dialog show again before the
  // caller acts on the answer.
  qv_repaintUncovered(dialog->getApp());
  return dialog->result();
}

}  // namespace

qv_save_dlg::qv_save_dlg(FX::FXWindow* owner, sector_buffer* buffer)
    : FXZDialog(qv_dialogOwner(owner), toFox(catalogString(MSG_TITLE_WARNING)), dialog_decorations, 0, 0, 0, 0, 10, 10,
                10, 10, 4, 4) {
  FXString text;
  // A null buffer is asked about as sector 0.
  leftLabel(this, qv_formatMessage(text, MSG_ONE_SECTOR, buffer ? buffer->sector() : 0));
  addButtons();
}

qv_save_dlg::qv_save_dlg(FX::FXWindow* owner, const std::vector<sector_buffer*>& buffers)
    : FXZDialog(qv_dialogOwner(owner), toFox(catalogString(MSG_TITLE_WARNING)), dialog_decorations, 0, 0, 0, 0, 10, 10,
                10, 10, 4, 4) {
  leftLabel(this, catalogString(MSG_SECTORS));
  FXString text;
  for (const sector_buffer* buffer : buffers) {
    // A buffer with no disk is listed as drive 0.
    const uint32_t drive = buffer->disk() ? buffer->disk()->position_in_computer() : 0;
    leftLabel(this, qv_formatMessage(text, MSG_SECTOR_LINE, drive, buffer->sector()));
  }
  leftLabel(this, catalogString(MSG_SAVE_THEM));
  addButtons();
}

void qv_save_dlg::addButtons() {
  // The returned button is stored as noButton, which defaultButton hands out.
  noButton = qv_makeButtonRow(this, this, 1, button_spacing, ID_YES, catalogString(MSG_YES), ID_NO,
                              catalogString(MSG_NO), FX::FXDialogBox::ID_CANCEL, catalogString(MSG_DIALOG_CANCEL), 0);
}

long qv_save_dlg::onCmdAnswer(FX::FXObject*, FX::FXSelector sel, void*) {
  // Only a SEL_COMMAND from ID_YES or ID_NO gives save or discard. Cancel, the close box and
  // anything else give cancel, which is also the value before any answer.
  if (FXSELTYPE(sel) == FX::SEL_COMMAND && FXSELID(sel) == ID_YES)
    answer = SAVE_ANSWER_SAVE;
  else if (FXSELTYPE(sel) == FX::SEL_COMMAND && FXSELID(sel) == ID_NO)
    answer = SAVE_ANSWER_DISCARD;
  else
    answer = SAVE_ANSWER_CANCEL;
  getApp()->stopModal(this, answer);
  hide();
  return 1;
}

int qv_askSaveSector(FX::FXWindow* owner, sector_buffer* buffer) {
  return run(std::make_unique<qv_save_dlg>(owner, buffer));
}

int qv_askSaveSectors(FX::FXWindow* owner, const std::vector<sector_buffer*>& buffers) {
  return run(std::make_unique<qv_save_dlg>(owner, buffers));
}

int qv_askSaveAll(FX::FXWindow* owner) {
  std::vector<sector_buffer*> modified;
  for (ptr_list_iterator it(qv_sectorBuffers()); it.valid(); it.next()) {
    auto* buffer = it.currentAs<sector_buffer>();
    if (buffer->isModified()) modified.push_back(buffer);
  }
  // With no modified buffers the question still runs, listing no sectors.
  return qv_askSaveSectors(owner, modified);
}
