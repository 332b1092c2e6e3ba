/*
 * Connects the disk engine to the GUI application. create starts the engine on a worker thread
 * inside a busy section and then walks the computer's disks. run skips the event loop when that
 * check failed. While the application is current, free hook functions occupy the executor's seven
 * callback slots and forward each call to a handler; all but the plug-in query go through
 * runOnGuiThreadAndWait, and releaseCurrent restores the saved callbacks. Progress goes to the
 * pending dialog when one is set, otherwise to busy sections that each progress series opens and
 * closes; error codes become catalog texts through a table with fallbacks.
 */
#include "browser/app/FXZDaApp.h"

#include "browser/app/FXZDaPlugin.h"
#include "browser/app/FXZPendingProgress.h"
#include "browser/app/engine_link.h"
#include "browser/app/gui_thread_call.h"
#include "browser/app/lock_choices.h"
#include "browser/app/pending_step_list.h"
#include "browser/app/wait_cursor.h"
#include "browser/dialogs/FXZDaLockDialog.h"
#include "browser/dialogs/FXZDaPendingDialog.h"
#include "browser/dialogs/dialog_icons.h"
#include "browser/dialogs/opened_files_dialog.h"
#include "engine/resizer/error.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/dialogs/FXZProgressDialog.h"
#include "platform/dialogs/busy_animation.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

// Routes the lock dialog's More link to onOpenedFilesList; runLockDialog makes this application
// that dialog's target with this selector.
FXDEFMAP(FXZDaApp) FXZDaAppMap[] = {
    FXMAPFUNC(FX::SEL_COMMAND, FXZDaApp::ID_SHOW_OPENED_FILES, FXZDaApp::onOpenedFilesList),
};

// FXZDiskApp has no class record: messages go from this map to its base's.
FXIMPLEMENT(FXZDaApp, FXZarvoldApp, FXZDaAppMap, ARRAYNUMBER(FXZDaAppMap))

