// The table walker: the one iterator through which the engine reads a disk's
// chain of partition tables (the MBR and the EBRs of the extended partition)
// into its tree of holders and writes changed tables back.
//
// Each table is visited in two passes over its slots 0..3: first the entries
// that are not extended, then the extended ones, each of which is descended
// into. The walk starts at the root (the MBR, sector 0) and ends after the
// root's second pass. Changed (dirty) tables are written when the walk has
// brought every entry up to date, in an order that keeps the chain on the
// disk sound whichever write fails: each EBR after the EBRs below it, and the
// MBR last, or first when it grows the extended partition or names a new
// partition (twice, first and last, where it also shrinks the extended
// partition: see table_walk.cpp write_dirty_tables). They are written
// as one set (engine/ptable/table_writes.h): checked before the first write,
// and after a write the disk fails, those written before it get back what
// they held. Before any of them is written, the guard
// (engine/ptable/table_guard.h) judges what the disk would hold then, read
// as a fresh start reads it (a probe walk over the sectors about to be
// written and the rest of the disk); a set it refuses is not written at
// all.
//
// An entry of no sectors describes no partition: the walk passes it by as it
// does an empty one (its type is 0 then), and its table keeps it as it is.
//
// An entry of an EBR whose first sector lies past the 32-bit sector numbers
// gets no holder: sectors are 32-bit numbers here, and the wrapped sector
// would put it on top of other regions. Its table is never written from the
// model, so that the entry stays on the disk as it is. A link to a sector
// past the disk's end leaves a table that is not read and is not listed
// among the disk's regions.
//
// Typical loop:
//   table_walker w;
//   table_walker_init(w, disk, mode, nullptr);
//   if (!table_walker_step(w)) do {
//     holder* h = *table_walker_current(w);
//     if (w.type != 0 && h) use(h);
//   } while (table_walker_advance(w, nullptr, nullptr) && !table_walker_step(w));
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class stddisk;
class holder;
class table_holder;

// Walk modes.
enum : uint32_t {
  WALK_COLLAPSE = 1,    // collapse EBRs that hold no partition
  WALK_REWRITE = 2,     // write dirty tables at the end of the walk
  WALK_INSERT_ALL = 4,  // insert every holder into the region list
  WALK_READ_ONLY = 8,   // no overlap marks, no insertion, no entry updates
  WALK_NO_UNIQUE_ID = 0x10,
  // A probe (with WALK_READ_ONLY): the walk reads what the disk is about to
  // hold, the walker's pending sectors from memory and the others from the
  // disk, as a fresh start would, without taking anything of what it reads
  // into the disk's own state.
  WALK_PROBE = 0x20,
};

// A table sector a write is about to put on a disk, as it will be written.
struct pending_table {
  uint32_t sector = 0;
  std::vector<uint8_t> bytes;
};
using pending_tables = std::vector<pending_table>;

// How deep below the MBR a chain of EBRs is followed: a table at this depth
// (the MBR is at 0) is not read but flagged with a read error, and a link
// that loops back to a table already walked leaves an empty table that is
// not read either; so hostile chains end the walk.
inline constexpr uint32_t max_table_depth = 256;

struct table_walker {
  stddisk* disk = nullptr;
  uint32_t mode = 0;
  // The current entry: its region and type (the real type of a hidden one).
  uint32_t first_sector = 0;
  uint32_t sector_count = 0;
  uint8_t type = 0;
  // First sector of the MBR's extended partition, the base of the EBRs'
  // extended entries as the engine writes them now ...
  uint32_t extended_base = 0;
  // ... and as they were read from the disk, for entries still without a
  // holder (they differ once an empty first EBR was collapsed).
  uint32_t read_base = 0;
  table_holder* table = nullptr;  // null at the root
  int slot = 0;
  int pass = 0;  // 0 partitions, 1 extended entries
  // Nesting counters A, B and C (see table_walk.cpp).
  uint32_t nest_a = 0, nest_b = 0, nest_c = 0;
  // The highest last sector of the logical partitions and links seen below
  // the MBR's extended entry.
  uint32_t logical_end = 0;
  // The chain below the MBR's extended entry holds an entry the model left
  // out, a table or a logical partition past the disk's end: the logical
  // partitions seen do not tell all the chain covers.
  bool chain_partly_unknown = false;
  bool error = false;
  // A table write failed in this walk, or the guard refused them all.
  bool write_failed = false;
  // A table reached the disk in this walk.
  bool wrote = false;
  table_holder** root_slot = nullptr;
  // What a probe reads instead of the disk's sectors (WALK_PROBE).
  const pending_tables* pending = nullptr;

