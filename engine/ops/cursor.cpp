#include "engine/ops/cursor.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/lookups.h"
#include "engine/ptable/tree_order.h"

namespace {

enum : uint8_t { kind_free = 1, kind_partition = 2, kind_table = 3, kind_unreadable = 4 };

// An unreadable region and the free region a re-read may leave over the
// same sectors are not the same holder.
uint8_t kind_of(const holder* h) {
  if (h->is_partition()) return kind_partition;
  if (h->is_table()) return kind_table;
  if (h->is_unreadable()) return kind_unreadable;
  return kind_free;
}

bool same_identity(const holder* h, const holder_ref& ref) {
  if (kind_of(h) != ref.kind) return false;
  if (ref.kind == kind_partition) return h->unique_id() == ref.unique_id;
  return h->first_sector == ref.first_sector && h->sector_count == ref.sector_count;
}

}  // namespace

holder_ref make_holder_ref(const holder* h) {
  holder_ref ref;
  if (!h) return ref;
  ref.address = h;
  ref.disk_id = h->disk ? h->disk->id : 0;
  ref.unique_id = h->unique_id();
  ref.first_sector = h->first_sector;
  ref.sector_count = h->sector_count;
  ref.kind = kind_of(h);
  return ref;
}

holder* resolve_holder(const holder_ref& ref) {
  if (ref.empty()) return nullptr;
  stddisk* disk = find_disk_by_id(ref.disk_id);
  if (!disk) return nullptr;
  holder* same = nullptr;
  for (holder* h = disk->first_holder; h; h = h->next) {
    if (!same_identity(h, ref)) continue;
    // Among equals (a looping chain leaves two tables at one sector) the one
    // the reference was taken from wins.
    if (h == ref.address) return h;
    if (!same) same = h;
  }
  if (same || ref.kind != kind_partition) return same;
  // A partition an operation hid from the plan is in its table, not in the
  // region list.
  for (holder* p : partitions_in_walk_order(disk))
    if (same_identity(p, ref)) return p;
  return nullptr;
}

bool holder_is_live(const holder* h) {
  if (!h) return false;
  for (const holder* x = next_holder(nullptr, nullptr); x; x = next_holder(x, nullptr))
    if (x == h) return true;
  for (stddisk* d = next_disk_any(nullptr); d; d = next_disk_any(d))
    for (const holder* p : partitions_in_walk_order(d))
      if (p == h) return true;
  return false;
}

engine_cursor& cursor() {
  static engine_cursor c;
  return c;
}

da_computer* cursor_computer() {
  const engine_cursor& c = cursor();
  return c.has_computer ? find_computer_by_id(c.computer_id) : nullptr;
}

stddisk* cursor_disk() { return find_disk_by_id(cursor().disk_id); }

holder* cursor_holder() { return resolve_holder(cursor().holder); }

void select_computer(da_computer* computer) {
  engine_cursor& c = cursor();
  c.has_computer = computer != nullptr;
  c.computer_id = computer ? computer->id : 0;
}

void select_disk(stddisk* disk) {
  cursor().disk_id = disk ? disk->id : 0;
  if (disk && disk->computer) select_computer(disk->computer);
}

void select_holder(holder* h) {
  cursor().holder = make_holder_ref(h);
  if (h && h->disk) select_disk(h->disk);
}

void clear_cursor() { cursor() = engine_cursor{}; }
