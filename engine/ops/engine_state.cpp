/*
 * Hands out the engine's process-wide records, each a function-local static built on its first
 * call, and answers from them whether the operating system mounts a partition type or file-system
 * kind. The local computer is kept by id and looked up anew on each request. Resetting the
 * prepared operation makes that computer the letter computer.
 */
#include "engine/ops/engine_state.h"

#include "engine/model/computer.h"
#include "engine/ptable/partition_types.h"

engine_state& engine_record() {
  static engine_state record;
  return record;
}

batch_state& engine_batch() {
  static batch_state record;
  return record;
}

os_mount_abilities& os_mounts() {
  static os_mount_abilities record;
  return record;
}

recorded_options& engine_recorded_options() {
  static recorded_options record;
  return record;
}

engine_start_values& engine_start_record() {
  static engine_start_values record;
  return record;
}

// FAT16 types always mount, FAT32 types and type 0x07 follow the mount switches, and any other
// type is refused.
bool os_mounts_type(uint8_t type) {
  if (is_fat16_type(type)) return true;
  if (is_fat32_type(type)) return os_mounts().fat32_readable != 0;
  if (type == 0x07) return os_mounts().ntfs_readable != 0;
  return false;
}

bool os_mounts_kind(uint32_t kind) {
  if (kind == 5) return true;
  if (kind == 6) return os_mounts().fat32_readable != 0;
  if (is_ntfs_kind(kind)) return os_mounts().ntfs_readable != 0;
  return false;
}

da_computer* local_computer_now() {
  const engine_start_values& v = engine_start_record();
  return v.has_local_computer ? find_computer_by_id(v.local_computer_id) : nullptr;
}

void set_local_computer(da_computer* computer) {
  engine_start_values& v = engine_start_record();
  v.has_local_computer = computer != nullptr;
  v.local_computer_id = computer ? computer->id : 0;
}

void reset_prepared_operation(bool for_real) {
  engine_state& s = engine_record();
  // Clearing the operation also clears its letter computer, which is set again just below.
  s.operation = prepared_operation{};
  if (da_computer* local = local_computer_now()) {
    s.operation.letter.has_computer = true;
    s.operation.letter.computer_id = local->id;
  }
  s.for_real = for_real ? 1 : 0;
}
