// Locking and unlocking the volumes of a disk's partitions, and of every
// disk of every computer, in walk order (engine/ptable/tree_order.h).
#pragma once

#include "engine/model/cancel_flag.h"
#include "engine/model/volume.h"  // the lock modes

#include <cstdint>

class stddisk;
class holder;

// Locks the volumes of the disk's partitions in the given mode. Unless
// continue_progress, the progress pair starts as (0, unlocked volumes of the
// disk) and ends with a (0, total, total) report. The walk stops at the first
// partition whose lock fails when the mode asks for a lock that must be had
// (shared mode 1 or the exclusive mode; mode 2 alone is tried and tolerated),
// or once the cancel flag (may be null) is set. After a stop every lock this
// call took is given back, and the result is false.
bool lock_disk_volumes(stddisk* disk, uint32_t mode, const cancel_flag* cancel, bool continue_progress);

// Unlocks the volumes of the disk's partitions in walk order, up to but not
// including stop (all when stop is null or not on the disk).
void unlock_disk_volumes(stddisk* disk, uint32_t mode, const holder* stop);

// unlock_disk_volumes for every disk of every computer.
void unlock_all_volumes(uint32_t mode, const holder* stop);

// Puts every volume of every present disk in the state the executor's
// operations need: held in shared mode 1, without the mode-2 share.
void take_volumes_for_operations();

// Unlocks in the given mode every volume held in shared mode 1.
void unlock_held_volumes(uint32_t mode);

// Partitions of the disk whose volume state (holder::volume_state) is 0.
uint32_t count_unlocked_volumes(stddisk* disk);
