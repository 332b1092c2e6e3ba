#include "engine/model/holder.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder_fwd.h"
#include "engine/model/linked_list.h"
#include "engine/model/volume.h"
#include "engine/ptable/chs.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/relayout.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

// The two halves of the id space: engine-made partitions and copies below
// 0x80000000, the walker's from there on. Both step by 2, so ids are even,
// and 0 is never handed out (it means "no id").
constexpr uint32_t walker_id_base = 0x80000000u;
constexpr uint32_t id_half_mask = 0x7FFFFFFEu;

uint32_t partition_counter = 0;
uint32_t walker_counter = 0;

uint32_t advance_in_half(uint32_t& counter) {
  counter = (counter + 2) & id_half_mask;
  if (counter == 0) counter = 2;
  return counter;
}

constexpr uint8_t first_os_letter = 'C';
constexpr uint8_t last_os_letter = 'Z';
constexpr uint8_t bios_boot_drive = 0x80;

da_computer* computer_of(const holder* h) { return h->disk ? h->disk->computer : nullptr; }

// Re-lays out after a change: with write_now the table is marked dirty and
// the holder's disk is re-laid out in write mode, else the whole computer.
// False when a table write failed.
bool relayout_after_change(holder* h, table_holder* table, bool write_now) {
  if (table) table->set_dirty(true);
  if (write_now) return relayout_disk(computer_of(h), RELAYOUT_WRITE, h->disk);
  relayout_disk(computer_of(h), 0, nullptr);
  return true;
}

stddisk* bios_boot_disk_of(const stddisk* disk) {
  if (!disk || !disk->computer) return nullptr;
  for (stddisk* d = disk->computer->first_disk; d; d = d->next_disk)
    if (d->bios_number_valid && d->bios_number == bios_boot_drive) return d;
  return nullptr;
}

// The disk whose boot-manager record places the boot manager in partition,
// or null.
stddisk* pathvane_owner(const holder* partition) {
  stddisk* own = partition->disk;
  if (!own || !own->bios_number_valid) return nullptr;
  auto records_here = [&](stddisk* d) {
    if (!d) return false;
    const pathvane_info* info = d->pathvane_info();
    if (!info || info->flag != own->bios_number) return false;
    return info->start_sector >= partition->first_sector && uint64_t(info->start_sector) < partition->end_sector();
  };
  stddisk* boot = bios_boot_disk_of(own);
  if (records_here(boot)) return boot;
  if (records_here(own)) return own;
  return nullptr;
}

void collect_tree(table_holder* t, std::unordered_set<holder*>& into, uint32_t depth) {
  if (!t || !into.insert(t).second) return;
  for (slot_record& rec : t->slots) {
    holder* r = rec.region;
    if (!r) continue;
    if (r->is_table()) {
      if (depth < 4096) collect_tree(static_cast<table_holder*>(r), into, depth + 1);
    } else {
      into.insert(r);
    }
  }
}

// Empties the disk's region list, clearing every holder's links, and
// deletes the holders that drop picks.
template <class Drop>
void dissolve_region_list(stddisk* disk, Drop drop) {
  holder* h = disk->first_holder;
  disk->first_holder = disk->last_holder = nullptr;
  while (h) {
    holder* next = h->next;
    h->next = h->prev = nullptr;
    if (drop(h)) delete h;
    h = next;
  }
}

}  // namespace

// ---------------------------------------------------------------- ids

uint32_t next_partition_id() { return advance_in_half(partition_counter); }
uint32_t next_walker_id() { return walker_id_base | advance_in_half(walker_counter); }
uint32_t partition_id_counter() { return partition_counter; }
void set_partition_id_counter(uint32_t value) { partition_counter = value & id_half_mask; }

// ---------------------------------------------------------------- lists

void append_region(holder*& first, holder*& last, holder* h) {
  linked_list::append<&holder::next, &holder::prev>(first, last, h);
}

void insert_region_after(holder*& first, holder*& last, holder* after, holder* h) {
  linked_list::insert_after<&holder::next, &holder::prev>(first, last, after, h);
}

void unlink_region(holder*& first, holder*& last, holder* h) {
  linked_list::unlink<&holder::next, &holder::prev>(first, last, h);
}