namespace {

// The computer's start-up status (QUERY_COMPUTER_STATUS).
enum : engine_word {
  // The statuses getStartErrorText gives a text of their own; any other nonzero status gets the
  // generic access failure text.
  statusModulesMissing = 1,
  statusModulesNotInitialised = 2,
  statusNoExclusiveAccess = 3,
};

// Operation steps the pending dialog treats apart: the end of a commit,
// when the disks are synchronised with the system, and the end of a batch.
constexpr FXint stepCommitRefresh = 238;
// onOperationStep compares the step against both values: the commit refresh fills the overall bar
// and turns cancel off, and the batch end leads to onOperationsFinished instead of the checking
// page.
constexpr FXint stepBatchEnd = CMD_BATCH_TARGET;

// The lock question's volume flags: the volume can be dismounted.
constexpr FXuint lockFlagCanDismount = 0x1;

// One row of the table getErrorText searches front to back; the first row with a matching code
// wins.
struct ErrorMessage {
  FXint code;
  FXuint message;
};

// Data mover error codes with a catalog text of their own.
constexpr ErrorMessage errorMessages[] = {
    {ERR_NO_MEMORY, MSG_NOT_ENOUGH_MEMORY},
    {ERR_READ, MSG_READ_ERROR},
    {ERR_WRITE, MSG_WRITE_ERROR},
    {ERR_INVALID_FORMAT, MSG_INVALID_FORMAT},
    {ERR_PARTITION_SIZE, MSG_INVALID_PARTITION_SIZE},
    {ERR_FORMAT_IMPOSSIBLE, MSG_FORMAT_IMPOSSIBLE},
    {ERR_RESIZE_IMPOSSIBLE, MSG_RESIZE_IMPOSSIBLE},
    {ERR_SET_LABEL, MSG_UNABLE_TO_SET_VOLUME_LABEL},
    {ERR_FS_VERSION, MSG_UNSUPPORTED_FS_VERSION},
    {ERR_FAT_CORRUPTED, MSG_FAT_CORRUPTED},
    {ERR_DIRECTORY_CORRUPTED, MSG_DIRECTORY_CORRUPTED},
    {ERR_FILE_SIZE, MSG_INVALID_FILE_SIZE},
    {ERR_INODE, MSG_I_NODE_CORRUPTED},
    {ERR_LINK_COUNT, MSG_INCONSISTENT_LINK_COUNT},
    {ERR_BLOCK_LIST, MSG_INVALID_BLOCK_LIST},
    {ERR_BLOCK_BITMAP, MSG_BLOCK_BITMAP_CORRUPTED},
    {ERR_INODE_BITMAP, MSG_I_NODE_BITMAP_CORRUPTED},
    {ERR_MFT_BITMAP, MSG_MFT_BITMAP_CORRUPTED},
    {ERR_FILE_RECORD, MSG_FILE_RECORD_CORRUPTED},
    {ERR_FILE_REFERENCE, MSG_INVALID_FILE_REFERENCE},
    {ERR_ATTRIBUTE_LIST, MSG_ATTRIBUTE_LIST_CORRUPTED},
    {ERR_RUNLIST, MSG_RUNLIST_CORRUPTED},
    {ERR_NODE, MSG_NODE_CORRUPTED},
    {ERR_JOURNAL_UNFINISHED, MSG_JOURNAL_CONTAINS_UNFINISHED_TRANSACTIONS},
    {ERR_IMAGE_VERSION, MSG_THE_IMAGE_ARCHIVE_WAS_CREATED_BY},
    {ERR_IMAGE_CORRUPTED, MSG_THE_IMAGE_ARCHIVE_IS_CORRUPTED},
    {ERR_SNAPSHOT, MSG_UNABLE_TO_CREATE_VOLUME_SNAPSHOT},
    {ERR_BAD_BLOCKS, MSG_UNABLE_TO_RESIZE_PARTITION_WITH_BAD},
};

// Saturates instead of wrapping: 5,000,000,000 becomes 4,294,967,295, not 705,032,704.
FXuint clampToWord(std::uint64_t value) { return FXuint(std::min<std::uint64_t>(value, 0xFFFFFFFFu)); }

// The data mover's 8-bit English texts, one unit per byte.
FXString widened(const char* text) {
  FXString out;
  // A null text gives an empty string; ISO-8859-1 maps each byte to the code point of the same
  // value.
  if (text) out.assignNarrowString(text, "ISO-8859-1");
  return out;
}

// Worker entry for runInWorkerThread; it always returns 0, so the start's outcome is judged
// afterwards by checkDisks, not by this value.
FXint startEngineOnWorker(FXint flags) {
  engine_link::start(static_cast<uint32_t>(flags));
  return 0;
}

// ---------------------------------------------------------------------------
// The hooks in the executor's slots.  Without a current application of this
// class they answer what an empty slot answers.

int analysisProgressHook(uint32_t holderId, uint8_t startPass, uint32_t position, uint32_t total) {
  // Null when the current application is not an FXZDaApp, which makes the hook answer like an
  // empty slot.
  FXZDaApp* app = currentApplicationAs<FXZDaApp>();
  if (!app) return 0;
  auto call = [&] {
    app->onAnalysisProgress(FXint(holderId), startPass, position, total);
    return FXint(0);
  };
  // The handler's cancel value is not passed on; this slot always gets 0.
  runOnGuiThreadAndWait(app, call);
  return 0;
}

int operationStepHook(uint32_t operation) {
  FXZDaApp* app = currentApplicationAs<FXZDaApp>();
  if (!app) return 0;
  auto call = [&] {
    app->onOperationStep(FXint(operation));
    return FXint(0);
  };
  runOnGuiThreadAndWait(app, call);
  return 0;
}

int operationErrorHook(uint32_t diskId, uint32_t holderId, uint32_t operation, uint32_t errorCode, const char* text,
                       uint8_t report) {
  FXZDaApp* app = currentApplicationAs<FXZDaApp>();
  if (!app) return 0;
  auto call = [&] {
    app->onOperationError(FXint(diskId), FXint(holderId), FXint(operation), FXint(errorCode), text, report);
    return FXint(0);
  };
  runOnGuiThreadAndWait(app, call);
  return 0;
}

int operationProgressHook(uint32_t done, uint32_t total) {
  FXZDaApp* app = currentApplicationAs<FXZDaApp>();
  if (!app) return 0;
  auto call = [&] {
    app->onOperationProgress(done, total);
    return FXint(0);
  };
  runOnGuiThreadAndWait(app, call);
  return 0;
}

// Answers on the engine's thread: its handler only searches the plug-ins.
bool pluginQueryHook(uint32_t pluginId, uint32_t pluginValue, uintptr_t* argument) {
  FXZDaApp* app = currentApplicationAs<FXZDaApp>();
  // With no application the query counts as handled and nothing is forwarded.
  if (!app) return true;
  return app->onPluginQuery(pluginId, pluginValue, argument);
}

void pluginReleaseHook(uint32_t entryId) {
  FXZDaApp* app = currentApplicationAs<FXZDaApp>();
  if (!app) return;
  auto call = [&] {
    app->onPluginRelease(entryId);
    return FXint(0);
  };
  runOnGuiThreadAndWait(app, call);
}

void pluginLookupHook(uint32_t pluginId, uint32_t* pluginValue, uintptr_t* argument, uintptr_t* outValue,
                      uint32_t* outCount) {
  FXZDaApp* app = currentApplicationAs<FXZDaApp>();
  // Zeroing the count tells the engine that nothing was found; a null count pointer is left alone.
  if (!app) {
    if (outCount) *outCount = 0;
    return;
  }
  auto call = [&] {
    app->onPluginLookup(pluginId, pluginValue, argument, outValue, outCount);
    return FXint(0);
  };
  runOnGuiThreadAndWait(app, call);
}

// The busy dialog out of the way while the user answers a question about
// the engine, and back afterwards.
class BusyDialogAside {
 public:
  // Hides the busy dialog only if it is on screen, and remembers that so the destructor shows it
  // again only in that case.
  BusyDialogAside(FXZDaApp* app, FXZPendingProgress* pending) : app(app) {
    if (FXZProgressDialog* busy = app->getBusyDialog()) {
      wasShown = busy->shown() != 0;
      if (wasShown) busy->hide();
    }
    if (pending) pending->closeConfirmation();
  }
  // Fetches the busy dialog again instead of keeping a pointer, then lets pending events run so
  // the change takes effect before the engine resumes.
  ~BusyDialogAside() {
    if (wasShown) {
      if (FXZProgressDialog* busy = app->getBusyDialog()) busy->show();
    }
    app->runWhileEvents(nullptr);
  }
  // Copies are deleted so a single hide can never lead to two shows.
  BusyDialogAside(const BusyDialogAside&) = delete;
  BusyDialogAside& operator=(const BusyDialogAside&) = delete;

