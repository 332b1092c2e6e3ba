// The prepared operation: its opening, its parameters, its execution and its
// end. The plan itself is computed in operation_plan.cpp.
#include "engine/ops/executor.h"

#include "engine/model/cancel_flag.h"
#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/layout_steps.h"
#include "engine/model/lookups.h"
#include "engine/model/volume.h"
#include "engine/ops/analysis.h"
#include "engine/ops/change_plan.h"
#include "engine/ops/cursor.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/fs_detail.h"
#include "engine/ops/letter_choice.h"
#include "engine/ops/partition_record.h"
#include "engine/ops/pending_ops.h"
#include "engine/ops/plan_replay.h"
#include "engine/ops/table_reread.h"
#include "engine/ptable/chs.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/relayout.h"
#include "engine/ptable/table_guard.h"
#include "engine/ptable/table_walk.h"
#include "engine/ptable/table_writes.h"
#include "engine/ptable/tree_order.h"
#include "engine/ptable/type_normalise.h"
#include "engine/resizer/data_mover.h"
#include "engine/resizer/error.h"
#include "engine/resizer/fs_base.h"

#include <algorithm>
#include <cstring>
#include <optional>

using resizer::PART_FS_NONE;

namespace {

constexpr uint8_t first_letter = 'C';
constexpr uint8_t last_letter = 'Z';
constexpr uint8_t no_holder_letter = 0x7F;
constexpr uint8_t bios_boot_drive = 0x80;

// The option bits of CMD_OPTION_BIT_2, _3 and _1: 0 forgets the bit, 1 sets
// it off, 2 sets it on.
enum : uint32_t { option_unset = 0, option_off = 1, option_on = 2 };

void fail(uint32_t error) { engine_record().api_error = error; }

bool is_drive_letter(uint8_t l) { return l >= first_letter && l <= last_letter; }

template <typename Fn>
void for_each_present_disk(Fn fn) {
  for (da_computer* c = next_computer(nullptr, nullptr); c; c = next_computer(c, nullptr))
    for (stddisk* d = c->first_disk; d; d = d->next_disk)
      if (d->present) fn(d);
}

// The operation's hold on a partition: taken out of the plan while the
// operation lasts, and back in again.
void hide_from_plan(holder* h, bool& hidden) {
  if (!h || hidden) return;
  h->set_removed(true);
  hidden = true;
}

void show_in_plan(holder* h, bool& hidden) {
  if (h && hidden) h->set_removed(false);
  hidden = false;
}

bool on_first_bios_disk(const stddisk* disk) { return disk->bios_number_valid && disk->bios_number == bios_boot_drive; }

void set_option_bit(fs_options& options, uint32_t bit, engine_word how) {
  switch (how) {
    case option_unset: options.option_set_mask &= ~bit; break;
    case option_off:
      options.option_set_mask |= bit;
      options.option_value_mask &= ~bit;
      break;
    default:
      options.option_set_mask |= bit;
      options.option_value_mask |= bit;
      break;
  }
}

// The copy's progress goes to the executor's progress slot.
void report_copy_progress(uint32_t done, uint32_t total) { report_operation_progress(done, total); }

// Ends the operation: with executed, what it made stays (its letter is the
// new partition's); otherwise whatever it hid is shown again and its letter
// goes back, and the planned partition of a copy or a creation that the
// planned state shows goes with the changes its creation made. The volume
// lock taken when it opened is given back either way while the partition it
// was taken on is there.
void end_operation(bool executed) {
  engine_state& s = engine_record();
  prepared_operation& op = s.operation;
  ++(executed ? s.operations.carried_out : s.operations.dropped);
  if (!executed) {
    withdraw_planned_partition();
    if (!creates_partition(op)) show_in_plan(partition_in_trees(op.holder_id), op.holder_hidden);
    give_back_letter(op.letter);
  }
  show_in_plan(partition_in_trees(op.replaced_id), op.replaced_hidden);
  // An in-place change that executed replaced the partition it locked by
  // one with the same id, which took the volume over.
  if (holder* h = partition_in_trees(op.locked_id)) h->unlock_volume(VOLUME_LOCK_SHARED_2);
  reset_prepared_operation(s.for_real != 0);
}

// The partition's table sector: for a logical partition the EBR before it.
uint32_t table_start_of(const holder* h) {
  return h->parent && !h->parent->is_root_table() ? h->parent->first_sector : h->first_sector;
}

// Points the boot manager's record at the copy's boot sector when it pointed
// into the source before the copy.
void repoint_boot_manager(stddisk* target, uint32_t boot_sector) {
  stddisk* owner = bios_boot_disk(target);
  if (!owner) owner = target;
  pathvane_info* info = owner->pathvane_info();
  if (!info) return;
  info->start_sector = boot_sector;
  info->flag = target->bios_number;
  owner->set_has_pathvane(true);
  if (table_holder* root = owner->root_table()) root->set_dirty(true);
  // The copy is on the disk by then: a record the disk fails to take leaves
  // the boot manager where it was, and the operation says so.
  if (!relayout_disk(owner->computer, RELAYOUT_WRITE, owner)) fail(API_ERR_EXEC_FAILED);
}

// The model goes back to what the disks hold: the saved copies of their
// tables, and the partitions' records from their detail records.
void return_to_saved_tables() {
  revert_to_baseline();
  analyse_partitions(false);
}

// Puts the planned partition into the model acting for real, in place of the
// partition being modified and of the one it replaces, with none of the
// tables written yet: its steps (a deletion, then a creation) would
// otherwise each write a set of tables, and a write failing or refused in
// between would leave a partition out of the chain. False, with the model
// as the disks hold it again, when no entry takes it (API_ERR_NO_ROOM) or
// when the guard would refuse the tables (API_ERR_EXEC_FAILED): nothing is
// written then.
bool put_planned_partition(stddisk* disk, fs_detail* detail) {
  bool made;
  {
    const deferred_table_writes deferred(disk);
    made = create_planned_partition(true, true, detail);
  }
  if (!made) {
    return_to_saved_tables();
    return false;
  }
  if (find_table_fault(disk->root_table()) != table_fault::none) {
    return_to_saved_tables();
    fail(API_ERR_EXEC_FAILED);
    return false;
  }
  return true;
}

// The source of an operation acting for real: its detail record with the
// window fitted to the partition as it is before anything changes, and
// whether the boot manager's record points into it.
struct operation_source_data {
  fs_detail* detail = nullptr;  // null: the target is made anew
  fs_detail window;
  bool boot_manager_inside = false;
  // The sector of the source's table: its EBR, or its own first sector.
  uint32_t table_sector = 0;
};

// The source's window as the data mover takes it: the second boot-sector
// location the last written partition left behind belongs to this source
// when it lies inside it.
partition_info source_window(const operation_source_data& from_source) {
  const engine_state& s = engine_record();
  partition_info from = from_source.window.info;
  const stddisk* stored_disk = find_disk_by_id(s.last_written_disk);
  const uint32_t stored = s.last_written_boot_location;
  if ((from.device == stored_disk || s.operation.use_source) && stored >= from.first_sector &&
      uint64_t{stored} < uint64_t{from.first_sector} + from.sector_count)
    from.boot_locations[1] = stored;
  return from;
}

// The data mover's part of an operation acting for real: the source's data
// copied to the planned place, or a new file system made there; the
// observer (may be null) sees the source as the copy reads it.
data_move move_data(stddisk* disk, const operation_source_data& from_source, fs_detail& target,
                    source_read_observer* source_reads) {
  engine_state& s = engine_record();
  prepared_operation& op = s.operation;
  const fs_detail* source_detail = from_source.detail;
  if (source_detail) {
    target.info = source_detail->info;
    copy_detail_extras(target, *source_detail);
  }
  partition_info& result = target.info;
  result.device = disk;
  result.sector_size = disk->sector_size;
  result.first_sector = op.plan_start + op.entry_offset;
  result.sector_count = op.plan_count - op.entry_offset;
  result.cancel = &engine_cancel_flag();
  result.error = nullptr;

  fs_options options = s.target_options;
  options.sector_offset = op.primary ? 0 : op.entry_offset;
  options.progress = report_copy_progress;
  options.source_reads = source_reads;
  if (options.target_kind == PART_FS_NONE && options.format_level == 0 && source_detail) {
    options.keep_label = 1;
    std::memcpy(options.label, source_detail->info.label, sizeof options.label);
  }

  data_move done;
  uint8_t partly_written = 0;
  if (!source_detail) {
    partition_info window = result;
    done.error = resizer::format_new(&options, window, result, &partly_written, &done.written);
    return done;
  }
  partition_info from = source_window(from_source);
  done.error = resizer::copy_partition(&options, from, result, &partly_written, &done.written);
  return done;
}

// An error of the data mover other than a cancel goes to the error slot and
// fails the operation.
void report_data_error(uint32_t reported_holder, const char* error) {
  if (const uint8_t code = resizer::error_code_of(error); error && code != ERR_CANCELED) {
    report_operation_error(0, reported_holder, current_operation().code, code, resizer::error_message_of(error), 0);
    fail(API_ERR_EXEC_FAILED);
  }
}

// The data mover's part as the operation reports it. A failed flush is
// reported once the change is known to have failed: the device may have
// kept every write all the same (change_plan).
data_move move_data_reported(stddisk* disk, const operation_source_data& source, uint32_t reported_holder,
                             fs_detail& target, source_read_observer* source_reads) {
  const data_move done = move_data(disk, source, target, source_reads);
  if (done.error != resizer::text_flush_failed) report_data_error(reported_holder, done.error);
  return done;
}

// The detail record of a partition the data mover wrote, as the record of
// the partition made there.
fs_detail* keep_written_detail(const stddisk* disk, const fs_detail& target) {
  engine_state& s = engine_record();
  fs_detail* made = add_detail(target);
  if (made && made->info.boot_locations[1]) {
    s.last_written_disk = disk->id;
    s.last_written_boot_location = made->info.boot_locations[1];
  }
  return made;
}

// The last steps of an operation that went through: the old place of a
// moved partition holds nothing the engine knows, nor does a partition made
// anew keep the record it discarded; the boot manager follows the copy.
void settle_executed(stddisk* disk, fs_detail* made, bool boot_manager_in_source) {
  engine_state& s = engine_record();
  prepared_operation& op = s.operation;
  if (fs_detail* old = listed_detail(op.source_detail);
      (op.code == OP_MODIFY || op.code == OP_RESET_KIND) && old && old != made)
    remove_detail(old);
  if (made && boot_manager_in_source && made->info.boot_locations[0])
    repoint_boot_manager(disk, made->info.boot_locations[0]);
  end_operation(true);
  if (!s.for_real) adopt_disks_as_saved();
}

// A change that did not go through: the operation ends without it, and the
// model takes what the disk holds. Where its way back could not give the
// source's sectors back, what was known of its file system no longer holds.
void drop_change(stddisk* disk, const change_plan& plan, const operation_source_data& source, const char* error) {
  if (plan.source_lost() && source.detail) {
    source.detail->info.error = error ? error : resizer::text_write_error;
    source.detail->info.checked = 0;
  }
  end_operation(false);
  disk->tables_unknown = 1;
  reread_unknown_tables();
}

// Where the change's data goes and comes from (see change_plan).
change_places places_of(const stddisk* disk, const operation_source_data& source) {
  const prepared_operation& op = current_operation();
  change_places places;
  places.target_first = op.plan_start + op.entry_offset;
  places.target_count = op.plan_count - op.entry_offset;
  const partition_info from = source_window(source);
  if (!source.detail || from.device != disk) return places;
  places.source_first = from.first_sector;
  places.source_count = from.sector_count;
  const bool table_before = source.table_sector != 0 && source.table_sector <= from.first_sector;
  places.source_table = table_before ? source.table_sector : from.first_sector;
  // The data mover fits the first sector and the boot sectors it finds to
  // the new place.
  places.refitted.push_back(0);
  for (uint32_t location : from.boot_locations)
    if (location > from.first_sector && location - from.first_sector < from.sector_count)
      places.refitted.push_back(location - from.first_sector);
  return places;
}

// A copy, a creation, a move or a resize acting for real (see change_plan).
// The model takes the change first, with none of its tables written: the
// partition being modified is deleted and made again in its new form, or
// the new partition made.
void execute_change(stddisk* disk, const operation_source_data& source) {
  prepared_operation& op = current_operation();
  const uint32_t reported_holder = op.holder_id ? op.holder_id : op.source_id;
  if (!put_planned_partition(disk, nullptr)) {
    end_operation(false);
    return;
  }
  change_plan plan(disk, places_of(disk, source));
  if (!plan.prepare()) {
    drop_change(disk, plan, source, nullptr);
    fail(API_ERR_EXEC_FAILED);
    return;
  }
  // The source's detail record describes the partition's sectors as they
  // were; the partition found by its id is the one in its new form.
  fs_detail target;
  const char* data_error = nullptr;
  const change_outcome outcome = plan.run([&](source_read_observer* source_reads) {
    const data_move done = move_data_reported(disk, source, reported_holder, target, source_reads);
    data_error = done.error;
    return done;
  });
  if (outcome != change_outcome::done && data_error == resizer::text_flush_failed)
    report_data_error(reported_holder, data_error);
  switch (outcome) {
    case change_outcome::done:
      // The copy's flush failed, and the device kept it whole: what the
      // target holds is read as a fresh start reads it.
      if (data_error == resizer::text_flush_failed) {
        target.info.error = nullptr;
        resizer::probe_partition(target.info);
      }
      break;
    case change_outcome::cancelled:
      // The source and the tables are as they were: a cancel is no failure.
      drop_change(disk, plan, source, data_error);
      return;
    case change_outcome::failed:
      drop_change(disk, plan, source, data_error);
      fail(API_ERR_EXEC_FAILED);
      return;
    case change_outcome::way_back_failed:
      drop_change(disk, plan, source, data_error);
      fail(API_ERR_WAY_BACK_FAILED);
      return;
  }
  plan.settle();
  target.info.error = nullptr;
  fs_detail* made = keep_written_detail(disk, target);
  if (partition_record* record = record_of(operation_holder())) record->detail = made;
  settle_executed(disk, made, source.boot_manager_inside);
}

// What the data mover does for a finished operation acting for real.
void execute_for_real() {
  engine_state& s = engine_record();
  prepared_operation& op = s.operation;
  stddisk* disk = find_disk_by_id(op.disk_id);
  // The disk went (its computer was closed): there is nowhere to act.
  if (!disk) {
    end_operation(false);
    fail(API_ERR_NO_DISK);
    return;
  }
  operation_source_data source;
  const holder* source_holder = partition_in_trees(op.source_id);
  source.detail = op.detail_discarded ? nullptr : listed_detail(op.source_detail);
  if (source.detail) {
    source.window = *source.detail;
    if (source_holder) fit_detail_to_partition(source.window, source_holder);
  }
  source.boot_manager_inside = source_holder && pathvane_in_partition(source_holder);
  if (source_holder) source.table_sector = table_start_of(source_holder);

  report_operation_step(op.code);
  execute_change(disk, source);
}

}  // namespace

