// Holders: the regions of a disk. A bare holder is a free region, a
// partition_holder a partition, a table_holder a partition-table sector (the
// MBR or an EBR), an unreadable_region the space behind a table that could
// not be read. A disk keeps them twice: in its region list (sorted by first
// sector, rebuilt by every re-layout) and in its table tree (the MBR's
// table_holder, whose slot records point at the partitions and at the EBRs
// below it); free and unreadable regions are in the region list only.
#pragma once

#include "engine/ptable/mbr.h"

#include <cstdint>
#include <memory>
#include <vector>

class stddisk;
class holder;
class table_holder;
class partition_holder;
class vol_handler;
class da_computer;

// The data mover's record about a partition. Whoever fills the slot hands
// over its deleter with it.
struct partition_info;
using partition_info_deleter = void (*)(partition_info*);
using partition_info_ptr = std::unique_ptr<partition_info, partition_info_deleter>;

// Holder flag bits. Table flags share the word with the overlap mark.
enum : uint32_t {
  HOLDER_OVERLAP = 1,  // overlaps another region
  TABLE_READ_ERROR = 2,
  TABLE_NO_SIGNATURE = 4,
  TABLE_WRITE_ERROR = 8,
};

// Removal marks.
enum : uint32_t {
  REMOVAL_NONE = 0,
  REMOVAL_PARTLY = 1,   // an EBR some of whose entries are removed
  REMOVAL_REMOVED = 2,  // kept for undo, treated as free space
};

// Hidden states of a partition entry.
enum : uint32_t {
  HIDDEN_VISIBLE = 0,
  HIDDEN_BY_TYPE = 1,       // FAT/NTFS type with bit 0x10, or 0xBB + saved type
  HIDDEN_BY_ZERO_TYPE = 2,  // type 0 + saved type; start and count stay
};

inline constexpr int letter_scheme_count = 8;
inline constexpr int numbering_scheme_count = 3;
inline constexpr uint8_t no_letter = 0x7F;
inline constexpr uint8_t blank_letter = 0x20;
inline constexpr uint32_t no_number = 0xFFFF;
inline constexpr uint8_t table_slot_count = 4;
// The slot of holders that sit in no table.
inline constexpr uint8_t no_slot = 4;
// Lock mode in which a partition's volume is taken before it is deleted.
inline constexpr uint32_t delete_lock_mode = 2;

// One entry of a table as the engine holds it: the entry as in the sector
// (with the real type of a hidden partition), its hidden state and the holder
// of the region it describes (a partition, or the child table of an extended
// entry).
struct slot_record {
  partition_entry entry{};
  uint32_t hidden_state = HIDDEN_VISIBLE;
  uint32_t reserved = 0;
  holder* region = nullptr;

  bool is_empty() const { return entry.type == 0; }
  void clear() { *this = slot_record{}; }
};

// What is kept of a partition deleted to be created again in its new form.
struct partition_request {
  partition_request() = default;
  partition_request(const partition_request&) = delete;
  partition_request& operator=(const partition_request&) = delete;
  ~partition_request();

  // Everything back to 0; a handler still held is destroyed.
  void clear();
  // Destroys the handler.
  void release();
  // Hands the handler over to the caller.
  vol_handler* take_handler();

  uint32_t unique_id = 0;
  uint8_t letter = 0;
  uint8_t keep_volume = 0;
  // The partition's EBR stays in the chain when the deletion leaves it
  // without a partition, for the new form to take it again (see
  // create_partition): the chain is not taken apart and put together anew
  // around a partition that only changes its size or place.
  uint8_t keep_table = 0;
  vol_handler* handler = nullptr;  // owned
};

class holder {
 public:
  holder(stddisk* disk, uint32_t first_sector, uint32_t sector_count, uint8_t slot = no_slot,
         table_holder* parent = nullptr);
  holder(const holder&) = delete;
  holder& operator=(const holder&) = delete;
  virtual ~holder();

