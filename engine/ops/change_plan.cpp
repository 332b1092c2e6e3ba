#include "engine/ops/change_plan.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ptable/chs.h"
#include "engine/ptable/mbr.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/relayout.h"
#include "engine/ptable/table_walk.h"
#include "engine/ptable/tree_order.h"
#include "engine/resizer/error.h"
#include "engine/resizer/fs_base.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool read_sectors(stddisk* disk, uint32_t first, uint32_t count, std::vector<uint8_t>& bytes) {
  bytes.resize(size_t(count) * disk->sector_size);
  return disk->transfer(IO_READ, first, bytes.data(), count, nullptr);
}

bool within(uint64_t sector, uint64_t first, uint64_t count) { return sector >= first && sector - first < count; }

// Sectors of one place as the device holds them, and which of them could
// be read: a sector that cannot be read costs that sector alone.
struct place_read {
  std::vector<uint8_t> bytes;
  std::vector<char> known;
};

void read_place(stddisk* disk, uint64_t first, uint32_t count, uint64_t readable_end, place_read& at) {
  const uint32_t size = disk->sector_size;
  at.bytes.assign(size_t(count) * size, 0);
  at.known.assign(count, 0);
  const uint32_t readable = first >= readable_end ? 0 : uint32_t(std::min<uint64_t>(count, readable_end - first));
  for (uint32_t i = 0; i < readable;) {
    uint32_t done = 0;
    const bool read =
        disk->transfer(IO_READ, uint32_t(first + i), at.bytes.data() + size_t(i) * size, readable - i, &done);
    done = read ? readable - i : std::min(done, readable - i);
    std::fill(at.known.begin() + i, at.known.begin() + i + done, 1);
    // The sector after those that went through failed.
    i += done + 1;
  }
}

// The writes the device may fail for each piece of the source, over the
// way back and the copy to the new place together, before that piece is
// given up: a device that takes no more writes (a disk that stopped
// answering may take seconds to fail each one) is not tried sector by
// sector.
constexpr uint32_t failed_writes_per_piece = 16;

// Writes the sectors marked in wanted, from first, in runs; a sector that
// takes no write costs that sector alone, until the device failed
// failures_left writes (counted down). False when one took none.
bool write_wanted(stddisk* disk, uint32_t first, std::vector<uint8_t>& bytes, const std::vector<char>& wanted,
                  uint32_t& failures_left) {
  const uint32_t size = disk->sector_size;
  const uint32_t count = uint32_t(wanted.size());
  bool all = true;
  for (uint32_t i = 0; i < count;) {
    if (!wanted[i]) {
      ++i;
      continue;
    }
    uint32_t end = i + 1;
    while (end < count && wanted[end]) ++end;
    while (i < end) {
      if (failures_left == 0) return false;
      uint32_t done = 0;
      const uint64_t failed_before = disk->failed_writes;
      const bool written = disk->transfer(IO_WRITE, first + i, bytes.data() + size_t(i) * size, end - i, &done);
      failures_left -= uint32_t(std::min<uint64_t>(disk->failed_writes - failed_before, failures_left));
      if (written) break;
      all = false;
      i += std::min(done, end - i) + 1;
    }
    i = end;
  }
  return all;
}

// A table of the disk's chain, as a fresh start reads it now: its sector,
// and whether it holds any entry (a partition or a link) that the chain
// would lose with it.
struct table_on_disk {
  uint32_t sector = 0;
  bool holds_entries = false;
};

// The tables of the disk's chain as a fresh start reads them now. False
// when a table cannot be read that the model reads (the MBR, or an EBR
// gone bad since): what lies behind it is not known, nor whether the data
// goes over a table the chain needs. A table the model holds as unreadable
// already governs space no change goes to.
bool read_tables_on_disk(stddisk* disk, std::vector<table_on_disk>& tables) {
  tables.clear();
  std::vector<uint32_t> known_unreadable;
  if (disk->root_table())
    visit_tree_tables(disk, [&](table_holder* t) {
      if (t->flags & TABLE_READ_ERROR) known_unreadable.push_back(t->first_sector);
    });
  const read_tree read(read_tables_as_written(disk, {}));
  if (!read) return false;
  bool readable = true;
  visit_tree_tables(
      disk,
      [&](table_holder* t) {
        if ((t->flags & TABLE_READ_ERROR) &&
            (t->is_root_table() ||
             std::find(known_unreadable.begin(), known_unreadable.end(), t->first_sector) == known_unreadable.end()))
          readable = false;
        const bool entries = std::any_of(std::begin(t->slots), std::end(t->slots),
                                         [](const slot_record& rec) { return rec.entry.type != 0; });
        tables.push_back({t->first_sector, entries});
      },
      read.get());
  return readable;
}

}  // namespace

