// The change a copy, creation, move or resize makes acting for real, as one
// plan of writes: the data step (the data mover's copy, or a new file
// system, at the planned place) and the set of tables that names the
// partition there, in the order that keeps the disk sound, checked before
// the first write, each step with its way back.
//
// A step counts only once the device has it: the data mover flushes its
// writes when it ends, each table is flushed before the next
// (engine/ptable/table_writes.h), and a flush that fails is a step that
// failed, gone back on as a failed write is; but for the last step of the
// change, where the device kept its writes all the same (a read after a
// failed flush gives what the device holds: the last table reads back as
// written, or the target holds the data by its digests): the change is on
// the disk, and done.
//
// The tables go after the data, so that they name the new place only once
// it holds the data, unless the data goes over a table the disk's chain
// needs until they are written, one that holds entries (a logical partition
// moved down over its own EBR): then they go first. A new table among the
// sectors the data is read from (the EBR of a primary partition made
// logical where it is) is written after the data. Where both would hold, no
// order keeps the disk sound and the change is refused.
//
// The way back of a step that failed is a plan too, its steps in the order
// the same rule gives, and a step that fails stops only the steps that need
// it: a table needs the tables it links and those that link it on the
// device, and the MBR whose extended partition bounds what it links, a
// table the data it names (engine/ptable/table_writes.h); every other step
// goes on, so that each sector that takes a write gets back what it held.
// It decides from the record of what the change wrote and the device took
// (each table's write and flush, and what a read gave after a flush that
// failed), not from reading the tables again: a table that no longer reads
// decides nothing. A step whose flush fails is made again while the device
// lost it, in rounds, for the tables and the data alike; a step is given up
// when its sector takes no write. A device that fails writes is tried at
// most 16 times (failed_writes_per_piece) for each piece of the source, over
// the way back and the copy to the new place together (engine/ops/
// source_digests.h sizes the pieces), before that piece is given up: a
// device that takes no more writes ends the way back in a bounded number
// of writes, not one sector at a time.
// - Where the data does not go over the source's own sectors, the source
//   is whole whatever happened: the tables written get back what they held,
//   the last first, so that they name the source again, and then the
//   tables of the disk the data went over (an EBR that held nothing) get
//   back what they held, those the device's tables name no partition over.
// - Where it does (a move by less than the partition's size, or over its
//   own EBR), the tables cannot name the source before it holds its data
//   again: the data goes back first, then the tables. What the device kept
//   of a copy that failed, or whose flush failed, is not known, so the way
//   back reads it: the data mover hands each piece of the source it reads
//   to the plan before its writes go over it (engine/ops/source_digests.h),
//   which keeps a digest of each; the way back reads each piece of the
//   source the copy wrote over, at the source's place and at the target's,
//   finds the place that holds its data by its digest, puts back the
//   sectors of the source that differ from it or cannot be read, and reads
//   it again once that is flushed. A sector that cannot be read, at either
//   place, or that takes no write costs that sector alone: where the
//   device has every write of the copy, the rest of its piece goes back
//   from the target's place all the same. A sector of the source that a
//   table of the change went over and that links the chain on gets its
//   data back with the tables, once the table that links it let go of it.
//   Whatever of the source could not be put back, the tables still go back
//   to name it; the way back failed. Before the
//   data goes back, the tables it is to put back, and the disk's tables the
//   copy went over (the old chain needs them), are written as the device
//   holds them: where one cannot be read or takes no write and the
//   device's tables, read as a fresh start reads them, name the data at
//   its new place already, the tables stay. The data stays there, named,
//   when it is all there (a table written after those that name it
//   failed); where the tables went first, the source is made whole and the
//   data goes there after all, as it does where a table that names the new
//   place takes no write back, or another step of the way back fails while
//   the tables on the device name the new place: that copy goes on past
//   each sector the device fails, which it costs alone, and leaves a
//   sector of the source it cannot read as the first copy left it at the
//   new place, where it may hold its data already.
//
// Between the first write of the data of a move over its own sectors (or
// the first table write, where the tables go first) and the table write
// that names its new place (or the end of its data), no table names all of
// its data (the data is half in one place and half in the other, or the
// tables name a place it has not reached); a device that takes no write
// from then on leaves it so. So does one that dies between the tables of a
// change that moves the start of an extended partition holding two EBRs or
// more: the links of a chain count from that start, and the MBR's entry
// and the links cannot change in one write. Those are the risks a change
// takes, and only such changes take them.
#pragma once

