#include "engine/ptable/table_walk.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/volume.h"
#include "engine/ptable/boot_code.h"
#include "engine/ptable/chs.h"
#include "engine/ptable/mbr.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/table_guard.h"
#include "engine/ptable/table_writes.h"
#include "engine/ptable/tree_order.h"

#include <algorithm>
#include <cstring>

// Nesting counters, raised when the walk descends through an extended entry
// of a table T and lowered when it comes back up (the re-layout's numbering
// and lettering read them):
//   hidden entry: all three rise;
//   A: T has a visible type-0x05 entry in an earlier slot, or the entry is 0x0F;
//   B: T has a visible extended entry in an earlier slot;
//   C: the entry is 0x0F.

namespace {

constexpr uint8_t root_type = 0x05;  // the root is walked as an extended entry
constexpr uint8_t lba_extended_type = 0x0F;
constexpr uint8_t chs_extended_type = 0x05;

uint32_t sector_size_of(const stddisk* disk) { return disk->sector_size; }

const deferred_table_writes* innermost_deferral = nullptr;

bool read_sector(stddisk* disk, uint32_t sector, uint8_t* buffer) {
  return disk->transfer(IO_READ, sector, buffer, 1, nullptr);
}

bool write_sector(stddisk* disk, uint32_t sector, uint8_t* buffer) {
  return disk->transfer(IO_WRITE, sector, buffer, 1, nullptr);
}

table_holder* as_table(holder* h) { return h && h->is_table() ? static_cast<table_holder*>(h) : nullptr; }

// Hidden-partition forms of one entry as read: the real type and the state.
void decode_hidden(slot_record& rec, const pathvane_fields& record, int slot) {
  partition_entry& e = rec.entry;
  const uint8_t saved = record.has_saved_types() ? record.saved_types[slot] : 0;
  if (saved != 0) {
    if (e.type == pathvane_hidden_type) {
      e.type = saved;
      rec.hidden_state = HIDDEN_BY_TYPE;
      return;
    }
    if (e.type == 0 && e.relative_start() != 0 && e.sector_count() != 0) {
      e.type = saved;
      rec.hidden_state = HIDDEN_BY_ZERO_TYPE;
      return;
    }
  }
  const uint8_t unhidden = uint8_t(e.type & ~hidden_type_bit);
  if ((e.type & hidden_type_bit) && is_fat_or_ntfs_type(unhidden)) {
    e.type = unhidden;
    rec.hidden_state = HIDDEN_BY_TYPE;
  }
}

// The boot-manager information of a disk as its MBR records it.
void take_pathvane_info(stddisk* disk, const pathvane_fields& record) {
  disk->set_has_pathvane(record.form != pathvane_form::none);
  pathvane_info* info = disk->pathvane_info();
  if (!info) return;
  *info = pathvane_info{};
  if (record.form == pathvane_form::none || !(record.flags & pathvane_installed)) return;
  info->flag = record.flags;
  if (record.form == pathvane_form::c) {
    chs start;
    chs_unpack(start, record.start_chs, disk_has_large_heads(disk));
    chs_to_lba(info->start_sector, start, disk->geometry);
  } else {
    info->start_sector = record.start_sector;
  }
  if (record.form == pathvane_form::a) {
    info->patch[0] = record.patch[0];
    info->patch[1] = record.patch[1];
  }
}

bool probing(const table_walker& w) { return (w.mode & WALK_PROBE) != 0; }

// A disk manager's MBR hides the disk's partitions: the root is not read. A
// probe goes by what the model found (not yet checked counts as hidden), and
// looks at what it reads itself (read_table).
bool root_hidden_by_overlay(table_walker& w) {
  if (probing(w)) return w.disk->overlay_type() != 0;
  return check_overlay(w.disk) != 0;
}

// A table's sector as the walk reads it: a probe reads the sectors about to
// be written from memory.
bool read_table_sector(const table_walker& w, uint32_t sector, uint8_t* buffer) {
  if (probing(w) && w.pending) {
    for (const pending_table& p : *w.pending) {
      if (p.sector != sector) continue;
      std::memcpy(buffer, p.bytes.data(), std::min<size_t>(p.bytes.size(), sector_size_of(w.disk)));
      return true;
    }
  }
  return read_sector(w.disk, sector, buffer);
}

bool holds_overlay_type(const table_sector& sector) {
  return std::any_of(std::begin(sector.entries), std::end(sector.entries),
                     [](const partition_entry& e) { return is_overlay_type(e.type); });
}

// Fills a freshly made table from its sector. False when the read fails.
bool read_table(table_walker& w, table_holder* t) {
  stddisk* disk = w.disk;
  uint8_t* buffer = shared_sector_buffer();
  if (!read_table_sector(w, t->first_sector, buffer)) {
    t->flags |= TABLE_READ_ERROR;
    w.error = true;
    return false;
  }
  t->mark_read();
  const table_sector sector = load_table_sector(buffer);
  t->disk_known = 1;
  t->disk_signed = sector.has_signature();
  if (!sector.has_signature()) {
    t->flags |= TABLE_NO_SIGNATURE;
    return true;
  }
  const bool is_mbr = t->is_root_table();
  // A disk manager's type in the MBR makes a fresh start read the whole disk
  // another way, seeing none of the partitions this table lists.
  if (probing(w) && is_mbr && holds_overlay_type(sector)) return true;
  std::copy(std::begin(sector.entries), std::end(sector.entries), std::begin(t->disk_entries));
  const pathvane_fields record = read_pathvane_record(sector);
  // A probe leaves the disk's own state as the model has it.
  const bool takes_disk_state = is_mbr && !probing(w);
  if (takes_disk_state) take_pathvane_info(disk, record);
  for (int i = 0; i < int(table_slot_count); ++i) {
    slot_record& rec = t->slots[i];
    rec = slot_record{};
    rec.entry = sector.entries[i];
    decode_hidden(rec, record, i);
    if (is_mbr && is_gpt_guard_type(rec.entry.type)) t->guards_gpt = 1;
  }
  if (takes_disk_state) disk->set_disk_signature(sector.disk_signature());
  return true;
}

bool visited(const table_walker& w, uint32_t sector) {
  return std::find(w.visited_tables.begin(), w.visited_tables.end(), sector) != w.visited_tables.end();
}

// The absolute first sector of an entry of t as it was read, in 64 bits:
// in an EBR a partition counts from the EBR's own sector and a link from the
// extended base as read.
uint64_t entry_start(const table_walker& w, const table_holder* t, const slot_record& rec) {
  const partition_entry& e = rec.entry;
  if (t->is_root_table()) return e.relative_start();
  const uint64_t base = is_extended_type(e.type) ? w.read_base : t->first_sector;
  return e.relative_start() + base;
}

// The region of the current entry when it has no holder yet; false when its
// first sector lies past the 32-bit sector numbers.
bool entry_region(const table_walker& w, const slot_record& rec, uint32_t& first, uint32_t& count) {
  const uint64_t start = entry_start(w, w.table, rec);
  count = is_extended_type(rec.entry.type) ? 1 : rec.entry.sector_count();
  first = uint32_t(start);
  return start <= UINT32_MAX;
}

// Marks the current holder and every region it overlaps; true when one of
// them is a table (the sector is then not read again).
bool mark_overlaps(table_walker& w, holder* h) {
  h->flags &= ~HOLDER_OVERLAP;
  bool over_table = false;
  // A fresh start reads into an empty region list; the disk's list is the
  // model's, not the probe's.
  if (probing(w)) return false;
  for (holder* r = w.disk->first_holder; r; r = r->next) {
    if (r == h || !ranges_overlap(r->first_sector, r->sector_count, h->first_sector, h->sector_count)) continue;
    if (!(w.mode & WALK_READ_ONLY)) {
      r->flags |= HOLDER_OVERLAP;
      h->flags |= HOLDER_OVERLAP;
    }
    if (r->is_table()) over_table = true;
  }
  return over_table;
}

// The table a link of t names, made and read when the walk has not been
// there yet; null when the link names no sector the walk would read as the
// next table of the chain.
table_holder* read_linked_table(table_walker& w, table_holder* t, int link) {
  slot_record& rec = t->slots[link];
  const uint64_t first = entry_start(w, t, rec);
  if (first <= t->first_sector || first > w.disk->last_sector || visited(w, uint32_t(first))) return nullptr;
  for (const holder* r = w.disk->first_holder; r; r = r->next)
    if (ranges_overlap(r->first_sector, r->sector_count, uint32_t(first), 1)) return nullptr;
  auto* next = new table_holder(w.disk, uint32_t(first), uint8_t(link), t);
  rec.region = next;
  read_table(w, next);
  return next;
}

// The first EBR of a chain, left with nothing but its link, takes over the
// entries of the EBR it links, which leaves the chain. So the extended
// partition keeps its first sector, from which every link of the chain
// counts, and one write of the first EBR takes out what it held. Were the
// MBR's entry moved on to the linked EBR instead, every deeper link would
// have to count from there, and while they change no order of writes keeps
// the chain sound. False when the linked table is not one the model holds
// as the disk has it (not read, or with entries the first EBR cannot hold).
bool take_over_linked_table(table_walker& w, table_holder* t, int link) {
  holder* region = t->slots[link].region;
  table_holder* next = region ? as_table(region) : read_linked_table(w, t, link);
  if (!next || !next->was_read() || next->holds_unmodelled || (next->flags & (TABLE_READ_ERROR | TABLE_NO_SIGNATURE)) ||
      next->first_sector <= t->first_sector)
    return false;
  // A partition's entry counts from its own EBR's sector; a link's from the
  // extended base, which stays.
  const uint32_t shift = next->first_sector - t->first_sector;
  auto is_partition_entry = [](const slot_record& rec) {
    return rec.entry.type != 0 && !is_extended_type(rec.entry.type);
  };
  for (const slot_record& rec : next->slots)
    if (is_partition_entry(rec) && uint64_t(rec.entry.relative_start()) + shift > UINT32_MAX) return false;
  for (int i = 0; i < int(table_slot_count); ++i) {
    slot_record moved = next->slots[i];
    next->slots[i].region = nullptr;
    if (is_partition_entry(moved)) moved.entry.set_relative_start(moved.entry.relative_start() + shift);
    if (moved.region) {
      moved.region->parent = t;
      moved.region->slot = uint8_t(i);
    }
    t->slots[i] = moved;
  }
  // What it holds now is the linked table's, taken out of the plan or not
  // as that one was: a mark it had for a partition of its own (hidden from
  // a plan, then deleted) would leave its sector out of the region list.
  t->removal_mark = next->removal_mark;
  if (in_region_list(w.disk, next)) unlink_region(w.disk->first_holder, w.disk->last_holder, next);
  next->parent = nullptr;
  let_go_of(next);
  t->set_dirty(true);
  return true;
}

// An EBR that holds no partition: either nothing at all or just the link to
// the next EBR. It is taken out of the chain (the first EBR of a chain takes
// over the next one instead, see above, or stays); true when it was.
bool collapse_table(table_walker& w, table_holder* t) {
  int nonzero = 0, link = -1;
  for (uint32_t round = 0;; ++round) {
    nonzero = 0;
    link = -1;
    for (int i = 0; i < int(table_slot_count); ++i) {
      const uint8_t type = t->slots[i].entry.type;
      if (type == 0) continue;
      if (!is_extended_type(type)) return false;
      ++nonzero;
      link = i;
    }
    if (nonzero > 1) return false;
    // A link past the 32-bit sector numbers has no place in the model: the
    // EBR that holds it stays in the chain as it is on the disk.
    if (nonzero == 1 && !t->slots[link].region && entry_start(w, t, t->slots[link]) > UINT32_MAX) return false;
    if (nonzero == 0 || !w.table->is_root_table()) break;
    // A first EBR that cannot take over the table it links (one the engine
    // could not read, say) stays in the chain with its link: the MBR's entry
    // moved on to the linked table would change the base every deeper link
    // counts from, and the links in a table not read cannot follow.
    if (round >= max_table_depth || !take_over_linked_table(w, t, link)) return false;
  }
  table_holder* parent = w.table;
  slot_record& into = parent->slots[w.slot];
  if (nonzero == 1) {
    slot_record moved = t->slots[link];
    t->slots[link].region = nullptr;
    // The link goes into the EBR before, where it counts from the same base.
    into = moved;
    if (into.region) {
      into.region->parent = parent;
      into.region->slot = uint8_t(w.slot);
    }
  } else {
    into.clear();
  }
  parent->set_dirty(true);
  if (in_region_list(w.disk, t)) unlink_region(w.disk->first_holder, w.disk->last_holder, t);
  t->parent = nullptr;
  let_go_of(t);
  return true;
}

// A link of an EBR back to a table this walk has been to: the chain the
// walk follows ends there, and the collapse takes the link out of its table
// as it takes out a link to an EBR that holds nothing. Unlike an empty EBR,
// such a link does not lie idle on the disk: once the chain before it
// changes (an EBR it names taken out of the chain, say), every reader that
// follows it finds again what the chain no longer holds. So the table counts
// as not yet written, and the next write of the disk's tables writes it
// without the link, ending the chain for every reader where the engine ends
// it (unless it is a table the engine never writes, see compose_table). A
// walk that does not collapse leaves the table unread (see
// table_walker_step).
bool links_back(const table_walker& w, const table_holder* t) {
  return (w.mode & WALK_COLLAPSE) && !(w.mode & WALK_READ_ONLY) && w.table && !w.table->is_root_table() &&
         !w.table->holds_unmodelled && !t->was_read() && !(t->flags & TABLE_READ_ERROR) && visited(w, t->first_sector);
}

void drop_link(table_walker& w, table_holder* t) {
  w.table->slots[w.slot].clear();
  w.table->set_dirty(true);
  w.table->unwritten = 1;
  if (in_region_list(w.disk, t)) unlink_region(w.disk->first_holder, w.disk->last_holder, t);
  delete t;
}

// The first sector of the nearest region of the MBR that starts after the
// table t of its extended entry.
uint64_t next_mbr_region_start(const table_holder* mbr, const table_holder* t) {
  uint64_t next = UINT64_MAX;
  for (const slot_record& rec : mbr->slots)
    if (rec.region && rec.region != t && rec.region->first_sector > t->first_sector)
      next = std::min<uint64_t>(next, rec.region->first_sector);
  return next;
}

// The last sector an EBR's entry in its parent has to cover; false when the
// EBR covers nothing that tells (no partition below it).
bool covered_end(const table_walker& w, const table_holder* t, uint32_t& end) {
  if (t->parent && t->parent->is_root_table()) {
    uint64_t highest = w.logical_end;
    // The extended partition keeps the end it has, reaching past its last
    // logical partition as far as the disk has it, while its logical
    // partitions reach at least as far as they did on the disk: a change
    // elsewhere, or none, leaves it alone. It follows them once they no
    // longer do (the last one was deleted or moved in) and grows when they
    // reach past it. It ends before the next region of the MBR after its
    // table (a primary partition made in the room behind the last logical
    // one), unless the model does not hold its whole chain: then what lies
    // beyond the chain's known part stays in it whatever else is there.
    // Logical partitions that reach over the next region of the MBR lie
    // outside the extended partition on a damaged disk (its chain links
    // past the extended partition's end): grown over them, the extended
    // partition would overlap that region. It keeps the end it has.
    const bool keeps_end = w.chain_partly_unknown || !t->logical_end_taken || w.logical_end >= t->logical_end_on_disk;
    const partition_entry& e = t->parent->slots[t->slot].entry;
    const uint64_t room_last = next_mbr_region_start(t->parent, t) - 1;
    const bool over_next_region = highest > room_last;
    if (over_next_region) highest = 0;
    if ((keeps_end || over_next_region) && e.sector_count() != 0) {
      uint64_t kept = uint64_t(e.relative_start()) + e.sector_count() - 1;
      if (!w.chain_partly_unknown) kept = std::min(kept, room_last);
      highest = std::max(highest, kept);
    }
    if (highest < t->first_sector || highest > UINT32_MAX) return false;
    end = uint32_t(highest);
    return true;
  }
  bool found = false;
  uint64_t highest = 0;
  for (const slot_record& rec : t->slots) {
    if (rec.entry.type == 0 || is_extended_type(rec.entry.type)) continue;
    uint64_t first, count;
    if (rec.region) {
      first = rec.region->first_sector;
      count = rec.region->sector_count;
    } else {
      first = uint64_t(rec.entry.relative_start()) + t->first_sector;
      count = rec.entry.sector_count();
    }
    if (count == 0) continue;
    highest = std::max(highest, first + count - 1);
    found = true;
  }
  if (!found || highest > UINT32_MAX || highest < t->first_sector) return false;
  end = uint32_t(highest);
  return true;
}

// Brings the parent's entry for the table just left up to date.
void update_parent_entry(table_walker& w, table_holder* t) {
  table_holder* parent = t->parent;
  if (!parent || t->slot >= table_slot_count) return;
  slot_record& rec = parent->slots[t->slot];
  if (rec.region != t) return;
  if (parent->is_root_table() && !t->logical_end_taken) {
    t->logical_end_taken = 1;
    t->logical_end_on_disk = w.logical_end;
  }
  partition_entry& e = rec.entry;
  bool changed = false;
  uint32_t end;
  const bool end_known = covered_end(w, t, end);
  const uint32_t relative = parent->is_root_table() ? t->first_sector : t->first_sector - w.extended_base;
  if (e.relative_start() != relative) {
    e.set_relative_start(relative);
    changed = true;
  }
  if (lba_to_entry_chs(e.start_field(), t->first_sector, w.disk)) changed = true;
  if (end_known) {
    if (lba_to_entry_chs(e.end_field(), end, w.disk)) changed = true;
    const uint32_t count = end + 1 - t->first_sector;
    if (e.sector_count() != count) {
      e.set_sector_count(count);
      changed = true;
    }
  }
  if (changed) parent->set_dirty(true);
  // The extended partition covers every link of its chain as it is written,
  // which reaches as far as the link's logical partitions in a sound chain,
  // and as far as the disk has it where the model cannot tell (its logical
  // partition past the disk's end, say).
  if (!parent->is_root_table() && e.sector_count() != 0) {
    const uint64_t link_end = uint64_t(t->first_sector) + e.sector_count();
    if (link_end <= w.disk->device_sector_count() && link_end - 1 <= UINT32_MAX && link_end - 1 > w.logical_end)
      w.logical_end = uint32_t(link_end - 1);
  }
}

// How a table's sector carries an entry in a hidden state: as it is
// (visible, or a state the sector cannot carry), with the type bit of a
// hidden FAT or NTFS type, or under a stand-in type with the real type in
// the boot-manager record (with_record: the table has one).
enum class hidden_form : uint8_t { as_is, type_bit, saved_type };

hidden_form hidden_form_of(bool with_record, uint8_t type, uint32_t hidden_state) {
  if (hidden_state == HIDDEN_BY_TYPE && is_fat_or_ntfs_type(type)) return hidden_form::type_bit;
  if (hidden_state != HIDDEN_VISIBLE && with_record) return hidden_form::saved_type;
  return hidden_form::as_is;
}

}  // namespace

