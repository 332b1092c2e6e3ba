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
#include "engine/ops/cursor.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/fs_detail.h"
#include "engine/ops/letter_choice.h"
#include "engine/ops/partition_record.h"
#include "engine/ops/pending_ops.h"
#include "engine/ops/plan_replay.h"
#include "engine/ptable/chs.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/relayout.h"
#include "engine/ptable/tree_order.h"
#include "engine/ptable/type_normalise.h"
#include "engine/resizer/data_mover.h"
#include "engine/resizer/error.h"
#include "engine/resizer/fs_base.h"

#include <algorithm>
#include <cstring>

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

// Whether a new partition on the disk goes into the MBR: where no extended
// partition can take it, or, on the BIOS boot disk, where no DOS partition
// is there yet.
uint8_t primary_for(const stddisk* disk) {
  if (!disk) return 0;
  if (on_first_bios_disk(disk)) return disk->has_dos_partition() ? 0 : 1;
  return disk->has_free_slot() ? 0 : 1;
}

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
    if (creates_partition(op))
      withdraw_planned_partition();
    else
      show_in_plan(partition_in_trees(op.holder_id), op.holder_hidden);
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
  relayout_disk(owner->computer, RELAYOUT_WRITE, owner);
}

// What the data mover does for a finished operation acting for real.
void execute_for_real() {
  engine_state& s = engine_record();
  prepared_operation& op = s.operation;
  stddisk* disk = find_disk_by_id(op.disk_id);
  holder* source = partition_in_trees(op.source_id);
  fs_detail* source_detail = op.detail_discarded ? nullptr : listed_detail(op.source_detail);
  const uint32_t reported_holder = op.holder_id ? op.holder_id : op.source_id;
  const bool boot_manager_in_source = source && pathvane_in_partition(source);
  // The disk went (its computer was closed): there is nowhere to act.
  if (!disk) {
    end_operation(false);
    fail(API_ERR_NO_DISK);
    return;
  }

  report_operation_step(op.code);

  // The data mover writes the new partition's sectors: a table the disk
  // still has there (an empty extended partition's EBR, which the model
  // counts as free space) must first be named by nothing. Should that write
  // fail, nothing is cleared.
  if (!write_tables_naming(disk, op.plan_start + op.entry_offset, op.plan_count - op.entry_offset)) {
    end_operation(false);
    fail(API_ERR_EXEC_FAILED);
    return;
  }

  fs_detail target;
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
  if (options.target_kind == PART_FS_NONE && options.format_level == 0 && source_detail) {
    options.keep_label = 1;
    std::memcpy(options.label, source_detail->info.label, sizeof options.label);
  }

  uint8_t partly_written = 0;
  const char* error;
  bool in_place = false;
  if (source_detail) {
    fs_detail window = *source_detail;
    if (source) fit_detail_to_partition(window, source);
    partition_info from = window.info;
    in_place = from.device == disk &&
               ranges_overlap(from.first_sector, from.sector_count, result.first_sector, result.sector_count);
    // The second boot-sector location the last written partition left behind
    // belongs to this source when it lies inside it.
    const stddisk* stored_disk = find_disk_by_id(s.last_written_disk);
    const uint32_t stored = s.last_written_boot_location;
    if ((from.device == stored_disk || op.use_source) && stored >= from.first_sector &&
        uint64_t{stored} < uint64_t{from.first_sector} + from.sector_count)
      from.boot_locations[1] = stored;
    error = resizer::copy_partition(&options, from, result, &partly_written);
  } else {
    partition_info window = result;
    error = resizer::format_new(&options, window, result, &partly_written);
  }

  const uint8_t code = resizer::error_code_of(error);
  if (code == ERR_CANCELED) {
    // A cancelled copy is no failure: the source and the tables stay.
    end_operation(false);
    return;
  }
  if (error) {
    report_operation_error(0, reported_holder, op.code, code, resizer::error_message_of(error), 0);
    fail(API_ERR_EXEC_FAILED);
    if (in_place) {
      // The tables still hold the partition where it was, but a move into
      // its own sectors may have written over part of it before it stopped
      // (a write that fails half-way counts no sector as written): its
      // figures no longer describe what is on the disk.
      source_detail->info.error = error;
      source_detail->info.checked = 0;
      if (partition_record* r = record_of(source)) {
        r->error = error;
        r->checked = 0;
      }
    }
    end_operation(false);
    return;
  }

  result.error = nullptr;
  fs_detail* made = add_detail(target);
  if (made && made->info.boot_locations[1]) {
    s.last_written_disk = disk->id;
    s.last_written_boot_location = made->info.boot_locations[1];
  }
  if (!create_planned_partition(true, true, made)) {
    end_operation(false);
    return;
  }
  // The old place of a moved partition holds nothing the engine knows, nor
  // does a partition made anew keep the record it discarded.
  if (fs_detail* old = listed_detail(op.source_detail);
      (op.code == OP_MODIFY || op.code == OP_RESET_KIND) && old && old != made)
    remove_detail(old);
  if (made && boot_manager_in_source && made->info.boot_locations[0])
    repoint_boot_manager(disk, made->info.boot_locations[0]);
  end_operation(true);
  if (!s.for_real) adopt_disks_as_saved();
  // The model holds the new partition; a table the disk failed stays changed
  // for the next write, and the operation says that it failed.
  if (!disk_tables_written(disk)) fail(API_ERR_EXEC_FAILED);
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
  if (!disk || !disk->exclusive || disk_guards_gpt(disk)) return API_ERR_NOT_EXCLUSIVE;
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
      op.primary = primary_for(find_disk_by_id(value));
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
  // A new partition the planned state only shows is taken out again as it
  // came in (withdraw_planned_partition).
  std::unique_ptr<planned_creation_undo> undo;
  if (!write_now && creates_partition(op)) undo = note_tables_before_creation(disk);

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
    if (undo) {
      note_tables_after_creation(*undo);
      undo_planned_creation(*undo);
    }
    fail(API_ERR_NO_ROOM);
    return false;
  }
  attach_record(made, std::make_unique<partition_record>(record));
  if (op.make_active) made->make_active(write_now);
  if (op.hidden_state != HIDDEN_VISIBLE) made->set_hidden_state(op.hidden_state, write_now);
  normalise_partition_types(computer, lba_types, disk, write_now);
  op.holder_id = made->unique_id();
  if (was_current) select_holder(made);
  if (undo) {
    note_tables_after_creation(*undo);
    op.shown_creation = std::move(undo);
  }
  return true;
}

bool withdraw_planned_partition() {
  prepared_operation& op = current_operation();
  const std::unique_ptr<planned_creation_undo> undo = std::move(op.shown_creation);
  holder* shown = creates_partition(op) && showing_plan() ? operation_holder() : nullptr;
  if (!shown) return false;
  if (partition_record* record = record_of(shown); record && record->detail && record->detail->planned)
    remove_detail(record->detail);
  const bool was_current = cursor_holder() == shown;
  if (was_current) cursor().holder = holder_ref{};
  if (!undo || !undo_planned_creation(*undo)) shown->delete_partition(false, false, nullptr);
  op.holder_id = 0;
  op.holder_hidden = false;
  return was_current;
}

// ------------------------------------------------------------------ the end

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