bool in_region_list(const stddisk* disk, const holder* h) {
  if (!disk) return false;
  for (const holder* r = disk->first_holder; r; r = r->next)
    if (r == h) return true;
  return false;
}

void insert_region_sorted(stddisk* disk, holder* h) {
  holder* after = nullptr;
  for (holder* r = disk->first_holder; r && r->first_sector <= h->first_sector; r = r->next) after = r;
  insert_region_after(disk->first_holder, disk->last_holder, after, h);
}

void destroy_holder_list(holder* first) {
  while (first) {
    holder* next = first->next;
    delete first;
    first = next;
  }
}

void release_region_list(stddisk* disk) {
  if (!disk) return;
  dissolve_region_list(disk, [](const holder* h) { return h->is_free() || h->is_unreadable(); });
}

// ---------------------------------------------------------------- letting go

namespace {
holder_keeper* innermost_keeper = nullptr;
}  // namespace

holder_keeper::holder_keeper() : outer_(innermost_keeper) { innermost_keeper = this; }

holder_keeper::~holder_keeper() { innermost_keeper = outer_; }

std::vector<std::unique_ptr<holder>> holder_keeper::release() { return std::move(kept_); }

void let_go_of(holder* h) {
  if (!h) return;
  if (innermost_keeper)
    innermost_keeper->kept_.emplace_back(h);
  else
    delete h;
}

void destroy_holder_tree(table_holder* root) {
  std::unordered_set<holder*> tree;
  collect_tree(root, tree, 0);
  for (holder* h : tree) delete h;
}

void destroy_table_tree(plain_disk* disk) {
  if (!disk) return;
  std::unordered_set<holder*> tree;
  collect_tree(disk->root, tree, 0);
  // The region list holds most of the tree besides the free regions: take it
  // apart first, so that nothing is destroyed twice.
  dissolve_region_list(disk, [&tree](holder* h) { return !tree.count(h); });
  for (holder* t : tree) delete t;
  disk->root = nullptr;
}

// ---------------------------------------------------------------- requests

partition_request::~partition_request() { release(); }

void partition_request::clear() {
  release();
  unique_id = 0;
  letter = 0;
  keep_volume = 0;
}

void partition_request::release() {
  delete handler;
  handler = nullptr;
}

vol_handler* partition_request::take_handler() {
  vol_handler* h = handler;
  handler = nullptr;
  return h;
}

// ---------------------------------------------------------------- holder

holder::holder(stddisk* disk_, uint32_t first, uint32_t count, uint8_t slot_, table_holder* parent_)
    : first_sector(first), sector_count(count), slot(slot_), parent(parent_), disk(disk_) {}

holder::~holder() = default;

slot_record* holder::own_record() const {
  if (!parent || slot >= table_slot_count) return nullptr;
  return &parent->slots[slot];
}

bool holder::delete_partition(bool, bool, partition_request*) { return true; }

uint32_t holder::number(int) const { return 0; }

uint8_t holder::type() const {
  if (!disk) return 0;
  if (is_root_table()) return disk->lba_type_mode();
  const slot_record* rec = own_record();
  return rec ? rec->entry.type : 0;
}

bool holder::is_active() const {
  const slot_record* rec = own_record();
  return rec && parent->is_root_table() && rec->entry.boot_flag >= boot_flag_active;
}

uint32_t holder::hidden_state() const {
  const slot_record* rec = own_record();
  return rec ? rec->hidden_state : HIDDEN_VISIBLE;
}

bool holder::is_primary() const { return parent && !parent->parent; }

void holder::set_removed(bool removed) {
  if (!is_partition() || !parent) return;
  removal_mark = removed ? REMOVAL_REMOVED : REMOVAL_NONE;
  if (!parent->is_root_table()) {
    table_holder* ebr = parent;
    if (!removed) {
      ebr->removal_mark = REMOVAL_NONE;
    } else {
      ebr->removal_mark = REMOVAL_REMOVED;
      for (const slot_record& rec : ebr->slots) {
        if (rec.entry.type != 0 && rec.region && rec.region != this && rec.region->removal_mark != REMOVAL_REMOVED) {
          ebr->removal_mark = REMOVAL_PARTLY;
          break;
        }
      }
    }
  }
  relayout_disk(computer_of(this), 0, nullptr);
}

void holder::attach_vol_handler(::vol_handler* handler) { delete handler; }

