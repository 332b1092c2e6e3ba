/*
 * Shared steps of single operations. The guard checks set the engine's API error and return null
 * on refusal. A run object reports its step or keeps snapshots for an estimate, and takes the
 * written tables as saved when it ends. Letter choice goes through held_letter, so choose_letter
 * first gives back the partition's present letter and then picks again, and both the record and
 * the holder take the result. A deleted partition's letter is read before the deletion and goes
 * back to the computer's free bits after it.
 */
#include "engine/ops/operation_run.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/volume.h"
#include "engine/ops/command_table.h"
#include "engine/ops/cursor.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/fs_detail.h"
#include "engine/ops/letter_choice.h"
#include "engine/ops/partition_record.h"
#include "engine/ops/pending_ops.h"
#include "engine/ptable/table_walk.h"
#include "engine/ptable/type_normalise.h"

namespace {

// Bit n of a computer's free_letters stands for first_letter + n, so 'C' is bit 0 and 'Z' is bit
// 23.
constexpr uint8_t first_letter = 'C';
constexpr uint8_t last_letter = 'Z';

bool is_drive_letter(uint8_t l) { return l >= first_letter && l <= last_letter; }

// The letter the partition holds, as choose_letter gives it back.
letter_hold held_letter(const holder* h, const partition_record& record) {
  // The hold names the record's letter and the computer it belongs to, so choose_letter can put it
  // back there before choosing; a holder without a disk or computer gives a hold with no computer
  // and id 0.
  letter_hold held;
  held.letter = record.os_letter;
  const da_computer* computer = h->disk ? h->disk->computer : nullptr;
  held.has_computer = computer != nullptr;
  held.computer_id = computer ? computer->id : 0;
  return held;
}

// Because the present letter is given back first, asking again for that same letter can succeed;
// the outcome goes into the record and to the holder, and apply decides whether the operating
// system hears of it.
void choose_again(holder* h, partition_record& record, uint8_t requested, bool apply) {
  letter_hold held = held_letter(h, record);
  choose_letter(h->disk, held, requested, record.letter_pending != 0, h->hidden_state(), h->type());
  record.os_letter = held.letter;
  h->assign_os_letter(held.letter, apply);
}

}  // namespace

void fail_operation(uint32_t error) { engine_record().api_error = error; }

namespace {

// The holder's kind is checked before the disk's refusal, so a null or diskless holder reports
// API_ERR_NO_HOLDER rather than a disk error; the volume is locked only after both checks pass.
holder* checked_region(holder* h, bool free_space_too) {
  if (!h || !h->disk || !(h->is_partition() || (free_space_too && h->is_free()))) {
    fail_operation(API_ERR_NO_HOLDER);
    return nullptr;
  }
  if (const uint32_t refusal = disk_change_refusal(h->disk)) {
    fail_operation(refusal);
    return nullptr;
  }
  if (!engine_record().journal_off) h->lock_volume(VOLUME_LOCK_SHARED_2);
  return h;
}

}  // namespace

holder* checked_partition(holder* h) { return checked_region(h, false); }

holder* checked_partition_or_free(holder* h) { return checked_region(h, true); }

stddisk* checked_disk(stddisk* disk) {
  if (!disk) {
    fail_operation(API_ERR_NO_DISK);
    return nullptr;
  }
  if (const uint32_t refusal = disk_change_refusal(disk)) {
    fail_operation(refusal);
    return nullptr;
  }
  return disk;
}

bool on_prepared_operation(const command_context& c) {
  if (c.h) return operation_on(c.h);
  return creates_partition(current_operation());
}

// The revalidation returns at once while an earlier API error is still set, so the changed
// parameters then stay unplanned although the change counter has moved.
void change_prepared_operation(const std::function<void(prepared_operation&)>& change) {
  prepared_operation& op = current_operation();
  op.parameters_changed = 1;
  change(op);
  ++engine_record().operations.changed;
  revalidate_operation();
}

// ------------------------------------------------------------------ one run