 private:
  FXZDaApp* app;
  bool wasShown = false;
};

}  // namespace

// ---------------------------------------------------------------------------

FXZDaApp::FXZDaApp() = default;

FXZDaApp::FXZDaApp(const FXString& name, const FXString& vendor, const char* key) : FXZDiskApp(name, vendor, key) {}

// destroy also stops the engine; without create, only the hooks can still be installed, and
// releaseCurrent puts the engine's previous callbacks back.
FXZDaApp::~FXZDaApp() {
  // The bases' destructors reach neither this class's destroy nor its
  // releaseCurrent.
  if (created)
    destroy();
  else if (hooksInstalled)
    releaseCurrent();
}

// The base's create makes the application current first, so the hooks are in place before the
// engine raises callbacks during its start; created is set before the start so destroy stops the
// engine even when the check fails.
void FXZDaApp::create() {
  FXZDiskApp::create();
  created = true;
  startEngine();
}

// The created flag makes a second destroy, or a destroy without create, skip engine_link::stop.
void FXZDaApp::destroy() {
  FXZDiskApp::destroy();
  if (created) {
    created = false;
    engine_link::stop();
  }
}

FXint FXZDaApp::run() {
  if (startFailed) return -1;
  return FXZDiskApp::run();
}

// The guard keeps a second makeCurrent from saving this class's own hooks as the previous ones,
// which releaseCurrent would then restore.
void FXZDaApp::makeCurrent() {
  FXZDiskApp::makeCurrent();
  if (hooksInstalled) return;
  savedAnalysisProgress = set_analysis_progress_callback(&analysisProgressHook);
  savedOperationStep = set_operation_step_callback(&operationStepHook);
  savedOperationError = set_operation_error_callback(&operationErrorHook);
  savedOperationProgress = set_operation_progress_callback(&operationProgressHook);
  savedPluginQuery = set_plugin_query_callback(&pluginQueryHook);
  savedPluginRelease = set_plugin_release_callback(&pluginReleaseHook);
  savedPluginLookup = set_plugin_lookup_callback(&pluginLookupHook);
  hooksInstalled = true;
}