void holder::relayout() {
  flags &= ~TABLE_NO_SIGNATURE;
  mark_read();
  relayout_disk(computer_of(this), 0, nullptr);
}

void holder::find_vol_handler(bool, ::vol_handler* handler, uint8_t) { delete handler; }

bool holder::set_hidden_state(uint32_t state, bool write_now) {
  slot_record* rec = own_record();
  if (!rec || rec->hidden_state == state) return true;
  const uint32_t old_state = rec->hidden_state;
  rec->hidden_state = state;
  const bool written = relayout_after_change(this, parent, write_now);
  if (write_now) {
    if (::vol_handler* h = vol_handler()) {
      if (state == HIDDEN_BY_ZERO_TYPE)
        h->delete_volume();
      else if (old_state == HIDDEN_BY_ZERO_TYPE)
        h->create_volume(this);
    }
  }
  return written;
}

bool holder::set_type(uint8_t new_type, bool write_now) {
  slot_record* rec = own_record();
  if (!rec || rec->entry.type == new_type) return true;
  rec->entry.type = new_type;
  return relayout_after_change(this, parent, write_now);
}

bool holder::move_to_slot(uint8_t to, bool write_now) {
  table_holder* table = parent;
  if (!table || to >= table_slot_count || to == slot) return true;
  if (!make_room(table, to)) return true;
  const uint8_t from = slot;  // make_room may have moved this holder too
  if (from != to) {
    table->slots[to] = table->slots[from];
    table->slots[from].clear();
    slot = to;
  }
  return relayout_after_change(this, table, write_now);
}

// A free region lies wholly inside the sectors the extended partition's
// chain spans or wholly outside them (the chain's first EBR and its last
// region are not free), and no primary partition lies in it: whether a
// partition of either kind may go there does not depend on where in the
// region it goes.
bool holder::usable_for_primary() const {
  if (!is_free() || !disk || !disk->has_empty_entry() || sector_count == 0) return false;
  return primary_fits_at(disk, first_sector, uint32_t(end_sector() - 1));
}

bool holder::usable_for_partition() const {
  if (!is_free() || !disk || !disk->has_free_slot() || sector_count == 0) return false;
  uint32_t start = first_sector;
  if (!lba_step(LBA_STEP_ROUND_UP_CYLINDER, start, disk->geometry)) return false;
  return uint64_t(start) < end_sector() && logical_fits_at(disk, first_sector, uint32_t(end_sector() - 1));
}

// ---------------------------------------------------------------- unreadable_region

unreadable_region::unreadable_region(stddisk* disk_, uint32_t first, uint32_t count) : holder(disk_, first, count) {
  flags = TABLE_READ_ERROR;
}

// ---------------------------------------------------------------- partition_holder

partition_holder::partition_holder(stddisk* disk_, uint32_t first, uint32_t count, uint8_t slot_, table_holder* parent_,
                                   uint32_t unique_id_)
    : holder(disk_, first, count, slot_, parent_), id(unique_id_) {
  reset_letters();
}

partition_holder::~partition_holder() { delete handler; }

uint8_t partition_holder::letter(int scheme) const {
  return scheme >= 0 && scheme < letter_scheme_count ? letters[scheme] : no_letter;
}

uint32_t partition_holder::scheme_value(int scheme) const {
  return scheme >= 0 && scheme < letter_scheme_count ? letter_values[scheme] : 0;
}

uint32_t partition_holder::number(int scheme) const {
  return scheme >= 0 && scheme < numbering_scheme_count ? numbers[scheme] : no_number;
}

uint32_t partition_holder::volume_state() const { return handler ? handler->lock_flags : VOLUME_LOCK_SHARED_2; }

bool partition_holder::make_active(bool write_now) {
  if (!parent || !parent->is_root_table() || slot >= table_slot_count) return true;
  bool changed = false;
  for (int i = 0; i < int(table_slot_count); ++i) {
    const uint8_t flag = i == slot ? boot_flag_active : 0;
    if (parent->slots[i].entry.boot_flag != flag) changed = true;
    parent->slots[i].entry.boot_flag = flag;
  }
  // The only active entry already: nothing to write.
  if (!changed) return true;
  return relayout_after_change(this, parent, write_now);
}