// ------------------------------------------------------------------ where the executor acts

bool acting_for_real() {
  const engine_state& s = engine_record();
  return s.for_real || (s.journal_off && s.plan_mode == 0);
}

bool showing_plan() {
  const engine_state& s = engine_record();
  return !s.for_real && !s.journal_off;
}

bool estimating() { return engine_record().plan_mode != 0; }

bool restore_refused_tables() {
  bool refused = false;
  for_each_present_disk([&refused](stddisk* d) {
    if (const table_holder* root = d->root_table(); root && root->guard_refused) refused = true;
  });
  if (!refused) return false;
  revert_to_baseline();
  analyse_partitions(false);
  return true;
}

void adopt_disks_as_saved() {
  // What the guard refused is not what the disk holds: the saved copies
  // must not take it.
  if (restore_refused_tables()) fail(API_ERR_EXEC_FAILED);
  commit_baseline();
  save_free_letter_masks();
  engine_start_record().partition_id_counter = partition_id_counter();
}

prepared_operation& current_operation() { return engine_record().operation; }

uint8_t primary_for(const stddisk* disk) {
  if (!disk) return 0;
  if (on_first_bios_disk(disk)) return disk->has_dos_partition() ? 0 : 1;
  return disk->has_free_slot() ? 0 : 1;
}

