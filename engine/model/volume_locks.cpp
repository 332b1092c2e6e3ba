/*
 * Locks and unlocks partition volumes, disk by disk or across every computer, in
 * partitions_in_walk_order. lock_disk_volumes starts a new progress series unless told to continue
 * one. It stops at the first failure in a mode that needs the lock, or at a cancel, and then gives
 * back the locks it took before that point.
 */
#include "engine/model/volume_locks.h"

#include "engine/model/callbacks.h"
#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/volume.h"
#include "engine/ptable/tree_order.h"

namespace {

// Only modes containing shared 1 or exclusive stop the walk on failure.
bool failure_stops(uint32_t mode) { return (mode & (VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_EXCLUSIVE)) != 0; }

// Locks taken in shared mode 1 together with mode 2 hold only mode 1.
uint32_t undo_mode(uint32_t mode) { return (mode & VOLUME_LOCK_SHARED_1) ? (mode & ~VOLUME_LOCK_SHARED_2) : mode; }

}  // namespace

// Gives the progress total for a new series of locks.
uint32_t count_unlocked_volumes(stddisk* disk) {
  uint32_t n = 0;
  for (holder* p : partitions_in_walk_order(disk))
    if (p->volume_state() == 0) ++n;
  return n;
}

// Unlocks only the partitions before stop; a null stop unlocks them all.
void unlock_disk_volumes(stddisk* disk, uint32_t mode, const holder* stop) {
  for (holder* p : partitions_in_walk_order(disk)) {
    if (p == stop) break;
    p->unlock_volume(mode);
  }
}

void unlock_all_volumes(uint32_t mode, const holder* stop) {
  // Covers every disk, present or not, unlike the helpers below.
  for (da_computer* c = next_computer(nullptr, nullptr); c; c = next_computer(c, nullptr))
    for (stddisk* d = c->first_disk; d; d = d->next_disk) unlock_disk_volumes(d, mode, stop);
}

namespace {

template <typename Fn>
void for_each_present_partition(Fn fn) {
  for (da_computer* c = next_computer(nullptr, nullptr); c; c = next_computer(c, nullptr))
    for (stddisk* d = c->first_disk; d; d = d->next_disk)
      if (d->present)
        for (holder* p : partitions_in_walk_order(d)) fn(p);
}

}  // namespace

void take_volumes_for_operations() {
  for_each_present_partition([](holder* p) {
    // Takes shared 1 first and only then drops shared 2 from each present partition that has a
    // handler.
    if (!p->vol_handler()) return;
    p->lock_volume(VOLUME_LOCK_SHARED_1);
    p->unlock_volume(VOLUME_LOCK_SHARED_2);
  });
}

void unlock_held_volumes(uint32_t mode) {
  for_each_present_partition([mode](holder* p) {
    // Only volumes whose state holds shared 1 are unlocked.
    if (p->vol_handler() && (p->volume_state() & VOLUME_LOCK_SHARED_1)) p->unlock_volume(mode);
  });
}

bool lock_disk_volumes(stddisk* disk, uint32_t mode, const cancel_flag* cancel, bool continue_progress) {
  lock_progress_pair& progress = lock_progress();
  // A new series counts this disk's unlocked volumes; when continuing, the earlier counts are
  // kept.
  if (!continue_progress) progress = lock_progress_pair{0, count_unlocked_volumes(disk)};

  holder* stop = nullptr;
  bool stop_was_locked = false;
  for (holder* p : partitions_in_walk_order(disk)) {
    const bool locked = p->lock_volume(mode);
    if (!locked && failure_stops(mode)) {
      stop = p;
      break;
    }
    // The cancel flag is checked after each partition's lock, including the last one's.
    if (cancel && cancel->load() != 0) {
      stop = p;
      stop_was_locked = locked;
      break;
    }
  }

  // Only the call that started the series sends the final report and clears it.
  if (!continue_progress && progress.total != 0) {
    report_lock_progress(0, progress.total, progress.total);
    progress = lock_progress_pair{};
  }
  if (!stop) return true;
  // undo_mode turns a mode of 3 into 1, since a lock taken with both shared bits holds only shared
  // 1.
  unlock_disk_volumes(disk, undo_mode(mode), stop);
  // A cancel comes after the partition it stopped at was locked: that lock
  // is given back with the others instead of being left behind.
  if (stop_was_locked) stop->unlock_volume(undo_mode(mode));
  return false;
}
