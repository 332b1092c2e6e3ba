#include "engine/ptable/table_writes.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ptable/mbr.h"
#include "engine/ptable/table_walk.h"

#include <algorithm>
#include <utility>

namespace {

table_write_collector* innermost_collector = nullptr;

bool transfer_sector(stddisk* disk, int operation, uint32_t sector, std::vector<uint8_t>& bytes) {
  bytes.resize(disk->sector_size);
  return disk->transfer(operation, sector, bytes.data(), 1, nullptr);
}

// The sector still holds what the engine read there or last wrote: a table
// with the same entries, or no table at all.
bool holds_what_was_known(const table_holder* t, const std::vector<uint8_t>& bytes) {
  if (!t->disk_known) return true;
  const table_sector sector = load_table_sector(bytes.data());
  if (sector.has_signature() != (t->disk_signed != 0)) return false;
  return !t->disk_signed ||
         std::equal(std::begin(sector.entries), std::end(sector.entries), std::begin(t->disk_entries));
}

// Nothing the set did, or failed to do, tells what the disk holds now.
void tables_unknown(stddisk* disk, const table_write_set& set, size_t from) {
  disk->tables_unknown = 1;
  for (size_t i = from; i < set.writes.size(); ++i) set.writes[i].table->unwritten = 1;
}

}  // namespace

bool table_write_set::writes_within(uint32_t first, uint64_t count) const {
  return std::any_of(writes.begin(), writes.end(),
                     [&](const table_write& w) { return w.sector >= first && w.sector - uint64_t(first) < count; });
}

bool write_sector_flushed(stddisk* disk, uint32_t sector, std::vector<uint8_t> bytes) {
  return transfer_sector(disk, IO_WRITE, sector, bytes) && disk->flush();
}

bool check_table_writes(stddisk* disk, table_write_set& set) {
  for (table_write& w : set.writes) {
    std::vector<uint8_t> now;
    if (!transfer_sector(disk, IO_READ, w.sector, now)) {
      w.table->flags |= TABLE_READ_ERROR;
      tables_unknown(disk, set, 0);
      return false;
    }
    // A sector another program changed is not the engine's to write over,
    // and one that fails is better found before anything was changed.
    if (!holds_what_was_known(w.table, now) || !transfer_sector(disk, IO_WRITE, w.sector, now)) {
      w.table->flags |= TABLE_WRITE_ERROR;
      tables_unknown(disk, set, 0);
      return false;
    }
    w.before = std::move(now);
  }
  // So is a device whose write-back fails; what it lost of these writes is
  // what the sectors held.
  if (!disk->flush()) {
    tables_unknown(disk, set, 0);
    return false;
  }
  return true;
}

table_writes_done put_table_writes(stddisk* disk, const table_write_set& set) {
  table_writes_done done;
  for (; done.had < set.writes.size(); ++done.had) {
    const table_write& w = set.writes[done.had];
    if (!write_sector_flushed(disk, w.sector, w.bytes)) {
      w.table->flags |= TABLE_WRITE_ERROR;
      tables_unknown(disk, set, done.had);
      done.tried = true;
      break;
    }
  }
  return done;
}

namespace {

// Whether the write of the set that was tried and failed left its sector as
// it was: what the failed write or flush left there is what the device
// holds (the disk-access layer drops its cache after a failure). now gets
// what the sector holds, empty when it cannot be read.
bool tried_left_as_before(stddisk* disk, const table_write_set& set, const table_writes_done& done,
                          std::vector<uint8_t>& now) {
  now.clear();
  if (!done.tried || done.had >= set.writes.size()) return true;
  const table_write& w = set.writes[done.had];
  if (!transfer_sector(disk, IO_READ, w.sector, now)) {
    now.clear();
    return false;
  }
  return now == w.before;
}

}  // namespace

bool check_table_writes_back(stddisk* disk, const table_write_set& set, const table_writes_done& done) {
  std::vector<uint8_t> now;
  bool writable = tried_left_as_before(disk, set, done, now) ||
                  (!now.empty() && transfer_sector(disk, IO_WRITE, set.writes[done.had].sector, now));
  for (size_t i = std::min(done.had, set.writes.size()); writable && i-- > 0;)
    writable = transfer_sector(disk, IO_READ, set.writes[i].sector, now) &&
               transfer_sector(disk, IO_WRITE, set.writes[i].sector, now);
  return disk->flush() && writable;
}

bool take_back_table_writes(stddisk* disk, const table_write_set& set, const table_writes_done& done) {
  tables_unknown(disk, set, 0);
  auto put_back = [disk](const table_write& w) {
    return !w.before.empty() && write_sector_flushed(disk, w.sector, w.before);
  };
  std::vector<uint8_t> now;
  if (!tried_left_as_before(disk, set, done, now)) {
    const table_write& w = set.writes[done.had];
    if (!put_back(w)) {
      disk->way_back_failed = 1;
      return false;
    }
  }
  for (size_t i = std::min(done.had, set.writes.size()); i-- > 0;) {
    if (!put_back(set.writes[i])) {
      disk->way_back_failed = 1;
      return false;
    }
  }
  return true;
}

void settle_table_writes(stddisk* disk, const table_write_set& set) {
  if (set.empty()) return;
  for (const table_write& w : set.writes) {
    table_holder* t = w.table;
    t->flags &= ~(TABLE_NO_SIGNATURE | TABLE_WRITE_ERROR);
    t->set_dirty(false);
    t->unwritten = 0;
    const table_sector sector = load_table_sector(w.bytes.data());
    std::copy(std::begin(sector.entries), std::end(sector.entries), std::begin(t->disk_entries));
    t->disk_known = 1;
    t->disk_signed = 1;
  }
  keep_tree_as_saved(disk);
}

bool write_table_set(stddisk* disk, table_write_set& set) {
  if (set.empty()) return true;
  if (!check_table_writes(disk, set)) return false;
  const table_writes_done done = put_table_writes(disk, set);
  if (!done.all_of(set)) {
    take_back_table_writes(disk, set, done);
    return false;
  }
  settle_table_writes(disk, set);
  return true;
}

void keep_tree_as_saved(stddisk* disk) {
  table_holder** saved = disk->saved_root_table_slot();
  if (!saved || !*saved || !disk->root_table()) return;
  destroy_holder_tree(*saved);
  *saved = copy_table_tree(disk, disk, disk->root_table_slot());
}

table_write_collector::table_write_collector(const stddisk* disk) : disk_(disk), outer_(innermost_collector) {
  innermost_collector = this;
}

table_write_collector::~table_write_collector() { innermost_collector = outer_; }

table_write_set table_write_collector::take() { return std::exchange(collected_, {}); }

table_write_collector* table_write_collector::for_disk(const stddisk* disk) {
  for (table_write_collector* c = innermost_collector; c; c = c->outer_)
    if (c->disk_ == disk) return c;
  return nullptr;
}

void table_write_collector::hand_over(table_write_set&& set) {
  for (table_write& w : set.writes) collected_.writes.push_back(std::move(w));
}
