// engine_start, engine_stop and engine_commit: the engine's life between an
// empty state and a model of the local computer.
#include "engine/local/local_computer.h"
#include "engine/model/cancel_flag.h"
#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/disk_services.h"
#include "engine/model/holder.h"
#include "engine/model/layout_steps.h"
#include "engine/model/stale_tables.h"
#include "engine/model/volume.h"
#include "engine/model/volume_locks.h"
#include "engine/ops/analysis.h"
#include "engine/ops/cursor.h"
#include "engine/ops/engine.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/fs_detail.h"
#include "engine/ops/journal.h"
#include "engine/ops/pending_ops.h"
#include "engine/ops/state_stack.h"
#include "engine/ops/table_reread.h"
#include "engine/ptable/ordered_list.h"
#include "engine/ptable/relayout.h"
#include "engine/ptable/tree_order.h"
#include "engine/resizer/fs_factory.h"

namespace {

// The machine's own computer, unless a test builds another.
constexpr local_computer_factory default_computer_factory = make_local_computer;
local_computer_factory computer_factory = default_computer_factory;

// The step the commit reports before it hands the layouts to the system.
constexpr uint32_t commit_refresh_step = 238;

// Lock modes of the volume walks around a commit and a stop.
constexpr uint32_t stop_unlock_mode = VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_SHARED_2;
constexpr uint32_t commit_unlock_mode = VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_SHARED_2 | VOLUME_LOCK_ACCEPTED;

template <typename Fn>
void for_each_present_disk(Fn fn) {
  for (da_computer* c = next_computer(nullptr, nullptr); c; c = next_computer(c, nullptr))
    for (stddisk* d = c->first_disk; d; d = d->next_disk)
      if (d->present) fn(c, d);
}

// False when a table could not be written.
bool write_rebuilt_tables() {
  bool written = true;
  for_each_present_disk([&written](da_computer* c, stddisk* d) {
    if (!relayout_disk(c, RELAYOUT_WRITE | RELAYOUT_COLLAPSE, d)) written = false;
  });
  return written;
}

// The ordered-list settings go back to their defaults, except the letter
// and numbering schemes, which a caller's choice survives a restart.
void reset_letter_settings() {
  letter_settings_record& list = letter_settings();
  const uint32_t letter_scheme = list.letter_scheme;
  const uint32_t numbering_scheme = list.numbering_scheme;
  list = letter_settings_record{};
  list.letter_scheme = letter_scheme;
  list.numbering_scheme = numbering_scheme;
}

}  // namespace

local_computer_factory engine_set_computer_factory(local_computer_factory factory) {
  const local_computer_factory previous = computer_factory;
  computer_factory = factory ? factory : default_computer_factory;
  return previous;
}

da_computer* create_local_computer(uint32_t start_flags) {
  if (da_computer* existing = local_computer_now()) return existing;
  da_computer* computer = computer_factory(start_flags);
  set_local_computer(computer);
  return computer;
}

void engine_start(uint32_t flags) {
  const engine_call_scope call;
  engine_stop();
  engine_state& s = engine_record();
  engine_start_values& start = engine_start_record();

  reset_letter_settings();
  // The switches start afresh, but for the options a caller sets for good:
  // CMD_NO_VOLUME_UNLOCK, CMD_NO_COMMIT_REFRESH and CMD_USE_RECORDED_VALUES
  // (and the schemes above).
  s.check_mode = 0;
  s.journal_view = 0;
  s.current_view_entry = nullptr;
  s.view_after = 0;
  // This system reads NTFS and FAT32 alike; the letter scheme keeps its value.
  os_mounts() = os_mount_abilities{};
  resizer::register_file_systems();
  reset_volume_lock_state();

  if (!(flags & START_NO_LOCAL_COMPUTER)) create_local_computer(flags);

  save_free_letter_masks();
  start.partition_id_counter = partition_id_counter();
  start.journal_off = (flags & START_KEEP_JOURNAL) ? 0 : 1;
  s.journal_off = start.journal_off;

  analyse_partitions(true);

  reset_prepared_operation(false);
  select_computer(local_computer_now());
  s.start_flags = flags;
  start.started = true;
}

