// Plays the user in front of the editor's progress dialog, which is modal
// without a loop of its own: once the dialog shows its text, the action
// runs with it while the operation goes on, and again at each later look
// for as long as it answers false.  Gives up after some seconds.
#pragma once

#include "editor/support/modal_user.h"

#include <functional>

class qv_progress;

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