bool table_holds_hidden(const table_holder* table, uint8_t type, uint32_t hidden_state) {
  if (hidden_state == HIDDEN_VISIBLE) return true;
  const bool with_record = !table->is_root_table() || (table->disk && table->disk->has_pathvane());
  return hidden_form_of(with_record, type, hidden_state) != hidden_form::as_is;
}

bool settle_boot_flags(table_holder* t) {
  slot_record* s = t->slots;
  uint8_t flags[table_slot_count];
  for (int i = 0; i < int(table_slot_count); ++i) flags[i] = s[i].entry.boot_flag;
  auto changed = [&] {
    for (int i = 0; i < int(table_slot_count); ++i)
      if (s[i].entry.boot_flag != flags[i]) return true;
    return false;
  };
  if (!t->is_root_table()) {
    for (int i = 0; i < int(table_slot_count); ++i) s[i].entry.boot_flag = 0;
    return changed();
  }
  auto is_partition_type = [](uint8_t type) { return type != 0 && !is_extended_type(type); };
  for (int i = 0; i < int(table_slot_count); ++i)
    if (is_partition_type(s[i].entry.type) && (s[i].entry.boot_flag & boot_flag_active)) return false;
  int chosen = -1;
  for (int i = 0; i < int(table_slot_count) && chosen < 0; ++i)
    if (is_fat_type(s[i].entry.type)) chosen = i;
  for (int i = 0; i < int(table_slot_count) && chosen < 0; ++i)
    if (is_partition_type(s[i].entry.type)) chosen = i;
  for (int i = 0; i < int(table_slot_count) && chosen < 0; ++i)
    if (s[i].entry.type != 0) chosen = i;
  if (chosen < 0) chosen = 0;
  for (int i = 0; i < int(table_slot_count); ++i) s[i].entry.boot_flag = i == chosen ? boot_flag_active : 0;
  return changed();
}

