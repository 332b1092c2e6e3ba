// engine_query: the cursor resolved once, the id's row found in the query
// table, the row's object checked, the row's answer.
#include "engine/model/holder.h"
#include "engine/ops/cursor.h"
#include "engine/ops/engine.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/partition_record.h"
#include "engine/ops/query_table.h"

namespace {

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

engine_word fail(uint32_t error) {
  engine_record().api_error = error;
  return 0;
}

engine_word answer_row(const query_row& row, const query_context& c) {
  engine_state& s = engine_record();
  const bool zero_without = (row.flags & ANSWER_ZERO_WITHOUT_OBJECT) != 0;
  switch (row.who) {
    case answerer::computer:
      if (!c.computer) return zero_without ? 0 : fail(API_ERR_NO_COMPUTER);
      break;
    case answerer::disk:
      if (!c.disk) return zero_without ? 0 : fail(API_ERR_NO_DISK);
      break;
    case answerer::operation:
      if (s.operation.code == 0) return fail(API_ERR_NO_PLAN);
      break;
    case answerer::engine:
      break;
    case answerer::holder:
    case answerer::partition:
    case answerer::volume:
      // The journal view and the batch answer holder properties from their
      // records; there is none to answer from until such a record is made.
      if (s.journal_view || engine_batch().active) return fail(API_ERR_NO_HOLDER);
      if (!c.h) return zero_without ? 0 : fail(API_ERR_NO_HOLDER);
      if (row.recorded && s.use_recorded_values) {
        if (!c.detail) return fail(API_ERR_NO_HOLDER);
        return row.recorded(c);
      }
      if (row.who == answerer::partition && !c.info && !(row.flags & ANSWER_WITHOUT_INFO)) return 0;
      break;
  }
  return row.answer(c);
}

}  // namespace

engine_word engine_query(uint32_t id) {
  engine_state& s = engine_record();
  if (id != QUERY_API_ERROR) s.api_error = API_ERR_NONE;
  const query_row* row = find_query_row(id);
  if (!row) return fail(API_ERR_BAD_ID);
  return answer_row(*row, resolve_context());
}
