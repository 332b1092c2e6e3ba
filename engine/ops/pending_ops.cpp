#include "engine/ops/pending_ops.h"

#include "engine/model/disk.h"
#include "engine/model/lookups.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/read_speed.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

// The operations the estimate knows; any other code costs nothing but the
// minimum.
enum : uint32_t {
  op_set_active = 2,
  op_modify = 6,  // move or resize in place
  op_copy = 7,
  op_create = 9,
  op_delete = 10,
  op_init_disk = 27,
  op_copy_disk = 29,
  op_copy_mbr = 30,
  op_set_hidden = 36,
  op_set_label = 39,
  op_set_lba_type_mode = 40,
  op_set_type = 48,
  op_wipe = 51,
  op_set_slot = 53,
  op_copy_disk_partition = 55,  // one partition of a disk copy
  op_reset_kind = 56,
  op_recover = 74,
  op_batch_disk = 81,
  op_batch_partition = 84,
};

// What a new raw file system costs to write: the wipe's 136 sectors at its
// start and one at its end.
constexpr uint64_t raw_format_sectors = 137;
constexpr uint32_t default_sector_size = 512;
constexpr uint64_t ms_per_second = 1000;

constexpr uint64_t saturated = std::numeric_limits<uint64_t>::max();

uint64_t add(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? saturated : r;
}

uint64_t mul(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? saturated : r;
}

uint64_t sub(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

// sectors of sector_size bytes at speed bytes per second. A saturated
// product stays above every 32-bit cost after the division.
uint64_t milliseconds(uint32_t sector_size, uint64_t sectors, uint64_t speed) {
  return mul(mul(sector_size, sectors), ms_per_second) / std::max<uint64_t>(speed, 1);
}

uint64_t table_count(const stddisk* disk) {
  uint64_t n = 0;
  for (const holder* h = disk ? disk->first_holder : nullptr; h; h = h->next)
    if (h->is_table()) ++n;
  return n;
}

// One snapshot's side of the estimate. A missing snapshot is a holder of 0
// sectors with kind 0 on no disk.
struct side_figures {
  const stddisk* disk = nullptr;
  uint64_t tables_twice = 0;  // every table is read and written back
  bool raw = false;
  uint64_t size = 0;  // the file system's size in sectors
  uint64_t free = 0;
  uint64_t used = 0;
  uint64_t first = 0;
  uint64_t count = 0;
  // Bytes per second. A disk not measured yet reads at 1; this system never
  // measures writes, so they go at the read speed.
  uint64_t read_speed = 1;
  uint64_t write_speed = 1;
};

side_figures figures_of(const holder_snapshot* s, uint32_t argument) {
  side_figures f;
  const uint32_t kind = s ? s->info.kind : 0;
  f.raw = kind == 0 && argument == 0;
  if (!s) return f;
  stddisk* disk = s->disk_id ? find_disk_by_id(s->disk_id) : nullptr;
  f.disk = disk;
  f.tables_twice = mul(2, table_count(f.disk));
  f.size = s->info.size_in_sectors;
  f.free = f.raw ? 0 : mul(s->info.free_blocks, s->info.sectors_per_block);
  f.used = sub(f.size, f.free);
  f.first = s->first_sector;
  f.count = s->sector_count;
  if (disk) f.read_speed = std::max<uint64_t>(settled_read_rate(disk), 1);
  f.write_speed = f.read_speed;
  return f;
}

uint64_t overlap_of(const side_figures& a, const side_figures& b) {
  const uint64_t first = std::max(a.first, b.first);
  const uint64_t end = std::min(a.first + a.count, b.first + b.count);
  return end > first ? end - first : 0;
}

// Sectors each part of the operation moves.
struct sector_amounts {
  uint64_t written_after = 0;  // on the after snapshot's disk
  uint64_t read_after = 0;
  uint64_t written_before = 0;  // on the before snapshot's disk
  uint64_t read_before = 0;
  uint64_t batch = 0;  // handed to the batch run, at the batch value
};

sector_amounts amounts_of(uint32_t code, const side_figures& b, const side_figures& a, uint64_t amount,
                          uint64_t argument) {
  const uint64_t tf = a.tables_twice;
  const uint64_t tb = b.tables_twice;
  const uint64_t u = b.used;
  const uint64_t n = add(tf, a.raw ? raw_format_sectors : a.used);
  sector_amounts s;
  switch (code) {
    case op_set_active:
      s.written_after = 1;
      s.read_after = 1;
      break;
    case op_modify: {
      s.written_after = add(tf, a.used);
      s.read_after = tf;
      s.written_before = tb;
      uint64_t read = u;
      const uint64_t overlap = a.disk && a.disk == b.disk && !a.raw ? overlap_of(a, b) : 0;
      if (overlap != 0) {
        // Moving within its own place: what is not overlapped must be read
        // again, but never less than a tenth of the data.
        const uint64_t v = sub(b.size, overlap);
        read = std::max(std::min(u, v), u / 10);
        s.written_after = add(mul(2, tf), a.used);
      }
      s.read_before = add(read, tb);
      break;
    }
    case op_copy:
      s.written_after = add(tf, a.used);
      s.read_after = tf;
      s.read_before = u;
      break;
    case op_create:
      s.written_after = n;
      s.read_after = tf;
      break;
    case op_delete:
    case op_set_hidden:
    case op_set_lba_type_mode:
    case op_set_type:
    case op_set_slot:
      s.written_before = tb;
      s.read_before = tb;
      break;
    case op_init_disk: s.written_after = add(mul(add(amount, 1), argument), 1); break;
    case op_copy_disk: s.read_before = amount ? amount : u; break;
    case op_batch_disk:
    case op_batch_partition:
      s.read_before = amount ? amount : u;
      s.batch = s.read_before;
      break;
    case op_copy_mbr:
      s.written_after = 1;
      s.read_after = 1;
      s.read_before = 1;
      break;
    case op_set_label: s.written_after = 1; break;
    case op_wipe: s.written_before = mul(argument, b.count); break;
    case op_copy_disk_partition:
      s.written_after = a.used;
      s.read_before = u;
      break;
    case op_reset_kind:
      s.written_after = n;
      s.read_after = tf;
      s.written_before = tb;
      s.read_before = tb;
      break;
    case op_recover:
      s.written_after = add(tf, 1);
      s.read_after = add(tf, 1);
      break;
    default: break;
  }
  return s;
}

// The amounts count sectors of the disks they are read from and written to.
// Without a before side (a partition made anew) they are the after disk's,
// timed in its own sector size: in 512-byte units a disk of 4096-byte
// sectors would be estimated at an eighth of its time.
uint32_t sector_size_of(const side_figures& before, const side_figures& after) {
  if (before.disk) return before.disk->sector_size;
  if (after.disk) return after.disk->sector_size;
  return default_sector_size;
}

}  // namespace

