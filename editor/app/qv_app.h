// The editor's application and the top of the program: qv_app is the disk
// browser's application class with the editor's answers (the engine started
// with the journal off, disk errors ending a transfer at once, a second
// start of the program shown the window it should bring forward), and
// qv_main the program's start, event loop and ordered shutdown:
//
//   application built -> toolkit initialised -> application created (the
//   engine started behind the busy dialog, the disks checked) -> editor
//   started -> the reopened range, or the open dialog, or the message that
//   there is no disk -> event loop -> editor stopped -> engine stopped ->
//   application destroyed (its settings written) and deleted.
#pragma once

#include "browser/app/FXZDaApp.h"
#include "editor/core/core_user.h"
#include "editor/dialogs/qv_dialog_user.h"

class qv_app : public FXZDaApp {
 public:
  // The application key: it names the single-instance lock of the program.
  static constexpr const char* Key = "KELVANDRIX";

  // The product's name and vendor from the catalog, the application key.
  qv_app();
  ~qv_app() override;

  // The modal window (of a loop, or without one: the progress and busy
  // dialogs), else a new open dialog.
  FX::FXWindow* onSecondInstance() override;
  // Abort, without a dialog: the editor reports a failed read itself.
  FXint onDiskError(FXint diskId, FXint operation, FXuint sector) override;
  // Journal off and the local computer's disks opened: every command acts
  // at once.
  FXuint getEngineStartFlags() override;

 private:
  // The editor's core asks its user through the program's dialogs for as
  // long as the application lives.
  qv_dialog_user user_;
  qv_core_user_install userInstalled_{&user_};
};

// Keeps the application for the editor, opens the editor's encodings and
// makes the application's collator, so that searches find it ready.
void qv_startEditor(FX::FXApp* application);
// Closes the encodings.
void qv_stopEditor();
// The application qv_startEditor kept, or null.
FX::FXApp* qv_editorApp();

// Reopens the range the last closed main window left in the settings when
// it still lies on the same disk of the local computer; false, with nothing
// opened, when it does not.
bool qv_restoreSession();

// The program: runs it with the command line and returns its exit code.
int qv_main(int argc, char** argv);
