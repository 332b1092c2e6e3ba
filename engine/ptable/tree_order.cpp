/*
 * Reproduces the table walker's visiting order over a disk's table tree, depth-first from a root
 * table, without reading or changing anything. visit_table passes over each table twice,
 * non-extended entries first and extended ones second. It descends into each extended entry's
 * subtable at once, with counters from nested_below. The three public helpers below all build on
 * visit_tree_entries.
 */
#include "engine/ptable/tree_order.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/table_walk.h"

namespace {

constexpr uint8_t chs_extended_type = 0x05;
constexpr uint8_t lba_extended_type = 0x0F;

struct nesting {
  uint32_t a = 0, b = 0, c = 0;
};

// The counters below slot of t, as the walker raises them on its descent.
nesting nested_below(const table_holder* t, int slot, nesting n) {
  const slot_record& rec = t->slots[slot];
  if (rec.hidden_state != HIDDEN_VISIBLE) return {n.a + 1, n.b + 1, n.c + 1};
  bool earlier_05 = false, earlier_extended = false;
  for (int i = 0; i < slot; ++i) {
    const slot_record& r = t->slots[i];
    if (r.hidden_state != HIDDEN_VISIBLE) continue;
    if (r.entry.type == chs_extended_type) earlier_05 = true;
    if (is_extended_type(r.entry.type)) earlier_extended = true;
  }
  const bool lba = rec.entry.type == lba_extended_type;
  // Example: a visible CHS extended entry with no visible extended entry before it leaves {a,b,c}
  // unchanged. A visible LBA one always raises a and c, and raises b too when an earlier visible
  // extended entry exists.
  return {n.a + (earlier_05 || lba), n.b + earlier_extended, n.c + lba};
}

bool visit_table(table_holder* t, nesting n, uint32_t depth, const std::function<bool(const tree_entry&)>& visit) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < int(table_slot_count); ++i) {
      slot_record& rec = t->slots[i];
      // Empty slots and entries without a holder are skipped, so every tree_entry handed out has a
      // non-null region.
      if (rec.entry.type == 0 || !rec.region) continue;
      const bool extended = is_extended_type(rec.entry.type);
      if (extended != (pass == 1)) continue;
      tree_entry e;
      e.table = t;
      e.slot = i;
      e.record = &rec;
      e.region = rec.region;
      e.nest_a = n.a;
      e.nest_b = n.b;
      e.nest_c = n.c;
      if (!visit(e)) return false;
      // Recursion stops at max_table_depth levels, and a false returned anywhere in the subtree
      // ends the whole walk.
      if (extended && rec.region->is_table() && depth + 1 < max_table_depth &&
          !visit_table(static_cast<table_holder*>(rec.region), nested_below(t, i, n), depth + 1, visit))
        return false;
    }
  }
  return true;
}

}  // namespace

bool visit_tree_entries(stddisk* disk, const std::function<bool(const tree_entry&)>& visit, table_holder* root) {
  if (!root && disk) root = disk->root_table();
  if (!root) return true;
  return visit_table(root, nesting{}, 0, visit);
}

void visit_tree_tables(stddisk* disk, const std::function<void(table_holder*)>& visit, table_holder* root) {
  if (!root && disk) root = disk->root_table();
  if (!root) return;
  // The root is reported separately because visit_tree_entries reports entries, never the table it
  // starts from.
  visit(root);
  visit_tree_entries(
      disk,
      [&visit](const tree_entry& e) {
        if (e.region->is_table()) visit(static_cast<table_holder*>(e.region));
        return true;
      },
      root);
}

bool every_table_read(stddisk* disk, table_holder* root) {
  bool read = true;
  visit_tree_tables(
      disk, [&read](table_holder* t) { read = read && !(t->flags & TABLE_READ_ERROR); }, root);
  return read;
}

std::vector<holder*> partitions_in_walk_order(stddisk* disk) {
  std::vector<holder*> out;
  visit_tree_entries(disk, [&](const tree_entry& e) {
    if (e.region->is_partition()) out.push_back(e.region);
    return true;
  });
  return out;
}