bool creates_partition(const prepared_operation& op) {
  return op.code == OP_COPY || op.code == OP_COPY_WITHOUT_DATA || op.code == OP_CREATE;
}

// ------------------------------------------------------------------ lookups

holder* partition_in_trees(uint32_t unique_id) {
  if (unique_id == 0) return nullptr;
  holder* found = nullptr;
  for_each_present_disk([&](stddisk* d) {
    if (found) return;
    for (holder* p : partitions_in_walk_order(d))
      if (p->unique_id() == unique_id) {
        found = p;
        return;
      }
  });
  return found;
}

uint32_t disk_change_refusal(const stddisk* disk) {
  // A disk manager's MBR hides what the disk holds: the engine read none of
  // its partitions, and whatever it made there would go over them.
  if (!disk || !disk->exclusive || disk_guards_gpt(disk) || is_overlay_type(disk->overlay_type()))
    return API_ERR_NOT_EXCLUSIVE;
  return API_ERR_NONE;
}

holder* operation_holder() { return partition_in_trees(current_operation().holder_id); }
holder* operation_source() { return partition_in_trees(current_operation().source_id); }
holder* operation_replaced() { return partition_in_trees(current_operation().replaced_id); }

bool operation_on(const holder* h) {
  const prepared_operation& op = current_operation();
  return h && op.code != OP_NONE && op.holder_id != 0 && h->unique_id() == op.holder_id;
}

