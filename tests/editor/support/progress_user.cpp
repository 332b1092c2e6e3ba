/*
 * Two players of the progress dialog: progress_user looks at it by timer, and acting_progress acts
 * from inside its steps.
 */
#include "editor/support/progress_user.h"

#include "editor/dialogs/qv_progress.h"

progress_user::progress_user(FX::FXApp* app, action_fn action) : timed_look(app), action_(std::move(action)) {}

bool progress_user::look() {
  qv_progress* shown = qv_currentProgress();
  // Once it says how many sectors are left.
  if (!shown || !shown->shown() || shown->getText().isEmpty()) return false;
  ++seen;
  return action_(shown);
}

acting_progress::acting_progress(unsigned atStep, std::function<void()> action)
    : at_(atStep), action_(std::move(action)), installed_(this) {}

void acting_progress::stepProgress() {
  // Counted before the compare, so an atStep of 1 acts at the first step; the base class's step
  // runs after either way.
  if (++steps_ == at_) {
    action_();
    ++acted;
  }
  qv_dialog_user::stepProgress();
}
