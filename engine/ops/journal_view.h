// The journal view: a walk over the estimate records of the planned state
// (engine/ops/pending_ops.h). While it is on (or the batch switch is), the
// holder queries that the cursor does not answer directly answer from the
// current record: its own values, or the holder snapshot after or before
// the operation (CMD_VIEW_AFTER), falling back to the other one.
#pragma once

#include "engine/ops/engine.h"

#include <cstdint>

struct pending_op_record;
struct query_row;

// CMD_JOURNAL_VIEW: on rebuilds the planned state first.
void set_journal_view(bool on);
// CMD_VIEW_NEXT: the first record (next off) or the one after the current
// one; none after the last.
void step_journal_view(bool next);

// The current record, while it is one of the list; else null.
const pending_op_record* current_view_record();

// The answer of a holder query row in the view: 0 and API_ERR_NO_HOLDER
// without a current record; 0 for rows the snapshots cannot answer.
engine_word view_answer(const query_row& row);