void partition_holder::take_next_letter(int scheme, uint8_t& counter, uint32_t value) {
  uint8_t given = no_letter;
  if (counter <= last_os_letter) given = counter++;
  set_letter(scheme, given, value);
}

void partition_holder::set_letter(int scheme, uint8_t value_letter, uint32_t value) {
  if (scheme < 0 || scheme >= letter_scheme_count) return;
  letters[scheme] = value_letter;
  letter_values[scheme] = value;
}

void partition_holder::attach_vol_handler(::vol_handler* new_handler) {
  if (!handler)
    handler = new_handler;
  else if (new_handler != handler)
    delete new_handler;
}

void partition_holder::drop_vol_handler() {
  delete handler;
  handler = nullptr;
}

void partition_holder::find_vol_handler(bool create_volume, ::vol_handler* offered, uint8_t given) {
  if (!offered) {
    da_computer* computer = computer_of(this);
    offered = computer ? computer->create_vol_handler() : nullptr;
  }
  if (offered) attach_vol_handler(offered);
  if (!handler) return;
  handler->set_letter_field(given);
  if (create_volume && hidden_state() != HIDDEN_BY_ZERO_TYPE) handler->create_volume(this);
}

bool partition_holder::lock_volume(uint32_t mode) { return handler ? handler->lock_volume(mode, id, false) : true; }

void partition_holder::unlock_volume(uint32_t mode) {
  if (handler) handler->unlock_volume(mode);
}

void partition_holder::assign_os_letter(uint8_t given, bool apply) {
  if (given < first_os_letter || given > last_os_letter) given = 0;
  if (!handler || handler->letter() == given) return;
  handler->set_letter_field(given);
  relayout_disk(computer_of(this), 0, nullptr);
  if (!apply) return;
  if (handler->handle())
    handler->set_letter(given);
  else if (disk)
    disk->set_volume_letter(first_sector, sector_count, given);
}

void partition_holder::reset_letters() {
  std::fill(std::begin(letters), std::end(letters), no_letter);
  std::fill(std::begin(letter_values), std::end(letter_values), 0u);
  std::fill(std::begin(numbers), std::end(numbers), no_number);
}

void partition_holder::take_next_number(int scheme, uint32_t* counters) {
  if (scheme < 0 || scheme >= numbering_scheme_count) return;
  numbers[scheme] = counters[scheme]++;
}

void partition_holder::set_number(int scheme, uint32_t value) {
  if (scheme >= 0 && scheme < numbering_scheme_count) numbers[scheme] = value;
}

bool partition_holder::delete_partition(bool write_now, bool also_delete_volume, partition_request* request) {
  bool written = true;
  if (write_now) {
    if (stddisk* owner = pathvane_owner(this)) written = clear_pathvane(owner);
  }
  table_holder* table = parent;
  if (slot_record* rec = own_record()) rec->clear();
  parent = nullptr;
  if (table) table->set_dirty(true);
  // The table may be collapsed away here: it is not touched afterwards.
  const bool collapse = !(request && request->keep_table);
  const uint32_t mode = (collapse ? uint32_t(RELAYOUT_COLLAPSE) : 0u) | (write_now ? uint32_t(RELAYOUT_WRITE) : 0u);
  if (!relayout_disk(computer_of(this), mode, disk) && write_now) written = false;

  if ((write_now || also_delete_volume) && handler && !(request && request->keep_volume)) {
    handler->lock_volume(delete_lock_mode, id, false);
    handler->delete_volume();
  }
  if (request) {
    request->unique_id = id;
    request->release();
    request->handler = handler;
    handler = nullptr;
  }
  if (in_region_list(disk, this)) unlink_region(disk->first_holder, disk->last_holder, this);
  let_go_of(this);
  return written;
}

// ---------------------------------------------------------------- table_holder

table_holder::table_holder(stddisk* disk_, uint32_t first, uint8_t slot_, table_holder* parent_)
    : holder(disk_, first, 1, slot_, parent_) {}

uint32_t table_holder::number(int scheme) const {
  if (scheme == 0 && parent && parent->is_root_table() && slot < table_slot_count) return slot + 1u;
  return 0;
}

int table_holder::slot_of(const holder* region) const {
  for (int i = 0; i < int(table_slot_count); ++i)
    if (slots[i].region == region) return i;
  return -1;
}