#include "engine/ops/source_digests.h"
#include "engine/ptable/table_writes.h"
#include "engine/resizer/partition_info.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class stddisk;

// What the data mover did for a change acting for real.
struct data_move {
  const char* error = nullptr;  // its error text, or null
  // The sectors of the target it wrote, failing or not (relative to the
  // target's first sector).
  written_extent written;
};

// Where the data of a change goes, and where it comes from.
struct change_places {
  uint32_t target_first = 0, target_count = 0;
  // The source on the change's own disk (none: 0 sectors), with the sector
  // its table is in: its EBR for a logical partition, its own first sector
  // for a primary one.
  uint32_t source_first = 0, source_count = 0;
  uint32_t source_table = 0;
  // The sectors of the source (counted from its first) that the data mover
  // writes at the new place otherwise than it reads them: boot sectors it
  // fits to the new place.
  std::vector<uint32_t> refitted;
};

// How a change ended: every step went through; a step failed and the way
// back put the disk as it was; the data mover was cancelled and the way
// back put it so; or a step failed and so did its way back, which stopped
// where each partition a table names still has its data there, but for a
// move over its own sectors whose data was on the way.
enum class change_outcome { done, failed, cancelled, way_back_failed };

class change_plan {
 public:
  change_plan(stddisk* disk, change_places places);

  change_plan(const change_plan&) = delete;
  change_plan& operator=(const change_plan&) = delete;
  ~change_plan();

  // The checks before the first write, once the model holds the change:
  // its tables composed and judged by the guard, the disk's chain read
  // whole (the order of the steps rests on it), the sectors the tables go
  // to unchanged since the engine read them and writable, and what the
  // data goes over kept. False, with nothing written, when one fails.
  bool prepare();

  // Runs the steps, the data step through move_data, which hands the
  // observer (null but for a move over its own sectors) to the data mover;
  // at a failure, the way back.
  change_outcome run(const std::function<data_move(source_read_observer*)>& move_data);

  // The plan went through: the model's tables hold what the disk does.
  void settle();

  // The way back of the data failed: the source's sectors the copy went
  // over may not hold their data any more.
  bool source_lost() const { return source_lost_; }

 private:
  struct kept_sector {
    uint32_t sector = 0;
    std::vector<uint8_t> bytes;
  };

  bool over_own_sectors() const;
  change_outcome go_back(change_outcome failure);
  size_t tables_tried() const;
  bool partitions_on_device(std::vector<std::pair<uint64_t, uint64_t>>& named);
  bool device_names_target_alone();
  bool take_back_tables();
  bool put_back_tables_in_target(bool tables_back);
  bool take_back_own_data(bool tables_in_target);
  bool tables_in_target_take_writes();
  bool target_holds_data();
  change_outcome copy_after_all(change_outcome back, const std::function<data_move(source_read_observer*)>& move_data);
  bool put_back_source_piece(uint32_t piece, bool first_round);
  uint32_t source_pieces() const;
  uint32_t& piece_failures_left(uint32_t piece);
  bool source_piece_whole(uint32_t piece);
  bool written_over(uint64_t sector) const;
  const table_write* table_tried_at(uint64_t sector) const;
  bool table_goes_back_at(uint64_t sector) const;
  bool put_back_sector(const kept_sector& kept);
  bool holds_kept(const kept_sector& kept);

  stddisk* disk_;
  change_places places_;
  table_write_set tables_;
  table_writes_done tables_done_;
  std::vector<kept_sector> tables_in_target_;  // the disk's tables the data goes over
  std::vector<kept_sector> refitted_;          // the source's refitted sectors, as it holds them
  std::unique_ptr<source_digests> digests_;    // of a move over its own sectors
  std::vector<uint32_t> piece_failures_left_;  // the failed writes each piece may take yet
  bool tables_first_ = false;
  bool data_started_ = false;
  bool data_moved_ = false;  // the data step went through, flushed
  written_extent data_written_;
  bool copy_flush_failed_ = false;  // the data mover's flush failed
  bool copy_on_device_ = false;     // the device holds each write of the copy
  bool source_lost_ = false;
};
