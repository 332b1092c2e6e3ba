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

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A piece of the source whose digest the way back compares: at least this
// many bytes, and no more pieces than this, so that a source of any size
// keeps its digests in half a megabyte and the way back its piece in a
// buffer of a few dozen megabytes at most.
constexpr uint32_t least_piece_bytes = 512 * 1024;
constexpr uint64_t most_pieces = 65536;

// The times the way back of the data reads what the device holds and puts
// back what it lacks, while flushes fail.
constexpr int data_way_back_rounds = 3;

// A digest of a piece of data, to tell whether the device still holds it:
// a multiply-xorshift over its 64-bit words, quick enough to keep pace with
// a disk. Sector sizes are multiples of 8 bytes.
uint64_t digest_words(const uint8_t* bytes, size_t size) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ size;
  for (size_t i = 0; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  return h;
}

bool read_sectors(stddisk* disk, uint32_t first, uint32_t count, std::vector<uint8_t>& bytes) {
  bytes.resize(size_t(count) * disk->sector_size);
  return disk->transfer(IO_READ, first, bytes.data(), count, nullptr);
}

bool write_sectors(stddisk* disk, uint32_t first, uint32_t count, std::vector<uint8_t>& bytes) {
  return disk->transfer(IO_WRITE, first, bytes.data(), count, nullptr);
}

bool within(uint64_t sector, uint64_t first, uint64_t count) { return sector >= first && sector - first < count; }

// A table of the disk's chain, as a fresh start reads it now: its sector,
// and whether it holds any entry (a partition or a link) that the chain
// would lose with it.
struct table_on_disk {
  uint32_t sector = 0;
  bool holds_entries = false;
};

std::vector<table_on_disk> tables_on_disk(stddisk* disk) {
  std::vector<table_on_disk> tables;
  table_holder* read = read_tables_as_written(disk, {});
  if (!read) return tables;
  visit_tree_tables(
      disk,
      [&tables](table_holder* t) {
        const bool entries = std::any_of(std::begin(t->slots), std::end(t->slots),
                                         [](const slot_record& rec) { return rec.entry.type != 0; });
        tables.push_back({t->first_sector, entries});
      },
      read);
  destroy_holder_tree(read);
  return tables;
}

}  // namespace

change_plan::change_plan(stddisk* disk, change_places places) : disk_(disk), places_(std::move(places)) {}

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
  // same.
  bool tables_first = false;
  for (const table_on_disk& t : tables_on_disk(disk_)) {
    if (!within(t.sector, p.target_first, p.target_count)) continue;
    tables_in_target_.push_back({t.sector, {}});
    tables_first = tables_first || t.holds_entries;
  }
  if (tables_first && p.source_count != 0 && tables_.writes_within(p.source_first, p.source_count)) return false;
  tables_first_ = tables_first;
  if (!check_table_writes(disk_, tables_)) return false;
  for (kept_sector& kept : tables_in_target_)
    if (!read_sectors(disk_, kept.sector, 1, kept.bytes)) return false;
  return !over_own_sectors() || read_source_digests();
}

// The source of a move over its own sectors, read whole before anything is
// written: a digest of each piece, and the sectors the data mover refits
// as they are. A source that cannot be read whole cannot be moved whole
// either, and is better found so before anything was changed.
bool change_plan::read_source_digests() {
  const change_places& p = places_;
  const uint32_t size = disk_->sector_size;
  const uint64_t least = std::max<uint32_t>(least_piece_bytes / size, 1);
  piece_sectors_ = uint32_t(std::max<uint64_t>(least, (uint64_t(p.source_count) + most_pieces - 1) / most_pieces));
  for (uint32_t offset : p.refitted) {
    if (offset >= p.source_count) continue;
    kept_sector kept{p.source_first + offset, {}};
    if (!read_sectors(disk_, kept.sector, 1, kept.bytes)) return false;
    refitted_.push_back(std::move(kept));
  }
  const uint32_t pieces = uint32_t((uint64_t(p.source_count) + piece_sectors_ - 1) / piece_sectors_);
  digests_.resize(pieces);
  std::vector<uint8_t> bytes;
  for (uint32_t piece = 0; piece < pieces; ++piece) {
    if (!read_sectors(disk_, p.source_first + piece * piece_sectors_, piece_count(piece), bytes)) return false;
    digests_[piece] = digest_of(piece, bytes);
  }
  return true;
}