change_plan::change_plan(stddisk* disk, change_places places) : disk_(disk), places_(std::move(places)) {}

change_plan::~change_plan() = default;

bool change_plan::over_own_sectors() const {
  const change_places& p = places_;
  if (p.source_count == 0 || p.source_table > p.source_first) return false;
  const uint64_t own_count = uint64_t(p.source_first) - p.source_table + p.source_count;
  return ranges_overlap(p.source_table, uint32_t(std::min<uint64_t>(own_count, UINT32_MAX)), p.target_first,
                        p.target_count);
}

bool change_plan::prepare() {
  const change_places& p = places_;
  for (table_holder* t : tables_naming(disk_, p.target_first, p.target_count)) t->set_dirty(true);
  {
    table_write_collector collect(disk_);
    const bool composed = relayout_disk(disk_->computer, RELAYOUT_WRITE | RELAYOUT_COLLAPSE, disk_);
    tables_ = collect.take();
    if (!composed) return false;
  }
  // An EBR that holds nothing (an empty extended partition's) names no
  // partition the data could take from the chain: the data may go over
  // it before the tables let go of it. The way back puts it back all the
  // same. The order rests on the chain as the disk holds it: one that
  // cannot be read decides nothing, and the change is refused.
  std::vector<table_on_disk> on_disk;
  if (!read_tables_on_disk(disk_, on_disk)) return false;
  bool tables_first = false;
  for (const table_on_disk& t : on_disk) {
    if (!within(t.sector, p.target_first, p.target_count)) continue;
    tables_in_target_.push_back({t.sector, {}});
    tables_first = tables_first || t.holds_entries;
  }
  if (tables_first && p.source_count != 0 && tables_.writes_within(p.source_first, p.source_count)) return false;
  tables_first_ = tables_first;
  if (!check_table_writes(disk_, tables_)) return false;
  for (kept_sector& kept : tables_in_target_)
    if (!read_sectors(disk_, kept.sector, 1, kept.bytes)) return false;
  if (!over_own_sectors()) return true;
  // The sectors the data mover refits are kept as they are; the digests of
  // the rest come from the copy's own read.
  for (uint32_t offset : p.refitted) {
    if (offset >= p.source_count) continue;
    kept_sector kept{p.source_first + offset, {}};
    if (!read_sectors(disk_, kept.sector, 1, kept.bytes)) return false;
    refitted_.push_back(std::move(kept));
  }
  digests_ = std::make_unique<source_digests>(p.source_count, disk_->sector_size, p.refitted);
  return true;
}

change_outcome change_plan::run(const std::function<data_move(source_read_observer*)>& move_data) {
  if (tables_first_) {
    tables_done_ = put_table_writes(disk_, tables_, false);
    if (!tables_done_.all_of(tables_)) return copy_after_all(go_back(change_outcome::failed), move_data);
  }
  data_started_ = true;
  const data_move moved = move_data(digests_.get());
  data_written_ = moved.written;
  // The data's flush ends the change where the tables went first: where it
  // failed and the device kept every write all the same (a read after a
  // failed flush gives what the device holds), the change is on the disk.
  if (moved.error == resizer::text_flush_failed && tables_first_ && target_holds_data()) {
    data_moved_ = true;
    return change_outcome::done;
  }
  if (moved.error) {
    // A flush of the data that failed is a step that failed like any other;
    // what the device kept of the copy's writes is not known then.
    copy_flush_failed_ = moved.error == resizer::text_flush_failed;
    const bool cancelled = resizer::error_code_of(moved.error) == ERR_CANCELED;
    return copy_after_all(go_back(cancelled ? change_outcome::cancelled : change_outcome::failed), move_data);
  }
  data_moved_ = true;
  if (!tables_first_) {
    tables_done_ = put_table_writes(disk_, tables_);
    if (!tables_done_.all_of(tables_)) return go_back(change_outcome::failed);
  }
  return change_outcome::done;
}

