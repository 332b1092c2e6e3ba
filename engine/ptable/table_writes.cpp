#include "engine/ptable/table_writes.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ptable/mbr.h"
#include "engine/ptable/table_guard.h"
#include "engine/ptable/table_walk.h"
#include "engine/ptable/tree_order.h"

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

bool put_sector_held(stddisk* disk, uint32_t sector, const std::vector<uint8_t>& bytes, bool* touched) {
  if (touched) *touched = false;
  for (int round = 0; round < way_back_rounds; ++round) {
    std::vector<uint8_t> copy = bytes;
    if (!transfer_sector(disk, IO_WRITE, sector, copy)) return false;
    if (touched) *touched = true;
    if (disk->flush()) return true;
    // What the device kept of it is what a read gives now.
    std::vector<uint8_t> now;
    if (transfer_sector(disk, IO_READ, sector, now) && now == bytes) return true;
  }
  return false;
}

bool check_table_writes(stddisk* disk, table_write_set& set) {
  for (size_t i = 0; i < set.writes.size(); ++i) {
    table_write& w = set.writes[i];
    // A sector written twice is checked once: its later write goes over
    // what the one before it put there.
    const auto earlier = std::find_if(set.writes.rbegin() + std::ptrdiff_t(set.writes.size() - i), set.writes.rend(),
                                      [&w](const table_write& e) { return e.sector == w.sector; });
    if (earlier != set.writes.rend()) {
      w.before = earlier->bytes;
      continue;
    }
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

table_writes_done put_table_writes(stddisk* disk, const table_write_set& set, bool ends_change) {
  table_writes_done done;
  done.held.assign(set.writes.size(), table_held::before);
  for (; done.had < set.writes.size(); ++done.had) {
    const table_write& w = set.writes[done.had];
    std::vector<uint8_t> bytes = w.bytes;
    const bool wrote = transfer_sector(disk, IO_WRITE, w.sector, bytes);
    if (wrote && disk->flush()) {
      done.held[done.had] = table_held::written;
      continue;
    }
    // The last step's flush failed: where the device kept its write, the
    // change is on the device whole (a read after a failed flush gives what
    // the device holds), and nothing is to go back.
    std::vector<uint8_t> now;
    if (wrote && ends_change && done.had + 1 == set.writes.size() && transfer_sector(disk, IO_READ, w.sector, now) &&
        now == w.bytes) {
      done.held[done.had] = table_held::written;
      continue;
    }
    w.table->flags |= TABLE_WRITE_ERROR;
    tables_unknown(disk, set, done.had);
    done.tried = true;
    done.held[done.had] = wrote ? table_held::unknown : table_held::before;
    break;
  }
  return done;
}

pending_tables held_tables(const table_write_set& set, const std::vector<table_held>& held) {
  pending_tables pending;
  std::vector<uint32_t> seen;
  for (size_t i = set.writes.size(); i-- > 0;) {
    const uint32_t sector = set.writes[i].sector;
    if (std::find(seen.begin(), seen.end(), sector) != seen.end()) continue;
    seen.push_back(sector);
    // The latest write of the sector that did not go back tells what it
    // holds; where every one went back, the first one's before does.
    const std::vector<uint8_t>* bytes = nullptr;
    for (size_t j = i + 1; j-- > 0;) {
      if (set.writes[j].sector != sector) continue;
      const table_held h = j < held.size() ? held[j] : table_held::before;
      bytes =
          h == table_held::before ? &set.writes[j].before : (h == table_held::written ? &set.writes[j].bytes : nullptr);
      if (h != table_held::before) break;
    }
    // What it does not know a walk reads from the disk.
    if (bytes && !bytes->empty()) pending.push_back({sector, *bytes});
  }
  return pending;
}

bool check_table_writes_back(stddisk* disk, const table_write_set& set, const table_writes_done& done) {
  const pending_tables known = held_tables(set, done.held);
  std::vector<uint32_t> sectors;
  // A sector that holds what it held before the change (a write that
  // failed wrote nothing) takes no write of the way back.
  const size_t reached = std::min(done.had + (done.tried ? 1 : 0), set.writes.size());
  for (size_t i = 0; i < reached; ++i)
    if ((i >= done.held.size() || done.held[i] != table_held::before) &&
        std::find(sectors.begin(), sectors.end(), set.writes[i].sector) == sectors.end())
      sectors.push_back(set.writes[i].sector);
  // The writes change nothing the device holds: a flush that fails, lost
  // them or not, is asked again, as a step of the way back is.
  for (int round = 0; round < way_back_rounds; ++round) {
    for (size_t i = sectors.size(); i-- > 0;) {
      const auto held =
          std::find_if(known.begin(), known.end(), [&](const pending_table& t) { return t.sector == sectors[i]; });
      if (held == known.end()) {
        if (!rewrite_as_held(disk, sectors[i])) return false;
        continue;
      }
      std::vector<uint8_t> bytes = held->bytes;
      if (!transfer_sector(disk, IO_WRITE, sectors[i], bytes)) return false;
    }
    if (disk->flush()) return true;
  }
  return false;
}

bool read_named_partitions(stddisk* disk, const pending_tables& pending, std::vector<named_partition>& named) {
  named.clear();
  const read_tree read(read_tables_as_written(disk, pending));
  if (!read) return false;
  visit_tree_entries(
      disk,
      [&](const tree_entry& e) {
        if (e.region->is_partition() && e.region->sector_count != 0)
          named.emplace_back(e.region->first_sector, e.region->sector_count);
        return true;
      },
      read.get());
  return every_table_read(disk, read.get());
}

bool rewrite_as_held(stddisk* disk, uint32_t sector) {
  std::vector<uint8_t> now;
  return transfer_sector(disk, IO_READ, sector, now) && transfer_sector(disk, IO_WRITE, sector, now);
}

namespace {

// The links of the chain as a fresh start reads it, the sectors given read
// as they are given there: each table's sector with the sector of the table
// that links it. False when the chain cannot be read whole: what it links
// is not known.
struct chain_link {
  uint32_t from = 0, to = 0;
};
bool read_chain_links(stddisk* disk, const pending_tables& pending, std::vector<chain_link>& links) {
  links.clear();
  const read_tree read(read_tables_as_written(disk, pending));
  if (!read) return false;
  visit_tree_tables(
      disk,
      [&](table_holder* t) {
        if (t->parent) links.push_back({t->parent->first_sector, t->first_sector});
      },
      read.get());
  return every_table_read(disk, read.get());
}

std::vector<named_partition> read_partitions(stddisk* disk, const pending_tables& pending) {
  std::vector<named_partition> named;
  read_named_partitions(disk, pending, named);
  return named;
}

// The way back of a set of table writes (table_writes.h), as a list of
// steps: each written sector gets back what it held, the last written
// first, each flushed before the next, and made again while a flush fails
// and the device lost it. A step needs the tables its sector links and
// those that link it, as the device's chain links them before the step and
// after it: where one of those is a table whose way back failed or was
// skipped, and that holds what the change wrote there (or what it holds is
// not known), the step is skipped too, so that no table that stays as the
// change left it loses the table it links or that links it; so is a step
// after which the disk breaks a rule of MBR tables it keeps before it
// while a table stays, and one that leaves the disk naming a partition
// fewer while a partition a table that stays let go of stays unnamed (the
// MBR that named a logical partition made primary before the chain let go
// of it, while the EBR that let go of it stays). A sector written twice
// gets back what it held before the later write first, and nothing while
// that one stays. Every other step goes on.
//
// What each sector holds is the record's (table_writes_done::held), and
// follows the steps: a step that failed leaves what a read gives, or
// unknown where its sector does not read.
class table_way_back {
 public:
  table_way_back(stddisk* disk, const table_write_set& set, table_writes_done& done)
      : disk_(disk), set_(set), done_(done), unreadable_(set.writes.size(), 0), came_(set.writes.size(), 0) {
    done_.held.resize(set.writes.size(), table_held::before);
    // A sector that does not read holds what the record says.
    if (done.tried && done.had < set.writes.size()) held(done.had) = read_back(done.had, held(done.had));
  }

  // Puts back write i, unless it holds what it held already (a sector that
  // cannot be read is written all the same): false when it could not, or
  // was skipped.
  bool put_back(size_t i) {
    came_[i] = 1;
    if (held(i) == table_held::before && !unreadable_[i]) return true;
    const table_write& w = set_.writes[i];
    if (w.before.empty() || needs_a_table_that_stays(i)) return false;
    bool touched = false;
    if (!put_sector_held(disk_, w.sector, w.before, &touched)) {
      // A write that failed wrote nothing; one whose flush failed left
      // what a read gives.
      if (touched) held(i) = read_back(i, table_held::unknown);
      return false;
    }
    held(i) = table_held::before;
    unreadable_[i] = 0;
    return true;
  }

 private:
  table_held& held(size_t i) { return done_.held[i]; }

  // What sector i holds now, read from the device; unreadable: what it
  // holds as far as is known.
  table_held read_back(size_t i, table_held unreadable) {
    const table_write& w = set_.writes[i];
    std::vector<uint8_t> now;
    unreadable_[i] = 0;
    if (!transfer_sector(disk_, IO_READ, w.sector, now)) {
      unreadable_[i] = 1;
      return unreadable;
    }
    if (now == w.before) return table_held::before;
    return now == w.bytes ? table_held::written : table_held::unknown;
  }

  // The sectors of the set as they are held, but for the sector of write
  // `except`, as it would be once put back.
  pending_tables as_held(size_t except) const {
    std::vector<table_held> h = done_.held;
    if (except < h.size()) h[except] = table_held::before;
    return held_tables(set_, h);
  }

  // The write of the set at the sector whose step came and that stays as
  // the change left it (or holds what is not known), if any.
  size_t staying_at(uint32_t sector) const {
    for (size_t i = 0; i < set_.writes.size(); ++i)
      if (came_[i] && done_.held[i] != table_held::before && set_.writes[i].sector == sector) return i;
    return SIZE_MAX;
  }

  // Whether write i's step needs a table that stays: a link between its
  // sector and a table that stays comes or goes with the step, or such a
  // table links it now by a link the change made there (one that table,
  // as it was, would not make), or the step breaks a rule of the tables
  // that stay (an EBR linking back a logical partition that the MBR's
  // extended partition, as the change left it, no longer holds).
  bool needs_a_table_that_stays(size_t i) {
    const uint32_t sector = set_.writes[i].sector;
    for (size_t later = i + 1; later < set_.writes.size(); ++later)
      if (set_.writes[later].sector == sector && done_.held[later] != table_held::before) return true;
    bool any = false;
    for (const table_write& w : set_.writes) any = any || (w.sector != sector && staying_at(w.sector) != SIZE_MAX);
    if (!any) return false;
    if (!step_keeps_rules(disk_, as_held(SIZE_MAX), as_held(i))) return true;
    auto touches_one_that_stays = [&](const chain_link& l) {
      return l.from != l.to &&
             ((l.to == sector && staying_at(l.from) != SIZE_MAX) || (l.from == sector && staying_at(l.to) != SIZE_MAX));
    };
    auto same = [](const chain_link& a, const chain_link& b) { return a.from == b.from && a.to == b.to; };
    // A chain that cannot be read may link anything.
    std::vector<chain_link> now, after;
    if (!read_chain_links(disk_, as_held(SIZE_MAX), now) || !read_chain_links(disk_, as_held(i), after)) return true;
    for (const chain_link& l : now)
      if (touches_one_that_stays(l) && std::none_of(after.begin(), after.end(), [&](auto& a) { return same(a, l); }))
        return true;
    for (const chain_link& l : after)
      if (touches_one_that_stays(l) && std::none_of(now.begin(), now.end(), [&](auto& n) { return same(n, l); }))
        return true;
    for (const chain_link& l : now) {
      if (l.to != sector || l.from == sector) continue;
      const size_t linking = staying_at(l.from);
      if (linking == SIZE_MAX) continue;
      std::vector<chain_link> as_it_was;
      if (!read_chain_links(disk_, as_held(linking), as_it_was) ||
          std::none_of(as_it_was.begin(), as_it_was.end(), [&](auto& w) { return same(w, l); }))
        return true;
    }
    return loses_a_partition_let_go_of(i);
  }

  // Whether write i's step leaves a partition the disk names now named by
  // no table while one the disk named before the change, and no longer
  // names, stays unnamed: the change named its data elsewhere, at the
  // partition the step would let go of.
  bool loses_a_partition_let_go_of(size_t i) const {
    const std::vector<named_partition> now = read_partitions(disk_, as_held(SIZE_MAX));
    const std::vector<named_partition> after = read_partitions(disk_, as_held(i));
    auto in = [](const std::vector<named_partition>& list, const named_partition& p) {
      return std::find(list.begin(), list.end(), p) != list.end();
    };
    if (std::all_of(now.begin(), now.end(), [&](const named_partition& p) { return in(after, p); })) return false;
    const std::vector<named_partition> as_it_was =
        read_partitions(disk_, held_tables(set_, std::vector<table_held>(set_.writes.size(), table_held::before)));
    return std::any_of(as_it_was.begin(), as_it_was.end(),
                       [&](const named_partition& p) { return !in(now, p) && !in(after, p); });
  }

  stddisk* disk_;
  const table_write_set& set_;
  table_writes_done& done_;
  std::vector<char> unreadable_;  // its sector did not read when last read
  std::vector<char> came_;        // its step came
};

}  // namespace

bool take_back_table_writes(stddisk* disk, const table_write_set& set, table_writes_done& done) {
  tables_unknown(disk, set, 0);
  table_way_back back(disk, set, done);
  bool whole = true;
  if (done.tried && done.had < set.writes.size()) whole = back.put_back(done.had);
  for (size_t i = std::min(done.had, set.writes.size()); i-- > 0;) whole = back.put_back(i) && whole;
  if (!whole) disk->way_back_failed = 1;
  return whole;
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
  table_writes_done done = put_table_writes(disk, set);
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