bool operation_on_current() { return operation_on(cursor_holder()); }

const partition_record* operation_record() { return current_operation().record.get(); }

uint8_t operation_partition_type() {
  const prepared_operation& op = current_operation();
  if (op.type != 0) return op.type;
  const stddisk* disk = find_disk_by_id(op.disk_id);
  const fs_options& options = engine_record().target_options;
  const uint32_t count = op.plan_count - op.entry_offset;
  const uint32_t flags = options.option_set_mask & options.option_value_mask;
  return type_for_fs_kind(options.target_kind, disk && disk->lba_type_mode() != 0, count, flags);
}

// ------------------------------------------------------------------ opening

uint32_t prepare_operation(uint32_t type) {
  engine_state& s = engine_record();
  prepared_operation& op = s.operation;
  holder* current = cursor_holder();

  if (type == OP_MODIFY && (op.code == OP_MODIFY || op.code == OP_RESET_KIND) && operation_on(current)) return op.code;
  finish_operation();
  if (s.api_error != API_ERR_NONE) return 0;
  // Carried out, or gone back on, the finished operation may have laid the
  // disk out anew: the cursor finds its holder again.
  current = cursor_holder();

  const bool on_partition = type != OP_CREATE;
  if (on_partition) {
    if (!current || !current->is_partition() || !current->disk) {
      fail(API_ERR_NO_HOLDER);
      return 0;
    }
    if (type == OP_MODIFY) {
      if (const uint32_t refusal = disk_change_refusal(current->disk)) {
        fail(refusal);
        return 0;
      }
    }
  }

  op.code = type;
  op.live_volume = 0;
  op.type = 0;
  op.hidden_state = HIDDEN_VISIBLE;
  stddisk* disk = on_partition ? current->disk : cursor_disk();
  const partition_record* source_record = on_partition ? record_of(current) : nullptr;

  if (on_partition) {
    vol_handler* volume = current->vol_handler();
    if (!s.journal_off) {
      const uint32_t state = current->volume_state();
      op.live_volume = volume && (state & VOLUME_LOCK_ACCEPTED) && !(state & VOLUME_LOCK_SHARED_2);
      current->lock_volume(VOLUME_LOCK_SHARED_2);
      op.locked_id = current->unique_id();
    }
    op.requested_start = table_start_of(current);
    op.requested_count = uint32_t(current->end_sector() - op.requested_start);
    if (type != OP_MODIFY) op.requested_start = 0;
    op.type = current->type();
    if (estimating()) op.before = std::make_unique<holder_snapshot>(current);
    op.hidden_state = current->hidden_state();
    op.old_os_letter = volume ? volume->letter() : 0;
    op.source_id = current->unique_id();
  }

  op.record = std::make_unique<partition_record>();
  if (source_record) *op.record = *source_record;
  if (type == OP_MODIFY) {
    op.slot = current->slot;
    op.disk_id = disk->id;
    op.letter.has_computer = disk->computer != nullptr;
    op.letter.computer_id = disk->computer ? disk->computer->id : 0;
    op.parameters_changed = 0;
    op.holder_id = current->unique_id();
    op.source_detail = listed_detail(op.record->detail);
    if (!op.source_detail) {
      // Nothing is known of its file system: it is made anew in place.
      op.code = OP_RESET_KIND;
      op.detail_discarded = 1;
    }
    // Acting for real, the partition's sectors are free for the plan until
    // the operation ends.
    if (acting_for_real()) hide_from_plan(current, op.holder_hidden);
  } else {
    op.slot = no_slot;
    if (on_partition) {
      fs_detail* detail = listed_detail(op.record->detail);
      if (type == OP_COPY && detail) {
        op.source_detail = detail;
        op.source_on_archive = !current->disk->is_live();
      } else {
        op.code = OP_COPY_WITHOUT_DATA;
        op.record->detail = nullptr;
      }
      vol_handler* volume = current->vol_handler();
      op.record->os_letter = 0;
      op.record->letter_pending = volume && !is_drive_letter(volume->letter());
    }
    cursor().holder = holder_ref{};
    op.disk_id = disk ? disk->id : 0;
    op.parameters_changed = 1;
    op.old_os_letter = 0;
    op.new_partition_id = next_partition_id();
  }

  op.requested_letter = op.record->os_letter;
  op.letter_pending = op.record->letter_pending;
  s.target_options = op.record->options;
  if (type == OP_CREATE) {
    op.requested_start = 0;
    op.requested_count = 0;
    s.target_options.target_kind = 5;
  } else {
    s.target_options.target_kind = op.source_on_archive ? PART_FS_NONE : op.record->kind;
  }

  if (type == OP_MODIFY) {
    op.primary = current->is_primary();
    op.make_active = current->is_active();
  } else {
    op.make_active = 0;
    op.primary = primary_for(disk);
  }
  op.past_fat16_limit = op.record->past_fat16_limit;
  op.recover_mode = 0;
  op.replaced_id = 0;
  const uint32_t code = op.code;
  if (type != OP_MODIFY) revalidate_operation();
  return code;
}