void change_plan::settle() { settle_table_writes(disk_, tables_); }

// Tables that went first and name the new place, where the way back could
// not take them back, can name the data only once it is there: it goes
// there after all, from the source the way back made whole, past each
// sector the device fails, which it costs alone.
change_outcome change_plan::copy_after_all(change_outcome back,
                                           const std::function<data_move(source_read_observer*)>& move_data) {
  if (back != change_outcome::way_back_failed || !tables_first_ || data_moved_ || !device_names_target_alone())
    return back;
  // What the way back left of each piece's failed writes bounds the copy.
  uint64_t failures_left = 0;
  for (uint32_t piece = 0; piece < source_pieces(); ++piece) failures_left += piece_failures_left(piece);
  struct passing_failures {
    stddisk* disk;
    passing_failures(stddisk* d, int64_t shift, uint64_t failures_left) : disk(d) {
      disk->passing_failed_sectors = 1;
      disk->passing_shift = shift;
      disk->passing_unread.clear();
      disk->passing_write_failures_left = failures_left;
    }
    ~passing_failures() {
      disk->passing_failed_sectors = 0;
      disk->passing_unread.clear();
      disk->passing_write_failures_left = 0;
    }
  } passing(disk_, int64_t(places_.target_first) - places_.source_first, failures_left);
  data_started_ = true;
  const data_move moved = move_data(nullptr);
  data_written_ = moved.written;
  data_moved_ = moved.error == nullptr;
  return back;
}

change_outcome change_plan::go_back(change_outcome failure) {
  disk_->tables_unknown = 1;
  bool back;
  if (over_own_sectors()) {
    // The tables can go back only after the data: where one of them takes
    // no write, or a table of the disk the data went over cannot be read
    // or written (the old chain needs it), and the tables on the device
    // name the new place already, they stay: the data is left there when
    // it is all there, and where the tables went first, the source is
    // made whole for the copy to go there after all.
    if (device_names_target_alone() &&
        (!check_table_writes_back(disk_, tables_, tables_done_) || !tables_in_target_take_writes())) {
      if (!data_moved_ && tables_first_ && data_started_) take_back_own_data(false);
      if (data_moved_ || tables_first_) {
        disk_->way_back_failed = 1;
        return change_outcome::way_back_failed;
      }
    }
    // Put back as far as it could be, the source is what the old tables
    // name best.
    const bool data_back = take_back_own_data(true);
    back = take_back_tables() && data_back;
  } else {
    const bool tables_back = take_back_tables();
    back = put_back_tables_in_target(tables_back) && tables_back;
  }
  if (back) return failure;
  disk_->way_back_failed = 1;
  return change_outcome::way_back_failed;
}

size_t change_plan::tables_tried() const {
  return std::min(tables_done_.had + (tables_done_.tried ? 1 : 0), tables_.writes.size());
}

// The partitions the tables on the device name, read as a fresh start
// reads them (the MBR's primary partitions and the logical ones of its
// extended partition's chain), each by its first sector and count: the
// change's own tables as the record of its writes says the device holds
// them, which a table that no longer reads does not change, the others
// from the disk. False when a table the record does not know cannot be
// read, which may name anything.
bool change_plan::partitions_on_device(std::vector<std::pair<uint64_t, uint64_t>>& named) {
  return read_named_partitions(disk_, held_tables(tables_, tables_done_.held), named);
}

// Whether the tables on the device name the target with the data's place
// and size, and no other partition over it.
bool change_plan::device_names_target_alone() {
  std::vector<std::pair<uint64_t, uint64_t>> named;
  if (!partitions_on_device(named)) return false;
  const uint64_t first = places_.target_first, count = places_.target_count;
  bool target = false;
  for (const auto& [start, size] : named) {
    if (start == first && size == count)
      target = true;
    else if (start < first + count && first < start + size)
      return false;
  }
  return target;
}

bool change_plan::take_back_tables() {
  if (tables_done_.had == 0 && !tables_done_.tried) return true;
  return take_back_table_writes(disk_, tables_, tables_done_);
}