bool written_in_own_form(const table_holder* t) { return t->was_read() && !t->holds_unmodelled && !t->guards_gpt; }

namespace {

enum class table_form { composed, refused, unreadable };

// The sector a dirty table is written as, in the engine's own form. A table
// whose sector was never read is not written: whatever the disk holds there
// is unknown, and an empty table written over it would destroy it. Nor is a
// table holding an entry the model leaves out: the engine could not write it
// back as it is. Nor is an MBR that guards a GPT: the engine's form of it (a
// boot flag made up for it above all) would damage a table the engine does
// not model. The model then holds a change the disk never gets: it is read
// from the disk again. An MBR keeps what the sector holds besides the
// tables, so it is read first: unreadable when that fails.
table_form compose_table(table_walker& w, table_holder* t, std::vector<uint8_t>& bytes) {
  stddisk* disk = w.disk;
  const bool is_mbr = t->is_root_table();
  if (!written_in_own_form(t)) {
    t->flags |= TABLE_WRITE_ERROR;
    disk->tables_unknown = 1;
    w.error = true;
    w.write_failed = true;
    return table_form::refused;
  }
  uint8_t* buffer = shared_sector_buffer();
  const uint32_t size = sector_size_of(disk);
  const bool pathvane = is_mbr && disk->has_pathvane();
  const pathvane_info* info = is_mbr ? disk->pathvane_info() : nullptr;
  if (is_mbr) {
    if (!read_sector(disk, t->first_sector, buffer)) return table_form::unreadable;
  } else {
    std::memset(buffer, 0, size);
  }
  table_sector sector = load_table_sector(buffer);
  if (is_mbr) {
    if (sector.has_signature()) {
      if (pathvane && info && info->restore_boot_code)
        std::memcpy(sector.boot_code, mbr_boot_program, mbr_boot_program_size);
    } else {
      std::memset(buffer, 0, size);
      sector = load_table_sector(buffer);
      std::memcpy(sector.boot_code, mbr_boot_program, mbr_boot_program_size);
    }
  }
  sector.set_signature();
  settle_boot_flags(t);
  uint8_t saved_types[table_slot_count] = {0, 0, 0, 0};
  for (int i = 0; i < int(table_slot_count); ++i) {
    const slot_record& rec = t->slots[i];
    partition_entry stored = rec.entry;
    switch (hidden_form_of(!is_mbr || pathvane, rec.entry.type, rec.hidden_state)) {
      case hidden_form::type_bit: stored.type = uint8_t(rec.entry.type | hidden_type_bit); break;
      case hidden_form::saved_type:
        saved_types[i] = rec.entry.type;
        if (stored.type != 0) stored.type = rec.hidden_state == HIDDEN_BY_ZERO_TYPE ? 0 : pathvane_hidden_type;
        break;
      case hidden_form::as_is: break;
    }
    sector.entries[i] = stored;
  }
  if (!is_mbr || pathvane) {
    const uint8_t no_patch[2] = {0, 0};
    if (is_mbr && info)
      write_pathvane_record(sector, info->start_sector, info->flag, info->patch, saved_types);
    else
      write_pathvane_record(sector, 0, 0, no_patch, saved_types);
  }
  store_table_sector(buffer, sector);
  bytes.assign(buffer, buffer + size);
  return table_form::composed;
}

// The MBR's extended entry as it is to be written and as the disk has it;
// null where there is none.
struct extended_entries {
  const partition_entry* now = nullptr;
  const partition_entry* was = nullptr;
};
extended_entries extended_of(const table_holder* mbr) {
  extended_entries e;
  for (const slot_record& rec : mbr->slots)
    if (!e.now && rec.region && is_extended_type(rec.entry.type)) e.now = &rec.entry;
  for (const partition_entry& entry : mbr->disk_entries)
    if (!e.was && is_extended_type(entry.type)) e.was = &entry;
  return e;
}

// How the end of the MBR's extended partition moves where it keeps the
// first sector the disk has for it, from which the links of its chain
// count: 1 later (it grows), -1 sooner (it shrinks), 0 neither, or its
// start moves, or the disk or the MBR has none.
int extended_end_moves(const table_holder* mbr) {
  const auto [now, was] = extended_of(mbr);
  if (!now || !was || now->relative_start() != was->relative_start()) return 0;
  return now->sector_count() > was->sector_count() ? 1 : (now->sector_count() < was->sector_count() ? -1 : 0);
}

// The MBR lets go of a partition the disk has in it. In one set of tables
// with an extended partition that grows, that is a primary partition moved
// into the chain (each command writes its tables on its own: a deletion is
// written before any change the room it leaves makes possible).
bool mbr_drops_partition(const table_holder* mbr) {
  for (const partition_entry& was : mbr->disk_entries) {
    if (is_extended_type(was.type) || was.sector_count() == 0 || was.relative_start() == 0) continue;
    const bool kept = std::any_of(std::begin(mbr->slots), std::end(mbr->slots), [&was](const slot_record& rec) {
      return rec.region && rec.region->is_partition() && rec.entry.relative_start() == was.relative_start() &&
             rec.entry.sector_count() == was.sector_count();
    });
    if (!kept) return true;
  }
  return false;
}

// The MBR names a partition the disk does not have in it, and keeps the
// first sector of the extended partition the disk has.
bool mbr_names_new_partition(const table_holder* mbr) {
  const auto [now, was] = extended_of(mbr);
  if (!now != !was || (now && now->relative_start() != was->relative_start())) return false;
  return std::any_of(std::begin(mbr->slots), std::end(mbr->slots), [mbr](const slot_record& rec) {
    if (!rec.region || !rec.region->is_partition() || rec.entry.sector_count() == 0) return false;
    return std::none_of(std::begin(mbr->disk_entries), std::end(mbr->disk_entries), [&rec](const partition_entry& was) {
      return was.relative_start() == rec.entry.relative_start() && was.sector_count() == rec.entry.sector_count();
    });
  });
}

// A layout brings a table read from the disk into the engine's form without
// writing it (a link counted to the end of the logical partition it links,
// where another tool counts it up to the next EBR): such a table stays as
// the disk has it until a command changes it. But an MBR written with a
// smaller extended partition (its last logical partition deleted, say)
// changes it all the same where the link the disk holds, inside the
// extended partition as the disk has it, would lie outside the one the MBR
// is written with, and the model's links lie inside it: that table is
// written with the set, in the engine's form, before the first table of the
// set that links it, so that it still goes after the EBRs it links and
// before the MBR. A link the disk holds outside already is a fault of a
// damaged disk, which the write keeps as it is; a table whose links the
// model holds outside as well stays out too: the guard judges what the set
// would leave.
void take_in_links_left_outside(table_holder* root, std::vector<table_holder*>& order) {
  if (!root || std::find(order.begin(), order.end(), root) == order.end()) return;
  const extended_entries extended = extended_of(root);
  const partition_entry* const now = extended.now;
  const partition_entry* const was = extended.was;
  if (!now || !was || now->sector_count() == 0) return;
  // A link's sectors counted from the first sector of an extended entry.
  auto inside = [](const partition_entry& link, const partition_entry& extended) {
    const uint64_t base = extended.relative_start();
    const uint64_t first = base + link.relative_start();
    return link.sector_count() == 0 || first + link.sector_count() <= base + extended.sector_count();
  };
  if (now->relative_start() == was->relative_start() && now->sector_count() >= was->sector_count()) return;
  std::vector<table_holder*> tables;
  visit_tree_tables(
      root->disk, [&tables](table_holder* t) { tables.push_back(t); }, root);
  for (table_holder* t : tables) {
    if (t == root || !written_in_own_form(t) || (t->flags & TABLE_READ_ERROR) || !t->disk_known || !t->disk_signed ||
        std::find(order.begin(), order.end(), t) != order.end())
      continue;
    const bool left_outside = std::any_of(
        std::begin(t->disk_entries), std::end(t->disk_entries),
        [&](const partition_entry& e) { return is_extended_type(e.type) && inside(e, *was) && !inside(e, *now); });
    const bool model_links_inside = std::all_of(std::begin(t->slots), std::end(t->slots), [&](const slot_record& rec) {
      return !is_extended_type(rec.entry.type) || inside(rec.entry, *now);
    });
    if (!left_outside || !model_links_inside) continue;
    const auto linking = std::find_if(order.begin(), order.end(), [t](const table_holder* written) {
      for (const table_holder* above = t->parent; above; above = above->parent)
        if (above == written) return true;
      return false;
    });
    order.insert(linking, t);
  }
}

// The MBR as composed, but for its extended entry, which keeps what the
// disk has there (its boot flag as composed).
std::vector<uint8_t> with_extended_as_on_disk(const table_write& mbr) {
  const partition_entry* was = extended_of(mbr.table).was;
  table_sector sector = load_table_sector(mbr.bytes.data());
  for (partition_entry& e : sector.entries) {
    if (!is_extended_type(e.type)) continue;
    const uint8_t boot_flag = e.boot_flag;
    e = *was;
    e.boot_flag = boot_flag;
    break;
  }
  std::vector<uint8_t> bytes = mbr.bytes;
  store_table_sector(bytes.data(), sector);
  return bytes;
}

// Writes the dirty tables the walk met, in an order that keeps what is on
// the disk a chain of sound tables whichever write fails: each EBR after the
// EBRs it links, as the walk left them (a new EBR is written before the link
// to it), and the MBR after them all (a link goes before the extended
// partition shrinks), unless the MBR grows the extended partition: then
// before them, so that what the chain newly holds lies inside it before
// anything links it. An MBR that names a new partition goes first as well
// when the disk with it alone written keeps the rules: a logical partition
// made primary is named by the MBR before the chain lets go of it (should a
// later write fail and its way back too, the disk names it twice, but
// never leaves it unnamed). Where that MBR alone would break the rules
// because it shrinks the extended partition (the last logical partition
// made primary: the old chain still links it, outside the shrunk extended
// partition), the MBR is written twice: first with the new partition and
// the extended partition as the disk has it, which the chain as it was and
// as it is to be both lie inside, then, after the EBRs, as composed. But an
// MBR that lets go of a partition goes after them all even then: the chain
// holds a primary partition made logical before the MBR lets go of it
// (should the MBR's write fail, the chain links for a while what lies
// outside the extended partition, but no partition is lost).
// With them go the tables the disk holds in another form whose links a
// smaller extended partition would leave outside
// (take_in_links_left_outside).
// The set is written as one change (engine/ptable/table_writes.h): checked
// before the first write, and after a write the disk fails, the tables
// written before it get back what they held. None is written when the guard
// refuses what the disk would hold then (or cannot read the MBR, whose
// sector the write keeps besides the tables), nor any later while the model
// holds a set it refused. While a collector lives for the disk, the set goes
// to it instead.
void write_dirty_tables(table_walker& w) {
  std::vector<table_holder*> order;
  order.swap(w.dirty_tables);
  if (order.empty() || writes_deferred_for(w.disk)) return;
  table_holder* root = *w.root_slot;
  // What the guard refuses may be what another program wrote since the
  // engine read the disk: the model is read from the disk again.
  auto refuse = [&] {
    if (root) root->guard_refused = 1;
    w.disk->tables_unknown = 1;
    w.error = true;
    w.write_failed = true;
  };
  if (root && root->guard_refused) return refuse();
  // Once a write of the disk failed, what it holds is known only when it is
  // read again: nothing more is written to it before, or a write given up
  // on might go through in a later walk of the same command.
  if (w.disk->tables_unknown) {
    w.error = true;
    w.write_failed = true;
    return;
  }
  take_in_links_left_outside(root, order);
  table_write_set composed;
  for (table_holder* t : order) {
    std::vector<uint8_t> bytes;
    const table_form form = compose_table(w, t, bytes);
    if (form == table_form::refused) continue;
    if (form == table_form::unreadable) {
      t->flags |= TABLE_READ_ERROR;
      return refuse();
    }
    composed.writes.push_back({t, t->first_sector, std::move(bytes), {}});
  }
  if (composed.empty()) return;
  pending_tables pending;
  for (const table_write& t : composed.writes) pending.push_back({t.sector, t.bytes});
  if (!table_write_allowed(w.disk, root, pending)) return refuse();
  const auto mbr = std::find_if(composed.writes.begin(), composed.writes.end(),
                                [](const table_write& t) { return t.table->is_root_table(); });
  if (mbr != composed.writes.end() && !mbr_drops_partition(mbr->table)) {
    if (extended_end_moves(mbr->table) > 0 ||
        (mbr_names_new_partition(mbr->table) && written_alone_keeps_rules(w.disk, {{mbr->sector, mbr->bytes}}))) {
      std::rotate(composed.writes.begin(), mbr, mbr + 1);
    } else if (mbr_names_new_partition(mbr->table) && extended_end_moves(mbr->table) < 0) {
      // The first MBR must keep the rules alone and with the EBRs after it
      // (the state should the last write fail).
      table_write first{mbr->table, mbr->sector, with_extended_as_on_disk(*mbr), {}};
      pending_tables before_last{{first.sector, first.bytes}};
      for (const table_write& t : composed.writes)
        if (&t != &*mbr) before_last.push_back({t.sector, t.bytes});
      if (written_alone_keeps_rules(w.disk, {before_last.front()}) && written_alone_keeps_rules(w.disk, before_last)) {
        const table_write last = *mbr;
        composed.writes.erase(mbr);
        composed.writes.insert(composed.writes.begin(), std::move(first));
        composed.writes.push_back(last);
      }
    }
  }
  if (table_write_collector* collector = table_write_collector::for_disk(w.disk)) {
    collector->hand_over(std::move(composed));
    return;
  }
  if (write_table_set(w.disk, composed)) {
    w.wrote = true;
  } else {
    w.error = true;
    w.write_failed = true;
  }
}

}  // namespace

