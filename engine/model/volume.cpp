#include "engine/model/volume.h"

#include "engine/model/callbacks.h"
#include "engine/model/opened_files.h"

namespace {

constexpr uint32_t shared_lock_bits = VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_SHARED_2;

uint32_t accepted_all = 0;
uint32_t accepted_with_mode2 = 0;
lock_progress_pair progress;

// The counters count volumes; an unlock that finds none counted must not
// wrap them to four billion, which would make every later failing volume
// count as accepted without asking.
void count_down(uint32_t& counter) {
  if (counter != 0) --counter;
}

}  // namespace

uint32_t accepted_volume_count() { return accepted_all; }
uint32_t accepted_mode2_volume_count() { return accepted_with_mode2; }
lock_progress_pair& lock_progress() { return progress; }

void reset_volume_lock_state() {
  accepted_all = 0;
  accepted_with_mode2 = 0;
  progress = lock_progress_pair{};
}

void shared_volume_handle::close() {
  void* h = handle_;
  handle_ = nullptr;
  if (h && close_) close_(h);
}

vol_handler::~vol_handler() {
  if (linked && linked->linked == this) linked->linked = nullptr;
  linked = nullptr;
}

void vol_handler::link_to(vol_handler* other) {
  if (linked && linked->linked == this) linked->linked = nullptr;
  linked = other;
  if (!other) return;
  if (other->linked && other->linked != this && other->linked->linked == other) other->linked->linked = nullptr;
  other->linked = this;
  share_lock_state();
}

void vol_handler::share_lock_state() {
  if (!linked) return;
  linked->accepted = accepted;
  linked->lock_flags = lock_flags;
  linked->mode2_requested = mode2_requested;
}

void vol_handler::reset_with_linked() {
  reset();
  if (linked) linked->reset();
}

bool vol_handler::lock_volume(uint32_t mode, uint32_t partition_id, bool quiet) {
  if (mode & VOLUME_LOCK_EXCLUSIVE) {
    if (mode != VOLUME_LOCK_EXCLUSIVE) return false;
    if (lock_flags & VOLUME_LOCK_EXCLUSIVE) return true;
    // Shared locks the engine really holds stand in the way; a volume only
    // accepted unlocked does not.
    if ((lock_flags & shared_lock_bits) && !(lock_flags & VOLUME_LOCK_ACCEPTED)) return false;
  }

  // A volume accepted unlocked that is asked for again is counted again: the
  // matching unlock counts it down.
  if (lock_flags == VOLUME_LOCK_ACCEPTED && (mode & shared_lock_bits)) ++accepted_all;
  if ((lock_flags & VOLUME_LOCK_ACCEPTED) && (mode & VOLUME_LOCK_SHARED_2)) ++accepted_with_mode2;

  // Without a handle there is nothing to lock; a volume already held in some
  // mode only takes the new bits.
  const bool skip = handle() == nullptr || (!(mode & VOLUME_LOCK_EXCLUSIVE) && lock_flags != 0);
  quiet = quiet || skip;

  // A shared lock asked for again is taken afresh. The exclusive lock keeps
  // the shared bit: dropping it would leave an accepted volume counted for
  // good, and every later volume that cannot be locked would pass unasked.
  if (!(mode & VOLUME_LOCK_EXCLUSIVE)) lock_flags &= ~VOLUME_LOCK_SHARED_1;
  // Mode 2 asks for the lock where it can be had and goes on without it
  // where it cannot.
  bool go_on_unlocked = accepted != 0;
  if (mode & VOLUME_LOCK_SHARED_2) {
    go_on_unlocked = true;
    mode2_requested = 1;
    if (mode & VOLUME_LOCK_SHARED_1) mode &= ~VOLUME_LOCK_SHARED_2;
  }

  if (!quiet) {
    if (progress.total == 0) progress = lock_progress_pair{0, 1};
    report_lock_progress(partition_id, progress.done, progress.total);
  }

  bool ok = true;
  bool locked = skip;
  if (!skip) {
    ok = false;
    for (;;) {
      const bool exclusive = (mode & VOLUME_LOCK_EXCLUSIVE) != 0;
      if (exclusive ? lock_mode4() : lock_mode1()) {
        ok = locked = true;
        break;
      }
      // An exclusive lock is never taken as granted: the caller is about to
      // write under the volume.
      if (exclusive) break;
      if (go_on_unlocked) {
        ok = true;
        break;
      }
      if (accepted_all != 0) {
        ++accepted_all;
        lock_flags |= VOLUME_LOCK_ACCEPTED;
        ok = locked = true;
        break;
      }
      int answer;
      {
        std::unique_ptr<opened_files_list> files(opened_files());
        answer = ask_lock_question(partition_id, volume_flags(), files.get());
      }
      if (answer == LOCK_DECISION_RETRY) continue;
      if (answer == LOCK_DECISION_DISMOUNT) {
        dismount();
        continue;
      }
      if (answer == LOCK_DECISION_PROCEED) {
        accepted = 1;
        ok = true;
      } else if (answer == LOCK_DECISION_PROCEED_ALL) {
        ++accepted_all;
        lock_flags |= VOLUME_LOCK_ACCEPTED;
        ok = locked = true;
      }
      // LOCK_DECISION_FAIL, and every answer the engine does not know: a
      // volume nobody agreed to leave unlocked is not reported as locked.
      break;
    }
  }

  if (!quiet) {
    ++progress.done;
    if (progress.done >= progress.total) {
      report_lock_progress(0, progress.total, progress.total);
      progress = lock_progress_pair{};
    }
  }

  if (locked) lock_flags |= mode;
  share_lock_state();
  return ok;
}

void vol_handler::unlock_volume(uint32_t mode) {
  const uint32_t old_flags = lock_flags;
  if (mode & VOLUME_LOCK_EXCLUSIVE)
    mode = (old_flags & VOLUME_LOCK_EXCLUSIVE) ? VOLUME_LOCK_EXCLUSIVE : (mode & ~VOLUME_LOCK_EXCLUSIVE);
  lock_flags = old_flags & ~mode;
  if ((mode & VOLUME_LOCK_EXCLUSIVE) || !(old_flags & VOLUME_LOCK_ACCEPTED)) {
    const bool last_released = old_flags != 0 && lock_flags == 0;
    if (handle() && ((mode & VOLUME_LOCK_EXCLUSIVE) || last_released)) unlock();
  } else {
    // Accepted unlocked: no library lock to give back, only the count.
    const uint32_t held = old_flags & ~VOLUME_LOCK_ACCEPTED;
    if (held != 0 && (held & ~mode) == 0) {
      count_down(accepted_all);
      count_down(accepted_with_mode2);
    }
  }
  share_lock_state();
}