// The disk's tables the copy went over get back what they held; where the
// change's tables did not all go back, only those over which the tables on
// the device name no partition (whose data the copy may be now).
bool change_plan::put_back_tables_in_target(bool tables_back) {
  if (!data_started_) return true;
  std::vector<std::pair<uint64_t, uint64_t>> named;
  const bool named_known = tables_back || partitions_on_device(named);
  bool all = true;
  for (const kept_sector& kept : tables_in_target_) {
    if (!written_over(kept.sector)) continue;
    const bool under_a_partition = !named_known || std::any_of(named.begin(), named.end(), [&](const auto& n) {
      return within(kept.sector, n.first, n.second);
    });
    if (under_a_partition || !put_sector_held(disk_, kept.sector, kept.bytes)) all = false;
  }
  return all;
}

// The way back of the data of a move over its own sectors (see the header):
// the source's pieces put back where the device lacks them, then the
// disk's tables in the target and the sectors the data mover refitted, all
// flushed and read again, in rounds while a flush fails. Only sectors that
// differ from what they are to hold, or cannot be read, are written: one
// that fails its writes but holds its data already is no loss. A sector
// that cannot be put back stops nothing: the more of the source holds its
// data again, the less is lost. A sector of the source that a table of the
// plan went over (the new EBR of a logical partition moved up, or of a
// primary made logical) and that links the chain on is left to the tables'
// way back, which gives it its data after the table that links it let go
// of it: put back before, it would cut the chain there, with every
// partition after it, should the way back stop between. One that links
// nothing ends the chain either way.
bool change_plan::take_back_own_data(bool tables_in_target) {
  if (!data_started_) return true;
  // A failed flush drops what the kernel's cache holds of the disk: the
  // reads below give what the device has. Once this one went through, the
  // device holds every write the copy was told went through, unless the
  // copy's own flush failed, which may have lost them.
  const bool flushed = disk_->flush();
  copy_on_device_ = data_moved_ || (flushed && !copy_flush_failed_);
  for (int round = 0; round < way_back_rounds; ++round) {
    bool whole = true;
    const uint32_t pieces = digests_->pieces();
    const bool moved_up = places_.target_first > places_.source_first;
    for (uint32_t n = 0; n < pieces; ++n)
      whole = put_back_source_piece(moved_up ? n : pieces - 1 - n, round == 0) && whole;
    if (tables_in_target)
      for (const kept_sector& kept : tables_in_target_)
        if (!table_goes_back_at(kept.sector)) whole = put_back_sector(kept) && whole;
    for (const kept_sector& kept : refitted_)
      if (!table_goes_back_at(kept.sector)) whole = put_back_sector(kept) && whole;
    if (!disk_->flush()) continue;
    if (!whole) break;
    // Flushed: what the device holds now is read once more.
    for (uint32_t piece = 0; piece < pieces && whole; ++piece) whole = source_piece_whole(piece);
    for (const kept_sector& kept : refitted_)
      if (whole && !table_goes_back_at(kept.sector)) whole = holds_kept(kept);
    if (whole) return true;
  }
  source_lost_ = true;
  return false;
}

// Whether the target's place holds the whole of the source's data, as the
// copy read it (by the digests of a move over its own sectors, or from the
// source itself otherwise); the sectors the data mover refits aside.
bool change_plan::target_holds_data() {
  const change_places& p = places_;
  if (p.source_count == 0 || p.source_count > p.target_count) return false;
  auto refitted = [&](uint32_t offset) {
    return std::find(p.refitted.begin(), p.refitted.end(), offset) != p.refitted.end();
  };
  const uint32_t size = disk_->sector_size;
  const uint64_t target_end = uint64_t(p.target_first) + p.target_count;
  if (digests_) {
    for (uint32_t piece = 0; piece < digests_->pieces(); ++piece) {
      uint32_t from = 0, to = 0;
      if (!digests_->read_run(piece, from, to) || from != digests_->piece_first(piece) ||
          to - from != digests_->piece_count(piece))
        return false;
      place_read at_target;
      read_place(disk_, uint64_t(p.target_first) + from, to - from, target_end, at_target);
      for (uint32_t i = 0; i < to - from; ++i)
        if (!at_target.known[i] && !digests_->left_out(from + i)) return false;
      if (!digests_->holds(piece, at_target.bytes.data())) return false;
    }
    return true;
  }
  constexpr uint32_t run = 2048;
  for (uint32_t at = 0; at < p.source_count; at += run) {
    const uint32_t count = std::min(run, p.source_count - at);
    std::vector<uint8_t> source, target;
    if (!read_sectors(disk_, p.source_first + at, count, source) ||
        !read_sectors(disk_, p.target_first + at, count, target))
      return false;
    for (uint32_t i = 0; i < count; ++i)
      if (!refitted(at + i) &&
          std::memcmp(source.data() + size_t(i) * size, target.data() + size_t(i) * size, size) != 0)
        return false;
  }
  return true;
}