  // --- internal state ---
  bool at_root = true;  // before the first descent
  bool finished = false;
  struct level {
    uint8_t raised_a, raised_b, raised_c;
  };
  std::vector<level> levels;                // one per table below the root
  std::vector<uint32_t> visited_tables;     // sectors of the tables walked
  std::vector<table_holder*> dirty_tables;  // to write, as the walk left them
};

using table_walker_ascent_fn = void (*)(table_walker& walker, void* argument);

// Positions the walker before the root. A null root slot means the disk's
// own root table.
void table_walker_init(table_walker& walker, stddisk* disk, uint32_t mode, table_holder** root_slot);
// Makes and reads the current holder. True means stop: the disk is not
// present or there is no root slot.
bool table_walker_step(table_walker& walker);
// Moves to the next entry, ascending through finished tables; false at the
// end of the walk, after the changed tables were written (mode 2).
bool table_walker_advance(table_walker& walker, table_walker_ascent_fn on_ascent, void* argument);
// The holder pointer of the current entry (the root slot before the first
// descent).
holder** table_walker_current(table_walker& walker);

// The table's sector carries an entry of that type in that hidden state, so
// that the next read finds the entry so: a hidden FAT or NTFS type by its
// type bit, any type in every EBR and, while the disk's boot manager is
// present, in the MBR, by the real type in the boot-manager record. Another
// is written with its real type, visible.
bool table_holds_hidden(const table_holder* table, uint8_t type, uint32_t hidden_state);

// The boot flags as a write of the table gives them: exactly one active
// entry in an MBR that has none (the first FAT entry, else the first
// partition, else the first entry in use, else the first), none at all in an
// EBR. True when a flag changed.
bool settle_boot_flags(table_holder* table);

// A dirty table is written in the engine's own form, from the model: not one
// whose sector was never read, nor one holding an entry the model leaves out,
// nor an MBR that guards a GPT (see compose_table).
bool written_in_own_form(const table_holder* table);

// While one lives, walks of the disk in write mode bring its tables up to
// date and mark the changed ones dirty, but write none of them: a change
// made of several steps (a partition deleted and made again in its new
// form) reaches the disk in one later walk that writes the whole set, which
// the guard judges as a whole, instead of step by step through sets that
// may lose a partition on the way. They nest.
class deferred_table_writes {
 public:
  explicit deferred_table_writes(const stddisk* disk);
  ~deferred_table_writes();
  deferred_table_writes(const deferred_table_writes&) = delete;
  deferred_table_writes& operator=(const deferred_table_writes&) = delete;

 private:
  friend bool writes_deferred_for(const stddisk* disk);
  const stddisk* disk_;
  const deferred_table_writes* outer_;
};

// True while a deferred_table_writes for the disk lives.
bool writes_deferred_for(const stddisk* disk);

// Runs the whole loop, calling visit (when given) for every entry with a
// nonzero type. False when the walk met a read or write error.
using table_walk_visit_fn = void (*)(table_walker& walker, holder* current, void* argument);
bool walk_tables(stddisk* disk, uint32_t mode, table_holder** root_slot, table_walk_visit_fn visit, void* argument);

// The tree a fresh start would read from the disk once the pending sectors
// are written (a probe walk; the caller destroys it, destroy_holder_tree).
table_holder* read_tables_as_written(stddisk* disk, const pending_tables& pending);

// Such a tree, destroyed with its holder.
struct read_tree_deleter {
  void operator()(table_holder* root) const;
};
using read_tree = std::unique_ptr<table_holder, read_tree_deleter>;

// A new tree of fresh holders shaped like the one in root_slot of source,
// for target (see table_walk.cpp).
table_holder* copy_table_tree(stddisk* target, stddisk* source, table_holder** root_slot);

// Puts a boot program into sector 0: 426 bytes of source when keep_record
// is set (the boot-manager record stays), else the 440 bytes up to the disk
// signature. False when the read or the write fails.
bool write_boot_code(stddisk* disk, const uint8_t* source, bool keep_record);

// Reads sector 0 and stores its disk signature in the disk (0 when the read
// fails). False when the read fails.
bool read_disk_signature(stddisk* disk);

// The disk-manager type found in the MBR (0x42, 0x44, 0x54, 0x55) or 0;
// checked once per disk, the result kept as the disk's overlay type.
uint8_t check_overlay(stddisk* disk);
