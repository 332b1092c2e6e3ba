#include "engine/ops/plan_replay.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/layout_steps.h"
#include "engine/model/lookups.h"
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

#include <vector>

namespace {

// The lock mode in which a replay gives back the locks it took.
constexpr uint32_t replay_unlock_mode = VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_ACCEPTED;

// Every volume forgets that an operation asked for its mode-2 lock.
void clear_lock_requirements() {
  for (holder* h = next_holder(nullptr, nullptr); h; h = next_holder(h, nullptr))
    if (vol_handler* v = h->vol_handler()) v->mode2_requested = 0;
}

}  // namespace

void engine_replay(uint32_t mode, bool all) {
  engine_state& s = engine_record();
  engine_start_values& start = engine_start_record();

  if (mode == PLAN_MODE_CHECKED) clear_reprobe_marks_all();
  const bool take_locks = !s.no_volume_unlock && (!journal_cut_position() || all);
  if (take_locks) take_volumes_for_operations();

  // What the caller had selected and saved survives the replay, whatever the
  // journal's own selections do on the way.
  const engine_cursor caller_cursor = cursor();
  const std::vector<state_stack_entry> caller_stack = state_stack();
  const uint8_t journal_off = s.journal_off;

  free_pending_ops();
  free_planned_details();
  revert_to_baseline();
  restore_free_letter_masks();
  set_partition_id_counter(start.partition_id_counter);
  analyse_partitions(false);
  reset_prepared_operation(false);
  s.plan_mode = mode;

  s.journal_off = 0;
  std::list<journal_entry>& entries = journal();
  const journal_entry* cut = journal_cut_position();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (!all && &*it == cut) break;
    set_replay_cursor(&*it);
    journal_current_entry_id() = it->id;
    engine_command(it->code, it->argument);
    if (s.api_error == API_ERR_CHECK_MISMATCH) break;
  }
  set_replay_cursor(nullptr);

  finish_operation();
  reset_prepared_operation(false);
  s.plan_mode = PLAN_MODE_NONE;
  s.journal_off = journal_off;
  cursor() = caller_cursor;
  state_stack() = caller_stack;

  if (take_locks) unlock_held_volumes(replay_unlock_mode);
}

void engine_rebuild_plan(uint32_t mode) {
  engine_start_values& start = engine_start_record();
  if (start.plan_current) return;
  notify_plan_rebuild(0);
  // The whole journal once, so that the entries past the cut leave their
  // volumes in the state the rest expects.
  if (!engine_record().no_volume_unlock && journal_cut_position()) engine_replay(PLAN_MODE_ESTIMATE, true);
  start.volume_lock_count = 0;
  clear_lock_requirements();
  engine_replay(mode, false);
  start.plan_current = 1;
  notify_plan_rebuild(1);
}

void rebuild_plan_command(bool force) {
  if (journal_cut_position() || force) {
    journal_cut();
    free_pending_ops();
    engine_start_record().plan_current = 0;
  }
  engine_rebuild_plan(PLAN_MODE_ESTIMATE);
}

void journal_plan_checks(bool on_current) {
  const prepared_operation& op = current_operation();
  if (!on_current) {
    journal_insert(CMD_PUSH_STATE, STATE_MARK);
    journal_insert(CMD_PUSH_STATE, QUERY_COMPUTER_ID);
    journal_insert(CMD_PUSH_STATE, QUERY_DISK_ID);
    journal_insert(CMD_PUSH_STATE, QUERY_HOLDER);
    journal_insert(CMD_SELECT_HOLDER_BY_ID, OPERATION_HOLDER_ID);
  }
  // The next replay asks for the place this one planned ...
  journal_insert(CMD_OP_START, op.plan_start);
  journal_insert(CMD_OP_SECTORS, op.plan_count);
  if (!on_current) journal_insert(CMD_POP_STATE, STATE_MARK);
  // ... and checks that it got it.
  journal_insert(CMD_CHECK_MODE, 1);
  journal_insert(QUERY_PLAN_VALID, op.plan_computed ? 1 : 0);
  if (op.plan_computed) {
    journal_insert(QUERY_PENDING_OP_TYPE, op.code);
    journal_insert(QUERY_PLAN_START, op.plan_start);
    journal_insert(QUERY_PLAN_SECTORS, op.plan_count);
  }
  journal_insert(CMD_CHECK_MODE, 0);
}
