// The engine's state: one process-wide record with the switches of the
// command interface, the API error, the open-error text and the start flags,
// and beside it the records with the same lifetime (the batch state, what
// the operating system can mount, the recorded options, the saved counters).
// The cursor is in engine/ops/cursor.h, the cancel flag in engine/model/cancel_flag.h.
#pragma once

#include "engine/ops/archive_writer.h"
#include "engine/ops/engine.h"
#include "engine/ops/prepared_operation.h"
#include "engine/resizer/partition_info.h"

#include <cstdint>
#include <memory>

struct engine_state {
  fs_options target_options{};
  uint32_t plan_mode = 0;
  uint8_t journal_off = 1;
  uint8_t for_real = 0;
  uint32_t api_error = API_ERR_NONE;
  const char* open_error = nullptr;  // the data mover's text of the last CMD_OPEN_PARTITION
  uint32_t plugin_value = 0;
  uint32_t start_flags = 0;
  uint8_t check_mode = 0;
  uint8_t journal_view = 0;
  // The journal view's current estimate record (a pending_op_record), only
  // ever compared with the records of the list.
  const void* current_view_entry = nullptr;
  uint8_t view_after = 0;
  uint8_t use_recorded_values = 0;
  prepared_operation operation;  // engine/ops/executor.h works on it
  uint32_t last_written_disk = 0;
  uint32_t last_written_boot_location = 0;
  uint8_t no_volume_unlock = 0;   // CMD_NO_VOLUME_UNLOCK
  uint8_t no_commit_refresh = 0;  // CMD_NO_COMMIT_REFRESH
  // What became of operations being prepared, counted as it happens, so
  // that engine_command can tell what a command did to the operation beside
  // its answer: each opening of one or change of its parameters, and each
  // end, carried out or not (the planned state or the disks keep nothing of
  // it then).
  struct operation_tally {
    uint32_t changed = 0;
    uint32_t carried_out = 0;
    uint32_t dropped = 0;
  } operations;
  // The last command answered an error but did its part all the same, which
  // the journal keeps (engine_command): it changed the operation being
  // prepared, which stays prepared with a plan that fails for a later
  // command to repair, or the state stack.
  uint8_t error_kept = 0;
};

// The batch: its target, value and holder (by unique id), the client's data
// (owned until replaced, reset or handed to a run's writer) and the switch
// under which holder queries answer from the batch's estimate records.
struct batch_state {
  uint32_t target = 0;
  uint32_t value = 1;
  uint32_t holder_id = 0;
  std::unique_ptr<batch_data> data;
  uint8_t active = 0;
};

// What the operating system can mount. This system is of the family that
// reads both NTFS and FAT32.
struct os_mount_abilities {
  uint8_t ntfs_readable = 1;
  uint8_t fat32_readable = 1;
};

// Record mode: each parameter code of the recorded range keeps its last
// argument until CMD_REPLAY_OPTIONS replays them.
struct recorded_options {
  uint8_t record_mode = 0;
  engine_word arguments[recorded_code_count] = {};
  uint8_t recorded[recorded_code_count] = {};
};

// Values kept from the start so that a replay or a commit can go back to it.
struct engine_start_values {
  bool started = false;
  uint8_t journal_off = 1;
  uint32_t partition_id_counter = 0;
  bool has_local_computer = false;
  uint32_t local_computer_id = 0;
  uint8_t plan_current = 0;
  // The estimates' count of volume locks (QUERY_VOLUME_LOCK_COUNT).
  uint32_t volume_lock_count = 0;
};

engine_state& engine_record();
batch_state& engine_batch();
os_mount_abilities& os_mounts();
recorded_options& engine_recorded_options();
engine_start_values& engine_start_record();

// Whether the operating system can mount a partition of that type, or a file
// system of that kind.
bool os_mounts_type(uint8_t type);
bool os_mounts_kind(uint32_t kind);

// The local computer, or null.
da_computer* local_computer_now();
void set_local_computer(da_computer* computer);

// The local computer with the start flags: the existing one, else one built
// by the factory (engine_set_computer_factory); null when none is built.
da_computer* create_local_computer(uint32_t start_flags);

// Back to nothing prepared, without touching the model (the caller has
// rebuilt or destroyed it); the letter computer is the local computer. The
// target options are kept.
void reset_prepared_operation(bool for_real);
