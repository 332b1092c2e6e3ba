/*
 * Maps each command code to the function that carries it out, the cursor object it needs and the
 * part of the engine that owns it. Each handler takes a context of computer, disk and holder plus
 * one argument word. Most handlers return done and report failure only by setting
 * engine_record().api_error. Selection handlers move the cursor, and clear its disk or holder when
 * nothing matches rather than keep the old one. find_command_row looks a code up through an index
 * array, built from the table on its first call.
 */
#include "engine/ops/command_table.h"

#include "engine/archive/archive_computer.h"
#include "engine/model/cancel_flag.h"
#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/lookups.h"
#include "engine/model/volume.h"
#include "engine/model/volume_locks.h"
#include "engine/ops/analysis.h"
#include "engine/ops/cursor.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor.h"
#include "engine/ops/fs_detail.h"
#include "engine/ops/journal_view.h"
#include "engine/ops/operation_run.h"
#include "engine/ops/partition_record.h"
#include "engine/ops/plan_replay.h"
#include "engine/ops/single_operations.h"
#include "engine/ops/state_stack.h"
#include "engine/ops/table_reread.h"
#include "engine/ptable/ordered_list.h"

#include <array>
#include <vector>

namespace {

using N = command_needs;
using O = command_owner;
using X = const command_context&;

// The word returned by handlers that have no result of their own; their failures travel through
// api_error, never through this word.
constexpr engine_word done = 0;

// Drops the upper bits. Handlers that take ids check against UINT32_MAX first, so a word such as
// 0x100000005 selects nothing instead of id 5.
uint32_t u32(engine_word w) { return uint32_t(w); }
// Any nonzero word counts as on.
bool flag(engine_word w) { return w != 0; }

// Overwrites whatever error was recorded before, so only the last failure is kept.
void fail(uint32_t error) { engine_record().api_error = error; }

// ------------------------------------------------------------------ computers

engine_word next_archive_computer(X c, engine_word) {
  // The walk starts from the context's computer, which may be null because this row needs nothing.
  select_computer(next_computer(c.computer, is_archive_computer));
  return done;
}

engine_word select_local_computer(X, engine_word) {
  select_computer(local_computer_now());
  return done;
}

engine_word create_local(X, engine_word) {
  // On failure the cursor is left as it was and only the error is set.
  da_computer* computer = create_local_computer(engine_record().start_flags);
  if (!computer) {
    fail(API_ERR_NO_COMPUTER);
    return done;
  }
  // Partitions are analysed before the new computer becomes the selected one.
  analyse_partitions(true);
  select_computer(computer);
  return done;
}

// An operation prepared on a disk of the computer, or on one of its
// partitions, has nothing left to act on once the computer goes.
bool operation_on_computer(const da_computer* computer) {
  // The operation's target disk is looked up by id, and each of its three holders by the disk it
  // sits on.
  const stddisk* target = find_disk_by_id(current_operation().disk_id);
  if (target && target->computer == computer) return true;
  for (const holder* h : {operation_holder(), operation_source(), operation_replaced()})
    if (h && h->disk && h->disk->computer == computer) return true;
  return false;
}

engine_word close_computer(X c, engine_word) {
  // The order of the steps matters: everything that refers to the computer or its disks is cleared
  // while they still exist, and only then is it deleted.
  da_computer* doomed = c.computer;
  // Dropped, not carried out: closing the computer confirms no change.
  if (operation_on_computer(doomed)) drop_prepared_operation();
  letter_settings_record& list = letter_settings();
  // A filter naming the closed computer falls back to 0, the value the filter setters also use for
  // an unknown id.
  if (list.computer_filter == doomed->id) list.computer_filter = 0;
  if (const stddisk* filtered = find_disk_by_id(list.disk_filter); filtered && filtered->computer == doomed)
    list.disk_filter = 0;
  // The cursor is asked afresh: dropping the operation may have deleted
  // the planned partition it named, which the context still points at.
  engine_cursor& now = cursor();
  auto on_doomed = [doomed](uint32_t disk_id) {
    const stddisk* d = find_disk_by_id(disk_id);
    return d && d->computer == doomed;
  };
  if (on_doomed(now.disk_id)) now.disk_id = 0;
  if (on_doomed(now.holder.disk_id)) now.holder = holder_ref{};
  // Detail records name their disk by address: none may outlive it.
  for (stddisk* d = doomed->first_disk; d; d = d->next_disk) free_details(d);
  // Taken before the delete, since doomed must not be used once it is freed.
  const bool was_local = doomed == local_computer_now();
  delete doomed;
  // Resetting the local computer first makes the next line select nothing when the closed computer
  // was the local one.
  if (was_local) set_local_computer(nullptr);
  select_computer(local_computer_now());
  // The ordered list is rebuilt from the holders that are left.
  rebuild_ordered_list();
  return done;
}

engine_word open_archive(X, engine_word reader) {
  // The argument word is taken as the address of an archive_reader given by the caller.
  da_computer* computer = create_archive_computer(reinterpret_cast<archive_reader*>(reader), nullptr);
  if (!computer) {
    fail(API_ERR_NO_COMPUTER);
    return done;
  }
  analyse_partitions(true);
  select_computer(computer);
  return done;
}

engine_word select_computer_by_id(X, engine_word id) {
  // An id above 32 bits selects no computer at all.
  select_computer(id <= UINT32_MAX ? find_computer_by_id(u32(id)) : nullptr);
  return done;
}

engine_word set_archive_speed(X c, engine_word speed) {
  // Only archive computers take a read rate; a live one is refused with API_ERR_NO_COMPUTER.
  if (c.computer->is_live()) {
    fail(API_ERR_NO_COMPUTER);
    return done;
  }
  // A speed of 0 leaves every disk's rate unchanged; any other value is truncated to 32 bits and
  // set on each disk of the computer.
  if (speed != 0)
    for (stddisk* d = c.computer->first_disk; d; d = d->next_disk) d->read_rate = u32(speed);
  return done;
}

// ------------------------------------------------------------------ disks

engine_word select_disk_by_id(X, engine_word id) {
  // When no disk matches, only the cursor's disk is cleared; its holder is left alone.
  stddisk* d = id <= UINT32_MAX ? find_disk_by_id(u32(id)) : nullptr;
  if (d)
    select_disk(d);
  else
    cursor().disk_id = 0;
  return done;
}

engine_word select_disk_at(X c, engine_word position) {
  // Position counts among the disks of the context's computer.
  stddisk* d = position <= UINT32_MAX ? c.computer->disk_at(u32(position)) : nullptr;
  if (d)
    select_disk(d);
  else
    cursor().disk_id = 0;
  return done;
}

engine_word next_disk(X c, engine_word use_filter) {
  // The computer to walk is the context's own without the filter. With it, the list's computer
  // filter chooses, and a filter of 0 or of a vanished computer leaves none.
  da_computer* chosen = nullptr;
  if (!use_filter)
    chosen = c.computer;
  else if (const uint32_t filter = letter_settings().computer_filter)
    chosen = find_computer_by_id(filter);
  stddisk* next;
  // With no chosen computer the walk crosses all computers. Otherwise it steps on from the current
  // disk when that disk is on the chosen computer, else it starts at that computer's first disk.
  // For example, with the filter on computer 3 and the cursor on a disk of computer 1, the first
  // disk of computer 3 is selected.
  if (!chosen)
    next = next_disk_any(c.disk);
  else if (c.disk && c.disk->computer == chosen)
    next = c.disk->next_disk;
  else
    next = chosen->first_disk;
  if (next)
    select_disk(next);
  else
    cursor().disk_id = 0;
  return done;
}

engine_word set_disk_value(X c, engine_word value) {
  c.disk->query_value_a = u32(value);
  return done;
}

engine_word lock_disk(X c, engine_word lock) {
  // A zero argument releases the shared lock on the disk's volumes.
  if (!lock) {
    unlock_disk_volumes(c.disk, VOLUME_LOCK_SHARED_1, nullptr);
    return done;
  }
  // The lock call's own result becomes the command's result word.
  return lock_disk_volumes(c.disk, VOLUME_LOCK_SHARED_1, &engine_cancel_flag(), false);
}

engine_word set_standalone_letters(X c, engine_word on) {
  c.disk->set_standalone_letters(flag(on));
  // The analysis is run again after the switch changes.
  analyse_partitions(true);
  return done;
}

// ------------------------------------------------------------------ holders

void select_or_none(holder* h) {
  // A null holder clears the cursor holder rather than leaving the previous one selected.
  if (h)
    select_holder(h);
  else
    cursor().holder = holder_ref{};
}

engine_word next_holder_of_disk(X c, engine_word) {
  // The row needs nothing, so both may be null. A holder steps to the next one on its chain, a
  // disk alone starts at its first holder, and neither is refused with API_ERR_NO_DISK.
  if (!c.h && !c.disk) {
    fail(API_ERR_NO_DISK);
    return done;
  }
  select_or_none(c.h ? c.h->next : c.disk->first_holder);
  return done;
}

engine_word next_holder_any(X c, engine_word) {
  select_or_none(next_holder(c.h, nullptr));
  return done;
}

engine_word next_in_list(X c, engine_word) {
  const letter_settings_record& list = letter_settings();
  holder* next = nullptr;
  // Without a holder the walk starts at the list's head, which is null for an empty list.
  if (!c.h) {
    next = list.first;
  } else {
    uint32_t seen = 0;
    // The walk is bounded by list.length, so links past the list's length are never followed. A
    // holder not found in the list leaves next null and clears the cursor holder.
    for (holder* x = list.first; x && seen < list.length; x = x->next_ordered, ++seen)
      if (x == c.h) {
        // For example, with length 3 and the holder third, seen is 2 and 3 < 3 fails, so nothing
        // follows it.
        next = seen + 1 < list.length ? x->next_ordered : nullptr;
        break;
      }
  }
  select_or_none(next);
  return done;
}

engine_word select_by_number(X c, engine_word number) {
  // A number above 32 bits selects no holder.
  select_or_none(number <= UINT32_MAX ? holder_by_number(c.disk, u32(number), 0) : nullptr);
  return done;
}

engine_word select_holder_at(X c, engine_word sector) {
  // With the journal on, a new place to look at ends the operation prepared;
  // when that fails, the cursor stays where it was.
  if (!engine_record().journal_off) {
    finish_operation();
    if (engine_record().api_error != API_ERR_NONE) return done;
  }
  holder* found = nullptr;
  // A sector above 32 bits matches no holder.
  if (sector <= UINT32_MAX)
    for (holder* h = c.disk->first_holder; h && !found; h = h->next)
      if (h->first_sector <= sector && sector < h->end_sector()) found = h;
  select_or_none(found);
  return done;
}

engine_word select_holder_by_address(X, engine_word address) {
  // The address is only compared with the holders that exist: an address
  // that is not one of them is never followed.
  holder* h = reinterpret_cast<holder*>(address);
  if (!h || !holder_is_live(h)) {
    cursor().holder = holder_ref{};
    // Unlike most handlers the result word reports the outcome: 1 when the holder was selected, 0
    // when the cursor holder was cleared.
    return 0;
  }
  select_holder(h);
  return 1;
}

engine_word select_holder_by_id(X, engine_word id) {
  // This reserved id selects the prepared operation's holder, and clears the cursor holder when
  // there is none.
  if (id == OPERATION_HOLDER_ID) {
    select_or_none(operation_holder());
    return done;
  }
  select_or_none(id <= UINT32_MAX ? holder_by_unique_id(u32(id)) : nullptr);
  return done;
}

engine_word select_holder_by_volume(X c, engine_word value) {
  select_or_none(value <= UINT32_MAX ? holder_by_volume_number(c.computer, u32(value)) : nullptr);
  return done;
}

engine_word select_slot(X c, engine_word slot) {
  table_holder* table = c.h->parent;
  // The row guarantees a holder, but it may have no parent table; that case is refused with
  // API_ERR_NO_HOLDER.
  if (!table) {
    fail(API_ERR_NO_HOLDER);
    return done;
  }
  // The slot is checked against table_slot_count before indexing. An out-of-range slot, or a slot
  // with no region, clears the cursor holder.
  select_or_none(slot < table_slot_count ? table->slots[slot].region : nullptr);
  return done;
}

engine_word set_holder_tag(X c, engine_word tag) {
  partition_record* record = record_of(c.h);
  // A holder with no partition record has no tag to set and is refused.
  if (!record) {
    fail(API_ERR_NO_HOLDER);
    return done;
  }
  record->tag = u32(tag);
  return done;
}

engine_word clear_marks(X, engine_word) {
  reset_marks();
  return done;
}

engine_word mark_holder(X c, engine_word) {
  // The holder's disk is marked too, when it has one; clear_marks resets marks through
  // reset_marks.
  c.h->scratch_mark = 1;
  if (c.h->disk) c.h->disk->mark = 1;
  return done;
}

engine_word lock_volume(X c, engine_word how) {
  // Zero releases both the exclusive and the shared lock.
  if (how == 0) {
    c.h->unlock_volume(VOLUME_LOCK_EXCLUSIVE | VOLUME_LOCK_SHARED_1);
    return done;
  }
  // 1 asks for the shared lock and any other nonzero value for the exclusive one; for example, 2
  // locks exclusively.
  return c.h->lock_volume(how == 1 ? VOLUME_LOCK_SHARED_1 : VOLUME_LOCK_EXCLUSIVE);
}

engine_word set_archive_letter(X c, engine_word letter) {
  // Only the low 8 bits of the argument are kept.
  c.h->set_archive_letter(uint8_t(letter));
  return done;
}

// ------------------------------------------------------------------ state stack and options

engine_word pop(X, engine_word id) {
  // The id is truncated without the range check the selectors make.
  pop_state(u32(id));
  return done;
}

engine_word push(X, engine_word id) {
  push_state(u32(id));
  return done;
}

engine_word push_letter_settings(X, engine_word) {
  // STATE_MARK is pushed before the list settings.
  push_state(STATE_MARK);
  push_state(QUERY_LIST_INCLUDE_TABLES);
  // The loop relies on the ids from QUERY_LIST_DESCENDING to QUERY_LIST_EXCLUDE_FREE being
  // consecutive; each is pushed in ascending order.
  for (uint32_t id = QUERY_LIST_DESCENDING; id <= QUERY_LIST_EXCLUDE_FREE; ++id) push_state(id);
  return done;
}

engine_word replay_options(X, engine_word) {
  recorded_options& rec = engine_recorded_options();
  // Recording is switched off before the recorded commands run again.
  rec.record_mode = 0;
  for (uint32_t i = 0; i < recorded_code_count; ++i) {
    if (!rec.recorded[i]) continue;
    // Each flag is cleared before its command runs, so each recorded command is run once. The code
    // is first_recorded_code plus its slot.
    rec.recorded[i] = 0;
    engine_command(first_recorded_code + i, rec.arguments[i]);
  }
  return done;
}

engine_word record_options(X, engine_word on) {
  recorded_options& rec = engine_recorded_options();
  // All recorded flags are cleared whether recording is being turned on or off.
  for (uint8_t& r : rec.recorded) r = 0;
  rec.record_mode = flag(on);
  return done;
}

engine_word nop(X, engine_word) { return done; }

engine_word cancel(X, engine_word on) {
  set_cancel_requested(flag(on));
  return done;
}

engine_word check_mode(X, engine_word on) {
  engine_record().check_mode = flag(on);
  return done;
}

engine_word set_api_error(X, engine_word code) {
  // Sets or clears the error directly with any 32-bit code; 0 stores API_ERR_NONE only if that
  // constant is 0.
  engine_record().api_error = u32(code);
  return done;
}

// Templated on a member pointer, so each table row gets its own function for one field, which
// always stores 0 or 1.
template <uint8_t engine_state::*field>
engine_word set_switch(X, engine_word on) {
  engine_record().*field = flag(on);
  return done;
}

// The stored value is truncated to 32 bits without a range check.
template <uint32_t engine_state::*field>
engine_word set_value(X, engine_word value) {
  engine_record().*field = u32(value);
  return done;
}

// The ordered-list settings: each rebuilds the list; the schemes only when
// the list is ordered by what they change.
template <uint8_t letter_settings_record::*field>
engine_word set_list_switch(X, engine_word on) {
  letter_settings().*field = flag(on);
  rebuild_ordered_list();
  return done;
}

engine_word list_computer_filter(X, engine_word id) {
  // An id above 32 bits, or one naming no computer, stores 0 and so clears the filter.
  letter_settings().computer_filter = id <= UINT32_MAX && find_computer_by_id(u32(id)) ? u32(id) : 0;
  rebuild_ordered_list();
  return done;
}

engine_word list_disk_filter(X, engine_word id) {
  // As for the computer filter: an unknown disk id stores 0.
  letter_settings().disk_filter = id <= UINT32_MAX && find_disk_by_id(u32(id)) ? u32(id) : 0;
  rebuild_ordered_list();
  return done;
}

engine_word list_sort_kind(X, engine_word kind) {
  // The kind is stored as given, with no check against the known kinds.
  letter_settings().sort_kind = u32(kind);
  rebuild_ordered_list();
  return done;
}

engine_word letter_scheme(X, engine_word scheme) {
  letter_settings_record& list = letter_settings();
  list.letter_scheme = u32(scheme);
  // For example, with sort_kind LIST_SORT_BY_LETTER and by_number off, a new letter scheme
  // rebuilds the list; with by_number on, only number_scheme does.
  if (list.sort_kind == LIST_SORT_BY_LETTER && !list.by_number) rebuild_ordered_list();
  return done;
}

engine_word number_scheme(X, engine_word scheme) {
  letter_settings_record& list = letter_settings();
  list.numbering_scheme = u32(scheme);
  if (list.sort_kind == LIST_SORT_BY_LETTER && list.by_number) rebuild_ordered_list();
  return done;
}

// ------------------------------------------------------------------ the operation being prepared

// An operation prepared after a step of it holds what the step set, even
// when its plan fails: a later step may repair that.
void count_operation_change() {
  // The counter moves only while an operation exists after the step, so a step that leaves none
  // counts nothing.
  if (current_operation().code != OP_NONE) ++engine_record().operations.changed;
}

template <uint32_t type>
engine_word prepare(X, engine_word) {
  // The result of prepare_operation is returned to the caller as the command's word.
  const engine_word code = prepare_operation(type);
  count_operation_change();
  return code;
}

// Finishing what is not there (never prepared, or dropped since) is no
// success: the caller's operation did not run.
bool refused_without_operation() {
  if (current_operation().code != OP_NONE) return false;
  fail(API_ERR_NO_PLAN);
  return true;
}

// Calls finish_operation only when an operation is prepared; otherwise API_ERR_NO_PLAN is set.
engine_word finish(X, engine_word) {
  if (!refused_without_operation()) finish_operation();
  return done;
}

// As finish, but the prepared operation is dropped instead of carried out.
engine_word drop(X, engine_word) {
  if (!refused_without_operation()) drop_prepared_operation();
  return done;
}

template <uint32_t code>
engine_word parameter(X, engine_word argument) {
  // The command code itself serves as the parameter id, and the setter's result is the command's
  // result.
  const engine_word result = set_operation_parameter(code, argument);
  count_operation_change();
  return result;
}

// ------------------------------------------------------------------ the journal and its view

engine_word rebuild_plan(X, engine_word force) {
  // Any nonzero argument forces the rebuild.
  rebuild_plan_command(flag(force));
  return done;
}

engine_word journal_view(X, engine_word on) {
  set_journal_view(flag(on));
  return done;
}

// A nonzero argument steps forward through the journal view, zero the other way.
engine_word view_next(X, engine_word next) {
  step_journal_view(flag(next));
  return done;
}

// ------------------------------------------------------------------ the table

const command_row rows[] = {
    {CMD_SET_ACTIVE, "CMD_SET_ACTIVE", O::executor, N::nothing, set_active_command},
    {CMD_CLEAR_MARKS, "CMD_CLEAR_MARKS", O::interface, N::nothing, clear_marks},
    {CMD_NEXT_ARCHIVE_COMPUTER, "CMD_NEXT_ARCHIVE_COMPUTER", O::interface, N::nothing, next_archive_computer},
    {CMD_SELECT_LOCAL_COMPUTER, "CMD_SELECT_LOCAL_COMPUTER", O::interface, N::nothing, select_local_computer},
    {CMD_PREPARE_MODIFY, "CMD_PREPARE_MODIFY", O::executor, N::nothing, prepare<OP_MODIFY>},
    {CMD_PREPARE_COPY, "CMD_PREPARE_COPY", O::executor, N::nothing, prepare<OP_COPY>},
    {CMD_PREPARE_COPY_WITHOUT_DATA, "CMD_PREPARE_COPY_WITHOUT_DATA", O::executor, N::nothing,
     prepare<OP_COPY_WITHOUT_DATA>},
    {CMD_PREPARE_CREATE, "CMD_PREPARE_CREATE", O::executor, N::nothing, prepare<OP_CREATE>},
    {CMD_DELETE, "CMD_DELETE", O::executor, N::nothing, delete_command},
    {CMD_FINISH, "CMD_FINISH", O::executor, N::nothing, finish},
    {CMD_NEXT_HOLDER, "CMD_NEXT_HOLDER", O::interface, N::nothing, next_holder_of_disk},
    {CMD_SELECT_NEXT_HOLDER_ANY, "CMD_SELECT_NEXT_HOLDER_ANY", O::interface, N::nothing, next_holder_any},
    {CMD_CREATE_LOCAL_COMPUTER, "CMD_CREATE_LOCAL_COMPUTER", O::interface, N::nothing, create_local},
    {CMD_BATCH_RESET, "CMD_BATCH_RESET", O::batch, N::nothing, batch_reset_command},
    {CMD_OPEN_PARTITION, "CMD_OPEN_PARTITION", O::executor, N::holder, reprobe_command},
    {CMD_CLOSE_COMPUTER, "CMD_CLOSE_COMPUTER", O::interface, N::computer, close_computer},
    {CMD_ANALYSE_DISK, "CMD_ANALYSE_DISK", O::executor, N::disk, analyse_disk_command},
    {CMD_MARK_HOLDER, "CMD_MARK_HOLDER", O::interface, N::holder, mark_holder},
    {CMD_REPLAY_OPTIONS, "CMD_REPLAY_OPTIONS", O::interface, N::nothing, replay_options},
    {CMD_NEXT_IN_LIST, "CMD_NEXT_IN_LIST", O::interface, N::nothing, next_in_list},
    {CMD_PUSH_LETTER_SETTINGS, "CMD_PUSH_LETTER_SETTINGS", O::interface, N::nothing, push_letter_settings},
    {CMD_REREAD_TABLES, "CMD_REREAD_TABLES", O::interface, N::nothing, reread_tables_command},
    {CMD_DROP_OPERATION, "CMD_DROP_OPERATION", O::executor, N::nothing, drop},
    {CMD_INIT_DISK, "CMD_INIT_DISK", O::executor, N::disk, init_disk_command},
    {CMD_SELECT_COMPUTER, "CMD_SELECT_COMPUTER", O::interface, N::nothing, select_computer_by_id},
    {CMD_COPY_DISK, "CMD_COPY_DISK", O::executor, N::disk, copy_disk_command},
    {CMD_COPY_MBR, "CMD_COPY_MBR", O::executor, N::disk, copy_mbr_command},
    {CMD_SELECT_HOLDER_BY_NUMBER, "CMD_SELECT_HOLDER_BY_NUMBER", O::interface, N::disk, select_by_number},
    {CMD_SELECT_DISK, "CMD_SELECT_DISK", O::interface, N::nothing, select_disk_by_id},
    {CMD_SELECT_DISK_AT, "CMD_SELECT_DISK_AT", O::interface, N::computer, select_disk_at},
    {CMD_SET_DISK_VALUE, "CMD_SET_DISK_VALUE", O::interface, N::disk, set_disk_value},
    {CMD_SELECT_HOLDER_AT, "CMD_SELECT_HOLDER_AT", O::interface, N::disk, select_holder_at},
    {CMD_SET_HIDDEN, "CMD_SET_HIDDEN", O::executor, N::nothing, set_hidden_command},
    {CMD_SELECT_HOLDER, "CMD_SELECT_HOLDER", O::interface, N::nothing, select_holder_by_address},
    {CMD_SELECT_HOLDER_BY_ID, "CMD_SELECT_HOLDER_BY_ID", O::interface, N::nothing, select_holder_by_id},
    {CMD_SET_LABEL, "CMD_SET_LABEL", O::executor, N::nothing, set_label_command},
    {CMD_SET_LBA_TYPE_MODE, "CMD_SET_LBA_TYPE_MODE", O::executor, N::disk, set_lba_type_mode_command},
    {CMD_SET_LETTER, "CMD_SET_LETTER", O::executor, N::nothing, set_letter_command},
    {CMD_NOP, "CMD_NOP", O::interface, N::nothing, nop},
    {CMD_OPEN_ARCHIVE, "CMD_OPEN_ARCHIVE", O::interface, N::nothing, open_archive},
    {CMD_SELECT_HOLDER_BY_VOLUME, "CMD_SELECT_HOLDER_BY_VOLUME", O::interface, N::computer, select_holder_by_volume},
    {CMD_POP_STATE, "CMD_POP_STATE", O::interface, N::nothing, pop},
    {CMD_PUSH_STATE, "CMD_PUSH_STATE", O::interface, N::nothing, push},
    {CMD_SELECT_SLOT, "CMD_SELECT_SLOT", O::interface, N::holder, select_slot},
    {CMD_SET_TYPE, "CMD_SET_TYPE", O::executor, N::nothing, set_type_command},
    {CMD_SET_HOLDER_TAG, "CMD_SET_HOLDER_TAG", O::interface, N::holder, set_holder_tag},
    {CMD_PLUGIN_OP, "CMD_PLUGIN_OP", O::executor, N::nothing, plugin_step_command},
    {CMD_WIPE, "CMD_WIPE", O::executor, N::holder, wipe_command},
    {CMD_SET_SLOT, "CMD_SET_SLOT", O::executor, N::nothing, set_slot_command},
    {CMD_OP_USE_SOURCE, "CMD_OP_USE_SOURCE", O::executor, N::nothing, parameter<CMD_OP_USE_SOURCE>},
    {CMD_OP_RESET_TYPE, "CMD_OP_RESET_TYPE", O::executor, N::nothing, parameter<CMD_OP_RESET_TYPE>},
    {CMD_OP_DISK, "CMD_OP_DISK", O::executor, N::nothing, parameter<CMD_OP_DISK>},
    {CMD_OP_HOLDER, "CMD_OP_HOLDER", O::executor, N::nothing, parameter<CMD_OP_HOLDER>},
    {CMD_OP_START, "CMD_OP_START", O::executor, N::nothing, parameter<CMD_OP_START>},
    {CMD_OP_PAST_FAT16_LIMIT, "CMD_OP_PAST_FAT16_LIMIT", O::executor, N::nothing, parameter<CMD_OP_PAST_FAT16_LIMIT>},
    {CMD_OPTION_FORMAT_LEVEL, "CMD_OPTION_FORMAT_LEVEL", O::executor, N::nothing, parameter<CMD_OPTION_FORMAT_LEVEL>},
    {CMD_OPTION_SWITCH_A, "CMD_OPTION_SWITCH_A", O::executor, N::nothing, parameter<CMD_OPTION_SWITCH_A>},
    {CMD_OPTION_FORMAT_WORD, "CMD_OPTION_FORMAT_WORD", O::executor, N::nothing, parameter<CMD_OPTION_FORMAT_WORD>},
    {CMD_OPTION_FORMAT_BYTE, "CMD_OPTION_FORMAT_BYTE", O::executor, N::nothing, parameter<CMD_OPTION_FORMAT_BYTE>},
    {CMD_OP_FS_KIND, "CMD_OP_FS_KIND", O::executor, N::nothing, parameter<CMD_OP_FS_KIND>},
    {CMD_OPTION_FORMAT_VALUE, "CMD_OPTION_FORMAT_VALUE", O::executor, N::nothing, parameter<CMD_OPTION_FORMAT_VALUE>},
    {CMD_OPTION_SWITCH_B, "CMD_OPTION_SWITCH_B", O::executor, N::nothing, parameter<CMD_OPTION_SWITCH_B>},
    {CMD_OPTION_BIT_2, "CMD_OPTION_BIT_2", O::executor, N::nothing, parameter<CMD_OPTION_BIT_2>},
    {CMD_OPTION_BIT_3, "CMD_OPTION_BIT_3", O::executor, N::nothing, parameter<CMD_OPTION_BIT_3>},
    {CMD_OPTION_BIT_1, "CMD_OPTION_BIT_1", O::executor, N::nothing, parameter<CMD_OPTION_BIT_1>},
    {CMD_OP_PRIMARY, "CMD_OP_PRIMARY", O::executor, N::nothing, parameter<CMD_OP_PRIMARY>},
    {CMD_OPTION_CLUSTER_BYTES, "CMD_OPTION_CLUSTER_BYTES", O::executor, N::nothing,
     parameter<CMD_OPTION_CLUSTER_BYTES>},
    {CMD_OP_SECTORS, "CMD_OP_SECTORS", O::executor, N::nothing, parameter<CMD_OP_SECTORS>},
    {CMD_OP_RECOVER_MODE, "CMD_OP_RECOVER_MODE", O::executor, N::nothing, parameter<CMD_OP_RECOVER_MODE>},
    {CMD_SET_ARCHIVE_SPEED, "CMD_SET_ARCHIVE_SPEED", O::interface, N::computer, set_archive_speed},
    {CMD_BATCH_TARGET, "CMD_BATCH_TARGET", O::batch, N::nothing, batch_target_command},
    {CMD_BATCH_RUN, "CMD_BATCH_RUN", O::batch, N::nothing, batch_run_command},
    {CMD_SET_DISK_BATCH_MARK, "CMD_SET_DISK_BATCH_MARK", O::batch, N::disk, disk_batch_mark_command},
    {CMD_BATCH_ACTIVE, "CMD_BATCH_ACTIVE", O::batch, N::nothing, batch_active_command},
    {CMD_BATCH_DATA, "CMD_BATCH_DATA", O::batch, N::nothing, batch_data_command},
    {CMD_SET_HOLDER_BATCH_MARK, "CMD_SET_HOLDER_BATCH_MARK", O::batch, N::holder, holder_batch_mark_command},
    {CMD_BATCH_VALUE, "CMD_BATCH_VALUE", O::batch, N::nothing, batch_value_command},
    {CMD_BATCH_HOLDER, "CMD_BATCH_HOLDER", O::batch, N::nothing, batch_holder_command},
    {CMD_CANCEL, "CMD_CANCEL", O::interface, N::nothing, cancel},
    {CMD_RUN_JOB, "CMD_RUN_JOB", O::executor, N::nothing, run_job_command},
    {CMD_CHECK_MODE, "CMD_CHECK_MODE", O::interface, N::nothing, check_mode},
    {CMD_COPY_GEOMETRY, "CMD_COPY_GEOMETRY", O::executor, N::disk, copy_geometry_command},
    {CMD_REBUILD_PLAN, "CMD_REBUILD_PLAN", O::journal, N::nothing, rebuild_plan},
    {CMD_LOCK_DISK_VOLUMES, "CMD_LOCK_DISK_VOLUMES", O::interface, N::disk, lock_disk},
    {CMD_SET_STANDALONE_LETTERS, "CMD_SET_STANDALONE_LETTERS", O::interface, N::disk, set_standalone_letters},
    {CMD_NEXT_DISK, "CMD_NEXT_DISK", O::interface, N::nothing, next_disk},
    {CMD_SET_API_ERROR, "CMD_SET_API_ERROR", O::interface, N::nothing, set_api_error},
    {CMD_LOCK_VOLUME, "CMD_LOCK_VOLUME", O::interface, N::holder, lock_volume},
    {CMD_SET_ARCHIVE_LETTER, "CMD_SET_ARCHIVE_LETTER", O::interface, N::holder, set_archive_letter},
    {CMD_NO_VOLUME_UNLOCK, "CMD_NO_VOLUME_UNLOCK", O::interface, N::nothing,
     set_switch<&engine_state::no_volume_unlock>},
    {CMD_NO_COMMIT_REFRESH, "CMD_NO_COMMIT_REFRESH", O::interface, N::nothing,
     set_switch<&engine_state::no_commit_refresh>},
    {CMD_JOURNAL_VIEW, "CMD_JOURNAL_VIEW", O::journal, N::nothing, journal_view},
    {CMD_VIEW_NEXT, "CMD_VIEW_NEXT", O::journal, N::nothing, view_next},
    {CMD_VIEW_AFTER, "CMD_VIEW_AFTER", O::journal, N::nothing, set_switch<&engine_state::view_after>},
    {CMD_USE_RECORDED_VALUES, "CMD_USE_RECORDED_VALUES", O::interface, N::nothing,
     set_switch<&engine_state::use_recorded_values>},
    {CMD_LIST_INCLUDE_TABLES, "CMD_LIST_INCLUDE_TABLES", O::interface, N::nothing,
     set_list_switch<&letter_settings_record::include_tables>},
    {CMD_LIST_COMPUTER_FILTER, "CMD_LIST_COMPUTER_FILTER", O::interface, N::nothing, list_computer_filter},
    {CMD_LIST_DESCENDING, "CMD_LIST_DESCENDING", O::interface, N::nothing,
     set_list_switch<&letter_settings_record::descending>},
    {CMD_LIST_DISK_FILTER, "CMD_LIST_DISK_FILTER", O::interface, N::nothing, list_disk_filter},
    {CMD_LETTER_SCHEME, "CMD_LETTER_SCHEME", O::interface, N::nothing, letter_scheme},
    {CMD_LIST_SORT_KIND, "CMD_LIST_SORT_KIND", O::interface, N::nothing, list_sort_kind},
    {CMD_LIST_BY_NUMBER, "CMD_LIST_BY_NUMBER", O::interface, N::nothing,
     set_list_switch<&letter_settings_record::by_number>},
    {CMD_NUMBER_SCHEME, "CMD_NUMBER_SCHEME", O::interface, N::nothing, number_scheme},
    {CMD_LIST_EXCLUDE_FREE, "CMD_LIST_EXCLUDE_FREE", O::interface, N::nothing,
     set_list_switch<&letter_settings_record::exclude_free>},
    {CMD_RECORD_OPTIONS, "CMD_RECORD_OPTIONS", O::interface, N::nothing, record_options},
    {CMD_JOURNAL_OFF, "CMD_JOURNAL_OFF", O::interface, N::nothing, set_switch<&engine_state::journal_off>},
    {CMD_SET_LAST_WRITTEN_DISK, "CMD_SET_LAST_WRITTEN_DISK", O::interface, N::nothing,
     set_value<&engine_state::last_written_disk>},
    {CMD_SET_LAST_WRITTEN_BOOT_LOCATION, "CMD_SET_LAST_WRITTEN_BOOT_LOCATION", O::interface, N::nothing,
     set_value<&engine_state::last_written_boot_location>},
};

using row_index = std::array<const command_row*, last_command_code + 1>;

// Each row is stored at its code. A code past last_command_code is skipped, a code with no row
// stays null, and of two rows with one code the later one wins.
row_index build_index() {
  row_index index{};
  for (const command_row& r : rows)
    if (r.code <= last_command_code) index[r.code] = &r;
  return index;
}

}  // namespace

// Returns the rows in the order they are declared in the table.
std::span<const command_row> command_rows() { return rows; }

const command_row* find_command_row(uint32_t code) {
  // A function-local static, so the index is built once, on the first lookup, and initialized
  // under the language's thread-safe rule.
  static const row_index index = build_index();
  // Codes past the array read as null, the same as codes with no row; for example,
  // last_command_code + 1 finds nothing.
  return code < index.size() ? index[code] : nullptr;
}
