// Plays the user in front of the editor's progress dialog, which is modal
// without a loop of its own: once the dialog shows its text, the action
// runs with it while the operation goes on, and again at each later look
// for as long as it answers false.  Gives up after some seconds.
#pragma once

#include "editor/core/core_user.h"
#include "editor/dialogs/qv_dialog_user.h"
#include "editor/dialogs/qv_progress.h"
#include "editor/support/modal_user.h"

#include <functional>

class progress_user : public timed_look {
 public:
  // True: done, no more looks.
  using action_fn = std::function<bool(qv_progress*)>;

  progress_user(FX::FXApp* app, action_fn action);

  // How many times the action ran.
  int seen = 0;

 protected:
  bool look() override;

 private:
  action_fn action_;
};

// The program's dialogs installed as the application installs them, the
// progress doing something at one of its steps: while the operation runs,
// however fast the machine is.  A close request made there, for one, is
// handled by the events that step lets run.  Installed while it lives.
class acting_progress : public qv_dialog_user {
 public:
  acting_progress(unsigned atStep, std::function<void()> action);
  acting_progress(const acting_progress&) = delete;
  acting_progress& operator=(const acting_progress&) = delete;

  void stepProgress() override;

  // How many times the action ran.
  int acted = 0;

 private:
  unsigned at_;
  unsigned steps_ = 0;
  std::function<void()> action_;
  qv_core_user_install installed_;
};
