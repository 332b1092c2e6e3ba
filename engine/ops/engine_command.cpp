// engine_command: the API error and the cancel flag cleared, check mode and
// record mode, the code's row of the command table run, then the journal.
//
// The journal keeps what commands did, for the plan's replays and the commit
// to do again. A command that answers an error is refused: it did nothing,
// and is not journaled, so that the commit neither repeats nor reports it.
// What a command answering an error may still have done is kept:
// - a change of the operation being prepared, which stays prepared with its
//   plan failing: the change stays with it for a later one to repair (the
//   finish reports the operation's outcome);
// - a push or pop of the state stack, whose saved or restored value failed;
// - the end of the operation, when the command finished it before it was
//   refused: the journal takes the end in the command's place, the finish
//   when it was carried out, CMD_DROP_OPERATION when its plan failed.
// The commit does not report the errors of the first two either: it fails
// only where it did not do what the command did when it was given.
#include "engine/model/cancel_flag.h"
#include "engine/model/computer.h"
#include "engine/model/disk_services.h"
#include "engine/model/holder.h"
#include "engine/model/stale_tables.h"
#include "engine/model/volume_locks.h"
#include "engine/ops/command_table.h"
#include "engine/ops/cursor.h"
#include "engine/ops/engine.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor.h"
#include "engine/ops/journal.h"
#include "engine/ops/pending_ops.h"
#include "engine/ops/state_stack.h"
#include "engine/ops/table_reread.h"

#include <initializer_list>

namespace {

bool returns_at_once(uint32_t code) {
  return (code >= first_immediate_code && code <= last_immediate_code) || is_switch_code(code);
}

bool is_recorded_code(uint32_t code) { return code >= first_recorded_code && code <= last_recorded_code; }

// Record mode keeps the argument of each parameter code; choosing a new
// target forgets what was recorded for the old one.
void record_option(uint32_t code, engine_word argument) {
  recorded_options& rec = engine_recorded_options();
  auto forget = [&rec](std::initializer_list<uint32_t> codes) {
    for (uint32_t c : codes) rec.recorded[c - first_recorded_code] = 0;
  };
  if (code == CMD_OP_DISK) forget({CMD_SET_SLOT, CMD_OP_START, CMD_OP_PRIMARY});
  if (code == CMD_OP_HOLDER) forget({CMD_SET_SLOT, CMD_OP_DISK, CMD_OP_START, CMD_OP_PRIMARY, CMD_OP_SECTORS});
  if (code == CMD_OP_PRIMARY) forget({CMD_SET_SLOT});
  rec.arguments[code - first_recorded_code] = argument;
  rec.recorded[code - first_recorded_code] = 1;
}

bool journaling(uint32_t code, engine_word argument) {
  // Reading the disks' tables again changes nothing a replay could repeat:
  // the model follows what the disks hold.
  if (returns_at_once(code) || code == CMD_REREAD_TABLES) return false;
  const engine_state& s = engine_record();
  if (s.plan_mode || s.journal_off || s.for_real || s.journal_view || engine_batch().active) return false;
  // Saving and restoring a switch changes nothing worth replaying.
  if ((code == CMD_PUSH_STATE || code == CMD_POP_STATE) && is_switch_code(argument)) return false;
  return true;
}

// Selections by pointer or number are journaled as selections by id, so that
// a replay over rebuilt tables finds the same objects.
void journal_form(uint32_t& code, engine_word& argument) {
  switch (code) {
    case CMD_SELECT_HOLDER_BY_NUMBER:
    case CMD_SELECT_HOLDER_BY_VOLUME:
    case CMD_SELECT_HOLDER:
      if (const holder* h = cursor_holder(); h && h->unique_id()) {
        code = CMD_SELECT_HOLDER_BY_ID;
        argument = operation_on(h) ? OPERATION_HOLDER_ID : h->unique_id();
      }
      break;
    case CMD_CREATE_LOCAL_COMPUTER:
    case CMD_OPEN_ARCHIVE:
      if (const da_computer* c = cursor_computer()) {
        code = CMD_SELECT_COMPUTER;
        argument = c->id;
      }
      break;
    case CMD_PREPARE_MODIFY:
      // Opened on a partition nothing is known of, the change makes its file
      // system anew: a replay does the same by asking for it.
      if (current_operation().code == OP_RESET_KIND) {
        code = CMD_OP_RESET_TYPE;
        argument = engine_record().target_options.target_kind;
      }
      break;
    default: break;
  }
}

// What a command changes that it may change before it answers an error.
struct command_traces {
  engine_state::operation_tally operations;
  size_t stack_depth;
};

command_traces traces_now() { return {engine_record().operations, state_stack().size()}; }

// What a command answering an error did (see above).
enum class refused_outcome { nothing, kept, operation_ended };

refused_outcome what_refused_command_did(const command_traces& before) {
  const command_traces after = traces_now();
  if (after.operations.changed != before.operations.changed && current_operation().code != OP_NONE)
    return refused_outcome::kept;
  if (after.stack_depth != before.stack_depth) return refused_outcome::kept;
  if (after.operations.carried_out != before.operations.carried_out ||
      after.operations.dropped != before.operations.dropped)
    return refused_outcome::operation_ended;
  return refused_outcome::nothing;
}

// Appends a command to the journal, the estimates of the plan before it
// freed: the new entry's id.
engine_word journal_command(uint32_t code, engine_word argument) {
  engine_state& s = engine_record();
  free_pending_ops();
  journal_cut();
  if (!s.no_volume_unlock && journal_count() == 0) unlock_all_volumes(VOLUME_LOCK_SHARED_2, nullptr);
  journal_form(code, argument);
  return journal_append(code, argument);
}

bool has_needed_object(command_needs needs, const command_context& c) {
  uint32_t error = API_ERR_NONE;
  switch (needs) {
    case command_needs::nothing: break;
    case command_needs::computer:
      if (!c.computer) error = API_ERR_NO_COMPUTER;
      break;
    case command_needs::disk:
      if (!c.disk) error = API_ERR_NO_DISK;
      break;
    case command_needs::holder:
      if (!c.h) error = API_ERR_NO_HOLDER;
      break;
  }
  if (error != API_ERR_NONE) engine_record().api_error = error;
  return error == API_ERR_NONE;
}

}  // namespace