int table_holder::first_empty_slot() const {
  for (int i = 0; i < int(table_slot_count); ++i)
    if (slots[i].is_empty()) return i;
  return -1;
}

bool table_holder::has_extended_entry() const {
  for (const slot_record& rec : slots)
    if (is_extended_type(rec.entry.type)) return true;
  return false;
}

// ---------------------------------------------------------------- operations

bool make_room(table_holder* table, uint8_t s) {
  if (!table || s >= table_slot_count) return false;
  slot_record* slots = table->slots;
  if (slots[s].is_empty()) return true;
  int empty = -1;
  for (int i = int(s) - 1; i >= 0 && empty < 0; --i)
    if (slots[i].is_empty()) empty = i;
  for (int i = int(s) + 1; i < int(table_slot_count) && empty < 0; ++i)
    if (slots[i].is_empty()) empty = i;
  if (empty < 0) return false;
  auto move = [&](int from, int to) {
    slots[to] = slots[from];
    if (slots[to].region) slots[to].region->slot = uint8_t(to);
  };
  if (empty < int(s)) {
    for (int i = empty; i < int(s); ++i) move(i + 1, i);
  } else {
    for (int i = empty; i > int(s); --i) move(i - 1, i);
  }
  slots[s].clear();
  return true;
}

bool disk_guards_gpt(const stddisk* disk) {
  const table_holder* root = disk ? disk->root_table() : nullptr;
  return root && root->guards_gpt;
}

bool pathvane_in_partition(const holder* partition) {
  return partition && partition->is_partition() && pathvane_owner(partition) != nullptr;
}

bool clear_pathvane(stddisk* disk) {
  pathvane_info* info = disk ? disk->pathvane_info() : nullptr;
  if (!info) return true;
  *info = pathvane_info{};
  info->restore_boot_code = 1;
  disk->set_has_pathvane(true);
  if (table_holder* root = disk->root_table()) root->set_dirty(true);
  return relayout_disk(disk->computer, RELAYOUT_WRITE, disk);
}