deferred_table_writes::deferred_table_writes(const stddisk* disk) : disk_(disk), outer_(innermost_deferral) {
  innermost_deferral = this;
}

deferred_table_writes::~deferred_table_writes() { innermost_deferral = outer_; }

bool writes_deferred_for(const stddisk* disk) {
  for (const deferred_table_writes* d = innermost_deferral; d; d = d->outer_)
    if (d->disk_ == disk) return true;
  return false;
}

namespace {

bool entry_in_pass(const slot_record& rec, int pass) { return (pass == 1) == is_extended_type(rec.entry.type); }

// Raises the nesting counters for a descent through slot of t.
table_walker::level nesting_for(const table_holder* t, int slot) {
  const slot_record& rec = t->slots[slot];
  if (rec.hidden_state != HIDDEN_VISIBLE) return {1, 1, 1};
  bool earlier_05 = false, earlier_extended = false;
  for (int i = 0; i < slot; ++i) {
    const slot_record& r = t->slots[i];
    if (r.hidden_state != HIDDEN_VISIBLE) continue;
    if (r.entry.type == chs_extended_type) earlier_05 = true;
    if (is_extended_type(r.entry.type)) earlier_extended = true;
  }
  const bool lba = rec.entry.type == lba_extended_type;
  return {uint8_t(earlier_05 || lba), uint8_t(earlier_extended), uint8_t(lba)};
}

void descend(table_walker& w, table_holder* child) {
  table_walker::level raised{0, 0, 0};
  if (w.table) {
    raised = nesting_for(w.table, w.slot);
    w.levels.push_back(raised);
  }
  w.nest_a += raised.raised_a;
  w.nest_b += raised.raised_b;
  w.nest_c += raised.raised_c;
  w.table = child;
  w.pass = 0;
  w.slot = -1;
}

void ascend(table_walker& w, table_holder* t) {
  if (!w.levels.empty()) {
    const table_walker::level raised = w.levels.back();
    w.levels.pop_back();
    w.nest_a -= raised.raised_a;
    w.nest_b -= raised.raised_b;
    w.nest_c -= raised.raised_c;
  }
  if (!(w.mode & WALK_READ_ONLY) && t->was_read()) update_parent_entry(w, t);
  w.table = t->parent;
  w.pass = 1;
  w.slot = t->slot;
}

}  // namespace

