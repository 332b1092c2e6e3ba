// The operation being prepared: a partition to move or resize in place, to
// copy to a new place (with or without its data), or a new partition for free
// space. A command opens it, parameter commands change it one at a time, and
// after every change the executor computes its plan (engine/ops/executor.h).
// It lives in the engine's state; the target options of the data mover are
// the state's target_options.
#pragma once

#include "engine/model/holder.h"
#include "engine/ops/holder_snapshot.h"
#include "engine/ops/partition_record.h"
#include "engine/ops/planned_change.h"
#include "engine/resizer/partition_info.h"

#include <cstdint>
#include <memory>

struct fs_detail;

// Operation codes of the prepared operation (QUERY_PENDING_OP_TYPE).
enum : uint32_t {
  OP_NONE = 0,
  OP_MODIFY = 6,             // move or resize an existing partition in place
  OP_COPY = 7,               // copy an existing partition with its data
  OP_COPY_WITHOUT_DATA = 8,  // the same for a source without a detail record
  OP_CREATE = 9,             // a new partition in free space
  OP_RESET_KIND = 56,        // an in-place change whose file system is made anew
  OP_RECOVER = 74,           // a partition found again at a given place
};

// Where the new partition goes, as saved while a replaced holder sets it.
struct operation_placement {
  uint32_t disk_id = 0;
  uint32_t requested_start = 0;
  uint32_t requested_count = 0;
  uint8_t primary = 0;
  uint8_t make_active = 0;
  uint8_t slot = no_slot;
};

// The letter an operation has taken from a computer's free letters.
struct letter_hold {
  uint8_t letter = 0;  // 'C'..'Z', 0 = none
  bool has_computer = false;
  uint32_t computer_id = 0;
};

struct prepared_operation {
  uint32_t code = OP_NONE;  // OP_NONE: nothing prepared

  // The partition the operation is on, by unique id: the partition being
  // modified, or, while the planned state shows it, the planned partition.
  // The new partition of a copy or a creation takes new_partition_id.
  uint32_t holder_id = 0;
  uint32_t new_partition_id = 0;
  // The operation has taken the holder out of the plan (its sectors count as
  // free while the plan is computed).
  bool holder_hidden = false;
  // While the planned state shows the planned partition (the new one of a
  // copy or a creation, the moved or resized one): what its making changed,
  // to take it out again exactly.
  std::unique_ptr<planned_change_undo> shown_change;

  // The new partition's record until it is created; a copy of the modified
  // partition's record for an in-place change.
  std::unique_ptr<partition_record> record;
  // The figures the data mover computed for the target.
  partition_info planned{};
  // The partition whose data the operation carries (the source of a copy,
  // the modified partition itself) and its detail record; both null when the
  // target is made anew.
  uint32_t source_id = 0;
  fs_detail* source_detail = nullptr;  // checked against the detail list before use
  uint8_t detail_discarded = 0;
  uint8_t source_on_archive = 0;
  // A snapshot of the source when the operation opened, while estimating.
  std::unique_ptr<holder_snapshot> before;

  uint32_t disk_id = 0;          // the target disk
  uint32_t requested_start = 0;  // 0: none
  uint32_t requested_count = 0;  // 0: none

  uint8_t make_active = 0;
  uint32_t hidden_state = HIDDEN_VISIBLE;
  uint8_t primary = 0;
  // The primary switch is to be derived from the target disk at the next
  // plan (CMD_OP_DISK): from the disk as it is without the operation's own
  // planned partition, which the planned state shows until then.
  uint8_t primary_from_disk = 0;
  uint8_t slot = no_slot;
  uint8_t type = 0;  // 0: derived from the target kind
  uint8_t use_source = 0;
  uint8_t recover_mode = 0;  // 0 off, 1 or 2 on
  uint8_t past_fat16_limit = 0;
  uint8_t holder_byte = 0;  // handed to the new partition's record

  // The partition whose place the new one takes (CMD_OP_HOLDER), hidden from
  // the plan while it is set, and the placement saved when it was set.
  uint32_t replaced_id = 0;
  bool replaced_hidden = false;
  operation_placement saved_placement;

  uint8_t requested_letter = 0;  // 0: none
  uint8_t letter_pending = 0;
  uint8_t old_os_letter = 0;
  letter_hold letter;

  uint8_t parameters_changed = 0;
  // The partition's volume is mounted and could be grown in place.
  uint8_t live_volume = 0;
  // The partition whose volume the operation locked (mode 2) when it
  // opened, by unique id; 0 for none.
  uint32_t locked_id = 0;

  // --- the computed plan ---
  bool region_found = false;
  uint32_t region_start = 0;
  uint32_t region_count = 0;
  uint8_t kind_forced = 0;
  bool limits_computed = false;
  uint32_t lower_limit = 0;
  uint32_t upper_limit = 0;
  bool plan_computed = false;
  // Why the last plan failed (0 after a plan that succeeded).
  uint32_t plan_error = 0;
  // The planned region counts the room for an extended table: the partition
  // itself starts entry_offset sectors later.
  uint32_t plan_start = 0;
  uint32_t plan_count = 0;
  uint32_t entry_offset = 0;
};