namespace {

void collect_tables(table_holder* t, std::vector<table_holder*>& into, uint32_t depth) {
  if (!t) return;
  into.push_back(t);
  for (slot_record& rec : t->slots)
    if (rec.region && rec.region->is_table() && depth < 4096)
      collect_tables(static_cast<table_holder*>(rec.region), into, depth + 1);
}

uint32_t first_ebr_sector(const table_holder* root) {
  for (const slot_record& rec : root->slots)
    if (rec.region && rec.region->is_table()) return rec.region->first_sector;
  return 0;
}

// The MBR's extended partition: its table, and the entry that names it.
table_holder* extended_table(const table_holder* root, const partition_entry** entry) {
  for (const slot_record& rec : root->slots) {
    if (!is_extended_type(rec.entry.type) || !rec.region || !rec.region->is_table()) continue;
    if (entry) *entry = &rec.entry;
    return static_cast<table_holder*>(rec.region);
  }
  return nullptr;
}

// The sectors the extended partition has to cover as the model holds its
// chain: from its first EBR to the last sector of the last region below it.
// Where the model does not hold the whole chain (a table not read, or one
// with entries it leaves out), the extended partition's own end counts too.
bool chain_extent(const stddisk* disk, uint64_t& first, uint64_t& last) {
  const table_holder* root = disk ? disk->root_table() : nullptr;
  const partition_entry* entry = nullptr;
  table_holder* ext = root ? extended_table(root, &entry) : nullptr;
  if (!ext) return false;
  std::vector<table_holder*> chain;
  collect_tables(ext, chain, 0);
  first = ext->first_sector;
  last = first;
  for (const table_holder* t : chain) {
    last = std::max<uint64_t>(last, t->first_sector);
    if ((!t->was_read() || t->holds_unmodelled) && entry->sector_count() != 0)
      last = std::max<uint64_t>(last, uint64_t(entry->relative_start()) + entry->sector_count() - 1);
    for (const slot_record& rec : t->slots)
      if (rec.region && rec.region->is_partition() && rec.region->sector_count != 0)
        last = std::max<uint64_t>(last, rec.region->end_sector() - 1);
  }
  return true;
}

// Whether a logical partition whose EBR is at sector would start the chain
// anew while it holds a table the engine did not read (one that failed to
// read, say). With no table of the chain that was read at or before that
// sector to take it, the new EBR takes the MBR's extended entry (see
// new_ebr_for), and the extended partition starts there: every link of the
// chain counts from that start, and the links of a table not read,
// whatever they are, cannot be brought to it.
bool new_first_ebr_over_unread_table(const stddisk* disk, uint32_t sector) {
  const table_holder* root = disk ? disk->root_table() : nullptr;
  table_holder* ext = root ? extended_table(root, nullptr) : nullptr;
  if (!ext) return false;
  std::vector<table_holder*> chain;
  collect_tables(ext, chain, 0);
  bool unread = false, read_before = false;
  for (const table_holder* t : chain) {
    if (!t->was_read())
      unread = true;
    else if (t->first_sector <= sector)
      read_before = true;
  }
  return unread && !read_before;
}

// A primary partition the plan still holds lies in first..last.
bool primary_within(const stddisk* disk, uint64_t first, uint64_t last) {
  const table_holder* root = disk->root_table();
  if (!root) return false;
  for (const slot_record& rec : root->slots) {
    const holder* p = rec.region;
    if (!p || !p->is_partition() || p->removal_mark == REMOVAL_REMOVED || p->sector_count == 0) continue;
    if (p->first_sector <= last && p->end_sector() - 1 >= first) return true;
  }
  return false;
}

// Fills an entry for a region from first to first + count - 1.
void describe_region(partition_entry& e, stddisk* disk, uint8_t type, uint32_t relative, uint32_t first,
                     uint32_t count) {
  e.clear();
  e.type = type;
  e.set_relative_start(relative);
  e.set_sector_count(count);
  lba_to_entry_chs(e.start_field(), first, disk);
  lba_to_entry_chs(e.end_field(), count ? first + count - 1 : first, disk);
}

// An EBR of the chain at that sector that holds no partition: the one a
// partition deleted to be made again in its new form left (its request kept
// the table), which the new form takes again when its EBR goes there. Were
// a new EBR made at the same sector, the chain would link that sector to
// itself.
table_holder* ebr_without_partition_at(table_holder* root, uint32_t sector) {
  std::vector<table_holder*> tables;
  collect_tables(root, tables, 0);
  for (table_holder* t : tables) {
    if (t->is_root_table() || t->first_sector != sector || !t->was_read() || t->holds_unmodelled) continue;
    const bool holds_partition = std::any_of(std::begin(t->slots), std::end(t->slots), [](const slot_record& rec) {
      return rec.entry.type != 0 && !is_extended_type(rec.entry.type);
    });
    if (!holds_partition && t->first_empty_slot() >= 0) return t;
  }
  return nullptr;
}

// The table a new logical partition at first goes into: a new EBR, hooked
// into the nearest table below it that can take one.
table_holder* new_ebr_for(stddisk* disk, table_holder* root, uint32_t first, uint32_t relative, uint32_t count) {
  std::vector<table_holder*> tables;
  collect_tables(root, tables, 0);
  std::stable_sort(tables.begin(), tables.end(),
                   [](const table_holder* a, const table_holder* b) { return a->first_sector > b->first_sector; });
  const uint32_t ebr_sector = first - relative;
  for (table_holder* t : tables) {
    // Tables never read hold unknown data on the disk: they take nothing.
    if (t->first_sector >= first || !t->was_read()) continue;
    int at = -1;
    slot_record moved{};
    bool chain_moves = false;
    for (int i = 0; i < int(table_slot_count); ++i) {
      if (is_extended_type(t->slots[i].entry.type)) {
        at = i;
        moved = t->slots[i];
        chain_moves = true;
        break;
      }
    }
    if (at < 0) {
      for (int i : {1, 2, 3, 0}) {
        if (t->slots[i].is_empty()) {
          at = i;
          break;
        }
      }
    }
    if (at < 0) continue;

    auto* ebr = new table_holder(disk, ebr_sector, uint8_t(at), t);
    ebr->mark_read();
    const uint8_t type = chain_moves ? moved.entry.type : uint8_t(0x05);
    const uint32_t base = t->is_root_table() ? 0 : first_ebr_sector(root);
    slot_record& into = t->slots[at];
    into = slot_record{};
    describe_region(into.entry, disk, type, ebr_sector - base, ebr_sector,
                    uint32_t(uint64_t(first) + count - ebr_sector));
    into.region = ebr;
    if (chain_moves) {
      ebr->slots[1] = moved;
      if (moved.region) {
        moved.region->parent = ebr;
        moved.region->slot = 1;
      }
    }
    t->set_dirty(true);
    return ebr;
  }
  return nullptr;
}

}  // namespace