// The seven slots are restored before the base releases the application, so no hook runs for an
// application that is no longer current.
void FXZDaApp::releaseCurrent() {
  if (hooksInstalled) {
    set_analysis_progress_callback(savedAnalysisProgress);
    set_operation_step_callback(savedOperationStep);
    set_operation_error_callback(savedOperationError);
    set_operation_progress_callback(savedOperationProgress);
    set_plugin_query_callback(savedPluginQuery);
    set_plugin_release_callback(savedPluginRelease);
    set_plugin_lookup_callback(savedPluginLookup);
    hooksInstalled = false;
  }
  FXZDiskApp::releaseCurrent();
}

// ---------------------------------------------------------------------------
// Engine start and the disk check

void FXZDaApp::startEngine() {
  // Both are undone by Close at scope exit, endBusy before endWaitCursor, whichever way the
  // function leaves.
  beginWaitCursor();
  const FXint level = beginBusy();
  // Whatever happens on the worker, the busy section and the wait cursor
  // opened here are closed.
  struct Close {
    FXZDaApp* app;
    FXint level;
    ~Close() {
      app->endBusy(level);
      app->endWaitCursor();
    }
  } close{this, level};

  startFailed = false;
  const FXuint flags = getEngineStartFlags();
  // With START_NO_LOCAL_COMPUTER there is no busy text and no disk check, and startFailed stays
  // false.
  const bool withLocalComputer = (flags & START_NO_LOCAL_COMPUTER) == 0;
  if (withLocalComputer) {
    FXZBusyInfo info;
    info.flags = FXZBusyInfo::BUSY_TEXT;
    info.text = catalogString(MSG_PROCESSING_PLEASE_WAIT);
    updateBusy(info);
  }
  // The GUI thread keeps serving events meanwhile, so that the callbacks
  // raised during the start reach their handlers.
  runInWorkerThread(&startEngineOnWorker, static_cast<FXint>(flags));
  if (withLocalComputer) {
    // The wait cursor is fully ended before the check, because checkDisks may show an error
    // message that needs normal input.
    endWaitCursorFully(this);
    runWhileEvents(nullptr);
    startFailed = !checkDisks();
  }
}

FXbool FXZDaApp::checkDisks() {
  // Computer ids count from 0, so the id does not tell "no computer"; a
  // computer's own property does, by its API error.
  const engine_word status = engine_link::query(QUERY_COMPUTER_STATUS);
  // The API error is read right after the status query, so it reports the outcome of that query;
  // with no computer, nothing is shown and the computer is not closed.
  if (engine_link::query(QUERY_API_ERROR) == API_ERR_NO_COMPUTER) return false;

  FXString text;
  if (status != 0) {
    getStartErrorText(text, static_cast<FXint>(status));
  } else {
    const engine_word diskCount = engine_link::query(QUERY_DISK_COUNT);
    if (diskCount == 0) {
      text = catalogString(MSG_NO_DISKS);
    } else {
      // Preset for the case in which the walk finds no usable disk.
      text = catalogString(MSG_UNSUPPORTED_DISKS);
      bool usable = false;
      {
        // The walk moves the cursor; the editor's current disk and holder
        // come back when it ends.
        engine_link::state_frame frame;
        // The walk stops after diskCount visits or when QUERY_DISK_ID reads 0, whichever comes
        // first, so it ends even if the cursor never runs out.
        engine_link::command(CMD_SELECT_DISK, 0);
        engine_link::command(CMD_NEXT_DISK, 0);
        for (engine_word visited = 0; visited < diskCount && engine_link::query(QUERY_DISK_ID) != 0; ++visited) {
          // A disk with overlay type 0 counts as usable; one is enough, though the walk runs on to
          // its end.
          if (engine_link::query(QUERY_DISK_OVERLAY_TYPE) == 0) usable = true;
          engine_link::command(CMD_NEXT_DISK, 0);
        }
      }
      if (usable) return true;
    }
  }
  // The computer is closed before the message, so every failure path leaves no open computer
  // behind.
  engine_link::command(CMD_CLOSE_COMPUTER, 0);
  showMessage(getActiveWindow(), MSGBOX_TYPE_ERROR, text, FXString(), 0);
  return false;
}

