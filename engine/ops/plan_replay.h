// The planned state rebuilt from the journal: the model goes back to the
// disks as they are (the saved copies of the partition tables, the saved
// free letters and unique-id counter) and the journal is executed over it
// once more with the journal on, so that each command acts on the planned
// state only. While it runs the engine is in a plan mode: every operation
// leaves an estimate record with a snapshot of the holder before and after
// it, which the journal view walks (engine/ops/journal_view.h).
#pragma once

#include <cstdint>

// Plan modes (engine_state::plan_mode).
enum : uint32_t {
  PLAN_MODE_NONE = 0,      // commands act normally
  PLAN_MODE_ESTIMATE = 1,  // a replay that records estimates
  // As PLAN_MODE_ESTIMATE, and each operation leaves entries in the journal
  // that let the next replay check that its plan came out the same.
  PLAN_MODE_CHECKED = 2,
};

// Rebuilds the planned state by replaying the journal in the given plan mode:
// up to the cut position, or every entry with all. A replay stops at the
// first entry whose check finds another plan (API_ERR_CHECK_MISMATCH); other
// errors stay with their entry. The cursor and the state stack come back as
// they were.
void engine_replay(uint32_t mode, bool all);

// Rebuilds the planned state once until the journal changes.
void engine_rebuild_plan(uint32_t mode);

// CMD_REBUILD_PLAN: with a cut position or force, the journal is cut there
// and the plan marked stale first.
void rebuild_plan_command(bool force);

// Plan mode CHECKED: puts before the entry being replayed the entries that
// check the prepared operation's plan (on_current: the operation is on the
// cursor's holder, which then needs no selecting).
void journal_plan_checks(bool on_current);
