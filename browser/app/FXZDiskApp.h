// The first of the disk browser's application classes: it connects the disk
// layer's three callbacks (a sector that cannot be transferred, a volume
// that cannot be locked, progress while volumes are locked) to the GUI.
//
// While the application is current (FXZarvoldApp::makeCurrent to
// releaseCurrent) the engine's slots hold small hooks that find the current
// application and run the matching handler on the GUI thread through
// runOnGuiThread, the calling thread waiting for the answer; the slots'
// previous values are put back at releaseCurrent.  The handlers are
// virtual, so that the classes above can replace them.
//
// The class has no class record of its own: it reports its base's.
#pragma once

#include "engine/model/callbacks.h"
#include "platform/FXString.h"
#include "platform/app/FXZarvoldApp.h"
#include "platform/fxtypes.h"

class FXZDiskApp : public FXZarvoldApp {
 public:
  FXZDiskApp(const FXString& name, const FXString& vendor, const char* key);
  ~FXZDiskApp() override;

  // Saves the engine's I/O error, lock question and lock progress callbacks
  // and installs this class's hooks; releaseCurrent puts them back.
  void makeCurrent() override;
  void releaseCurrent() override;

  // A sector of the disk with this id could not be transferred (operation
  // IO_READ, IO_WRITE, IO_VERIFY or IO_SYNC): asks the user in an error box
  // with Retry, Ignore, Ignore all and Cancel and answers the engine's
  // decision (IO_DECISION_*); closing the box aborts.
  virtual FXint onDiskError(FXint diskId, FXint operation, FXuint sector);
  // A volume cannot be locked: LOCK_DECISION_FAIL here.
  virtual FXint onVolumeLocked(FXint partitionId, FXuint lockFlags, opened_files_list* files);
  // Volumes are being locked: lets pending events run; 0.
  virtual FXint onLockProgress(FXint partitionId, FXuint position, FXuint total);

  // The text of the I/O error box: the operation's message with the sector
  // (unsigned, in the locale's digit grouping) and the disk's 1-based
  // number in its computer (0 when no disk has the id); empty for an
  // operation without a message.
  FXString diskErrorText(FXint diskId, FXint operation, FXuint sector) const;

  // Every message box of the engine's questions and reports goes through
  // here (showMessageBox by default), so that a test can answer them.
  virtual FXuint showMessage(FX::FXWindow* owner, FXint type, const FXString& text, const FXString& title, FXuint flags,
                             const FXString& buttonLabels = FXString());

 protected:
  FXZDiskApp();

 private:
  bool hooksInstalled = false;
  io_error_callback_fn savedIoError = nullptr;
  lock_question_callback_fn savedLockQuestion = nullptr;
  lock_progress_callback_fn savedLockProgress = nullptr;
};