// ------------------------------------------------------------------ parameters

namespace {

// CMD_OP_HOLDER: the new partition takes the place of another partition,
// which is hidden from the plan until the operation ends (and deleted when
// it executes), or, with 0, goes back to the placement it had.
void set_replaced_holder(prepared_operation& op, engine_word id) {
  if (id == 0) {
    if (op.replaced_id == 0) return;
    show_in_plan(partition_in_trees(op.replaced_id), op.replaced_hidden);
    op.replaced_id = 0;
    const operation_placement& p = op.saved_placement;
    op.disk_id = p.disk_id;
    op.requested_start = p.requested_start;
    op.requested_count = p.requested_count;
    op.primary = p.primary;
    op.make_active = p.make_active;
    op.slot = p.slot;
    return;
  }
  holder* h = id <= UINT32_MAX ? partition_in_trees(uint32_t(id)) : nullptr;
  if (!h || !h->disk || disk_change_refusal(h->disk)) {
    fail(API_ERR_NOT_EXCLUSIVE);
    return;
  }
  // The partition the operation is on takes its own place already.
  if (operation_on(h)) return;
  if (op.replaced_id == 0) {
    op.saved_placement =
        operation_placement{op.disk_id, op.requested_start, op.requested_count, op.primary, op.make_active, op.slot};
  } else {
    show_in_plan(partition_in_trees(op.replaced_id), op.replaced_hidden);
  }
  if (h->unique_id() != op.source_id) {
    op.disk_id = h->disk->id;
    op.requested_start = table_start_of(h);
    op.requested_count = uint32_t(h->end_sector() - op.requested_start);
    op.primary = h->is_primary();
    op.make_active = h->is_active();
    op.slot = h->slot;
  }
  op.replaced_id = h->unique_id();
  hide_from_plan(h, op.replaced_hidden);
}

// CMD_OP_RESET_TYPE: the target's file system is made anew; what was known
// of the old one no longer counts.
void reset_target_kind(prepared_operation& op, engine_word kind) {
  // The in-place change's record is only marked discarded, for real too: the
  // partition keeps it until the change is carried out (which frees it), and
  // still has it when the change is refused or dropped.
  const bool in_place = op.code == OP_MODIFY || op.code == OP_RESET_KIND;
  op.source_detail = in_place ? listed_detail(op.source_detail) : nullptr;
  op.detail_discarded = 1;
  if (op.record) op.record->detail = nullptr;
  if (op.code == OP_COPY || op.code == OP_COPY_WITHOUT_DATA) {
    op.code = OP_CREATE;
    op.before.reset();
    op.source_id = 0;
  } else if (op.code == OP_MODIFY) {
    op.code = OP_RESET_KIND;
  }
  engine_record().target_options.target_kind = uint32_t(kind);
}

void use_source(prepared_operation& op, engine_word on) {
  holder* source = operation_source();
  op.use_source = on != 0 && source != nullptr;
  if (!op.use_source) return;
  op.make_active = source->is_active();
  op.slot = source->slot;
  op.primary = source->is_primary();
  const vol_handler* volume = source->vol_handler();
  const uint8_t letter = volume ? volume->letter() : 0;
  op.holder_byte = is_drive_letter(letter) ? letter : no_holder_letter;
  op.requested_letter = 0;
  op.letter_pending = 1;
}

}  // namespace