engine_word engine_command(uint32_t code, engine_word argument) {
  const engine_call_scope call;
  engine_state& s = engine_record();
  if (code != CMD_CANCEL) s.api_error = API_ERR_NONE;
  set_cancel_requested(false);

  if (s.check_mode && code != CMD_CHECK_MODE) {
    if (engine_query(code) != argument) s.api_error = API_ERR_CHECK_MISMATCH;
    return 0;
  }

  if (engine_recorded_options().record_mode && is_recorded_code(code)) record_option(code, argument);

  const command_row* row = find_command_row(code);
  if (!row || !row->run) {
    // Nothing was done, so there is nothing to journal either.
    s.api_error = API_ERR_BAD_ID;
    return 0;
  }
  const command_context context{cursor_computer(), cursor_disk(), cursor_holder()};
  const command_traces before = traces_now();
  engine_word result = 0;
  if (takes_sector_argument(code) && argument > UINT32_MAX)
    s.api_error = API_ERR_NO_REGION;
  else if (has_needed_object(row->needs, context))
    result = row->run(context, argument);
  // A set of tables the guard refused reached no disk: the command failed,
  // and the model holds what the disks hold.
  if (restore_refused_tables()) s.api_error = API_ERR_EXEC_FAILED;
  // What the command wrote is on the disks before it answers; a command run
  // by another one (a commit's replay) leaves that to the outer call.
  if (engine_call_depth() == 1 && !flush_written_disks() && s.api_error == API_ERR_NONE)
    s.api_error = API_ERR_EXEC_FAILED;
  // A change whose way back failed too says so, whatever else it answers.
  if (take_way_back_failures()) s.api_error = API_ERR_WAY_BACK_FAILED;
  // A write that failed, or met a table another program changed, leaves the
  // model holding what the disk may not: it takes what the disk holds, as a
  // fresh start would read it.
  reread_unknown_tables();

  const refused_outcome refused =
      s.api_error == API_ERR_NONE ? refused_outcome::nothing : what_refused_command_did(before);
  s.error_kept = refused == refused_outcome::kept;
  if (!journaling(code, argument)) return result;
  if (s.api_error == API_ERR_NONE || refused == refused_outcome::kept) return journal_command(code, argument);
  if (refused == refused_outcome::operation_ended) {
    const uint32_t error = s.api_error;
    const bool carried_out = s.operations.carried_out != before.operations.carried_out;
    journal_command(carried_out ? CMD_FINISH : CMD_DROP_OPERATION, 0);
    s.api_error = error;
  }
  return result;
}
