// The guard before every table write (the table walker asks it before it
// writes anything): what the disk would hold once the dirty tables are
// written, read as a fresh start reads it (the same walk, over the sectors
// about to be written and the rest of the disk as it is), must hold the
// partitions of the model, each where the model has it, and keep the rules
// every reader of MBR tables relies on. A write it refuses is not made at
// all. Whatever plans a table, the disk never gets one that another tool, or
// the engine itself at its next start, would read other than the engine
// meant.
//
// The rules, over the entries as they would be written (the MBR's absolute,
// an EBR's partitions counting from the EBR, its links from the first EBR):
//   - no two MBR entries overlap;
//   - the MBR has at most one extended entry (any type some reader takes for
//     one, is_extended_container_type);
//   - every logical partition and every link of the chain lies inside the
//     extended partition;
//   - no two partitions overlap, and none covers a table's sector;
//   - the EBRs form one chain: each links at most one table, and none links
//     back to one already in the chain;
//   - no entry reaches past the disk's end.
// A disk damaged already may keep a fault it holds now, as it is and where
// it is (a write of one table does not mend the chain behind another), but
// no write makes one.
#pragma once

#include "engine/ptable/table_walk.h"

#include <cstdint>
#include <vector>

class stddisk;
class table_holder;

enum class table_fault {
  none,
  overlapping_mbr_entries,
  second_extended_entry,
  outside_extended,
  overlapping_partitions,
  broken_chain,  // a link back to a table already in the chain
  forked_chain,  // an EBR linking two tables
  past_disk_end,
};

// One breach of a rule and where it is: the sectors of the entries or
// tables it concerns.
struct located_fault {
  table_fault fault = table_fault::none;
  uint64_t first = 0, second = 0;
  friend bool operator==(const located_fault&, const located_fault&) = default;
};

// Every breach the tree from root holds, in the order the rules are listed.
std::vector<located_fault> table_faults(const table_holder* root);
// The first rule the tree from root breaks, or none.
table_fault find_table_fault(const table_holder* root);

// Whether the pending sectors may be written to the disk whose model is the
// tree from model_root. What the disk holds now must hold the partitions of
// the disk's saved tree (what the engine read or last wrote), or another
// program changed it. A table the judgement cannot read tells nothing of
// what it holds: the partitions the model has in it are not found there, and
// the write is refused.
bool table_write_allowed(stddisk* disk, table_holder* model_root, const pending_tables& pending);

// Whether the disk, with the pending sectors written and nothing else, keeps
// the rules (a fault it holds now aside): the state a set of tables passes
// through should a later write of the set fail.
bool written_alone_keeps_rules(stddisk* disk, const pending_tables& pending);
// Whether the disk holding the sectors of `to` breaks no rule that it keeps
// holding those of `from` (each read as a fresh start reads it, the rest of
// the disk as it is): a step of a way back from one to the other.
bool step_keeps_rules(stddisk* disk, const pending_tables& from, const pending_tables& to);
