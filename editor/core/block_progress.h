// The rule the block operations (search, fill, paste, block transfers)
// follow to show how far they are, through the user of the core
// (core_user.h): work of fewer than 100 units (sectors) shows no
// progress; otherwise the bar moves one step per hundredth of the work.
#pragma once

#include "platform/FXString.h"

#include <cstdint>

class qv_core_user;

// One block operation over `units` sectors: begins the progress when there
// are at least 100, steps it once per hundredth, and ends it when it goes.
class qv_progress_run {
 public:
  // With textEachStep the sectors left are shown at every step (search
  // shows them itself, less often).
  qv_progress_run(const FXString& title, uint64_t units, bool* cancel, bool textEachStep = true);
  ~qv_progress_run();
  qv_progress_run(const qv_progress_run&) = delete;
  qv_progress_run& operator=(const qv_progress_run&) = delete;

  // The work is large enough for its progress to be shown.
  bool shown() const { return shown_; }
  // Units per bar step; 0 when no progress is shown.
  uint64_t step() const { return step_; }
  // After each unit, or each batch of them: finished is the count of units
  // done so far. The bar takes every step the units since the last call
  // crossed.
  void advance(uint64_t finished);
  // "{n} sectors left", when the progress is shown.
  void showSectorsLeft(uint64_t sectorsLeft);

 private:
  qv_core_user& user_;
  uint64_t units_;
  uint64_t step_;
  bool textEachStep_;
  bool shown_;
  uint64_t done_ = 0;  // the units finished at the last advance
};