engine_word set_operation_parameter(uint32_t code, engine_word argument) {
  engine_state& s = engine_record();
  prepared_operation& op = s.operation;
  if (op.code == OP_NONE) {
    prepare_operation(OP_MODIFY);
    if (s.api_error != API_ERR_NONE) return 0;
  }
  op.parameters_changed = 1;
  fs_options& options = s.target_options;
  const uint32_t value = uint32_t(argument);
  switch (code) {
    case CMD_OP_USE_SOURCE: use_source(op, argument); break;
    case CMD_OP_RESET_TYPE: reset_target_kind(op, argument); break;
    case CMD_OP_DISK:
      op.disk_id = value;
      if (stddisk* d = find_disk_by_id(value)) select_disk(d);
      op.primary_from_disk = 1;
      op.requested_start = 0;
      op.slot = no_slot;
      break;
    case CMD_OP_HOLDER: set_replaced_holder(op, argument); break;
    case CMD_OP_START: op.requested_start = value; break;
    case CMD_OP_PAST_FAT16_LIMIT: op.past_fat16_limit = argument != 0; break;
    case CMD_OPTION_FORMAT_LEVEL: options.format_level = uint8_t(value); break;
    case CMD_OPTION_SWITCH_A: options.switch_a = uint8_t(value); break;
    case CMD_OPTION_FORMAT_WORD: options.format_word = uint16_t(value); break;
    case CMD_OPTION_FORMAT_BYTE: options.format_byte = uint8_t(value); break;
    case CMD_OP_FS_KIND:
      options.target_kind = value;
      if (value != 0 && op.record) op.record->archive_source = 0;
      break;
    case CMD_OPTION_FORMAT_VALUE: options.format_value = value; break;
    case CMD_OPTION_SWITCH_B: options.switch_b = uint8_t(value); break;
    case CMD_OPTION_BIT_2: set_option_bit(options, 1u << 2, argument); break;
    case CMD_OPTION_BIT_3: set_option_bit(options, 1u << 3, argument); break;
    case CMD_OPTION_BIT_1: set_option_bit(options, 1u << 1, argument); break;
    case CMD_OP_PRIMARY:
      op.primary = argument != 0;
      op.slot = no_slot;
      break;
    case CMD_OPTION_CLUSTER_BYTES: options.cluster_size_16 = uint16_t((uint64_t{value} + 15) / 16); break;
    case CMD_OP_SECTORS: op.requested_count = value; break;
    case CMD_OP_RECOVER_MODE: op.recover_mode = uint8_t(std::min<uint32_t>(value, 2)); break;
    default: break;
  }
  revalidate_operation();
  return 0;
}