std::list<pending_op_record>& pending_ops() {
  static std::list<pending_op_record> records;
  return records;
}

uint32_t pending_op_count() { return uint32_t(pending_ops().size()); }

void free_pending_ops() { pending_ops().clear(); }

pending_op_record* next_pending_op(const pending_op_record* current) {
  std::list<pending_op_record>& list = pending_ops();
  if (!current) return list.empty() ? nullptr : &list.front();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (&*it == current) return std::next(it) == list.end() ? nullptr : &*std::next(it);
  return nullptr;
}

pending_op_record* previous_pending_op(const pending_op_record* current) {
  std::list<pending_op_record>& list = pending_ops();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (&*it == current) return it == list.begin() ? nullptr : &*std::prev(it);
  return nullptr;
}

uint32_t estimate_cost(uint32_t code, const holder_snapshot* before, const holder_snapshot* after, uint32_t amount,
                       uint32_t argument) {
  const side_figures b = figures_of(before, argument);
  const side_figures a = figures_of(after, argument);
  const sector_amounts s = amounts_of(code, b, a, amount, argument);
  const uint32_t sector_size = sector_size_of(b, a);
  const uint32_t batch_value = engine_batch().value;
  uint64_t total = milliseconds(sector_size, s.written_after, a.write_speed);
  total = add(total, milliseconds(sector_size, s.read_after, a.read_speed));
  total = add(total, milliseconds(sector_size, s.written_before, b.write_speed));
  total = add(total, milliseconds(sector_size, s.read_before, b.read_speed));
  total = add(total, milliseconds(sector_size, s.batch, batch_value ? batch_value : 1));
  if (total == 0) return 1;
  return uint32_t(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
}

pending_op_record* estimate_operation(uint32_t code, std::unique_ptr<holder_snapshot> before,
                                      std::unique_ptr<holder_snapshot> after, uint32_t amount, uint32_t argument) {
  pending_op_record* record = nullptr;
  try {
    record = &pending_ops().emplace_back();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  record->code = code;
  record->cost = estimate_cost(code, before.get(), after.get(), amount, argument);
  record->before = std::move(before);
  record->after = std::move(after);
  record->argument = argument;
  record->volume_lock_count = engine_start_record().volume_lock_count;
  return record;
}
