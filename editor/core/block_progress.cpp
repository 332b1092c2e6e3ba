#include "editor/core/block_progress.h"

namespace {

// Work of fewer units than this shows no progress.
constexpr uint64_t progress_steps = 100;

qv_block_progress* installed = nullptr;

}  // namespace

qv_block_progress* qv_blockProgress() { return installed; }

qv_block_progress* qv_setBlockProgress(qv_block_progress* progress) {
  qv_block_progress* old = installed;
  installed = progress;
  return old;
}

FX::FXWindow* qv_blockProgressOwner() { return installed ? installed->owner() : nullptr; }

qv_progress_run::qv_progress_run(const FXString& title, uint64_t units, bool* cancel, bool textEachStep)
    : display_(installed),
      units_(units),
      step_(units / progress_steps),
      textEachStep_(textEachStep),
      shown_(display_ && step_ >= 1) {
  if (!shown_) {
    step_ = 0;
    return;
  }
  display_->begin(title, cancel);
  if (textEachStep_) display_->showSectorsLeft(units_);
}

qv_progress_run::~qv_progress_run() {
  if (shown_) display_->end();
}

void qv_progress_run::advance(uint64_t finished) {
  if (!shown_ || finished == 0 || finished % step_ != 0) return;
  display_->step();
  if (textEachStep_) display_->showSectorsLeft(finished < units_ ? units_ - finished : 0);
}

void qv_progress_run::showSectorsLeft(uint64_t sectorsLeft) {
  if (shown_) display_->showSectorsLeft(sectorsLeft);
}
