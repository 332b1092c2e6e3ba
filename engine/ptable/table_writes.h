// A set of table sectors written to a disk as one change: each sector as
// the table walker composed it, in the order that keeps the chain on the
// disk sound whichever write fails (engine/ptable/table_walk.h), with what
// the sector held before, so that a failure at any of them goes back the
// same way.
//
// Before the first write every sector of the set is checked: it is read and
// must still hold what the engine read there or last wrote (another program
// may have changed the tables since: the engine's change would undo its),
// and its bytes are written back unchanged and flushed, so that a sector or
// a device that fails fails then, with nothing changed. A change of several
// steps (a partition moved: its data, then its tables, or the other way
// round) checks its tables so before its first step, and writes them when
// their turn comes.
//
// A write counts only once the device has it: each one is flushed before
// the next, which may rely on it. A write or flush that fails is gone back
// on, with the writes before it: each gets back what its sector held, the
// last first, each flushed before the one before it, which is the order of
// the writes run backwards, so that the disk holds at every step what it
// held at a step of the way forward. A step of the way back needs the
// tables its sector links and those that link it, as the device's chain
// links them before the step and after it: where one of those failed its
// way back (or was skipped), the step is skipped, and every other goes on.
// A way back with a step that failed or was skipped says so: the disk is
// marked as one whose way back failed (stddisk::way_back_failed), which the
// engine's answer tells.
//
// Whatever fails (a check, a write, a flush, a write of the way back) marks
// the disk's tables unknown: the model is read from the disk again when the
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
// read or written, or holds what another program put there, or the flush
// after it fails: nothing is changed then, the table that failed is flagged
// and the disk's tables are marked unknown.
bool check_table_writes(stddisk* disk, table_write_set& set);

// How far the writes of a set went: the first `had` of them the device has
// (each was flushed); with `tried`, the one after them was written too but
// failed, or its flush did, so that its sector may hold either.
struct table_writes_done {
  size_t had = 0;
  bool tried = false;
  bool tried_wrote = false;  // its write went through, its flush did not
  bool all_of(const table_write_set& set) const { return had == set.writes.size(); }
};

// Writes the checked set in its order, each flushed before the next, up to
// the first that fails (which is flagged).
table_writes_done put_table_writes(stddisk* disk, const table_write_set& set);

// The way back after a failure (above): the sectors the writes went over
// get back what they held. The one that was tried is read first and left
// as it is when it holds that already. False when a write or flush of the
// way back failed, or a step that needed it was skipped: the disk is
// marked as one whose way back failed. Either way the disk's tables are
// marked unknown.
bool take_back_table_writes(stddisk* disk, const table_write_set& set, const table_writes_done& done);
// Reads the sector and writes it back as it is, unflushed: whether it reads
// and takes a write.
bool rewrite_as_held(stddisk* disk, uint32_t sector);
// Whether the device takes the writes of that way back: each sector it is
// to write is written as the device holds it, and flushed. False, with
// nothing changed, when one fails.
bool check_table_writes_back(stddisk* disk, const table_write_set& set, const table_writes_done& done);

// The model after the whole set went through: each table holds on the disk
// what the model holds, and the saved copy of the tree stands for the disk.
void settle_table_writes(stddisk* disk, const table_write_set& set);

// Check, write, and on a failure the way back; true when every table went
// through (and was settled).
bool write_table_set(stddisk* disk, table_write_set& set);

// Writes one sector and flushes it: true once the device has it.
bool write_sector_flushed(stddisk* disk, uint32_t sector, std::vector<uint8_t> bytes);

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
