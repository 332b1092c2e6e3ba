// The disk browser's application class: everything the GUI needs from the
// disk engine beyond the three disk-layer callbacks of FXZDiskApp.
//
// - create starts the engine on a worker thread behind the busy dialog and
//   checks that the computer has a usable disk; when it has none the user is
//   told why, the computer is closed and run returns at once.  destroy
//   stops the engine.
// - While the application is current, the engine's seven executor
//   callbacks (analysis progress, operation step, error and progress, the
//   plug-in query, release and lookup) are routed to this class's handlers,
//   on the GUI thread, except the plug-in query, which answers on the
//   engine's own thread.
// - Progress goes to the busy dialog, or to a pending-operations dialog
//   when the host stored one in the pending dialog field.
// - A volume that cannot be locked is put to the user (runLockDialog);
//   error codes of the data mover and start errors of the engine become
//   catalog texts.
//
// Every call into the engine's query and command interface goes through
// engine_link, and the engine's cursor moves only inside a state frame.
#pragma once

#include "browser/app/FXZDiskApp.h"
#include "engine/ops/executor_callbacks.h"

#include <cstdint>
#include <string>

class FXZPendingProgress;
struct FXZProcessEntry;

class FXZDaApp : public FXZDiskApp {
  FXDECLARE(FXZDaApp)
 public:
  enum {
    // The lock question's "More" link: the list of open files.
    ID_SHOW_OPENED_FILES = FX::FXApp::ID_LAST,
    ID_LAST,
  };

  FXZDaApp(const FXString& name, const FXString& vendor, const char* key);
  ~FXZDaApp() override;

  // The base's create (which makes this application current), then the
  // engine start.
  void create() override;
  // The base's destroy (the engine's previous callbacks come back), then
  // the engine stops.
  void destroy() override;
  // -1 at once, without an event loop, when the start was refused.
  FXint run() override;

  void makeCurrent() override;
  void releaseCurrent() override;

  // The base's question, with the busy dialog out of the way meanwhile.
  FXint onDiskError(FXint diskId, FXint operation, FXuint sector) override;
  // Asks the user what to do about the volume (runLockDialog).
  FXint onVolumeLocked(FXint partitionId, FXuint lockFlags, opened_files_list* files) override;
  // "Locking partition {0}..." in the busy or pending dialog.
  FXint onLockProgress(FXint partitionId, FXuint position, FXuint total) override;

  // The executor's callbacks.
  // "Analyzing partition {0}..." in the busy or pending dialog.
  virtual FXint onAnalysisProgress(FXint partitionId, FXuchar startPass, FXuint position, FXuint total);
  // A queued operation starts (pending dialog only).
  virtual void onOperationStep(FXint operation);
  // Remembers the failure for getErrorText.
  virtual void onOperationError(FXint diskId, FXint holderId, FXint operation, FXint errorCode, const char* text,
                                FXuchar report);
  // The step and overall bars (pending dialog only).
  virtual void onOperationProgress(FXuint done, FXuint total);
  virtual bool onPluginQuery(FXuint pluginId, FXuint pluginValue, std::uintptr_t* argument);
  virtual void onPluginRelease(FXuint entryId);
  virtual void onPluginLookup(FXuint pluginId, FXuint* pluginValue, std::uintptr_t* argument, std::uintptr_t* outValue,
                              FXuint* outCount);

  // The catalog text of a data mover error code (0: the one remembered from
  // the last operation error); codes without one give `text`, else the
  // remembered text, else "Unknown resize error".
  virtual void getErrorText(FXString& out, FXint code, const char* text);
  // The catalog text of a computer's start-up status; empty for 0.
  virtual void getStartErrorText(FXString& out, FXint status);
  // Expected milliseconds of the final step of a run: 0 (none known).
  virtual FXuint getFinishStepTotal();
  // The final page of the pending dialog.
  virtual void onOperationsFinished();
  virtual FXbool canContinue();
  // A new pending-operations dialog (FXZDaPendingDialog) owned by the
  // active window, not yet created; storing it in the pending dialog field,
  // showing it and deleting it are the caller's.
  virtual FXZPendingProgress* createPendingDialog();
  // Starts the engine behind the busy dialog and checks the disks.
  virtual void startEngine();
  virtual void commitOperations();
  virtual void reservedHook1();
  virtual void reservedHook2(FXint);
  // The product name.
  virtual void getTitle(FXString& out);
  virtual void getReservedText(FXString& out);
  // 0: no Reboot choice; 1 or 2 offer one of its two forms.
  virtual FXint getRebootMode();
  // The lock decision when the user chose Reboot.
  virtual FXint getRebootResult();
  // The flags engine_start gets.
  virtual FXuint getEngineStartFlags();
  // True when the current computer has at least one usable disk; otherwise
  // the user has been told why (unless there was no computer at all) and
  // the computer is closed.
  virtual FXbool checkDisks();