uint32_t change_plan::piece_count(uint32_t piece) const {
  return std::min(piece_sectors_, places_.source_count - piece * piece_sectors_);
}

// The digest of a piece read at either place; the sectors the data mover
// refits count as zeros, which they are compared without.
uint64_t change_plan::digest_of(uint32_t piece, const std::vector<uint8_t>& bytes) const {
  const uint32_t size = disk_->sector_size;
  const uint64_t first = uint64_t(piece) * piece_sectors_;
  std::vector<uint8_t> compared;
  const std::vector<uint8_t>* data = &bytes;
  for (uint32_t offset : places_.refitted) {
    if (!within(offset, first, piece_count(piece))) continue;
    if (data == &bytes) {
      compared = bytes;
      data = &compared;
    }
    std::memset(compared.data() + size_t(offset - first) * size, 0, size);
  }
  return digest_words(data->data(), data->size());
}

change_outcome change_plan::run(const std::function<data_move()>& move_data) {
  if (tables_first_) {
    tables_done_ = put_table_writes(disk_, tables_);
    if (!tables_done_.all_of(tables_)) {
      const change_outcome back = go_back(change_outcome::failed);
      // Tables that name the new place and take no write back can name the
      // data only once it is there: it goes there after all.
      if (back == change_outcome::way_back_failed && device_names_target_alone()) {
        data_started_ = true;
        data_written_ = move_data().written;
      }
      return back;
    }
  }
  data_started_ = true;
  const data_move moved = move_data();
  data_written_ = moved.written;
  if (moved.error) {
    // A flush of the data that failed is a step that failed like any other.
    const bool cancelled = resizer::error_code_of(moved.error) == ERR_CANCELED;
    return go_back(cancelled ? change_outcome::cancelled : change_outcome::failed);
  }
  data_moved_ = true;
  if (!tables_first_) {
    tables_done_ = put_table_writes(disk_, tables_);
    if (!tables_done_.all_of(tables_)) return go_back(change_outcome::failed);
  }
  return change_outcome::done;
}

void change_plan::settle() { settle_table_writes(disk_, tables_); }

change_outcome change_plan::go_back(change_outcome failure) {
  disk_->tables_unknown = 1;
  bool back;
  if (over_own_sectors()) {
    // The tables can go back only after the data: where one of them takes
    // no write, and the data is all at its new place, which the tables on
    // the device name already, it is left there.
    if (data_moved_ && !check_table_writes_back(disk_, tables_, tables_done_) && device_names_target_alone()) {
      disk_->way_back_failed = 1;
      return change_outcome::way_back_failed;
    }
    // Put back as far as it could be, the source is what the old tables
    // name best.
    const bool data_back = take_back_own_data();
    back = take_back_tables() && data_back;
  } else {
    back = take_back_tables() && put_back_tables_in_target();
  }
  if (back) return failure;
  disk_->way_back_failed = 1;
  return change_outcome::way_back_failed;
}

size_t change_plan::tables_tried() const {
  return std::min(tables_done_.had + (tables_done_.tried ? 1 : 0), tables_.writes.size());
}

// Whether the tables on the device, read as a fresh start reads them (the
// MBR's primary partitions and the logical ones of its extended partition's
// chain), name the target with the data's place and size, and no other
// partition over it.
bool change_plan::device_names_target_alone() {
  table_holder* read = read_tables_as_written(disk_, {});
  if (!read) return false;
  const uint64_t first = places_.target_first, count = places_.target_count;
  bool named = false;
  bool other = false;
  // A table that could not be read may name anything.
  visit_tree_tables(
      disk_, [&other](table_holder* t) { other = other || (t->flags & TABLE_READ_ERROR); }, read);
  visit_tree_entries(
      disk_,
      [&](const tree_entry& e) {
        if (!e.region->is_partition()) return true;
        const uint64_t start = e.region->first_sector, size = e.region->sector_count;
        if (start == first && size == count)
          named = true;
        else if (size != 0 && start < first + count && first < start + size)
          other = true;
        return true;
      },
      read);
  destroy_holder_tree(read);
  return named && !other;
}