void FXZDaApp::getStartErrorText(FXString& out, FXint status) {
  // Status 0 clears out, matching checkDisks, which asks only for nonzero statuses.
  switch (static_cast<engine_word>(status)) {
    case 0: out.remove(); break;
    case statusModulesMissing: out = catalogString(MSG_MODULES_MISSING); break;
    case statusModulesNotInitialised: out = catalogString(MSG_MODULES_NOT_INITIALISED); break;
    case statusNoExclusiveAccess: out = catalogString(MSG_NO_EXCLUSIVE_ACCESS); break;
    default: out = catalogString(MSG_ACCESS_FAILED); break;
  }
}

// 0 includes the local computer, so startEngine runs the disk check.
FXuint FXZDaApp::getEngineStartFlags() { return 0; }

void FXZDaApp::commitOperations() { engine_link::commit(); }

// ---------------------------------------------------------------------------
// Questions

FXint FXZDaApp::onDiskError(FXint diskId, FXint operation, FXuint sector) {
  // The aside lives until the base's question returns; its destructor then restores the busy
  // dialog.
  BusyDialogAside aside(this, pendingDialog);
  return FXZDiskApp::onDiskError(diskId, operation, sector);
}

FXint FXZDaApp::onVolumeLocked(FXint partitionId, FXuint lockFlags, opened_files_list* files) {
  FXint answer = LOCK_ANSWER_CHOOSE_OTHER;
  {
    BusyDialogAside aside(this, pendingDialog);
    // Kept for onOpenedFilesList, which the lock dialog's More link reaches while runLockDialog is
    // still running.
    openedFiles = files;
    getDriveLetterText(driveLetterText, partitionId, false);
    getPartitionName(partitionNameText, partitionId);
    // Whether a wait cursor was active; it is turned back on after the dialog, at the same depth
    // the caller expects.
    const bool waiting = endWaitCursorFully(this);
    FXuint choices = lockQuestionDecorations | LOCK_CHOICE_RETRY;
    // The layer dismounts without force: while a process holds a file on
    // the volume the unmount would fail, so it is not offered.
    if ((lockFlags & lockFlagCanDismount) && fxReadOpenedFiles(files).empty()) choices |= LOCK_CHOICE_DISMOUNT;
    // Mode 1 offers the immediate reboot, mode 2 the reboot at boot time; any other mode offers
    // neither.
    switch (getRebootMode()) {
      case 1: choices |= LOCK_CHOICE_REBOOT_NOW; break;
      case 2: choices |= LOCK_CHOICE_REBOOT_AT_BOOT; break;
      default: break;
    }
    answer = runLockDialog(getActiveWindow(), choices);
    if (waiting) beginWaitCursor();
  }
  // Only Retry, Dismount and Reboot have decisions of their own; any other answer, including
  // Choose Other, fails the lock.
  switch (answer) {
    case LOCK_ANSWER_RETRY: return LOCK_DECISION_RETRY;
    case LOCK_ANSWER_DISMOUNT: return LOCK_DECISION_DISMOUNT;
    case LOCK_ANSWER_REBOOT: return getRebootResult();
    default: return LOCK_DECISION_FAIL;
  }
}

FXint FXZDaApp::runLockDialog(FX::FXWindow* owner, FXuint choices) {
  // The dialog is deleted when the function returns, after execute has given its answer.
  std::unique_ptr<FXZDaLockDialog> dialog(new FXZDaLockDialog(owner, choices));
  dialog->setTarget(this);
  dialog->setSelector(ID_SHOW_OPENED_FILES);
  return static_cast<FXint>(dialog->execute(FX::PLACEMENT_OWNER));
}

long FXZDaApp::onOpenedFilesList(FX::FXObject* sender, FX::FXSelector, void*) {
  beginWaitCursor();
  // The sender is hidden only when it is a window, and shown again after the list closes.
  auto* lockDialog = dynamic_cast<FX::FXWindow*>(sender);
  if (lockDialog) lockDialog->hide();
  // The list is read afresh at every opening: the engine keeps it while
  // its question waits for the answer.
  std::vector<FXZProcessEntry> entries = fxReadOpenedFiles(openedFiles);
  // The vector holds the entries while fillProcessNames writes names and icons into them through
  // the raw pointer.
  fillProcessNames(this, entries.data(), static_cast<FXint>(entries.size()));
  std::unique_ptr<FXZOpenedFilesDialog> dialog(
      new FXZOpenedFilesDialog(getActiveWindow(), driveLetterText, entries, partitionNameText));
  // Ends before the modal run, so the list dialog works with a normal cursor.
  endWaitCursor();
  dialog->execute(FX::PLACEMENT_SCREEN);
  // The list dialog is deleted before the lock dialog reappears.
  dialog.reset();
  if (lockDialog) lockDialog->show();
  // 1 tells FOX the message was handled.
  return 1;
}