void table_walker_init(table_walker& w, stddisk* disk, uint32_t mode, table_holder** root_slot) {
  w = table_walker{};
  w.disk = disk;
  w.mode = mode;
  w.root_slot = root_slot ? root_slot : (disk ? disk->root_table_slot() : nullptr);
}

void read_tree_deleter::operator()(table_holder* root) const {
  if (root) destroy_holder_tree(root);
}

holder** table_walker_current(table_walker& w) {
  if (w.at_root || !w.table) return reinterpret_cast<holder**>(w.root_slot);
  return &w.table->slots[w.slot].region;
}

bool table_walker_step(table_walker& w) {
  if (!w.disk || !w.disk->present || !w.root_slot) return true;
  bool after_collapse = false;
  for (;;) {
    holder* h = nullptr;
    bool made = false;
    if (w.at_root) {
      w.type = root_type;
      h = *w.root_slot;
      if (!h) {
        h = new table_holder(w.disk, 0, no_slot, nullptr);
        *w.root_slot = static_cast<table_holder*>(h);
        made = true;
      }
    } else {
      slot_record& rec = w.table->slots[w.slot];
      w.type = rec.entry.type;
      w.first_sector = 0;
      w.sector_count = 0;
      if (w.type == 0) return false;
      h = rec.region;
      // An entry of no sectors describes no partition (a damaged or hostile
      // table can hold one of any type, at sector 0 too): like an empty
      // entry it makes nothing, and stays in its table as it is.
      if (!h && !is_extended_type(w.type) && rec.entry.sector_count() == 0) {
        w.type = 0;
        return false;
      }
      if (!h) {
        uint32_t first = 0, count = 0;
        if (!entry_region(w, rec, first, count)) {
          // Past the 32-bit sector numbers: a holder would stand at the
          // wrapped sector, on top of other regions. The entry gets none and
          // its table keeps it on the disk as it is.
          w.table->holds_unmodelled = 1;
          w.chain_partly_unknown = true;
          return false;
        }
        if (is_extended_type(w.type)) {
          h = new table_holder(w.disk, first, uint8_t(w.slot), w.table);
        } else {
          const uint32_t id = (w.mode & WALK_NO_UNIQUE_ID) ? 0 : next_walker_id();
          h = new partition_holder(w.disk, first, count, uint8_t(w.slot), w.table, id);
        }
        rec.region = h;
        made = true;
      }
    }
    w.first_sector = h->first_sector;
    w.sector_count = h->sector_count;

    table_holder* t = as_table(h);
    if (t && links_back(w, t)) {
      drop_link(w, t);
      w.type = 0;
      return false;
    }
    if (t && w.table && w.table->is_root_table()) {
      // The MBR's extended entry: the base of the chain below it.
      w.extended_base = t->first_sector;
      if (!after_collapse) w.read_base = t->first_sector;
      w.logical_end = 0;
      w.chain_partly_unknown = false;
    }
    if (!t && w.table && !w.table->is_root_table() && h->sector_count != 0) {
      if (h->end_sector() > w.disk->device_sector_count()) {
        // A logical partition past the disk's end tells nothing of where
        // the extended partition ends: it keeps the end it has.
        w.chain_partly_unknown = true;
      } else if (h->end_sector() - 1 > w.logical_end) {
        w.logical_end = uint32_t(h->end_sector() - 1);
      }
    }

    // A table past the disk's last sector is no region of the disk: it
    // overlaps nothing there and is not listed.
    const bool beyond_end = t && t->first_sector > w.disk->last_sector;
    bool over_table = false;
    if (beyond_end) {
      h->flags &= ~HOLDER_OVERLAP;
      w.chain_partly_unknown = true;
    } else {
      over_table = mark_overlaps(w, h);
    }

    if (t && made) {
      const bool too_deep = w.levels.size() + 1 >= max_table_depth;
      const bool seen = visited(w, t->first_sector);
      if (too_deep || beyond_end) {
        // Too deep in the chain or past the disk's end: flagged as
        // unreadable and not read, so never written either.
        t->flags |= TABLE_READ_ERROR;
        w.error = true;
      } else if (seen || over_table) {
        // A chain that loops back to a table already walked: the copy stays
        // empty and unread, and the overlap marks show the fault.
        if (!(w.mode & WALK_READ_ONLY)) t->flags |= HOLDER_OVERLAP;
      } else if (!(w.at_root && root_hidden_by_overlay(w))) {
        read_table(w, t);
      }
    }
    if (t) w.visited_tables.push_back(t->first_sector);

    if (t && !w.at_root && (w.mode & WALK_COLLAPSE) && t->was_read() && collapse_table(w, t)) {
      w.visited_tables.pop_back();
      after_collapse = true;
      continue;  // the entry that took its place is stepped in turn
    }

    const bool insert = (w.mode & WALK_INSERT_ALL) || (!(w.mode & WALK_READ_ONLY) && h->removal_mark == REMOVAL_NONE);
    if (insert && !beyond_end && !in_region_list(w.disk, h)) insert_region_sorted(w.disk, h);
    return false;
  }
}