bool change_plan::take_back_tables() {
  if (tables_done_.had == 0 && !tables_done_.tried) return true;
  return take_back_table_writes(disk_, tables_, tables_done_);
}

// The disk's tables the copy went over get back what they held.
bool change_plan::put_back_tables_in_target() {
  if (!data_started_) return true;
  const uint64_t written_first = uint64_t(places_.target_first) + data_written_.first;
  const uint64_t written_count = data_written_.empty() ? 0 : uint64_t(data_written_.end) - data_written_.first;
  for (const kept_sector& kept : tables_in_target_)
    if (within(kept.sector, written_first, written_count) && !write_sector_flushed(disk_, kept.sector, kept.bytes))
      return false;
  return true;
}

// The way back of the data of a move over its own sectors (see the header):
// the source's pieces put back where the device lacks them, then the
// disk's tables in the target and the sectors the data mover refitted, all
// flushed and read again, in rounds while a flush fails. Only sectors that
// differ from what they are to hold are written: one that fails its writes
// but holds its data already is no loss. A sector that cannot be put back
// stops nothing: the more of the source holds its data again, the less is
// lost. A sector of the source that a table of the plan went over (the new
// EBR of a logical partition moved up, or of a primary made logical) and
// that links the chain on is left to the tables' way back, which gives it
// its data after the table that links it let go of it: put back before, it
// would cut the chain there, with every partition after it, should the way
// back stop between. One that links nothing ends the chain either way.
bool change_plan::take_back_own_data() {
  if (!data_started_) return true;
  // A failed flush drops what the kernel's cache holds of the disk: the
  // reads below give what the device has.
  disk_->flush();
  for (int round = 0; round < data_way_back_rounds; ++round) {
    bool whole = put_back_source_pieces();
    for (const kept_sector& kept : tables_in_target_)
      if (!table_goes_back_at(kept.sector)) whole = put_back_sector(kept) && whole;
    for (const kept_sector& kept : refitted_)
      if (!table_goes_back_at(kept.sector)) whole = put_back_sector(kept) && whole;
    if (!disk_->flush()) continue;
    if (!whole) break;
    // Flushed: what the device holds now is read once more.
    std::vector<uint8_t> bytes;
    for (uint32_t piece = 0; piece < digests_.size() && whole; ++piece)
      whole = !written_over(piece) || source_piece_whole(piece, bytes);
    if (whole) return true;
  }
  source_lost_ = true;
  return false;
}

// A kept sector is written back unless it holds its bytes already.
bool change_plan::put_back_sector(const kept_sector& kept) {
  std::vector<uint8_t> now;
  if (read_sectors(disk_, kept.sector, 1, now) && now == kept.bytes) return true;
  std::vector<uint8_t> copy = kept.bytes;
  return write_sectors(disk_, kept.sector, 1, copy);
}

