// The operation executor: the prepared operation (engine/ops/prepared_operation.h)
// from its opening through its parameters and plan to its execution, and the
// services the single operations share with it.
//
// Where an execution acts depends on the engine's state:
//   - for real (engine_commit replaying the journal, or the journal off
//     outside a replay): the data mover runs and the tables are written;
//   - the planned state (the journal on, not for real): only the model
//     changes, and every successful plan shows the planned partition in it
//     at once, so that queries see the plan as it would come out.
// While estimating (a plan replay), each finished operation also leaves an
// estimate record with a snapshot of the holder before and after it.
//
// Lifecycle: nothing prepared -> prepared (CMD_PREPARE_MODIFY to
// CMD_PREPARE_CREATE) -> parameters changed and the plan computed again any
// number of times -> finished (CMD_FINISH, the next operation, or a command
// that needs the disk) -> nothing prepared.
#pragma once

#include "engine/ops/engine.h"
#include "engine/ops/prepared_operation.h"

#include <cstdint>

class holder;
class stddisk;
struct fs_detail;

// --- where the executor acts ---
bool acting_for_real();
// The planned state shows each change at once: the journal on, not for real.
bool showing_plan();
bool estimating();
// After a change acted out for real outside a commit (the journal off), the
// tables as they are now written become the saved copies that replays and
// commits go back to, with the free letters and the unique-id counter.
// Tables the guard refused are first set back (restore_refused_tables), and
// the change fails with API_ERR_EXEC_FAILED.
void adopt_disks_as_saved();
// Where the guard before table writes refused a disk's set of tables (none
// of them was written), the model goes back to the saved copies, which hold
// what the disks hold (each table write keeps them so), and the partitions
// get their records again. True when it did.
bool restore_refused_tables();

// --- the prepared operation ---
prepared_operation& current_operation();
// Whether a new partition on the disk goes into the MBR: where no extended
// partition can take it, or, on the BIOS boot disk, where no DOS partition
// is there yet.
uint8_t primary_for(const stddisk* disk);
// The operation makes a new partition: a copy or a creation.
bool creates_partition(const prepared_operation& op);

// Opens an operation of that type (OP_MODIFY, OP_COPY, OP_COPY_WITHOUT_DATA,
// OP_CREATE) on the cursor's holder or disk, after finishing the one
// prepared. The operation's code, or 0 with the API error set (nothing is
// prepared then). OP_MODIFY on the partition already being modified does
// nothing.
uint32_t prepare_operation(uint32_t type);

// Computes the plan: the free region, the size limits, the planned region
// and the target layout; the letter; in the planned state the planned
// partition. A failure leaves its API error and the operation prepared, so
// that another parameter can repair it. Nothing happens while an API error
// is pending.
void revalidate_operation();

// Executes the prepared operation (or, in the planned state, keeps what the
// plan shows and records its estimate) and ends it. An operation whose
// parameters never changed ends without a change; one without a plan ends
// with the error of its last plan. Nothing prepared: nothing.
void finish_operation();

// Puts the planned partition into the model where the plan says, in place
// of the partition being modified (and, with replace, of the replaced one),
// writing the tables when write_now. False with API_ERR_NO_ROOM when the
// disk has no entry for it. detail (may be null) becomes the new partition's
// detail record.
bool create_planned_partition(bool write_now, bool replace, fs_detail* detail);

// Takes the planned partition of a copy or a creation out of the planned
// state again, with every change its creation made to the tables, so that
// they are as they were before it; by deleting it where anything else
// changed them since. True when it was the cursor's holder. Nothing happens
// outside the planned state or when it shows none.
bool withdraw_planned_partition();

// Ends the operation without executing it: the partitions it hid are shown
// again, its volume lock and its letter are given back. The target options
// stay.
void drop_prepared_operation();

// Commands CMD_OP_USE_SOURCE to CMD_OP_RECOVER_MODE: makes sure an operation
// is prepared (OP_MODIFY on the cursor's holder when none is), marks its
// parameters changed, sets the parameter and computes the plan again.
engine_word set_operation_parameter(uint32_t code, engine_word argument);

// The partition the operation is on (the one being modified, or the planned
// partition the planned state shows), its source and the partition it
// replaces; null when there is none.
holder* operation_holder();
holder* operation_source();
holder* operation_replaced();
bool operation_on(const holder* h);
bool operation_on_current();  // QUERY_OP_ON_CURRENT

// The operation's record (its figures, options and letters) or null.
const partition_record* operation_record();
// The type the new partition gets: the operation's own, else the one its
// target kind calls for.
uint8_t operation_partition_type();

// --- services the single operations share ---
// Why the disk refuses changes: API_ERR_NOT_EXCLUSIVE when it was opened
// without exclusive access, its MBR guards a GPT (disk_guards_gpt) or a disk
// manager's MBR hides its tables (its overlay type); 0 when changes are
// allowed.
uint32_t disk_change_refusal(const stddisk* disk);
// The partition with that unique id in any disk's table tree, also one the
// operation hid from the plan; null for 0 and unknown ids.
holder* partition_in_trees(uint32_t unique_id);
