// A set of table sectors written to a disk as one change: each sector as
// the table walker composed it, in the order that keeps the chain on the
// disk sound whichever write fails (engine/ptable/table_walk.h), with what
// the sector held before, so that a failure at any of them goes back the
// same way.
//
// Before the first write every sector of the set is checked: it is read and
// must still hold what the engine read there or last wrote (another program
// may have changed the tables since: the engine's change would undo its),
// and its bytes are written back unchanged, so that a sector that fails
// fails then, with nothing changed. A change of several steps (a partition
// moved: its data, then its tables, or the other way round) checks its
// tables so before its first step, and writes them when their turn comes.
//
// Whatever fails (a check, a write, a write of the way back) marks the
// disk's tables unknown: the model is read from the disk again when the
// engine's call ends (engine/ops/table_reread.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class stddisk;
class table_holder;

struct table_write {
  table_holder* table = nullptr;
  uint32_t sector = 0;
  std::vector<uint8_t> bytes;   // as it is to be written
  std::vector<uint8_t> before;  // what the disk held, once checked
};

struct table_write_set {
  std::vector<table_write> writes;  // in the order they are written
  bool empty() const { return writes.empty(); }
  // Whether one of them is written at a sector in first..first + count - 1.
  bool writes_within(uint32_t first, uint64_t count) const;
};

// The check before the first write (above). False when a sector cannot be
// read or written, or holds what another program put there: nothing is
// changed then, the table that failed is flagged and the disk's tables are
// marked unknown.
bool check_table_writes(stddisk* disk, table_write_set& set);

// Writes the checked set in its order; how many went through (all of them,
// or up to the one the disk failed, which is flagged).
size_t put_table_writes(stddisk* disk, const table_write_set& set);

// The way back after a failure: the first written tables of the set get
// what they held before, the last written first. False when one of those
// writes fails too. Either way the disk's tables are marked unknown.
bool take_back_table_writes(stddisk* disk, const table_write_set& set, size_t written);

// The model after the whole set went through: each table holds on the disk
// what the model holds, and the saved copy of the tree stands for the disk.
void settle_table_writes(stddisk* disk, const table_write_set& set);

// Check, write, and on a failure the way back; true when every table went
// through (and was settled).
bool write_table_set(stddisk* disk, table_write_set& set);

// A table of the disk was written: the saved copy of its tree, which stands
// for what the disk holds (replays and commits go back to it), is the tree
// as it is now, also in the middle of a command or a commit. A set of
// tables the guard refuses later is set back to it.
void keep_tree_as_saved(stddisk* disk);

// While one lives, walks of the disk in write mode compose their sets of
// tables and have the guard judge them as always, but hand each set to it
// instead of writing: the caller writes them as a step of a larger change
// (engine/ops/executor.cpp). A set the guard refuses is not handed over.
class table_write_collector {
 public:
  explicit table_write_collector(const stddisk* disk);
  ~table_write_collector();
  table_write_collector(const table_write_collector&) = delete;
  table_write_collector& operator=(const table_write_collector&) = delete;

  // The sets handed over so far, in one (in the order of their walks).
  table_write_set take();

  // The innermost collector for the disk, or null.
  static table_write_collector* for_disk(const stddisk* disk);
  void hand_over(table_write_set&& set);

 private:
  const stddisk* disk_;
  table_write_collector* outer_;
  table_write_set collected_;
};