std::vector<table_holder*> tables_naming(stddisk* disk, uint32_t first, uint32_t count) {
  std::vector<table_holder*> naming;
  table_holder* root = disk ? disk->root_table() : nullptr;
  if (!root || count == 0) return naming;
  std::vector<table_holder*> tables;
  collect_tables(root, tables, 0);
  // EBRs link each other counting from the first one, as the disk has it.
  uint64_t disk_base = 0;
  for (const partition_entry& e : root->disk_entries)
    if (is_extended_type(e.type)) {
      disk_base = e.relative_start();
      break;
    }
  const uint64_t end = uint64_t(first) + count;
  for (table_holder* t : tables) {
    for (const partition_entry& e : t->disk_entries) {
      if (!is_extended_type(e.type)) continue;
      const uint64_t named = e.relative_start() + (t->is_root_table() ? 0 : disk_base);
      if (named < first || named >= end) continue;
      const bool still_a_table = std::any_of(
          tables.begin(), tables.end(), [named](const table_holder* other) { return other->first_sector == named; });
      if (still_a_table) continue;
      naming.push_back(t);
      break;
    }
  }
  return naming;
}

bool primary_fits_at(const stddisk* disk, uint32_t first, uint32_t last) {
  uint64_t chain_first = 0, chain_last = 0;
  if (!chain_extent(disk, chain_first, chain_last)) return true;
  return last < chain_first || first > chain_last;
}

bool logical_fits_at(const stddisk* disk, uint32_t first, uint32_t last) {
  if (!disk) return false;
  uint64_t grown_first = first, grown_last = last;
  uint64_t chain_first = 0, chain_last = 0;
  if (chain_extent(disk, chain_first, chain_last)) {
    // A new first EBR over a table not read would leave the partitions
    // behind that table named by no table.
    if (new_first_ebr_over_unread_table(disk, first)) return false;
    grown_first = std::min<uint64_t>(grown_first, chain_first);
    grown_last = std::max<uint64_t>(grown_last, chain_last);
  }
  return !primary_within(disk, grown_first, grown_last);
}

partition_holder* create_partition(uint32_t first, uint32_t relative, uint32_t count, bool primary, stddisk* disk,
                                   uint8_t type, partition_request* request, bool write_now, uint8_t slot) {
  table_holder* root = disk ? disk->root_table() : nullptr;
  if (!root || !root->was_read()) return nullptr;
  if (count == 0 || uint64_t(first) + count - 1 > UINT32_MAX) return nullptr;
  const uint32_t last = first + count - 1;
  table_holder* table = nullptr;
  int at = -1;
  if (primary) {
    at = root->first_empty_slot();
    if (at < 0 || !primary_fits_at(disk, first, last)) return nullptr;
    table = root;
  } else {
    // The EBR sits before its partition, never on it or before the disk.
    if (relative == 0 || relative > first || !logical_fits_at(disk, first - relative, last)) return nullptr;
    table = ebr_without_partition_at(root, first - relative);
    if (table) {
      // It holds a partition that is there again.
      table->removal_mark = REMOVAL_NONE;
      at = table->first_empty_slot();
    } else {
      table = new_ebr_for(disk, root, first, relative, count);
      if (!table) return nullptr;
      at = 0;
    }
  }
  if (slot < table_slot_count) {
    if (!make_room(table, slot)) return nullptr;
    at = slot;
  }
  const uint32_t id = request && request->unique_id ? request->unique_id : next_partition_id();
  auto* p = new partition_holder(disk, first, count, uint8_t(at), table, id);
  slot_record& rec = table->slots[at];
  rec = slot_record{};
  describe_region(rec.entry, disk, type, relative, first, count);
  rec.region = p;

  table->set_dirty(true);
  relayout_disk(disk->computer, RELAYOUT_COLLAPSE | (write_now ? uint32_t(RELAYOUT_WRITE) : 0u), disk);

  if (request) {
    p->find_vol_handler(write_now && !request->keep_volume, request->take_handler(), request->letter);
  }
  return p;
}