// ------------------------------------------------------------------ the planned partition

namespace {

// The way back of a move or a resize when the tables changed under it since
// (a command on another partition of the disk while the operation was
// prepared): the planned partition goes, and one is made where the partition
// was, with its entry, its record and its volume handler. The chain may come
// out arranged otherwise than it was, as it would for a partition deleted
// and made again.
void put_back_modified_partition(const planned_change_undo& undo, holder* shown) {
  const partition_holder* was = nullptr;
  for (const std::unique_ptr<holder>& h : undo.taken_out)
    if (h->is_partition() && h->unique_id() == shown->unique_id()) was = static_cast<const partition_holder*>(h.get());
  // Where it sat, from what was noted: the tables it was noted in may be
  // gone since.
  const planned_change_undo::placement* place = nullptr;
  for (const planned_change_undo::placement& p : undo.regions)
    if (p.region == was) place = &p;
  const slot_record* entry = nullptr;
  for (const planned_change_undo::table_state& t : undo.tables)
    if (place && t.table == place->parent && place->slot < table_slot_count) entry = &t.slots[place->slot];
  stddisk* disk = shown->disk;
  if (!was || !entry || !disk || undo.tables.empty()) return;
  const bool primary = place->parent == undo.tables.front().table;  // the root is noted first

  const uint32_t relative = primary ? was->first_sector : entry->entry.relative_start();
  partition_request request;
  request.keep_table = !primary && !shown->is_primary() && shown->parent &&
                       uint64_t{shown->parent->first_sector} + relative == was->first_sector;
  shown->delete_partition(false, false, &request);
  partition_holder* back = create_partition(was->first_sector, relative, was->sector_count, primary, disk,
                                            entry->entry.type, &request, false, place->slot);
  if (!back) return;
  if (const partition_record* record = record_of(const_cast<partition_holder*>(was)))
    attach_record(back, std::make_unique<partition_record>(*record));
  if (primary && entry->entry.boot_flag >= boot_flag_active) back->make_active(false);
  if (entry->hidden_state != HIDDEN_VISIBLE) back->set_hidden_state(entry->hidden_state, false);
  normalise_partition_types(disk->computer, disk->lba_type_mode() != 0, disk, false);
  show_boot_flags_as_written(disk);
}

}  // namespace

bool create_planned_partition(bool write_now, bool replace, fs_detail* detail) {
  engine_state& s = engine_record();
  prepared_operation& op = s.operation;
  stddisk* disk = find_disk_by_id(op.disk_id);
  if (!disk || !op.plan_computed || !op.record) {
    fail(API_ERR_NO_ROOM);
    return false;
  }
  // The entry must be there before anything is deleted for it.
  if (op.primary ? !disk->has_empty_entry() : !disk->has_free_slot()) {
    fail(API_ERR_NO_ROOM);
    return false;
  }
  // A planned partition the planned state only shows is taken out again as
  // it came in (withdraw_planned_partition): the tables before it are noted,
  // and the holders its making lets go of are kept aside.
  std::unique_ptr<planned_change_undo> undo;
  std::optional<holder_keeper> keeper;
  if (!write_now) {
    undo = note_tables_before_change(disk);
    keeper.emplace();
  }
  auto settle_undo = [&] {
    if (undo) note_tables_after_change(*undo, *keeper);
  };

  partition_record& record = *op.record;
  static_cast<partition_info&>(record) = op.planned;
  record.options = s.target_options;
  record.type_byte = operation_partition_type();
  record.os_letter = op.letter.letter;
  record.letter_pending = op.letter_pending;
  record.past_fat16_limit = op.past_fat16_limit;
  record.holder_byte = op.holder_byte;
  record.detail = detail;

  partition_request request;
  bool was_current = false;
  if (holder* old = operation_holder()) {
    was_current = cursor_holder() == old;
    // A logical partition whose new form has its EBR where the old one is
    // keeps that EBR for it: taken out of the chain first, it would be made
    // anew at the same sector, linked from itself.
    request.keep_table = !op.primary && !old->is_primary() && old->parent && old->parent->first_sector == op.plan_start;
    old->delete_partition(write_now, false, &request);
    op.holder_hidden = false;
  } else {
    request.unique_id = op.new_partition_id;
  }
  if (replace) {
    if (holder* replaced = operation_replaced()) replaced->delete_partition(write_now, false, nullptr);
    op.replaced_id = 0;
    op.replaced_hidden = false;
  }
  da_computer* computer = disk->computer;
  const bool lba_types = disk->lba_type_mode() != 0;
  normalise_partition_types(computer, lba_types, disk, write_now);

  const uint32_t first = op.plan_start + op.entry_offset;
  const uint32_t count = op.plan_count - op.entry_offset;
  request.letter = op.letter.letter;
  partition_holder* made = create_partition(first, op.primary ? first : op.entry_offset, count, op.primary, disk,
                                            record.type_byte, &request, write_now, op.slot);
  if (!made) {
    settle_undo();
    if (undo) undo_planned_change(*undo);
    fail(API_ERR_NO_ROOM);
    return false;
  }
  attach_record(made, std::make_unique<partition_record>(record));
  if (op.make_active) made->make_active(write_now);
  if (op.hidden_state != HIDDEN_VISIBLE) made->set_hidden_state(op.hidden_state, write_now);
  normalise_partition_types(computer, lba_types, disk, write_now);
  if (!write_now) show_boot_flags_as_written(disk);
  op.holder_id = made->unique_id();
  if (was_current) select_holder(made);
  settle_undo();
  op.shown_change = std::move(undo);
  return true;
}