bool table_walker_advance(table_walker& w, table_walker_ascent_fn on_ascent, void* argument) {
  if (w.finished || !w.root_slot) return false;
  if (w.at_root) {
    table_holder* root = *w.root_slot;
    w.at_root = false;
    if (!root) {
      w.finished = true;
      return false;
    }
    descend(w, root);
  } else if (w.pass == 1 && w.slot >= 0) {
    table_holder* child = as_table(w.table->slots[w.slot].region);
    if (child && is_extended_type(w.table->slots[w.slot].entry.type) && w.levels.size() + 1 < max_table_depth)
      descend(w, child);
  }
  for (;;) {
    if (++w.slot < int(table_slot_count)) {
      if (entry_in_pass(w.table->slots[w.slot], w.pass)) return true;
      continue;
    }
    if (w.pass == 0) {
      w.pass = 1;
      w.slot = -1;
      continue;
    }
    table_holder* done = w.table;
    if ((w.mode & WALK_REWRITE) && done->is_dirty()) w.dirty_tables.push_back(done);
    if (done->is_root_table() || !done->parent) {
      w.finished = true;
      if (w.mode & WALK_REWRITE) write_dirty_tables(w);
      return false;
    }
    ascend(w, done);
    if (on_ascent) on_ascent(w, argument);
  }
}

