// What the single operations share: the common checks before a partition or
// a disk is changed, the run of one operation (its step report while it acts
// for real, its estimate while a plan is rebuilt, the tables it wrote at
// once kept as the saved copies), the letter a changed partition takes
// again, and the deletion of a partition.
#pragma once

#include "engine/ops/holder_snapshot.h"
#include "engine/ops/prepared_operation.h"

#include <cstdint>
#include <functional>
#include <memory>

class holder;
class stddisk;
struct command_context;
struct pending_op_record;

void fail_operation(uint32_t error);

// The partition a command changes, after the common checks; null with the
// API error set otherwise: a partition (API_ERR_NO_HOLDER) on a disk that
// takes changes (disk_change_refusal). With the journal on, its volume is
// locked in mode 2 first.
holder* checked_partition(holder* h);
// The same for a partition or a free region.
holder* checked_partition_or_free(holder* h);
// A disk that takes changes: API_ERR_NO_DISK without one, else what
// disk_change_refusal says.
stddisk* checked_disk(stddisk* disk);

// True when a command on the cursor's holder is a command on the operation
// being prepared: the holder is the one the operation is on, or no holder is
// selected while the operation makes a new partition (whose planned values
// answer for the holder then).
bool on_prepared_operation(const command_context& c);
// Changes a parameter of the operation being prepared and computes its plan
// again.
void change_prepared_operation(const std::function<void(prepared_operation&)>& change);

// One single operation from its start to its end.
class operation_run {
 public:
  // Acting for real, the run reports its step first (unless quiet); while
  // estimating it keeps a snapshot of the holder before (may be null).
  operation_run(uint32_t code, holder* before, bool quiet = false);
  // A change made for real outside a commit is on the disks now: the tables
  // as written become the saved copies that replays and commits go back to.
  ~operation_run();
  operation_run(const operation_run&) = delete;
  operation_run& operator=(const operation_run&) = delete;

  // The change reaches the disks (and the tables are written) now.
  bool writes() const { return writes_; }
  // While estimating: the estimate record with the snapshot of the holder
  // after (may be null); null otherwise.
  pending_op_record* estimate(holder* after, uint32_t amount = 0, uint32_t argument = 0);
  // The same with snapshots of the caller's own.
  pending_op_record* estimate(std::unique_ptr<holder_snapshot> before, std::unique_ptr<holder_snapshot> after,
                              uint32_t amount, uint32_t argument);

 private:
  uint32_t code_;
  bool writes_;
  bool adopt_;
  std::unique_ptr<holder_snapshot> before_;
};

// The type normalisation of the disk again, after a change of its entries;
// in the planned state, the boot flags as the change's write will give them
// too. False when a table write failed.
bool normalise_disk_types(stddisk* disk, bool write);
// A change of the disk's entries (change, given whether to write) and the
// type normalisation after it, reaching the disk as one set of tables: the
// change's own walks write nothing, the normalisation's writes what both
// changed, which the guard judges, and the way back takes back, as a whole.
// Written as two, a second set that failed would answer as gone back on a
// change the disk holds. False when a table write failed.
bool change_with_types(stddisk* disk, bool write, const std::function<bool(bool write)>& change);

// After a change of its type or visibility: a letter the partition's record
// holds loses its pending mark and the partition takes its letter again
// (choose_letter: it keeps it only while it is visible and of a type the
// operating system mounts, and gets the first free one when it becomes so);
// its volume is told (apply: the operating system too).
void take_letter_again(holder* h, bool apply);
// The letter the user asks for ('C'..'Z', anything else: none), pending: the
// partition gets it when it is free, whatever its type.
void take_requested_letter(holder* h, uint8_t requested, bool apply);

// Deletes the partition: acting for real its detail record goes with it; the
// cursor lets go of its holder, the type normalisation runs again and the
// partition's letter goes back to its computer's free letters. False when a
// table write failed (the partition is deleted from the model all the same).
bool remove_partition(holder* h, bool write);