  // --- virtual operations; a holder of the wrong kind does nothing and
  // answers the neutral value ---
  // Partitions only: see holder.cpp. The holder is let go of (let_go_of);
  // false when the table write failed (the table keeps its write-error flag
  // and stays dirty).
  virtual bool delete_partition(bool write_now, bool also_delete_volume, partition_request* request);
  virtual uint32_t get_batch_mark() const { return 0; }
  virtual uint32_t unique_id() const { return 0; }
  virtual uint8_t letter(int scheme) const { return blank_letter; }
  virtual uint32_t scheme_value(int scheme) const { return 0; }
  virtual uint8_t fixed_letter() const { return 0; }
  virtual uint8_t archive_letter() const { return 0; }
  virtual uint32_t number(int scheme) const;
  virtual slot_record* slot_records() { return nullptr; }
  virtual uint8_t type() const;
  virtual partition_info_ptr* info() { return nullptr; }
  virtual ::vol_handler* vol_handler() const { return nullptr; }
  virtual bool is_dirty() const { return false; }
  virtual bool is_active() const;
  virtual bool is_free() const { return true; }
  virtual bool is_unreadable() const { return false; }
  virtual uint32_t hidden_state() const;
  virtual bool is_partition() const { return false; }
  virtual bool is_primary() const;
  virtual bool is_table() const { return false; }
  virtual bool was_read() const { return false; }
  virtual uint32_t volume_state() const { return 0; }
  virtual bool make_active(bool write_now) { return true; }
  virtual void set_batch_mark(uint32_t mark) {}
  virtual void set_unique_id(uint32_t id) {}
  virtual void take_next_letter(int scheme, uint8_t& counter, uint32_t value) {}
  virtual void set_letter(int scheme, uint8_t letter, uint32_t value) {}
  virtual void set_fixed_letter(uint8_t letter) {}
  virtual void set_archive_letter(uint8_t letter) {}
  virtual void set_removed(bool removed);
  // Takes ownership; keeps the first handler, destroys any later one.
  virtual void attach_vol_handler(::vol_handler* handler);
  virtual void set_dirty(bool dirty) {}
  virtual void relayout();
  virtual void drop_vol_handler() {}
  virtual void find_vol_handler(bool create_volume, ::vol_handler* handler, uint8_t letter);
  virtual bool lock_volume(uint32_t mode) { return true; }
  virtual void assign_os_letter(uint8_t letter, bool apply) {}
  virtual void unlock_volume(uint32_t mode) {}
  virtual void reset_letters() {}
  virtual void take_next_number(int scheme, uint32_t* counters) {}
  virtual void set_number(int scheme, uint32_t number) {}
  virtual void mark_read() {}

  // --- plain operations ---
  bool is_root_table() const { return is_table() && parent == nullptr; }
  // The parent's record of this holder; null without parent.
  slot_record* own_record() const;
  // The sector after the region, in 64 bits.
  uint64_t end_sector() const { return uint64_t(first_sector) + sector_count; }

  // Stores the hidden state in the parent's entry. With write_now the table is
  // rewritten and the volume follows (deleted in state 2, created again when
  // leaving it). False when a table write failed. The state or type the entry
  // has already changes nothing, and nothing is written.
  bool set_hidden_state(uint32_t state, bool write_now);
  bool set_type(uint8_t type, bool write_now);
  // Moves this holder's record to another slot of its table, making room.
  bool move_to_slot(uint8_t slot, bool write_now);

  // Free-region tests of the creation dialogs; they follow the rules of
  // primary_fits_at and logical_fits_at below.
  bool usable_for_primary() const;
  bool usable_for_partition() const;

  // --- fields ---
  holder* next = nullptr;  // region list
  holder* prev = nullptr;
  uint32_t first_sector = 0;
  uint32_t sector_count = 0;
  uint8_t slot = no_slot;
  table_holder* parent = nullptr;
  stddisk* disk = nullptr;
  uint32_t flags = 0;
  holder* next_ordered = nullptr;  // the ordered list
  uint32_t sequence_index = 0;     // position in the last layout walk
  uint32_t removal_mark = REMOVAL_NONE;
  uint8_t scratch_mark = 0;
};

class partition_holder : public holder {
 public:
  partition_holder(stddisk* disk, uint32_t first_sector, uint32_t sector_count, uint8_t slot, table_holder* parent,
                   uint32_t unique_id);
  ~partition_holder() override;