bool walk_tables(stddisk* disk, uint32_t mode, table_holder** root_slot, table_walk_visit_fn visit, void* argument) {
  table_walker w;
  table_walker_init(w, disk, mode, root_slot);
  if (table_walker_step(w)) return false;
  do {
    holder** current = table_walker_current(w);
    if (visit && w.type != 0 && *current) visit(w, *current, argument);
  } while (table_walker_advance(w, nullptr, nullptr) && !table_walker_step(w));
  return !w.error;
}

table_holder* read_tables_as_written(stddisk* disk, const pending_tables& pending) {
  table_holder* root = nullptr;
  table_walker w;
  table_walker_init(w, disk, WALK_READ_ONLY | WALK_NO_UNIQUE_ID | WALK_PROBE, &root);
  w.pending = &pending;
  if (!table_walker_step(w))
    while (table_walker_advance(w, nullptr, nullptr) && !table_walker_step(w)) {
    }
  return root;
}

uint8_t check_overlay(stddisk* disk) {
  while (disk->overlay_type() == overlay_type_unwalked) {
    uint8_t found = 0;
    if (disk->sector_size == table_sector_size) {
      uint8_t* buffer = shared_sector_buffer();
      if (read_sector(disk, 0, buffer)) {
        const table_sector sector = load_table_sector(buffer);
        for (const partition_entry& e : sector.entries) {
          if (is_overlay_type(e.type)) {
            found = e.type;
            break;
          }
        }
      }
    }
    if (found == 0x55 && !disk->mbr_relocated()) {
      // The disk manager keeps the real MBR in sector 1: look again there.
      // A sector 1 that holds no table (the manager is gone, or never kept
      // one there) is no MBR to read the disk by: the disk stays hidden
      // behind the manager's, as behind any other's.
      uint8_t* buffer = shared_sector_buffer();
      if (!read_sector(disk, 1, buffer) || !load_table_sector(buffer).has_signature()) {
        disk->set_overlay_type(found);
        continue;
      }
      disk->set_mbr_relocated(true);
      continue;
    }
    disk->set_overlay_type(found);
  }
  return disk->overlay_type();
}