void engine_stop() {
  const engine_call_scope call;
  engine_state& s = engine_record();
  engine_start_values& start = engine_start_record();

  journal_clear();
  free_pending_ops();
  start.plan_current = 0;
  start.volume_lock_count = 0;
  state_stack().clear();
  unlock_all_volumes(stop_unlock_mode, nullptr);
  if (start.started) set_partition_id_counter(start.partition_id_counter);
  free_details(nullptr);
  destroy_computers(nullptr);

  // Nothing may still name what is gone: the cursor, the local computer and
  // the list filters are ids of destroyed objects now.
  set_local_computer(nullptr);
  clear_cursor();
  letter_settings().computer_filter = 0;
  letter_settings().disk_filter = 0;
  rebuild_ordered_list();
  s.open_error = nullptr;
  s.current_view_entry = nullptr;
  // The batch names holders, and answers holder queries from estimates,
  // of a model that is gone.
  engine_batch() = batch_state{};
  reset_prepared_operation(false);
  reset_volume_lock_state();
  start.started = false;
}

namespace {

// A failure after which the commit writes nothing more: a change that did
// not go through (or whose way back did not either), or one a plug-in
// refused.
bool stops_commit(uint32_t error) {
  return error == API_ERR_EXEC_FAILED || error == API_ERR_WAY_BACK_FAILED || error == API_ERR_PLUGIN_REFUSED;
}

}  // namespace

void engine_commit() {
  const engine_call_scope call;
  engine_state& s = engine_record();
  engine_start_values& start = engine_start_record();

  notify_commit_begin(nullptr, 0);
  take_volumes_for_operations();

  // The model goes back to the disks as they are; the journal is then
  // applied to it for real.
  free_planned_details();
  revert_to_baseline();
  restore_free_letter_masks();
  set_partition_id_counter(start.partition_id_counter);
  analyse_partitions(false);
  reset_prepared_operation(true);

  // The first failure is the commit's outcome: a later command that happens
  // to succeed must not hide it.
  uint32_t first_failure = API_ERR_NONE;
  s.journal_off = 0;
  std::list<journal_entry>& entries = journal();
  while (!entries.empty() && &entries.front() != journal_cut_position()) {
    const journal_entry entry = entries.front();
    journal_current_entry_id() = entry.id;
    engine_command(entry.code, entry.argument);
    const uint32_t error = s.api_error;
    journal_delete(entries.begin());
    // A command that did its part answering an error did so when it was
    // given too (a plan that fails can still be repaired by a later command;
    // the finish reports one that never was).
    if (error != API_ERR_NONE && !s.error_kept && first_failure == API_ERR_NONE) first_failure = error;
    if (stops_commit(error) || cancel_requested()) break;
  }
  // An operation the journal left prepared is carried out too, unless the
  // commit stopped; then it ends without a change.
  if (!stops_commit(first_failure) && !cancel_requested()) {
    s.api_error = API_ERR_NONE;
    finish_operation();
    if (s.api_error != API_ERR_NONE && first_failure == API_ERR_NONE) first_failure = s.api_error;
  } else {
    drop_prepared_operation();
  }

  journal_clear();
  free_pending_ops();
  start.plan_current = 0;
  state_stack().clear();

  if (!write_rebuilt_tables() && first_failure == API_ERR_NONE) first_failure = API_ERR_EXEC_FAILED;
  if (restore_refused_tables() && first_failure == API_ERR_NONE) first_failure = API_ERR_EXEC_FAILED;
  commit_baseline();
  save_free_letter_masks();
  start.partition_id_counter = partition_id_counter();
  analyse_partitions(false);
  unlock_all_volumes(commit_unlock_mode, nullptr);

  if (!s.no_commit_refresh) {
    report_operation_step(commit_refresh_step);
    if (!synchronize_all_disks() && first_failure == API_ERR_NONE) first_failure = API_ERR_EXEC_FAILED;
  }
  // The commit is done when what it wrote is on the disks: a synchronize
  // has flushed the disk it handed over, the others are flushed here.
  if (!flush_written_disks() && first_failure == API_ERR_NONE) first_failure = API_ERR_EXEC_FAILED;
  // A change whose way back failed too says so, whatever else failed.
  if (take_way_back_failures() && (first_failure == API_ERR_NONE || first_failure == API_ERR_EXEC_FAILED))
    first_failure = API_ERR_WAY_BACK_FAILED;
  // A disk the commit failed to write, or to flush, is read again: the model
  // holds what a fresh start would.
  reread_unknown_tables();

  reset_prepared_operation(false);
  s.api_error = first_failure;
  s.journal_off = start.journal_off;
}
