/*
 * Routes the disk engine's I/O error, lock question and lock progress callbacks to virtual
 * handlers of the current FXZDiskApp on the GUI thread. makeCurrent saves the engine's previous
 * slot values and installs the file's hooks; releaseCurrent and the destructor put them back. Each
 * hook wraps its handler in a lambda and blocks in runOnGuiThreadAndWait until the handler
 * returns. A 0 result is replaced by the answer an empty slot gives.
 */
#include "browser/app/FXZDiskApp.h"

#include "browser/app/engine_link.h"
#include "browser/app/gui_thread_call.h"
#include "browser/app/wait_cursor.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

namespace {

constexpr FXuint diskErrorButtons = MSGBOX_RETRY | MSGBOX_IGNORE | MSGBOX_IGNORE_ALL | MSGBOX_CANCEL;

// ---------------------------------------------------------------------------
// The hooks in the engine's slots.  Without a current disk application (or
// once it no longer serves calls) they answer what an empty slot answers.

int ioErrorHook(uint32_t diskId, int operation, uint32_t sector) {
  FXZDiskApp* app = currentApplicationAs<FXZDiskApp>();
  if (!app) return IO_DECISION_ABORT;
  auto call = [&] { return app->onDiskError(FXint(diskId), operation, sector); };
  const FXint decision = runOnGuiThreadAndWait(app, call);
  // A 0 result becomes IO_DECISION_ABORT, the same answer as when there is no current application.
  return decision != 0 ? decision : IO_DECISION_ABORT;
}

int lockQuestionHook(uint32_t partitionId, uint32_t volumeFlags, opened_files_list* files) {
  FXZDiskApp* app = currentApplicationAs<FXZDiskApp>();
  if (!app) return LOCK_DECISION_FAIL;
  auto call = [&] { return app->onVolumeLocked(FXint(partitionId), volumeFlags, files); };
  const FXint decision = runOnGuiThreadAndWait(app, call);
  return decision != 0 ? decision : LOCK_DECISION_FAIL;
}

int lockProgressHook(uint32_t partitionId, uint32_t position, uint32_t total) {
  FXZDiskApp* app = currentApplicationAs<FXZDiskApp>();
  if (!app) return 0;
  auto call = [&] {
    app->onLockProgress(FXint(partitionId), position, total);
    return FXint(0);
  };
  runOnGuiThreadAndWait(app, call);
  return 0;
}

}  // namespace

FXZDiskApp::FXZDiskApp() = default;

FXZDiskApp::FXZDiskApp(const FXString& name, const FXString& vendor, const char* key)
    : FXZarvoldApp(name, vendor, key) {}

FXZDiskApp::~FXZDiskApp() {
  // The base's destructor cannot reach this class's releaseCurrent any more:
  // the engine must not keep hooks that name this application.
  if (hooksInstalled) releaseCurrent();
}

void FXZDiskApp::makeCurrent() {
  FXZarvoldApp::makeCurrent();
  // Installing only once keeps a second makeCurrent from saving this file's own hooks as the
  // previous values, which releaseCurrent would then restore.
  if (hooksInstalled) return;
  savedIoError = set_io_error_callback(&ioErrorHook);
  savedLockQuestion = set_lock_question_callback(&lockQuestionHook);
  savedLockProgress = set_lock_progress_callback(&lockProgressHook);
  hooksInstalled = true;
}

void FXZDiskApp::releaseCurrent() {
  // The slots go back before the base release, and clearing hooksInstalled lets a later
  // makeCurrent install again.
  if (hooksInstalled) {
    set_io_error_callback(savedIoError);
    set_lock_question_callback(savedLockQuestion);
    set_lock_progress_callback(savedLockProgress);
    hooksInstalled = false;
  }
  FXZarvoldApp::releaseCurrent();
}

FXString FXZDiskApp::diskErrorText(FXint diskId, FXint operation, FXuint sector) const {
  const FXFormattable sectorArg(sector);
  const FXFormattable diskArg(static_cast<FXint>(engine_link::disk_position(static_cast<uint32_t>(diskId))));
  FXString text;
  // Argument order differs per message: read and write pass the sector then the disk number,
  // verify passes the disk then the sector, and sync passes only the disk. Any other operation
  // leaves the text empty.
  switch (operation) {
    case IO_READ:
    case IO_WRITE: {
      const FXFormattable args[] = {sectorArg, diskArg};
      text.formatMessage(catalogString(operation == IO_READ ? MSG_READ_FAILED : MSG_WRITE_FAILED), args, 2);
      break;
    }
    case IO_VERIFY: {
      const FXFormattable args[] = {diskArg, sectorArg};
      text.formatMessage(catalogString(MSG_VERIFY_FAILED), args, 2);
      break;
    }
    case IO_SYNC: text.formatMessage(catalogString(MSG_SYNC_FAILED), diskArg); break;
    default: break;
  }
  return text;
}

FXint FXZDiskApp::onDiskError(FXint diskId, FXint operation, FXuint sector) {
  const FXString text = diskErrorText(diskId, operation, sector);
  // The wait cursor is removed for the box, and one level is put back only when it had been on;
  // runWhileEvents then lets pending events run before the engine continues.
  const bool waiting = endWaitCursorFully(this);
  const FXuint answer = showMessage(getActiveWindow(), MSGBOX_TYPE_ERROR, text, FXString(), diskErrorButtons);
  if (waiting) beginWaitCursor();
  runWhileEvents(nullptr);
  // Cancel and any other answer, such as a closed box, become IO_DECISION_ABORT.
  switch (answer) {
    case MSGBOX_RETRY: return IO_DECISION_RETRY;
    case MSGBOX_IGNORE: return IO_DECISION_IGNORE;
    case MSGBOX_IGNORE_ALL: return IO_DECISION_IGNORE_ALL;
    default: return IO_DECISION_ABORT;
  }
}

FXint FXZDiskApp::onVolumeLocked(FXint, FXuint, opened_files_list*) { return LOCK_DECISION_FAIL; }

FXint FXZDiskApp::onLockProgress(FXint, FXuint, FXuint) {
  runWhileEvents(nullptr);
  return 0;
}

FXuint FXZDiskApp::showMessage(FX::FXWindow* owner, FXint type, const FXString& text, const FXString& title,
                               FXuint flags, const FXString& buttonLabels) {
  return showMessageBox(owner, type, text, title, flags, buttonLabels);
}