  bool delete_partition(bool write_now, bool also_delete_volume, partition_request* request) override;
  uint32_t get_batch_mark() const override { return batch_mark; }
  uint32_t unique_id() const override { return id; }
  uint8_t letter(int scheme) const override;
  uint32_t scheme_value(int scheme) const override;
  uint8_t fixed_letter() const override { return fixed; }
  uint32_t number(int scheme) const override;
  partition_info_ptr* info() override { return &info_slot; }
  ::vol_handler* vol_handler() const override { return handler; }
  bool is_free() const override { return false; }
  bool is_partition() const override { return true; }
  uint32_t volume_state() const override;
  bool make_active(bool write_now) override;
  void set_batch_mark(uint32_t mark) override { batch_mark = mark; }
  void set_unique_id(uint32_t new_id) override { id = new_id; }
  void take_next_letter(int scheme, uint8_t& counter, uint32_t value) override;
  void set_letter(int scheme, uint8_t letter, uint32_t value) override;
  void set_fixed_letter(uint8_t letter) override { fixed = letter; }
  void attach_vol_handler(::vol_handler* new_handler) override;
  void drop_vol_handler() override;
  void find_vol_handler(bool create_volume, ::vol_handler* handler, uint8_t letter) override;
  bool lock_volume(uint32_t mode) override;
  void assign_os_letter(uint8_t letter, bool apply) override;
  void unlock_volume(uint32_t mode) override;
  void reset_letters() override;
  void take_next_number(int scheme, uint32_t* counters) override;
  void set_number(int scheme, uint32_t number) override;

  partition_info_ptr info_slot{nullptr, nullptr};
  uint8_t letters[letter_scheme_count];
  uint32_t letter_values[letter_scheme_count];
  uint32_t numbers[numbering_scheme_count];
  uint32_t batch_mark = 0;
  uint32_t id = 0;
  uint8_t fixed = 0;
  ::vol_handler* handler = nullptr;  // owned
};

class table_holder : public holder {
 public:
  table_holder(stddisk* disk, uint32_t first_sector, uint8_t slot, table_holder* parent);

  uint32_t number(int scheme) const override;
  slot_record* slot_records() override { return slots; }
  bool is_dirty() const override { return dirty != 0; }
  bool is_free() const override { return false; }
  bool is_table() const override { return true; }
  bool was_read() const override { return read != 0; }
  void set_dirty(bool value) override { dirty = value; }
  void mark_read() override { read = 1; }

  // The slot whose record points at region, or -1.
  int slot_of(const holder* region) const;
  // The first slot whose entry is empty, or -1.
  int first_empty_slot() const;
  bool has_extended_entry() const;

  uint8_t read = 0;
  uint8_t dirty = 0;
  // Set once an entry of this table was found whose first sector lies past
  // the 32-bit sector numbers: the model leaves that entry out, so the table
  // is never written from the model and the entry's bytes stay on the disk.
  uint8_t holds_unmodelled = 0;
  // Set when an MBR read from the disk holds a GPT protective entry: the
  // disk is partitioned by a scheme the engine does not model, and its MBR
  // is never written from the model.
  uint8_t guards_gpt = 0;
  // The first EBR of a chain: how far its logical partitions reached when
  // the chain was laid out as it is on the disk (taken at the first layout
  // walk of this holder). The extended partition keeps the size it has on
  // the disk while they reach at least as far; see the table walker.
  uint8_t logical_end_taken = 0;
  uint32_t logical_end_on_disk = 0;
  // The entries as the disk holds them: as read, then as last written (none
  // for a table the engine made and has not written yet).
  partition_entry disk_entries[table_slot_count]{};
  // Whether the engine knows what the disk holds in the table's sector, read
  // or written by it (not for a table it made and has not written yet), and
  // whether that is a table sector (its signature; the entries count only
  // then). Before a write the disk must still hold it: what else is there
  // another program put there.
  uint8_t disk_known = 0;
  uint8_t disk_signed = 0;
  // The root only: the guard before table writes (engine/ptable/
  // table_guard.h) refused the set of tables the model holds now. No table
  // of the disk is written until the model is set back to what the disk
  // holds (a fresh tree, which has the mark clear).
  uint8_t guard_refused = 0;
  // What the model holds in this table has not reached the disk: its write
  // failed, or waited behind one that failed. It counts as changed until a
  // write goes through, in the baselines taken after a commit too, so that
  // the next commit writes it.
  uint8_t unwritten = 0;
  slot_record slots[table_slot_count];
};

// The space behind a partition table whose sector could not be read: the
// rest of its extended partition for an EBR (as far as its link reached,
// when that is farther), every sector after it for the MBR. What partitions
// lie there is unknown, so it is no free space: nothing is planned into it
// or written there. The re-layout makes it where it makes the free regions
// (engine/ptable/free_regions.h), and every re-layout makes it anew: once
// the table reads again, its space is what the table says. Its flags carry
// the table's read error.
class unreadable_region : public holder {
 public:
  unreadable_region(stddisk* disk, uint32_t first_sector, uint32_t sector_count);

