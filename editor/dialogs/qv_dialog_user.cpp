/*
 * Forwards each core-user callback to the program's progress and message functions. Progress and
 * block-operation errors go to the window last given to setOwner, the save prompts and save errors
 * to the window passed in. That owner is the only state it keeps.
 */
#include "editor/dialogs/qv_dialog_user.h"

#include "editor/core/sector_buffer.h"
#include "editor/dialogs/qv_messages.h"
#include "editor/dialogs/qv_progress.h"
#include "editor/dialogs/qv_save_dlg.h"
#include "platform/resources/message_catalog.h"

void qv_dialog_user::setOwner(FX::FXWindow* window) { owner_ = window; }

FX::FXWindow* qv_dialog_user::owner() { return owner_; }

void qv_dialog_user::beginProgress(const FXString& title, bool* cancel) { qv_beginProgress(owner_, title, cancel); }

void qv_dialog_user::stepProgress() { qv_stepProgress(); }

void qv_dialog_user::showSectorsLeft(uint64_t sectorsLeft) { qv_setProgressText(sectorsLeft); }

void qv_dialog_user::endProgress() { qv_endProgress(); }

void qv_dialog_user::readError(uint32_t sector) { qv_showReadError(owner_, sector); }

void qv_dialog_user::writeError(stddisk* disk, uint32_t sector) { qv_showWriteError(owner_, disk, sector); }

// message is a catalog identifier, turned into its text for the box.
void qv_dialog_user::fileError(FXuint message) { qv_showError(owner_, catalogString(message)); }

int qv_dialog_user::askSaveSector(FX::FXWindow* owner, sector_buffer* buffer) {
  return qv_askSaveSector(owner, buffer);
}

int qv_dialog_user::askSaveSectors(FX::FXWindow* owner, const std::vector<sector_buffer*>& buffers) {
  return qv_askSaveSectors(owner, buffers);
}

// The box names the buffer's own disk and sector.
void qv_dialog_user::saveError(FX::FXWindow* owner, sector_buffer* buffer) {
  qv_showWriteError(owner, buffer->disk(), buffer->sector());
}
