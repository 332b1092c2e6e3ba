#include "engine/ops/planned_change.h"

#include "engine/model/disk.h"
#include "engine/model/lookups.h"
#include "engine/ptable/relayout.h"
#include "engine/ptable/tree_order.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

// Every holder of the disk's tree: the tables, each before the regions its
// entries describe, and the partitions.
std::vector<holder*> regions_of(stddisk* disk) {
  std::vector<holder*> regions{disk->root_table()};
  visit_tree_entries(disk, [&regions](const tree_entry& e) {
    regions.push_back(e.region);
    return true;
  });
  return regions;
}

std::vector<table_holder*> tables_among(const std::vector<holder*>& regions) {
  std::vector<table_holder*> tables;
  for (holder* h : regions)
    if (h->is_table()) tables.push_back(static_cast<table_holder*>(h));
  return tables;
}

template <typename T>
void append(std::string& to, const T& value) {
  to.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The tree as the model holds it: which holder sits where, and every entry.
std::string tree_print(stddisk* disk) {
  std::string print;
  const std::vector<holder*> regions = regions_of(disk);
  for (holder* h : regions) {
    append(print, h);
    append(print, h->first_sector);
    append(print, h->sector_count);
    append(print, h->slot);
    append(print, h->parent);
  }
  for (const table_holder* t : tables_among(regions)) {
    for (const slot_record& rec : t->slots) {
      append(print, rec.entry);
      append(print, rec.hidden_state);
      append(print, rec.region);
    }
  }
  return print;
}

}  // namespace

std::unique_ptr<planned_change_undo> note_tables_before_change(stddisk* disk) {
  if (!disk || !disk->root_table()) return nullptr;
  auto undo = std::make_unique<planned_change_undo>();
  undo->disk_id = disk->id;
  const std::vector<holder*> regions = regions_of(disk);
  for (table_holder* t : tables_among(regions)) {
    planned_change_undo::table_state& state = undo->tables.emplace_back();
    state.table = t;
    std::copy(std::begin(t->slots), std::end(t->slots), std::begin(state.slots));
    state.dirty = t->dirty;
    state.logical_end_taken = t->logical_end_taken;
    state.logical_end_on_disk = t->logical_end_on_disk;
  }
  for (holder* h : regions) undo->regions.push_back({h, h->slot, h->parent, h->vol_handler()});
  return undo;
}

void note_tables_after_change(planned_change_undo& undo, holder_keeper& keeper) {
  for (std::unique_ptr<holder>& h : keeper.release()) undo.taken_out.push_back(std::move(h));
  stddisk* disk = find_disk_by_id(undo.disk_id);
  if (!disk) return;
  undo.after = tree_print(disk);
  const std::vector<holder*> now = regions_of(disk);
  std::unordered_set<const holder*> kept(now.begin(), now.end());
  for (const std::unique_ptr<holder>& h : undo.taken_out) kept.insert(h.get());
  undo.kept_every_holder =
      std::all_of(undo.regions.begin(), undo.regions.end(),
                  [&kept](const planned_change_undo::placement& p) { return kept.count(p.region) != 0; });
}

bool undo_planned_change(planned_change_undo& undo) {
  stddisk* disk = find_disk_by_id(undo.disk_id);
  if (!disk || !undo.kept_every_holder || tree_print(disk) != undo.after) return false;
  std::unordered_set<holder*> before;
  for (const planned_change_undo::placement& p : undo.regions) before.insert(p.region);
  std::vector<holder*> made;
  for (holder* h : regions_of(disk))
    if (!before.count(h)) made.push_back(h);

  // A partition made again in its new form took the volume handler of the
  // one it replaced: the handler goes back to that one.
  for (holder* h : made) {
    auto* p = dynamic_cast<partition_holder*>(h);
    if (!p || !p->handler) continue;
    for (const planned_change_undo::placement& was : undo.regions) {
      auto* owner = dynamic_cast<partition_holder*>(was.region);
      if (owner && was.handler == p->handler && !owner->handler) {
        owner->handler = p->handler;
        p->handler = nullptr;
        break;
      }
    }
  }
  for (const planned_change_undo::table_state& state : undo.tables) {
    table_holder* t = state.table;
    std::copy(std::begin(state.slots), std::end(state.slots), std::begin(t->slots));
    t->dirty = state.dirty;
    t->logical_end_taken = state.logical_end_taken;
    t->logical_end_on_disk = state.logical_end_on_disk;
  }
  for (const planned_change_undo::placement& p : undo.regions) {
    p.region->slot = p.slot;
    p.region->parent = p.parent;
  }
  for (holder* h : made) {
    if (in_region_list(disk, h)) unlink_region(disk->first_holder, disk->last_holder, h);
    delete h;
  }
  // The holders kept aside are the tree's again; those the change made and
  // took out again go.
  for (std::unique_ptr<holder>& h : undo.taken_out)
    if (before.count(h.get())) static_cast<void>(h.release());
  undo.taken_out.clear();
  // The tables are as they were: a collapse now could take out an EBR the
  // walks before the change had left in place.
  relayout_disk(disk->computer, 0, disk);
  return true;
}
