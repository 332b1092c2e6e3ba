/*
 * Answers holder queries while the journal view walks the pending operation records. The current
 * entry is kept as a raw address and looked up in pending_ops() on each use, so a record that is
 * no longer listed reads as no record. A query is answered from the record's own values first,
 * then from the fields of the chosen holder snapshot, and for rows answered by a partition from
 * the snapshot's partition_info through the row's own answer function.
 */
#include "engine/ops/journal_view.h"

#include "engine/model/holder.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/pending_ops.h"
#include "engine/ops/plan_replay.h"
#include "engine/ops/query_table.h"
#include "engine/ptable/ordered_list.h"
#include "engine/ptable/relayout.h"

namespace {

pending_op_record* find_record(const void* entry) {
  if (!entry) return nullptr;
  for (pending_op_record& r : pending_ops())
    if (&r == entry) return &r;
  return nullptr;
}

// The snapshot the view reads: after or before the operation as asked, else
// the other one; null when the record has neither.
const holder_snapshot* chosen_snapshot(const pending_op_record& r) {
  // view_after picks which snapshot is tried first; the other one is the fallback.
  const bool after = engine_record().view_after != 0;
  const holder_snapshot* first = after ? r.after.get() : r.before.get();
  const holder_snapshot* second = after ? r.before.get() : r.after.get();
  return first ? first : second;
}

// The ids a snapshot answers from its holder part; other ids read its
// partition_info.
bool snapshot_answer(uint32_t id, const holder_snapshot& h, engine_word& out) {
  // Schemes out of range answer as a live holder does: no letter, no number.
  const letter_settings_record& list = letter_settings();
  const bool letter_scheme_ok = list.letter_scheme < uint32_t(letter_scheme_count);
  const bool number_scheme_ok = list.numbering_scheme < uint32_t(numbering_scheme_count);
  switch (id) {
    case QUERY_HOLDER_ACTIVE: out = h.active; return true;
    // A first number at or above no_number counts as none and answers 0.
    case QUERY_PARTITION_NUMBER: out = h.numbers[0] >= no_number ? 0 : h.numbers[0]; return true;
    case QUERY_HIDDEN_STATE: out = h.hidden_state; return true;
    case QUERY_HOLDER_ID: out = h.unique_id; return true;
    case QUERY_LETTER: out = letter_scheme_ok ? h.letters[list.letter_scheme] : no_letter; return true;
    case QUERY_PARTITION_TYPE: out = h.type; return true;
    case QUERY_HOLDER_SLOT: out = h.slot; return true;
    case QUERY_HOLDER_DISK_ID: out = h.disk_id; return true;
    case QUERY_HOLDER_START: out = h.first_sector; return true;
    case QUERY_IS_PRIMARY: out = h.numbers[0] < first_logical_number; return true;
    case QUERY_HOLDER_SECTORS: out = h.sector_count; return true;
    case QUERY_IS_FREE:
    case QUERY_IS_ROOT_TABLE:
    case QUERY_IS_TABLE: out = 0; return true;
    case QUERY_IS_PARTITION: out = 1; return true;
    case QUERY_SCHEME_VALUE: out = letter_scheme_ok ? h.letter_values[list.letter_scheme] : 0; return true;
    case QUERY_SCHEME_NUMBER: out = number_scheme_ok ? h.numbers[list.numbering_scheme] : no_number; return true;
    default: return false;
  }
}

}  // namespace

void set_journal_view(bool on) {
  engine_state& s = engine_record();
  if (on) engine_rebuild_plan(PLAN_MODE_ESTIMATE);
  s.journal_view = on ? 1 : 0;
  // Turning the view off drops the cursor; turning it on keeps it.
  if (!on) s.current_view_entry = nullptr;
}

void step_journal_view(bool next) {
  engine_state& s = engine_record();
  const pending_op_record* current = current_view_record();
  // next false restarts at the first record; next true with no current record stays at none.
  if (!next)
    s.current_view_entry = next_pending_op(nullptr);
  else
    s.current_view_entry = current ? next_pending_op(current) : nullptr;
}

const pending_op_record* current_view_record() { return find_record(engine_record().current_view_entry); }

engine_word view_answer(const query_row& row) {
  const pending_op_record* r = current_view_record();
  if (!r) {
    engine_record().api_error = API_ERR_NO_HOLDER;
    return 0;
  }
  switch (row.id) {
    case QUERY_PLUGIN_VALUE: return engine_record().view_after ? r->value_a : r->value_b;
    case QUERY_VOLUME_LOCK_COUNT: {
      const pending_op_record* previous = previous_pending_op(r);
      // The record's own share is its count minus the previous record's: 5 after 3 answers 2. The
      // first record answers its full count.
      return r->volume_lock_count - (previous ? previous->volume_lock_count : 0);
    }
    case QUERY_VIEW_ARGUMENT: return r->argument;
    default: break;
  }
  const holder_snapshot* snapshot = chosen_snapshot(*r);
  if (!snapshot) return 0;
  engine_word answer = 0;
  if (snapshot_answer(row.id, *snapshot, answer)) return answer;
  // A snapshot has no source for rows answered by anything but a partition.
  if (row.who != answerer::partition) return 0;
  query_context c;
  // const_cast because query_context holds a non-const pointer.
  c.info = const_cast<partition_info*>(&snapshot->info);
  return row.answer(c);
}