// Each piece of the source the copy could have gone over that no longer
// holds its data gets it back, in the order that reads every piece before
// a piece put back goes over it. A sector of the source the copy wrote over
// has its data at the new place, where the copy put it before: the piece
// as the device holds it, with those sectors taken from the new place, is
// what the source held when its digest says so, and the sectors that differ
// from that are written (but for those the data mover refits, which the
// kept ones give back). False when a piece's data is not found so, or a
// write failed.
bool change_plan::put_back_source_pieces() {
  const change_places& p = places_;
  const uint32_t pieces = uint32_t(digests_.size());
  const uint32_t size = disk_->sector_size;
  const bool moved_up = p.target_first > p.source_first;
  const uint64_t written_first = uint64_t(p.target_first) + data_written_.first;
  const uint64_t written_count = data_written_.empty() ? 0 : uint64_t(data_written_.end) - data_written_.first;
  std::vector<uint8_t> now, copied;
  bool whole = true;
  for (uint32_t n = 0; n < pieces; ++n) {
    const uint32_t piece = moved_up ? n : pieces - 1 - n;
    if (!written_over(piece) || source_piece_whole(piece, now)) continue;
    const uint32_t first = p.source_first + piece * piece_sectors_;
    const uint32_t count = piece_count(piece);
    const uint64_t copy_first = uint64_t(p.target_first) + uint64_t(piece) * piece_sectors_;
    if (now.empty() || copy_first + count > uint64_t(p.target_first) + p.target_count ||
        !read_sectors(disk_, uint32_t(copy_first), count, copied)) {
      whole = false;
      continue;
    }
    std::vector<uint8_t> held = now;
    for (uint32_t i = 0; i < count; ++i)
      if (within(uint64_t(first) + i, written_first, written_count))
        std::memcpy(held.data() + size_t(i) * size, copied.data() + size_t(i) * size, size);
    // A table the plan wrote among the source's sectors (the new EBR of a
    // logical partition moved up) went over what it held then; the tables'
    // way back gives it back.
    for (size_t t = 0; t < tables_tried(); ++t) {
      const table_write& w = tables_.writes[t];
      if (within(w.sector, first, count) && w.before.size() == size)
        std::memcpy(held.data() + size_t(w.sector - first) * size, w.before.data(), size);
    }
    if (digest_of(piece, held) != digests_[piece]) {
      whole = false;
      continue;
    }
    auto differs = [&](uint32_t i) {
      const bool refitted =
          std::any_of(refitted_.begin(), refitted_.end(), [&](const kept_sector& k) { return k.sector == first + i; });
      return !refitted && !table_goes_back_at(first + i) &&
             std::memcmp(now.data() + size_t(i) * size, held.data() + size_t(i) * size, size) != 0;
    };
    for (uint32_t i = 0; i < count;) {
      if (!differs(i)) {
        ++i;
        continue;
      }
      uint32_t end = i + 1;
      while (end < count && differs(end)) ++end;
      if (!disk_->transfer(IO_WRITE, first + i, held.data() + size_t(i) * size, end - i, nullptr)) whole = false;
      i = end;
    }
  }
  return whole;
}

// Whether the copy could have gone over the piece: it lies in the target.
bool change_plan::written_over(uint32_t piece) const {
  const change_places& p = places_;
  return ranges_overlap(p.source_first + piece * piece_sectors_, piece_count(piece), p.target_first, p.target_count);
}

// Whether a table of the plan that was tried is written at the sector and
// links a table after it: the tables' way back puts back what the sector
// held, once the table that links it let go of it.
bool change_plan::table_goes_back_at(uint64_t sector) const {
  for (size_t t = 0; t < tables_tried(); ++t) {
    const table_write& w = tables_.writes[t];
    if (w.sector != sector || w.before.size() != disk_->sector_size) continue;
    const table_sector table = load_table_sector(w.bytes.data());
    return std::any_of(std::begin(table.entries), std::end(table.entries),
                       [](const partition_entry& e) { return is_extended_type(e.type); });
  }
  return false;
}

// Reads the piece at the source's place into bytes: whether it holds the
// piece's data there, the refitted sectors as they were, the sectors left
// to the tables' way back counted as they will be.
bool change_plan::source_piece_whole(uint32_t piece, std::vector<uint8_t>& bytes) {
  const change_places& p = places_;
  const uint32_t first = p.source_first + piece * piece_sectors_;
  const uint32_t count = piece_count(piece);
  if (!read_sectors(disk_, first, count, bytes)) {
    bytes.clear();
    return false;
  }
  const uint32_t size = disk_->sector_size;
  for (size_t t = 0; t < tables_tried(); ++t) {
    const table_write& w = tables_.writes[t];
    if (within(w.sector, first, count) && table_goes_back_at(w.sector))
      std::memcpy(bytes.data() + size_t(w.sector - first) * size, w.before.data(), size);
  }
  if (digest_of(piece, bytes) != digests_[piece]) return false;
  for (const kept_sector& kept : refitted_)
    if (within(kept.sector, first, count) &&
        std::memcmp(bytes.data() + size_t(kept.sector - first) * size, kept.bytes.data(), size) != 0)
      return false;
  return true;
}
