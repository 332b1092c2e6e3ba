// The entries of a disk's table tree in the order the table walker visits
// them, without walking: each table's entries that are not extended first,
// then its extended entries, each followed by the table below it. Nothing is
// read, made, marked or inserted, so lettering, locking and the other passes
// over a laid-out tree leave the region list and the holders' marks alone.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class stddisk;
class holder;
class table_holder;
struct slot_record;

struct tree_entry {
  table_holder* table = nullptr;  // the table holding the entry
  int slot = 0;
  slot_record* record = nullptr;
  holder* region = nullptr;  // never null
  // The walker's nesting counters at this entry (engine/ptable/table_walk.cpp).
  uint32_t nest_a = 0, nest_b = 0, nest_c = 0;
};

// Calls visit for every entry of a nonzero type that has a holder, from the
// root table given (the disk's own when null); visit returns false to stop.
// False when it was stopped.
bool visit_tree_entries(stddisk* disk, const std::function<bool(const tree_entry&)>& visit,
                        table_holder* root = nullptr);

// Calls visit for every table of the tree from the root table given (the
// disk's own when null), the root first, in walk order.
void visit_tree_tables(stddisk* disk, const std::function<void(table_holder*)>& visit, table_holder* root = nullptr);

// Whether every table of that tree was read: one that could not be read may
// name anything.
bool every_table_read(stddisk* disk, table_holder* root = nullptr);

// The partitions of the disk's table tree, in walk order.
std::vector<holder*> partitions_in_walk_order(stddisk* disk);