std::string FXZDaApp::procFolder = "/proc";

FXbool FXZDaApp::fillProcessNames(FX::FXApp* app, FXZProcessEntry* entries, FXint count) {
  fxNameProcesses(procFolder, entries, count);
  FX::FXIcon* icon = nullptr;
  // Icons come only through an FXZarvoldApp; otherwise every entry gets a null icon.
  if (auto* system = dynamic_cast<FXZarvoldApp*>(app))
    icon = system->getIcon(fxProcessIconPng().data(), messageBoxIconOptions, messageBoxIconTransparent, false);
  // All entries share one icon pointer; null entries or a count of 0 or less leave the loop
  // without a pass.
  for (FXint i = 0; entries && i < count; ++i) entries[i].icon = icon;
  return true;
}

FXint FXZDaApp::getRebootMode() { return 0; }

FXint FXZDaApp::getRebootResult() { return LOCK_DECISION_PROCEED_ALL; }

void FXZDaApp::getDriveLetterText(FXString& out, FXint partitionId, FXbool colon) {
  engine_word letter = 0;
  {
    engine_link::state_frame frame;
    // A negative id is passed through as its unsigned bit pattern, e.g. -1 becomes 0xFFFFFFFF.
    engine_link::command(CMD_SELECT_HOLDER_BY_ID, static_cast<engine_word>(static_cast<FXuint>(partitionId)));
    letter = engine_link::query(QUERY_LETTER);
  }
  out.remove();
  // Only 'A' to 'Z' count as a letter; for 'C' the output is "C", or "C:" with colon.
  if (letter >= 'A' && letter <= 'Z') {
    out = FXString(static_cast<char16_t>(letter));
    if (colon) out.append(u':');
  }
}

void FXZDaApp::getPartitionName(FXString& out, FXint partitionId) {
  getDriveLetterText(out, partitionId, true);
  // A lettered partition is named by its letter alone.
  if (!out.isEmpty()) return;
  engine_word holder = 0, number = 0, diskNumber = 0;
  {
    engine_link::state_frame frame;
    engine_link::command(CMD_SELECT_HOLDER_BY_ID, static_cast<engine_word>(static_cast<FXuint>(partitionId)));
    holder = engine_link::query(QUERY_HOLDER);
    number = engine_link::query(QUERY_PARTITION_NUMBER);
    diskNumber = engine_link::query(QUERY_DISK_POSITION);
  }
  // Holder 0 means no partition has the id; out is still empty from getDriveLetterText.
  if (!holder) return;
  FXString disk;
  disk.formatMessage(catalogString(MSG_DISK_NAME), FXFormattable(static_cast<FXuint>(diskNumber)));
  // Number 0 names the disk alone; number 5 on disk 2 gives "5 (" plus the disk text plus ")".
  if (number == 0) {
    out = disk;
    return;
  }
  out = FXStringValUnsigned(static_cast<FXuint>(number));
  out.append(u" (");
  out.append(disk);
  out.append(u')');
}

// ---------------------------------------------------------------------------
// Progress

bool FXZDaApp::seriesOpen(ProgressSeries& series) {
  // A section closed from outside (an outer end closes the inner ones) is
  // not this series' any more.
  if (series.level > getBusyLevel()) series.level = 0;
  // For example, a series that opened level 3, after an outer endBusy dropped the busy level to 1,
  // is reset to 0 and counts as closed.
  return series.level != 0;
}

void FXZDaApp::closeSeries(ProgressSeries& series, bool full) {
  if (!seriesOpen(series)) return;
  // A full close sets the bar to 100 percent before the section ends, so a shown bar finishes
  // complete.
  if (full) {
    FXZBusyInfo info;
    info.flags = FXZBusyInfo::BUSY_PROGRESS;
    info.progress = 100;
    updateBusy(info);
  }
  // The level is cleared before endBusy, so the series already counts as closed while the section
  // ends.
  const FXint level = series.level;
  series.level = 0;
  endBusy(level);
}

