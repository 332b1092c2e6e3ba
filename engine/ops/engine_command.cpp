// engine_command: the API error and the cancel flag cleared, check mode and
// record mode, the code's row of the command table run, then the journal.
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
  // A command run by this one (a replay, a restored state) keeps its
  // refusal to itself.
  const uint8_t outer_refused = s.command_refused;
  s.command_refused = 0;
  const engine_word result = has_needed_object(row->needs, context) ? row->run(context, argument) : 0;
  const bool refused = s.command_refused;
  s.command_refused = outer_refused;
  // A set of tables the guard refused reached no disk: the command failed,
  // and the model holds what the disks hold.
  if (restore_refused_tables()) s.api_error = API_ERR_EXEC_FAILED;
  // What the command wrote is on the disks before it answers; a command run
  // by another one (a commit's replay) leaves that to the outer call.
  if (engine_call_depth() == 1 && !flush_written_disks() && s.api_error == API_ERR_NONE)
    s.api_error = API_ERR_EXEC_FAILED;

  if (refused || !journaling(code, argument)) return result;
  // The estimates described the plan before this command.
  free_pending_ops();
  journal_cut();
  if (!s.no_volume_unlock && journal_count() == 0) unlock_all_volumes(VOLUME_LOCK_SHARED_2, nullptr);
  uint32_t journal_code = code;
  engine_word journal_argument = argument;
  journal_form(journal_code, journal_argument);
  return journal_append(journal_code, journal_argument);
}
