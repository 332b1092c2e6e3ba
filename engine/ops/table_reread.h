// Reading a disk's partition tables again after they were written behind
// the engine's back (engine/model/stale_tables.h): CMD_REREAD_TABLES, which
// the disk map issues before it enumerates, so that it shows and opens what
// the disk holds.
//
// The disk keeps its object and its id. Its holders are all made anew from
// the sectors, as at the engine's start: the table tree, the region list,
// the baseline copy, the free regions. A new partition that starts where a
// partition of the old model started takes over that partition's unique id
// and volume handler (its lock state with it), so that the cursor, a state
// saved on the stack and the batch, which name partitions by unique id,
// still find it; handlers no partition takes are closed. What named a table
// or a free region finds it again only where one of the same range is. The
// partitions are then given their records from the detail records as the
// analysis pass gives them, without reporting progress.
//
// Nothing is read again while a caller up the stack may hold holders or
// while the model is not the disks' own: inside another engine call (a
// callback's), with entries on the state stack (a read in progress between
// CMD_PUSH_STATE and CMD_POP_STATE), with a journal entry, a prepared
// operation, a plan being rebuilt, a commit or the journal view. The disk
// then stays stale for a later call.
#pragma once

#include "engine/ops/command_table.h"
#include "engine/ops/engine.h"

#include <cstdint>

class stddisk;

// Whether the model may be rebuilt now (see above).
bool tables_may_be_reread();

// Reads the tables of every stale disk (disk_id 0) or of the stale disk
// with that id, when tables_may_be_reread; the number of disks read again.
uint32_t reread_stale_tables(uint32_t disk_id);

// Reads the tables of every disk that a write of the engine's left unknown
// (stddisk::tables_unknown: a write failed, or a table another program
// changed refused it) again, whatever else holds: at the end of the
// command or commit that wrote them, so that what the model holds
// afterwards is what a fresh start would read. The number of disks read
// again.
uint32_t reread_unknown_tables();

// Whether the way back of a change failed on a disk since the last call
// (stddisk::way_back_failed); the marks go. The engine's call then answers
// API_ERR_WAY_BACK_FAILED.
bool take_way_back_failures();

// The row of CMD_REREAD_TABLES [disk id, 0 for every disk]: the number of
// disks read again. It is never journaled.
engine_word reread_tables_command(const command_context& c, engine_word disk_id);
