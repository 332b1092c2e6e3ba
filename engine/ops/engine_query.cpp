// engine_query: the cursor resolved once, the id's row found in the query
// table, the row's object checked, the row's answer.
#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/stale_tables.h"
#include "engine/ops/cursor.h"
#include "engine/ops/engine.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor.h"
#include "engine/ops/journal_view.h"
#include "engine/ops/partition_record.h"
#include "engine/ops/query_table.h"
#include "engine/ptable/ordered_list.h"

namespace {

// Gathers the cursor's computer, disk and holder once for each query. The holder's info, record,
// volume handler and detail are filled only when a holder is current, and the detail stays null
// when the holder has no record.
query_context resolve_context() {
  query_context c;
  c.computer = cursor_computer();
  c.disk = cursor_disk();
  c.h = cursor_holder();
  if (c.h) {
    c.info = info_of(c.h);
    c.record = record_of(c.h);
    c.volume = c.h->vol_handler();
    c.detail = c.record ? c.record->detail : nullptr;
  }
  return c;
}

// Records the error for QUERY_API_ERROR to read and answers 0, so a caller can tell a failure from
// a real 0 only by that error.
engine_word fail(uint32_t error) {
  engine_record().api_error = error;
  return 0;
}

// Answers for a partition that does not exist yet. The ids listed come from the prepared
// operation's own fields, and QUERY_IS_PARTITION is always 1. Other partition rows read the
// planned partition_info through a context holding nothing else, and rows of any other answerer
// give 0.
engine_word planned_answer(const query_row& row) {
  const prepared_operation& op = current_operation();
  switch (row.id) {
    case QUERY_HOLDER_ACTIVE: return op.make_active;
    case QUERY_HIDDEN_STATE: return op.hidden_state;
    case QUERY_LETTER: return op.letter.letter ? op.letter.letter : no_letter;
    case QUERY_PARTITION_TYPE: return operation_partition_type();
    case QUERY_HOLDER_SLOT: return op.slot;
    case QUERY_HOLDER_DISK_ID: return op.disk_id;
    case QUERY_HOLDER_START: return op.planned.first_sector;
    case QUERY_IS_PRIMARY: return op.primary;
    case QUERY_HOLDER_SECTORS: return op.planned.sector_count;
    case QUERY_IS_PARTITION: return 1;
    default: break;
  }
  if (row.who != answerer::partition) return 0;
  query_context planned;
  planned.info = const_cast<partition_info*>(&op.planned);
  return row.answer(planned);
}

// What the operation being prepared on the holder says instead of the
// holder itself; false for the ids it has nothing to say about.
bool operation_answer(const query_row& row, const query_context& c, engine_word& out) {
  if (!operation_on(c.h)) return false;
  const prepared_operation& op = current_operation();
  switch (row.id) {
    case QUERY_IS_PRIMARY: out = op.primary; return true;
    // No details are reported when the operation discarded them or has no record or detail to
    // carry.
    case QUERY_NO_FS_DETAILS: out = op.detail_discarded || !op.record || !op.record->detail; return true;
    case QUERY_LETTER: {
      const da_computer* computer = c.h->disk ? c.h->disk->computer : nullptr;
      // The planned letter stands only while the holder's computer uses the current letter scheme;
      // otherwise the holder answers with its own letter.
      if (!computer || computer->os_letter_scheme != letter_settings().letter_scheme) return false;
      out = op.letter.letter ? op.letter.letter : no_letter;
      return true;
    }
    default: return false;
  }
}

// Engine values that the journal view answers from its records instead.
bool view_record_value(uint32_t id) { return id == QUERY_PLUGIN_VALUE || id == QUERY_VOLUME_LOCK_COUNT; }

engine_word answer_row(const query_row& row, const query_context& c) {
  engine_state& s = engine_record();
  // In the journal view or a running batch, these two values come from the records before any
  // object is checked.
  if ((s.journal_view || engine_batch().active) && view_record_value(row.id)) return view_answer(row);
  // Rows so flagged answer 0 instead of failing when their object is missing.
  const bool zero_without = (row.flags & ANSWER_ZERO_WITHOUT_OBJECT) != 0;
  switch (row.who) {
    case answerer::computer:
      if (!c.computer) return zero_without ? 0 : fail(API_ERR_NO_COMPUTER);
      break;
    case answerer::disk:
      if (!c.disk) return zero_without ? 0 : fail(API_ERR_NO_DISK);
      break;
    case answerer::operation:
      // Operation code 0 means no operation is being prepared.
      if (s.operation.code == 0) return fail(API_ERR_NO_PLAN);
      break;
    case answerer::engine: break;
    case answerer::holder:
    case answerer::partition:
    case answerer::volume:
      // The journal view and the batch answer holder properties from their
      // records.
      if (s.journal_view || engine_batch().active) return view_answer(row);
      if (!c.h) {
        // A copy or a creation: its planned values answer for the holder.
        if (creates_partition(current_operation())) return planned_answer(row);
        return zero_without ? 0 : fail(API_ERR_NO_HOLDER);
      }
      // For the ids it covers, the prepared operation's values override the holder's own.
      if (engine_word answer = 0; operation_answer(row, c, answer)) return answer;
      // With recorded values on, a row that has a recorded answer reads the holder's detail; a
      // holder without a detail is an error.
      if (row.recorded && s.use_recorded_values) {
        if (!c.detail) return fail(API_ERR_NO_HOLDER);
        return row.recorded(c);
      }
      // A partition row with no info answers 0 without an error, unless the row is flagged to
      // answer without one.
      if (row.who == answerer::partition && !c.info && !(row.flags & ANSWER_WITHOUT_INFO)) return 0;
      break;
  }
  return row.answer(c);
}

}  // namespace

engine_word engine_query(uint32_t id) {
  const engine_call_scope call;
  engine_state& s = engine_record();
  // Every other query clears the last error first, so QUERY_API_ERROR reports the call before it
  // and leaves that error in place.
  if (id != QUERY_API_ERROR) s.api_error = API_ERR_NONE;
  const query_row* row = find_query_row(id);
  if (!row) return fail(API_ERR_BAD_ID);
  return answer_row(*row, resolve_context());
}