FXint FXZDaApp::reportProgress(ProgressSeries& series, FXuint message, FXint partitionId, FXuint position, FXuint total,
                               bool animated) {
  // A nonzero cancel value is returned to the caller as it is.
  if (const engine_word cancel = engine_link::query(QUERY_CANCEL_REQUESTED)) {
    // Nothing is shown, but a series cut short by the cancel never reports
    // its end: its section closes now.
    closeSeries(series, false);
    return static_cast<FXint>(cancel);
  }
  FXString name;
  getPartitionName(name, partitionId);
  // A partition the engine no longer knows is not named at all.
  FXString text = catalogString(MSG_PROCESSING_PLEASE_WAIT);
  // Only a partition with a name gets the specific message; otherwise the generic wait text stays.
  if (!name.isEmpty()) text.formatMessage(catalogString(message), FXFormattable(name));

  // While the pending dialog is shown, it takes the progress and busy sections are neither opened
  // nor closed.
  if (pendingDialog && pendingDialog->isShown()) {
    pendingDialog->setCaption(text);
    pendingDialog->setStepTotal(total);
    pendingDialog->setStepProgress(position);
    runWhileEvents(nullptr);
    return 0;
  }
  // Position at or past total ends the series; a total of 0 always lands in the end branch, and
  // its close skips the 100 percent update.
  if (position < total) {
    FXZBusyInfo info;
    info.flags = FXZBusyInfo::BUSY_TEXT;
    info.text = text;
    // Only the call that opens the section adds the animation strip; later calls update text and
    // bar.
    if (!seriesOpen(series)) {
      series.level = beginBusy();
      // The turning clock while the program is up; before, the start's own
      // dialog is showing its animation already.
      if (animated && isMainLoopRunning() && getBusyDialog()) {
        info.flags |= FXZBusyInfo::BUSY_ANIMATION;
        info.strip = makeBusyAnimationStrip(this);
      }
    }
    // A total of 0 or 1 shows no bar; 3 of 8 shows 37 percent, computed in 64 bits so position
    // times 100 cannot overflow.
    if (total > 1) {
      info.flags |= FXZBusyInfo::BUSY_PROGRESS;
      info.progress = static_cast<FXuint>(std::uint64_t(position) * 100 / total);
    }
    updateBusy(info);
  } else {
    // The end of the series; an end without a beginning closes nothing.
    closeSeries(series, total > 1);
  }
  return 0;
}

// The start pass is not used.
FXint FXZDaApp::onAnalysisProgress(FXint partitionId, FXuchar, FXuint position, FXuint total) {
  return reportProgress(analysisSeries, MSG_ANALYZING_PARTITION, partitionId, position, total, true);
}

FXint FXZDaApp::onLockProgress(FXint partitionId, FXuint position, FXuint total) {
  return reportProgress(lockSeries, MSG_LOCKING_PARTITION, partitionId, position, total, false);
}

// Events are served even without a pending dialog, so the GUI stays responsive during long steps.
void FXZDaApp::onOperationProgress(FXuint done, FXuint total) {
  if (pendingDialog) {
    pending_step_list& steps = pending_step_list::steps();
    pendingDialog->showProgressPage();
    pendingDialog->setStepTotal(total);
    pendingDialog->setStepProgress(done);
    // In 64 bits, and nothing of the step done while its total is unknown.
    const std::uint64_t part = total != 0 ? std::uint64_t(steps.currentWeight()) * std::min(done, total) / total : 0;
    pendingDialog->setOverallProgress(clampToWord(steps.finishedWeight() + part));
  }
  runWhileEvents(nullptr);
}

void FXZDaApp::onOperationStep(FXint operation) {
  if (!pendingDialog) return;
  pending_step_list& steps = pending_step_list::steps();
  const FXuint totalWeight = clampToWord(steps.totalWeight());
  // The commit refresh fills the overall bar, shows step 0 of 1 and turns off cancelling without
  // advancing the step list.
  if (operation == stepCommitRefresh) {
    pendingDialog->setDescription(catalogString(MSG_SYNCHRONIZING));
    pendingDialog->showProgressPage();
    pendingDialog->setStepTotal(1);
    pendingDialog->setStepProgress(0);
    pendingDialog->setOverallTotal(totalWeight);
    pendingDialog->setOverallProgress(totalWeight);
    if (pendingDialog->hasCancelButton()) pendingDialog->setCancelable(0);
  } else {
    // The list advances before its text is read, so the description names the step that begins
    // now.
    advanceStep();
    FXString description;
    getStepText(description);
    pendingDialog->setDescription(description);
    pendingDialog->setOverallTotal(totalWeight);
    pendingDialog->setOverallProgress(clampToWord(steps.finishedWeight()));
    if (operation == stepBatchEnd)
      onOperationsFinished();
    else
      pendingDialog->showCheckingPage();
  }
  runWhileEvents(nullptr);
}