namespace {

partition_holder* copy_partition(stddisk* target, stddisk* source, const holder* from, table_holder* parent) {
  const bool same_disk = target == source;
  auto* copy = new partition_holder(target, from->first_sector, from->sector_count, from->slot, parent,
                                    same_disk ? from->unique_id() : next_partition_id());
  copy->flags = from->flags;
  if (same_disk && from->vol_handler()) copy->attach_vol_handler(from->vol_handler()->clone());
  return copy;
}

table_holder* copy_table(stddisk* target, stddisk* source, const table_holder* from, table_holder* parent,
                         uint32_t depth) {
  auto* copy = new table_holder(target, from->first_sector, from->slot, parent);
  copy->read = from->read;
  // A table that could not be read hides the space behind it in the copy too.
  copy->flags = from->flags & TABLE_READ_ERROR;
  if (target == source) {
    // What the disk holds, and whether the model's contents reached it, are
    // facts of the disk the copy stands for; another disk holds other ones.
    std::copy(std::begin(from->disk_entries), std::end(from->disk_entries), std::begin(copy->disk_entries));
    copy->disk_known = from->disk_known;
    copy->disk_signed = from->disk_signed;
    copy->unwritten = from->unwritten;
  }
  copy->holds_unmodelled = from->holds_unmodelled;
  copy->guards_gpt = from->guards_gpt;
  for (int i = 0; i < int(table_slot_count); ++i) {
    copy->slots[i] = from->slots[i];
    copy->slots[i].region = nullptr;
    const holder* region = from->slots[i].region;
    if (!region) continue;
    if (region->is_table()) {
      if (depth + 1 < max_table_depth)
        copy->slots[i].region = copy_table(target, source, static_cast<const table_holder*>(region), copy, depth + 1);
    } else if (region->is_partition()) {
      copy->slots[i].region = copy_partition(target, source, region, copy);
    }
  }
  return copy;
}

}  // namespace

table_holder* copy_table_tree(stddisk* target, stddisk* source, table_holder** root_slot) {
  if (!root_slot && source) root_slot = source->root_table_slot();
  if (!root_slot || !*root_slot) return nullptr;
  return copy_table(target, source, *root_slot, nullptr, 0);
}

bool write_boot_code(stddisk* disk, const uint8_t* source, bool keep_record) {
  uint8_t* buffer = shared_sector_buffer();
  if (!read_sector(disk, 0, buffer)) return false;
  // The disk signature and the two bytes after it are never the engine's to
  // change: a boot area taken from elsewhere must not carry another disk's
  // identity over this one's.
  std::memcpy(buffer, source, keep_record ? mbr_boot_code_size : mbr_disk_signature_offset);
  return write_sector(disk, 0, buffer);
}

bool read_disk_signature(stddisk* disk) {
  uint8_t* buffer = shared_sector_buffer();
  if (!read_sector(disk, 0, buffer)) {
    disk->set_disk_signature(0);
    return false;
  }
  disk->set_disk_signature(load_table_sector(buffer).disk_signature());
  return true;
}
