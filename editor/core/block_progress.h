// How the block operations (search, fill, paste, block transfers) show how
// far they are: through the progress display the application installs (the
// editor's progress dialog), which also owns the boxes they show meanwhile.
// With none installed they run without showing any.
//
// The rule the operations follow, in qv_progress_run: work of fewer than
// 100 units (sectors) shows no progress; otherwise the bar moves one step
// per hundredth of the work.
#pragma once

#include "platform/FXString.h"

#include <cstdint>

namespace FX {
class FXWindow;
}

class qv_block_progress {
 public:
  virtual ~qv_block_progress() = default;
  // Shows the progress under title; the step count starts at 0. The user's
  // Cancel sets *cancel.
  virtual void begin(const FXString& title, bool* cancel) = 0;
  // One more step on the bar (full after 100).
  virtual void step() = 0;
  // "{n} sectors left".
  virtual void showSectorsLeft(uint64_t sectorsLeft) = 0;
  // The progress goes.
  virtual void end() = 0;
  // The window that owns the progress and the boxes the operations show
  // (their questions and errors), or null.
  virtual FX::FXWindow* owner() = 0;
};

// The display in use, or null.
qv_block_progress* qv_blockProgress();
// Installs a display (null: none); returns the previous one.
qv_block_progress* qv_setBlockProgress(qv_block_progress* progress);
// The installed display's owner, or null.
FX::FXWindow* qv_blockProgressOwner();

// One block operation over `units` sectors: begins the progress when there
// are at least 100 and a display is installed, steps it once per
// hundredth, and ends it when it goes.
class qv_progress_run {
 public:
  // With textEachStep the sectors left are shown at every step (search
  // shows them itself, less often).
  qv_progress_run(const FXString& title, uint64_t units, bool* cancel, bool textEachStep = true);
  ~qv_progress_run();
  qv_progress_run(const qv_progress_run&) = delete;
  qv_progress_run& operator=(const qv_progress_run&) = delete;

  bool shown() const { return shown_; }
  // Units per bar step; 0 when no progress is shown.
  uint64_t step() const { return step_; }
  // After each unit: finished is the count of units done so far.
  void advance(uint64_t finished);
  // "{n} sectors left", when the progress is shown.
  void showSectorsLeft(uint64_t sectorsLeft);

 private:
  qv_block_progress* display_;
  uint64_t units_;
  uint64_t step_;
  bool textEachStep_;
  bool shown_;
};