bool withdraw_planned_partition() {
  prepared_operation& op = current_operation();
  const std::unique_ptr<planned_change_undo> undo = std::move(op.shown_change);
  // A move or a resize shows its planned partition only with the way back
  // noted; without it the partition is the one the operation is on.
  const bool in_place = !creates_partition(op);
  holder* shown = showing_plan() && (undo || !in_place) ? operation_holder() : nullptr;
  if (!shown) return false;
  if (partition_record* record = record_of(shown); record && record->detail && record->detail->planned)
    remove_detail(record->detail);
  const bool was_current = cursor_holder() == shown;
  // The cursor finds a moved or resized partition again by its id; a new
  // one goes.
  if (was_current && !in_place) cursor().holder = holder_ref{};
  if (undo && undo_planned_change(*undo)) {
    // A moved or resized partition is back as it was when the plan was
    // made: out of the plan (its EBR takes the mark again too).
    if (holder* back = in_place ? operation_holder() : nullptr) {
      back->set_removed(true);
      op.holder_hidden = true;
    }
  } else if (in_place) {
    put_back_modified_partition(*undo, shown);
  } else {
    shown->delete_partition(false, false, nullptr);
  }
  if (!in_place) {
    op.holder_id = 0;
    op.holder_hidden = false;
  }
  return was_current;
}

// ------------------------------------------------------------------ the end

namespace {

// Why the planned partition's table cannot take it hidden as the operation
// plans it: an MBR without the boot manager's record hides only a FAT or
// NTFS type, by its type; an EBR carries every hidden state.
uint32_t planned_hidden_refusal(const prepared_operation& op) {
  if (op.hidden_state == HIDDEN_VISIBLE || !op.primary) return API_ERR_NONE;
  const stddisk* disk = find_disk_by_id(op.disk_id);
  const table_holder* mbr = disk ? disk->root_table() : nullptr;
  if (!mbr || table_holds_hidden(mbr, operation_partition_type(), op.hidden_state)) return API_ERR_NONE;
  return API_ERR_TYPE_REFUSED;
}

}  // namespace

void drop_prepared_operation() {
  if (current_operation().code != OP_NONE) end_operation(false);
}

void finish_operation() {
  engine_state& s = engine_record();
  prepared_operation& op = s.operation;
  if (op.code == OP_NONE) return;

  // Nothing to do, but the partition the operation hid or locked when it
  // opened is given back.
  if (!op.parameters_changed) {
    end_operation(false);
    return;
  }
  // An operation no parameter could give a plan fails with what its last
  // plan said.
  if (!op.plan_computed) {
    const uint32_t error = op.plan_error ? op.plan_error : API_ERR_NO_PLAN;
    end_operation(false);
    fail(error);
    return;
  }
  // The planned partition's table must carry its hidden state with its
  // type, as CMD_SET_HIDDEN asks of a partition's: else the commit would
  // write it visible, and the next start read it so.
  if (const uint32_t refusal = planned_hidden_refusal(op)) {
    end_operation(false);
    fail(refusal);
    return;
  }
  // Growing a mounted volume in place needs a file system the data mover
  // can extend, which the raw-sector one cannot: every change is a copy.
  op.live_volume = 0;
  if (op.recover_mode) op.code = OP_RECOVER;

  if (!showing_plan()) {
    execute_for_real();
    return;
  }
  // The planned state shows the planned partition since the last plan; the
  // partition it replaces goes now.
  if (holder* replaced = operation_replaced()) replaced->delete_partition(false, false, nullptr);
  op.replaced_id = 0;
  op.replaced_hidden = false;
  if (estimating()) {
    holder* made = operation_holder();
    auto after = std::make_unique<holder_snapshot>(made);
    after->info.kind = s.target_options.target_kind;
    estimate_operation(op.code, std::move(op.before), std::move(after), 0, 0);
    if (s.plan_mode == PLAN_MODE_CHECKED) journal_plan_checks(made && made == cursor_holder());
  }
  end_operation(true);
}
