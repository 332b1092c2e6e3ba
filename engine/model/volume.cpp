#include "engine/model/volume.h"

vol_handler::~vol_handler() {
  if (linked && linked->linked == this) linked->linked = nullptr;
  linked = nullptr;
}

void vol_handler::link_to(vol_handler* other) {
  if (linked && linked->linked == this) linked->linked = nullptr;
  linked = other;
  if (other) other->linked = this;
}

void vol_handler::share_lock_state() {
  if (!linked) return;
  linked->accepted = accepted;
  linked->lock_flags = lock_flags;
  linked->mode2_requested = mode2_requested;
}

bool vol_handler::lock_volume(uint32_t mode, uint32_t partition_id, bool quiet) {
  // Already held in some mode, or nothing to lock: only the bits are added.
  const bool skip = handle() == nullptr || ((mode & VOLUME_LOCK_EXCLUSIVE) == 0 && lock_flags != 0);
  if (mode & VOLUME_LOCK_EXCLUSIVE) {
    if (mode != VOLUME_LOCK_EXCLUSIVE) return false;
    if (lock_flags & VOLUME_LOCK_EXCLUSIVE) return true;
    if ((lock_flags & (VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_SHARED_2)) &&
        !(lock_flags & VOLUME_LOCK_ACCEPTED))
      return false;
  }
  if (!skip) {
    const bool locked = (mode & VOLUME_LOCK_EXCLUSIVE) ? lock_mode4() : lock_mode1();
    if (!locked) return false;
  }
  lock_flags |= mode;
  share_lock_state();
  return true;
}

void vol_handler::unlock_volume(uint32_t mode) {
  const uint32_t old_flags = lock_flags;
  if (mode & VOLUME_LOCK_EXCLUSIVE)
    mode = (old_flags & VOLUME_LOCK_EXCLUSIVE) ? VOLUME_LOCK_EXCLUSIVE : (mode & ~VOLUME_LOCK_EXCLUSIVE);
  lock_flags &= ~mode;
  if (handle() && ((mode & VOLUME_LOCK_EXCLUSIVE) || (old_flags != 0 && lock_flags == 0))) unlock();
  share_lock_state();
}
