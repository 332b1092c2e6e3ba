// The guard before every table write: the set of tables a disk would hold
// once the dirty ones are written is checked against the rules every reader
// of MBR tables relies on, and a set that breaks one is not written at all
// (the table walker asks it before it writes anything). Whatever plans a
// table, the disk never gets one that another tool, or the engine itself
// at its next start, would read other than the engine meant.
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
//     back to one already in the chain.
#pragma once

class table_holder;

enum class table_fault {
  none,
  overlapping_mbr_entries,
  second_extended_entry,
  outside_extended,
  overlapping_partitions,
  broken_chain,
};

// The first rule the tree from root breaks, or none.
table_fault find_table_fault(const table_holder* root);