// Whether each table of the disk that the copy went over reads and takes a
// write: written as the device holds it, and flushed, again while the flush
// fails.
bool change_plan::tables_in_target_take_writes() {
  for (int round = 0; round < way_back_rounds; ++round) {
    for (const kept_sector& kept : tables_in_target_)
      if (written_over(kept.sector) && !rewrite_as_held(disk_, kept.sector)) return false;
    if (disk_->flush()) return true;
  }
  return false;
}

// A kept sector is written back unless it holds its bytes already.
bool change_plan::put_back_sector(const kept_sector& kept) {
  if (holds_kept(kept)) return true;
  std::vector<uint8_t> copy = kept.bytes;
  return disk_->transfer(IO_WRITE, kept.sector, copy.data(), 1, nullptr);
}

bool change_plan::holds_kept(const kept_sector& kept) {
  std::vector<uint8_t> now;
  return read_sectors(disk_, kept.sector, 1, now) && now == kept.bytes;
}

// Whether the copy wrote over the source's sector (in its window at the
// target's place), failing or not.
bool change_plan::written_over(uint64_t sector) const {
  const uint64_t written_first = uint64_t(places_.target_first) + data_written_.first;
  const uint64_t written_count = data_written_.empty() ? 0 : uint64_t(data_written_.end) - data_written_.first;
  return within(sector, written_first, written_count);
}

// The table of the plan tried at the sector, if it lies in the source: what
// it held before the table went over it is what the source held there.
const table_write* change_plan::table_tried_at(uint64_t sector) const {
  for (size_t t = 0; t < tables_tried(); ++t) {
    const table_write& w = tables_.writes[t];
    if (w.sector == sector && w.before.size() == disk_->sector_size) return &w;
  }
  return nullptr;
}