void FXZDaApp::onOperationsFinished() {
  // Does nothing while the pending dialog is absent or hidden.
  if (!pendingDialog || !pendingDialog->isShown()) return;
  pendingDialog->showProgressPage();
  if (engine_link::query(QUERY_CANCEL_REQUESTED) != 0)
    pendingDialog->setDescription(catalogString(MSG_TRYING_TO_CANCEL));
  // The default 0 sets no step bar and starts no timer.
  if (const FXuint finishTotal = getFinishStepTotal()) {
    pendingDialog->setStepTotal(finishTotal);
    pendingDialog->setStepProgress(0);
    pendingDialog->startTimer();
  }
  if (pendingDialog->hasCancelButton()) pendingDialog->disableCancel();
  runWhileEvents(nullptr);
}

FXuint FXZDaApp::getFinishStepTotal() { return 0; }

void FXZDaApp::getStepText(FXString& out) { out = pending_step_list::steps().currentText(); }

void FXZDaApp::advanceStep() { pending_step_list::steps().advance(); }

FXZPendingProgress* FXZDaApp::createPendingDialog() {
  FX::FXWindow* owner = getActiveWindow();
  constexpr FXuint framed = FXuint(FX::DECOR_TITLE) | FX::DECOR_CLOSE | FX::DECOR_BORDER;
  // Alone on the screen it can be minimised and sized.
  const FXuint options = owner == getRootWindow() ? framed | FX::DECOR_MINIMIZE | FX::DECOR_STRETCHABLE : framed;
  auto* dialog =
      new FXZDaPendingDialog(owner, catalogString(MSG_PENDING_TITLE), options, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4);
  dialog->setBannerColor(getBannerColor());
  return dialog;
}

FXbool FXZDaApp::canContinue() { return true; }

// ---------------------------------------------------------------------------
// Operation errors and texts

void FXZDaApp::onOperationError(FXint, FXint, FXint operation, FXint code, const char* text, FXuchar) {
  // Only the last error is kept; each call overwrites code, text and the open flag.
  errorFromOpen = operation == static_cast<FXint>(CMD_OPEN_PARTITION);
  errorCode = code;
  errorText = widened(text);
}

void FXZDaApp::getErrorText(FXString& out, FXint code, const char* text) {
  // Code 0 takes the remembered code; if that is ERR_NONE too, out stays empty.
  if (code == 0) code = errorCode;
  out.remove();
  if (code == ERR_NONE) return;
  const auto* known = std::find_if(std::begin(errorMessages), std::end(errorMessages),
                                   [code](const ErrorMessage& e) { return e.code == code; });
  // Fallback order: the table's text, then the caller's non-empty text, then the remembered text,
  // then the unknown-error text.
  if (known != std::end(errorMessages))
    out = catalogString(known->message);
  else if (text && *text)
    out = widened(text);
  else if (!errorText.isEmpty())
    out = errorText;
  else
    out = catalogString(MSG_UNKNOWN_RESIZE_ERROR);
}

void FXZDaApp::getTitle(FXString& out) { out = catalogString(MSG_BROWSER_PRODUCT_NAME); }

void FXZDaApp::getReservedText(FXString& out) { out.remove(); }

void FXZDaApp::reservedHook1() {}

void FXZDaApp::reservedHook2(FXint) {}

// ---------------------------------------------------------------------------
// Plug-ins

bool FXZDaApp::onPluginQuery(FXuint pluginId, FXuint pluginValue, std::uintptr_t* argument) {
  // A null argument answers false without asking the plug-ins; otherwise its value is the first
  // input and the same pointer receives the result.
  return argument && FXZDaPlugin::query(*argument, pluginId, pluginValue, argument);
}

void FXZDaApp::onPluginRelease(FXuint entryId) { FXZDaPlugin::release(entryId); }

void FXZDaApp::onPluginLookup(FXuint, FXuint*, std::uintptr_t* argument, std::uintptr_t* outValue, FXuint*) {
  // The plug-in value and the count are left untouched here, so the count keeps whatever the
  // engine passed in.
  if (argument) FXZDaPlugin::lookup(*argument, outValue);
}