  // The lock question's dialog (FXZDaLockDialog) with these choices
  // (LOCK_CHOICE_* beside the decorations), run modally: its answer,
  // LOCK_ANSWER_*.  Its More link reaches onOpenedFilesList.
  virtual FXint runLockDialog(FX::FXWindow* owner, FXuint choices);

  // Names the processes from the process folders (procFolder), without
  // any privilege beyond the program's own; with an application each gets
  // the generic process icon of its cache.  Always true.
  static FXbool fillProcessNames(FX::FXApp* app, FXZProcessEntry* entries, FXint count);
  // "/proc"; tests name a folder of their own.
  static std::string procFolder;

  // The drive letter of the partition with this unique id ("C", or "C:"
  // with `colon`); empty without one.  Leaves the engine's cursor as it
  // was.  It needs no application: the disk browser asks it too.
  static void getDriveLetterText(FXString& out, FXint partitionId, FXbool colon);
  // The partition with this unique id as the texts about it name it: its
  // drive letter with colon ("C:"), else (most partitions here have no
  // letter) its number on its disk and the disk ("5 (Disk 2)"); empty when
  // no partition has the id.  Leaves the engine's cursor as it was.
  static void getPartitionName(FXString& out, FXint partitionId);
  // The current step's description (pending_step_list), empty without one.
  void getStepText(FXString& out);
  void advanceStep();

  // The list of open files, the drive letter and the partition's name of
  // the last lock question, for the list of opened files.
  opened_files_list* getOpenedFiles() const { return openedFiles; }
  const FXString& getDriveLetter() const { return driveLetterText; }
  const FXString& getPartitionNameText() const { return partitionNameText; }

  // The host's pending-operations dialog, or null (progress then goes to
  // the busy dialog).  Not owned.
  FXZPendingProgress* getPendingDialog() const { return pendingDialog; }
  void setPendingDialog(FXZPendingProgress* dialog) { pendingDialog = dialog; }

  bool startHasFailed() const { return startFailed; }
  FXint getErrorCode() const { return errorCode; }
  bool errorCameFromOpen() const { return errorFromOpen; }

  // The list of opened files of the last lock question, in a dialog of
  // its own; the lock dialog (the sender) is hidden meanwhile.
  long onOpenedFilesList(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  FXZDaApp();

 private:
  // A run of progress calls opens one busy section and closes it at its end
  // (or at a cancel), whatever order the calls come in.
  struct ProgressSeries {
    FXint level = 0;  // the busy section it opened, 0 when none
  };
  bool seriesOpen(ProgressSeries& series);
  void closeSeries(ProgressSeries& series, bool full);
  FXint reportProgress(ProgressSeries& series, FXuint message, FXint partitionId, FXuint position, FXuint total,
                       bool animated);

  FXZPendingProgress* pendingDialog = nullptr;
  bool errorFromOpen = false;
  FXint errorCode = 0;
  FXString errorText;
  bool startFailed = false;
  bool created = false;
  bool hooksInstalled = false;
  opened_files_list* openedFiles = nullptr;
  FXString driveLetterText;
  FXString partitionNameText;
  ProgressSeries analysisSeries;
  ProgressSeries lockSeries;

  analysis_progress_callback_fn savedAnalysisProgress = nullptr;
  operation_step_callback_fn savedOperationStep = nullptr;
  operation_error_callback_fn savedOperationError = nullptr;
  operation_progress_callback_fn savedOperationProgress = nullptr;
  plugin_query_callback_fn savedPluginQuery = nullptr;
  plugin_release_callback_fn savedPluginRelease = nullptr;
  plugin_lookup_callback_fn savedPluginLookup = nullptr;
};