// Each piece of the source that the copy wrote over gets back what the
// device lacks of it, in the order that reads every piece before a piece
// put back goes over it. Its data is found at one of three places, the
// first its digest says holds it: the source's place as it is (the copy's
// writes did not reach the device), the source's place with the sectors
// the copy wrote over taken from the target's (where the copy had put
// them first), or the target's place alone (where a sector of the source
// cannot be read, and the target holds the whole piece). The sectors that
// differ from that, or cannot be read, are written; but for those the data
// mover refits, which the kept ones give back, and those left to the
// tables' way back. Where no place holds the piece whole by its digest,
// because a sector cannot be read at either place, and the device holds
// every write of the copy (it flushed since), the sectors the copy wrote
// over are put back from the target's place all the same, but that one:
// the way back failed, but for that sector alone. False when the piece is
// not put back whole, or a write failed.
bool change_plan::put_back_source_piece(uint32_t piece, bool first_round) {
  const change_places& p = places_;
  if (piece_failures_left(piece) == 0) return false;
  const uint32_t size = disk_->sector_size;
  const uint32_t piece_first = p.source_first + digests_->piece_first(piece);
  const uint32_t piece_count = digests_->piece_count(piece);
  uint32_t from = 0, to = 0;
  const bool run_known = digests_->read_run(piece, from, to);
  const uint32_t first = p.source_first + from, count = to - from;
  // Every sector the copy wrote over it read before: one outside the run
  // read cannot be found again.
  bool gone_over = false;
  for (uint32_t i = 0; i < piece_count; ++i) {
    const uint64_t sector = uint64_t(piece_first) + i;
    const bool over = written_over(sector) || table_tried_at(sector);
    if (!over) continue;
    if (!run_known || !within(sector, first, count)) return false;
    gone_over = true;
  }
  if (!gone_over) return true;

  place_read at_source, at_target;
  read_place(disk_, first, count, uint64_t(disk_->last_sector) + 1, at_source);
  read_place(disk_, uint64_t(p.target_first) + from, count, uint64_t(p.target_first) + p.target_count, at_target);

  enum class found_at { source, written_over_from_target, target };
  std::vector<uint8_t> held(size_t(count) * size);
  std::vector<char> held_known(count);
  auto compose = [&](found_at where) {
    bool all = true;
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* to_sector = held.data() + size_t(i) * size;
      const uint64_t sector = uint64_t(first) + i;
      if (const table_write* w = table_tried_at(sector)) {
        std::memcpy(to_sector, w->before.data(), size);
        held_known[i] = 1;
        continue;
      }
      const bool from_target =
          where == found_at::target || (where == found_at::written_over_from_target && written_over(sector));
      const place_read& place = from_target ? at_target : at_source;
      std::memcpy(to_sector, place.bytes.data() + size_t(i) * size, size);
      held_known[i] = place.known[i] || digests_->left_out(from + i);
      all = all && held_known[i];
    }
    return all;
  };
  bool found = false;
  for (found_at where : {found_at::source, found_at::written_over_from_target, found_at::target})
    if (compose(where) && digests_->holds(piece, held.data())) {
      found = true;
      break;
    }
  if (!found) {
    if (!first_round || !copy_on_device_) return false;
    compose(found_at::written_over_from_target);
  }
  std::vector<char> wanted(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t sector = uint64_t(first) + i;
    if (!held_known[i] || digests_->left_out(from + i) || table_goes_back_at(sector)) continue;
    wanted[i] = !at_source.known[i] ||
                std::memcmp(at_source.bytes.data() + size_t(i) * size, held.data() + size_t(i) * size, size) != 0;
  }
  uint32_t& failures_left = piece_failures_left(piece);
  return write_wanted(disk_, first, held, wanted, failures_left) && found;
}

// The pieces of the source, as the digests take them (of a move apart too,
// which keeps none).
uint32_t change_plan::source_pieces() const {
  return std::max<uint32_t>(1, source_digests::pieces_for(places_.source_count, disk_->sector_size));
}

uint32_t& change_plan::piece_failures_left(uint32_t piece) {
  if (piece_failures_left_.empty()) piece_failures_left_.assign(source_pieces(), failed_writes_per_piece);
  return piece_failures_left_[piece];
}

// Whether the table of the plan tried at the sector links a table after
// it: the tables' way back puts back what the sector held, once the table
// that links it let go of it.
bool change_plan::table_goes_back_at(uint64_t sector) const {
  const table_write* w = table_tried_at(sector);
  if (!w) return false;
  const table_sector table = load_table_sector(w->bytes.data());
  return std::any_of(std::begin(table.entries), std::end(table.entries),
                     [](const partition_entry& e) { return is_extended_type(e.type); });
}

// Whether the source's place holds the piece's data the copy read, the
// sectors left to the tables' way back counted as they will be: true for a
// piece the copy did not write over.
bool change_plan::source_piece_whole(uint32_t piece) {
  const uint32_t piece_first = places_.source_first + digests_->piece_first(piece);
  bool gone_over = false;
  for (uint32_t i = 0; i < digests_->piece_count(piece) && !gone_over; ++i)
    gone_over = written_over(uint64_t(piece_first) + i) || table_tried_at(uint64_t(piece_first) + i);
  if (!gone_over) return true;
  uint32_t from = 0, to = 0;
  if (!digests_->read_run(piece, from, to)) return false;
  const uint32_t first = places_.source_first + from, count = to - from;
  const uint32_t size = disk_->sector_size;
  place_read at_source;
  read_place(disk_, first, count, uint64_t(disk_->last_sector) + 1, at_source);
  for (uint32_t i = 0; i < count; ++i) {
    if (digests_->left_out(from + i)) continue;
    if (table_goes_back_at(uint64_t(first) + i))
      std::memcpy(at_source.bytes.data() + size_t(i) * size, table_tried_at(uint64_t(first) + i)->before.data(), size);
    else if (!at_source.known[i])
      return false;
  }
  return digests_->holds(piece, at_source.bytes.data());
}
