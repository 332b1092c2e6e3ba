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
// their turn comes. A sector the set writes twice (the MBR, before the EBRs
// and after them) is checked once; what it holds before its later write is
// what the earlier one put there.
//
// A write counts only once the device has it: each one is flushed before
// the next, which may rely on it. A write or flush that fails is gone back
// on, with the writes before it: each gets back what its sector held, the
// last first, each flushed before the one before it, which is the order of
// the writes run backwards, so that the disk holds at every step what it
// held at a step of the way forward. What each sector holds is known from
// the record of the writes and their flushes, not from reading the tables
// again (one that no longer reads would decide nothing): a step whose flush
// fails and loses its write is made again, in rounds. A step of the way
// back needs the tables its sector links and those that link it, as the
// device's chain links them before the step and after it, and it needs the
// disk after it to keep the rules of MBR tables it keeps before it (an EBR
// that links back a logical partition needs the MBR to hold the extended
// partition that takes it), nor leave a partition named by no table while
// one that such a table let go of is unnamed (the MBR that named a logical
// partition made primary, while the EBR that let go of it stays): where one
// of those tables failed its way back (or was skipped), the step is
// skipped, and every other goes on. A way
// back with a step that failed or was skipped says so: the disk is marked
// as one whose way back failed (stddisk::way_back_failed), which the
// engine's answer tells.
//
// Whatever fails (a check, a write, a flush, a write of the way back) marks
// the disk's tables unknown: the model is read from the disk again when the
// engine's call ends (engine/ops/table_reread.h).
#pragma once

#include "engine/ptable/table_walk.h"

#include <cstddef>
#include <cstdint>
#include <utility>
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

// What the device holds at the sector of one write of a set, as the record
// of the writes and their flushes says: what it held before, what the write
// put there, or either (a flush failed and the sector did not read since).
enum class table_held : uint8_t { before, written, unknown };

// How far the writes of a set went: the first `had` of them the device has
// (each was flushed); with `tried`, the one after them was tried too and
// failed: its write (it holds what it held), or its flush (it may hold
// either). `held` says what each write's sector holds, and follows the way
// back's steps.
struct table_writes_done {
  size_t had = 0;
  bool tried = false;
  std::vector<table_held> held;
  bool all_of(const table_write_set& set) const { return had == set.writes.size(); }
};

// The times a write of a way back is made again while the flush after it
// fails and the device lost it (a read after a failed flush tells what the
// device holds: the disk-access layer drops its cache then). The tables'
// way back and the data's go by it alike.
inline constexpr int way_back_rounds = 3;

// Writes the sector until the device has it: written and flushed, again
// while a flush fails and the sector, read back, does not hold the bytes,
// at most way_back_rounds times. False when a write fails (the device
// takes none) or the rounds ran out; `touched` tells whether a write went
// through, after which the sector holds what a read gives (a write that
// failed wrote nothing).
bool put_sector_held(stddisk* disk, uint32_t sector, const std::vector<uint8_t>& bytes, bool* touched = nullptr);

// Writes the checked set in its order, each flushed before the next, up to
// the first that fails (which is flagged). Where the set ends the change,
// the last one counts as written when only its flush failed and the
// sector, read back, holds it: the whole change is on the device then.
table_writes_done put_table_writes(stddisk* disk, const table_write_set& set, bool ends_change = true);

// The way back after a failure (above): the sectors the writes went over
// get back what they held. The one that was tried is read first and left
// as it is when it holds that already. A step whose flush fails is made
// again while the device lost it (way_back_rounds); a step is given up when
// its sector takes no write or a table it needs stays as the change left
// it, or when the disk after it would break a rule of MBR tables it keeps
// before it (an EBR linking back what the MBR's extended partition no
// longer holds). done.held follows what each sector holds. False when a
// step was given up: the disk is marked as one whose way back failed.
// Either way the disk's tables are marked unknown.
bool take_back_table_writes(stddisk* disk, const table_write_set& set, table_writes_done& done);
// The partitions a fresh start reads (the MBR's primary partitions and the
// logical ones of its extended partition's chain) with the sectors given
// read as they are given there, each by its first sector and count. False
// when a table cannot be read, which may name anything.
using named_partition = std::pair<uint64_t, uint64_t>;
bool read_named_partitions(stddisk* disk, const pending_tables& pending, std::vector<named_partition>& named);
// Reads the sector and writes it back as it is, unflushed: whether it reads
// and takes a write.
bool rewrite_as_held(stddisk* disk, uint32_t sector);
// Whether the device takes the writes of that way back: each sector it is
// to write is written as the record says the device holds it (read and
// written back where the record does not know), and flushed, again while
// the flush fails (way_back_rounds). False, with nothing changed, when a
// write fails or the flushes do.
bool check_table_writes_back(stddisk* disk, const table_write_set& set, const table_writes_done& done);
// The sectors of the set as the record says the device holds them, each
// once (a sector written twice holds what its later write left there);
// those it does not know are left out, for a walk to read from the disk.
pending_tables held_tables(const table_write_set& set, const std::vector<table_held>& held);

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
