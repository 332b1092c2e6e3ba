#include "engine/model/stale_tables.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/other_names.h"
#include "engine/ptable/tree_order.h"

#include <atomic>

namespace {

// Atomic: the data mover's workers write sectors while the engine call
// that runs them is open on another thread.
std::atomic<uint32_t> call_depth{0};

bool in_range(uint32_t sector, uint32_t first, uint32_t count) {
  return sector >= first && uint64_t(sector) < uint64_t(first) + count;
}

bool tree_has_table_in(stddisk* disk, table_holder* root, uint32_t first, uint32_t count) {
  if (!root) return false;
  if (in_range(root->first_sector, first, count)) return true;
  return !visit_tree_entries(
      disk,
      [&](const tree_entry& e) { return !(e.region->is_table() && in_range(e.region->first_sector, first, count)); },
      root);
}

}  // namespace

engine_call_scope::engine_call_scope() { ++call_depth; }

engine_call_scope::~engine_call_scope() { --call_depth; }

uint32_t engine_call_depth() { return call_depth.load(); }

bool range_holds_table(stddisk* disk, uint32_t first, uint32_t count) {
  if (!disk || count == 0) return false;
  if (tree_has_table_in(disk, disk->root_table(), first, count)) return true;
  table_holder** saved = disk->saved_root_table_slot();
  return saved && tree_has_table_in(disk, *saved, first, count);
}

void note_sectors_written(stddisk* disk, uint32_t first, uint32_t count) {
  if (call_depth.load() != 0 || !disk) return;
  if (!disk->tables_stale && range_holds_table(disk, first, count)) disk->tables_stale = 1;
  // The disks that show these sectors under another name (with sector
  // numbers of their own when one is a partition of the other) may have
  // had a table written: they are read again too, which costs a few
  // sectors when nothing changed.
  for (const sectors_under_other_name& other : other_names_written(disk, first, count)) other.reader->tables_stale = 1;
}