operation_run::operation_run(uint32_t code, holder* before, bool quiet)
    : code_(code), writes_(acting_for_real()), adopt_(writes_ && !engine_record().for_real) {
  if (writes_ && !quiet) report_operation_step(code);
  // The before snapshot exists only while estimating and is moved out by the first estimate call,
  // so any later call passes a null before snapshot.
  if (estimating() && before) before_ = std::make_unique<holder_snapshot>(before);
}

// adopt_ was fixed at construction as writes_ with engine_record().for_real off, so a run made
// while for_real is on leaves the saved copies alone.
operation_run::~operation_run() {
  if (adopt_) adopt_disks_as_saved();
}

pending_op_record* operation_run::estimate(holder* after, uint32_t amount, uint32_t argument) {
  if (!estimating()) return nullptr;
  std::unique_ptr<holder_snapshot> after_snapshot;
  if (after) after_snapshot = std::make_unique<holder_snapshot>(after);
  return estimate(std::move(before_), std::move(after_snapshot), amount, argument);
}

pending_op_record* operation_run::estimate(std::unique_ptr<holder_snapshot> before,
                                           std::unique_ptr<holder_snapshot> after, uint32_t amount, uint32_t argument) {
  if (!estimating()) return nullptr;
  return estimate_operation(code_, std::move(before), std::move(after), amount, argument);
}

// ------------------------------------------------------------------ types and letters

bool normalise_disk_types(stddisk* disk, bool write) {
  // A disk without a computer has nothing to normalise and counts as written.
  if (!disk || !disk->computer) return true;
  const bool written = normalise_partition_types(disk->computer, disk->lba_type_mode() != 0, disk, write);
  // Without a write, the model's boot flags are set as the later write will give them.
  if (!write) show_boot_flags_as_written(disk);
  return written;
}

bool change_with_types(stddisk* disk, bool write, const std::function<bool(bool write)>& change) {
  bool written;
  {
    // The deferred scope ends before the normalisation, so the change's walks write nothing and
    // the normalisation writes both sets of changes at once; it runs even when the change failed,
    // and the result needs both to succeed.
    const deferred_table_writes deferred(disk);
    written = change(write);
  }
  return normalise_disk_types(disk, write) && written;
}

void take_letter_again(holder* h, bool apply) {
  partition_record* record = record_of(h);
  if (!record) return;
  // A valid letter loses its pending mark, so choose_letter keeps it only under the type and
  // visibility rules; a record without a letter keeps its mark, and the request of 0 then takes
  // the first free letter only while pending is off.
  if (is_drive_letter(record->os_letter)) record->letter_pending = 0;
  choose_again(h, *record, record->os_letter, apply);
}

void take_requested_letter(holder* h, uint8_t requested, bool apply) {
  partition_record* record = record_of(h);
  if (!record) return;
  // With pending on, the request is granted whenever it is free; a value outside 'C'..'Z' becomes
  // 0, which with pending on gives no letter.
  record->letter_pending = 1;
  choose_again(h, *record, is_drive_letter(requested) ? requested : 0, apply);
}

// ------------------------------------------------------------------ deletion

bool remove_partition(holder* h, bool write) {
  stddisk* disk = h->disk;
  da_computer* computer = disk ? disk->computer : nullptr;
  uint8_t letter = 0;
  // The mounted volume's letter is preferred and the record's letter is the fallback, both read
  // before the deletion runs.
  if (const vol_handler* volume = h->vol_handler(); volume && is_drive_letter(volume->letter()))
    letter = volume->letter();
  partition_record* record = record_of(h);
  if (!is_drive_letter(letter) && record) letter = record->os_letter;
  // What was known of its file system describes sectors nobody holds now.
  if (write && record) remove_detail(listed_detail(record->detail));

  cursor().holder = holder_ref{};
  // With the partition types it leaves (an extended partition whose chain
  // no longer needs LBA types).
  const bool written =
      change_with_types(disk, write, [h](bool write_now) { return h->delete_partition(write_now, false, nullptr); });
  // Example: 'E' sets bit 2 ('E' - 'C'). The letter goes back even when a table write failed,
  // since the model deletes the partition anyway.
  if (computer && is_drive_letter(letter)) computer->free_letters |= 1u << (letter - first_letter);
  return written;
}