  bool is_free() const override { return false; }
  bool is_unreadable() const override { return true; }
};

// --- unique ids ---
// Two counters hand out even ids: partitions made by the engine and copies
// take the first, the table walker the second. They run in separate halves
// of the id space, so no id of one ever equals an id of the other.
uint32_t next_partition_id();
uint32_t next_walker_id();
// The first counter, saved and restored around a plan replay.
uint32_t partition_id_counter();
void set_partition_id_counter(uint32_t value);

// --- region lists (doubly linked through holder::next/prev) ---
void append_region(holder*& first, holder*& last, holder* h);
// Inserts h after the given holder, at the front when after is null.
void insert_region_after(holder*& first, holder*& last, holder* after, holder* h);
void unlink_region(holder*& first, holder*& last, holder* h);
// True when h is linked into the disk's region list.
bool in_region_list(const stddisk* disk, const holder* h);
// Inserts h after the last region whose first sector is not greater.
void insert_region_sorted(stddisk* disk, holder* h);

// Destroys a tree hanging from root (root included); its holders must not be
// linked into a region list any more.
void destroy_holder_tree(table_holder* root);

// --- holders the model lets go of ---
// While a keeper lives, the holders the model lets go of (a deleted
// partition, an EBR taken out of the chain) are handed to it instead of being
// destroyed, unlinked from their tables and region lists: a change the
// planned state only shows can then be taken back with the very holders it
// took out. Keepers nest; the innermost one takes them.
class holder_keeper {
 public:
  holder_keeper();
  // Destroys what it still keeps.
  ~holder_keeper();
  holder_keeper(const holder_keeper&) = delete;
  holder_keeper& operator=(const holder_keeper&) = delete;

  // What it kept, handed over to the caller.
  std::vector<std::unique_ptr<holder>> release();

 private:
  friend void let_go_of(holder* h);
  holder_keeper* outer_;
  std::vector<std::unique_ptr<holder>> kept_;
};

// Hands the holder to the keeper that lives, else destroys it.
void let_go_of(holder* h);

// Where a new partition may lie: the extended partition holds logical
// partitions only, and no primary partition lies inside it. A primary only
// outside the sectors the extended partition's chain spans; a logical only
// where the extended partition, grown to hold it, contains no primary
// partition (one taken out of the plan does not count: it goes first), and,
// while the chain holds a table the engine did not read, not before every
// table of it that was read (its EBR would become the chain's first, and
// the links of the unread table could not follow). first..last are the new
// partition's sectors, a logical one's EBR included.
bool primary_fits_at(const stddisk* disk, uint32_t first, uint32_t last);
bool logical_fits_at(const stddisk* disk, uint32_t first, uint32_t last);

// Creates a partition (see holder.cpp); null when no entry can take it, or
// when it may not lie where it is asked for (above).
partition_holder* create_partition(uint32_t first_sector, uint32_t relative_start, uint32_t sector_count, bool primary,
                                   stddisk* disk, uint8_t type, partition_request* request, bool write_now,
                                   uint8_t slot);

// Makes room at slot of table: entries between the nearest empty slot
// (below first, else above) and slot shift towards it. False when the table
// is full and slot is taken.
bool make_room(table_holder* table, uint8_t slot);

// True when the disk's MBR, as read from the disk, holds a GPT protective
// entry (guards_gpt): no table operation may change such a disk.
bool disk_guards_gpt(const stddisk* disk);

// The tables of the model whose sector on the disk still names a table in
// first..first + count - 1 that the model no longer has (an empty extended
// partition or EBR taken out of the chain, whose space is free now): before
// those sectors are written over, such a table is written too, so that no
// table on the disk names a sector that no longer holds one.
std::vector<table_holder*> tables_naming(stddisk* disk, uint32_t first, uint32_t count);

// True when the boot manager's start sector, as recorded on the BIOS boot
// disk (or on the partition's own disk), lies in the partition.
bool pathvane_in_partition(const holder* partition);
// Forgets the disk's boot manager so that the next MBR write puts in the
// engine's boot program and an empty record; rewrites the MBR.
bool clear_pathvane(stddisk* disk);
