/*
 * Shows a block operation's progress through the core user only when it has 100 units or more,
 * with one bar step per step_ units.
 */
#include "editor/core/block_progress.h"

#include "editor/core/core_user.h"

namespace {

// Work of fewer units than this shows no progress.
constexpr uint64_t progress_steps = 100;

}  // namespace

qv_progress_run::qv_progress_run(const FXString& title, uint64_t units, bool* cancel, bool textEachStep)
    : user_(qv_coreUser()),
      units_(units),
      step_(units / progress_steps),
      textEachStep_(textEachStep),
      shown_(step_ >= 1) {
  // Below 100 units, step_ is 0 and every later call does nothing.
  if (!shown_) {
    step_ = 0;
    return;
  }
  user_.beginProgress(title, cancel);
  if (textEachStep_) user_.showSectorsLeft(units_);
}

qv_progress_run::~qv_progress_run() {
  if (shown_) user_.endProgress();
}

void qv_progress_run::advance(uint64_t finished) {
  if (!shown_ || finished <= done_) return;
  // Catches up on every step crossed: 250 units give step 2, so going from done_ 3 to finished 8
  // steps the bar at 4, 6 and 8.
  for (uint64_t at = (done_ / step_ + 1) * step_; at <= finished; at += step_) {
    user_.stepProgress();
    if (textEachStep_) user_.showSectorsLeft(at < units_ ? units_ - at : 0);
  }
  done_ = finished;
}

void qv_progress_run::showSectorsLeft(uint64_t sectorsLeft) {
  if (shown_) user_.showSectorsLeft(sectorsLeft);
}
