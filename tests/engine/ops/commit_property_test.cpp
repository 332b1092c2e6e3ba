// Seeded random journals over a few 32 MiB images on a drive of 16 heads
// and 32 sectors per track, the journal on, some of them committed while the
// disk fails: images sfdisk made (one with the boot manager's record in its
// MBR, two whose first MBR entry is a disk manager's 55h while sector 1
// holds no table: zeros, or data without the signature), and damaged ones
// no tool writes (a chain that loops, a link outside the extended partition,
// two links in one EBR, a logical partition past the disk's end). A journal
// draws creations, deletions, type changes, hidden states (0, 1 and 2, now
// and then one past them) and the active mark of primary and logical
// partitions, and moves and resizes of them, the first logical partition of
// a chain among them: to its own start, up, down, over its own sectors by
// less than its size, into free space, larger and smaller; a primary made
// logical and a logical made primary where they stand; the only logical
// partition of a chain moved or resized to its own start. Every sector of
// every partition the tables name when the engine starts holds a mark of
// the partition and of the sector's place in it, so that where its data is,
// and whether all of it is there, can be read off the image.
//
// What the commit meets: for a plain journal nothing, or now and then a
// failing table sector (any table the chain has or the plan makes, mostly
// the one that links a moved logical partition; it fails its writes, from
// the start or once the commit checked it before its first write, and
// reads as it did); else the fault of the case the journal is drawn for
// (the first journal of each sequence takes the cases in turn), whose step
// comes first: a moved logical
// partition's link failing; a table failing that a move over the
// partition's own sectors, a primary made logical or a logical made primary
// writes; the MBR failing under the only logical partition's move to its
// start; a sector of a move's source or target failing to read and write;
// flushes that fail while the writes reach the image, or that lose the
// writes since the flush before; or another program that writes the tables
// behind the engine's back between its start and the commit (a primary
// appended into free MBR room, a partition's entry deleted, a type
// changed), as a tool that ignores the engine's advisory lock does.
//
// The second journal of some sequences is committed more than once from
// the same image: first with nothing failing, which tells what the commit
// writes and flushes, then, each time from the image put back as it was,
// an engine started over it and the journal's commands given again (they
// answer as they did), with a fault. One failing flush: a flush of the
// commit, drawn, fails once, every second time losing the writes since the
// flush before it, while the flushes after it work (a thin device or a
// sparse image that ran out of room once). A dying device, under a journal
// of one change, a kind of each in turn (a move apart from the partition's
// own sectors, one over them, a primary made logical, a logical made
// primary, the only logical partition to its start, a resize, a creation,
// a deletion, a type, hidden state or active mark): the device takes no
// write after the k-th (reads and flushes work), for every k from 1 to the
// writes of the change; and again, with a table the change writes failing
// once it was checked, for every k from that failing write to the end of
// the way back.
//
// Each sequence whose tables every reader reads alike (they keep the rules,
// and no disk manager's entry stands in the MBR) goes on with a journal over
// a table that cannot be read: an EBR the model holds or, now and then, the
// MBR, failing its reads and writes from the start (the drive's bad=
// option, the engine started over it) or from then on, gone bad between
// two commits (the engine learns of it once it reads or writes it). The
// space behind such a table (the logical partitions of the chain from that
// EBR on; the whole disk behind the MBR) is a region of its own, never
// free. Where the model shows it, the journal's first step is a wipe of it
// or a creation in it, both refused; the other steps wipe a partition
// (whose data is looked for no more) or free space, create in free space or
// behind the table, delete a logical partition before it (the chain's first
// every second time: its EBR cannot take over the table it links, and
// stays), or are drawn as in any journal.
//
// Every sequence ends with a journal of one change (every second one a move
// over the partition's own sectors where the disk has room for it, the
// other kinds in turn between), drawn after all the others, committed as
// the second journals are: clean first, then again from the same image. One
// sequence in three meets a sector whose reads fail from a read on, while
// its writes work: a sector of the change (a table it writes, a table it
// only reads, a sector of a move's source or of its target, in turn), for
// each read of it the clean commit made, and again, with a table the change
// writes failing once checked, for each read of it that commit made, those
// of the way back among them (after the write that failed). The engine's
// I/O error slot and its data mover's error slot tell where each failing
// read fell: before the change's first write, in the data mover, after the
// data, or on the way back. The other sequences meet two failing sectors: a
// write of the change failing once checked (a table it writes, or, every
// second time where a move has one, a sector of its target that its source
// does not share), and, on the way back the commit with that fault alone
// ran, a sector it writes that took the change's writes, whose writes fail
// from the way back's on, or, every second time, a sector it reads, whose
// reads fail from the way back's first on. The commit with the change's
// failing write alone meets second faults too, each on a commit of its own:
// a flush after that write losing the writes since the one before it, and
// the commit's last flush failing, keeping the writes (the answer and the
// tables are those of the commit whose flush works) or losing them (an
// answer of 0 leaves the tables as that commit does, 8 as they were), every
// second time that of the commit with nothing else failing. Where a way
// back failed and the data went to the new place after all (the tables went
// first and name it; reached by a table the change wrote that takes no
// write of the way back, where no run did so), a table whose reads fail
// from that copy on, and the device dying during it. A device that died is
// tried at most 16 writes for each piece of the move's source (512 KiB at
// least) and 16 for the tables, on the way back and in that copy. Each
// block prints the cases it reached.
//
// A command answered non-zero leaves the model's walk and the journal as
// they were before it (a parameter of an operation may fail a plan the next
// one repairs: the operation's finish answers for it, and its end is
// journaled in place of a refused finish), and a replay of the journal gives
// that walk again; before each commit, a replay gives the plan the commands
// left. With nothing failing a commit answers 0, holds every partition the
// journal did not delete, with its data, where the plan had it, and a fresh
// start reads the partitions as the plan held them (starts, sizes, the types
// as the tables store them, hidden states, the active mark); a failing flush
// the commit asked for makes it answer an error (one failing flush, 8: a
// failed step gone back on), and a dying device 8, or 25 where the way back
// stopped at its first failure; a sector whose reads fail makes it answer 0,
// 8 or 25, two failing sectors 8 or 25. After every commit, answered 0 or
// not: every partition the disk's tables name that held marked data holds all
// of it (a failed move puts the data back, or the tables name it where it
// went); every partition the journal did not delete is on the disk at one of
// the places the journal gave it (the last after a commit that answered 0);
// the model is what a fresh start reads off the disk (over a sector whose
// reads fail, a fresh start that hides what lies behind a table there); the
// tables keep the rules of MBR tables and sfdisk --verify finds no fault, or,
// on a damaged image, break no rule the image did not break from the start,
// where it broke it; no commit is let off, not even one whose failing write
// falls among the links it rewrites for an extended partition whose start
// moves: what it wrote goes back. The one exception is the risk a move over
// the partition's own sectors takes: a device that dies once the move is on
// the way (from its first data write, or, where its tables go first, a
// logical partition moved down over its own EBR, from the first of them,
// which names the new place before the data is there) may leave that
// partition where no table names all of its data, or nowhere, and a link to
// the EBR it put among its sectors outside the extended partition; so may one
// of its own sectors that takes no write (of two failing sectors, a table
// there that takes none of the way back); any other sector of its own that
// takes none may lack its own data, where no other sector does (its way back
// puts back the rest of the source, or, where its tables went first and
// cannot go back, the data goes to where they name it), and so may one
// whose data the way back could find only at a sector whose reads fail (the
// same offset at the partition's other place); every other partition
// is held as always. The other program's tables stay as it wrote them, its
// partition with its data: a commit that would write a table it changed, or
// tables that no longer hold what the disk has, refuses, and one that answers
// 0 did what the plan said beside the other program's change (a commit that
// writes nothing reads nothing of the disk either: its model may not know of
// the change). On a disk manager's disk whose sector 1 holds no table sector
// 1 stays as it is, and a model that shows none of the MBR's partitions
// leaves the image's tables unchanged. Once the failing sector, flush or
// device works again, a second commit answers 0 (but after such a cut move)
// and the same holds; then the engine, started again, reads what the model
// held. Over a table that cannot be read, what lies behind it is left as it
// was on the disk, and the model is what a fresh start over the failing
// sector reads, the partitions it cannot see left out; once the sector works
// again, what a fresh start reads. The journals go on from there. The seeds
// are fixed: every run draws the same journals.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/model/callbacks.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ops/executor.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/journal.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/table_walk.h"
#include "engine/support/crafted_tables.h"
#include "engine/support/operation_images.h"
#include "engine/support/sector_marks.h"
#include "engine/support/sfdisk_images.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint64_t image_bytes = damaged_disk_bytes;
constexpr uint32_t disk_sectors = uint32_t(image_bytes / 512);
const std::string drive_options = "?heads=16&spt=32";
constexpr uint32_t drive_index = 1;
constexpr uint32_t speed_clock_step_ms = 1000;
constexpr uint32_t track_sectors = 32;
constexpr uint32_t cylinder_sectors = 16 * track_sectors;

// The journals are drawn in blocks of seeds, one test each, so that every
// block stays well inside the test runner's time limit under the sanitizers
// on a busy machine too, where the runner starts the longest tests together.
constexpr uint32_t seed_blocks = 12;
constexpr uint32_t sequences_per_block = 32;
// Each sequence: this many journals at most, each committed, of this many
// steps at most; a journal of a case whose fault the commit meets at its
// first step drops the steps after it, which are fewer.
constexpr uint32_t most_journals = 5;
constexpr uint32_t most_steps = 6;
constexpr uint32_t most_case_steps = 4;
// The step of a journal's case: this many tries at most, on a partition of
// this many sectors at most where the disk has one.
constexpr uint32_t case_attempts = 3;
constexpr uint32_t small_partition_sectors = 8192;
// One sequence in this many meets one failing flush at its second journal,
// and one in this many a dying device.
constexpr uint32_t one_flush_sequences = 5;
constexpr uint32_t dying_device_sequences = 3;
// The last journal of a sequence meets a sector whose reads fail, one
// sequence in this many, and two failing sectors in the others.
constexpr uint32_t failing_read_sequences = 3;
// The reads of the failing sector a commit is run again for, at most, in
// the change and again on its way back: spread over them.
constexpr uint32_t most_failing_reads = 64;
// A dead device is tried at most this many writes for each piece of a
// move's source (pieces of least_piece_sectors at least, most_pieces at
// most), and this many for the tables.
constexpr uint64_t failed_writes_per_piece = 16;
constexpr uint64_t least_piece_sectors = 1024;
constexpr uint64_t most_pieces = 65536;
constexpr uint64_t table_writes_after_death = 16;
// The writes of a copy to the new place after a failed way back that the
// device dies after, at most, spread over them.
constexpr uint32_t most_copy_forward_deaths = 4;

struct layout {
  const char* name;
  const char* script;
  bool boot_manager_record;
  bool overlay;  // the first MBR entry is a disk manager's 55h
};

const layout layouts[] = {
    {"AnEmptyTable", "", false, false},
    {"APrimaryBeforeAnExtendedOfOneLogical",
     "x1 : start=1024, size=1024, type=83\n"
     "x2 : start=4096, size=4096, type=5\n"
     "x5 : start=4128, size=2048, type=83\n",
     false, false},
    {"TwoPrimariesBehindAnExtendedOfThreeLogicals",
     "x1 : start=16896, size=4096, type=82\n"
     "x2 : start=22528, size=4096, type=82\n"
     "x3 : start=2048, size=13312, type=f\n"
     "x5 : start=2560, size=1536, type=83\n"
     "x6 : start=4640, size=4064, type=83\n"
     "x7 : start=9248, size=4064, type=83\n",
     false, false},
    {"EveryMbrEntryTaken",
     "x1 : start=1024, size=1024, type=83\n"
     "x2 : start=4096, size=8192, type=5\n"
     "x3 : start=2048, size=1024, type=83\n"
     "x4 : start=20480, size=4096, type=7\n"
     "x5 : start=4128, size=2048, type=83\n"
     "x6 : start=8704, size=2048, type=83\n",
     false, false},
    // sfdisk's own alignment: the EBR a megabyte before its partition.
    {"AnExtendedOfOneLogicalAMegabyteAfterItsEbr",
     "x1 : start=2048, size=8192, type=83\n"
     "x2 : start=10240, size=40960, type=5\n"
     "x5 : start=12288, size=8192, type=83\n",
     false, false},
    {"AnExtendedWithoutALogical",
     "x1 : start=1024, size=1024, type=83\n"
     "x2 : start=4096, size=8192, type=5\n",
     false, false},
    // sfdisk puts the second EBR in the sector before its partition.
    {"TwoLogicalsTheSecondEbrBeforeItsPartition",
     "x2 : start=10752, size=7680, type=5\n"
     "x5 : start=10784, size=1504, type=83\n"
     "x6 : start=12832, size=1504, type=83\n",
     false, false},
    {"ThreeLogicalsInAnLbaExtended",
     "x2 : start=2048, size=15360, type=f\n"
     "x5 : start=2080, size=4064, type=83\n"
     "x6 : start=6688, size=4064, type=83\n"
     "x7 : start=11296, size=4064, type=83\n",
     false, false},
    // The record lets the MBR keep every hidden state of every type.
    {"PrimariesUnderTheBootManager",
     "x1 : start=1024, size=1024, type=83\n"
     "x2 : start=2048, size=1024, type=7\n"
     "x3 : start=4096, size=4096, type=5\n"
     "x4 : start=16384, size=4096, type=c\n"
     "x5 : start=4128, size=2048, type=83\n",
     true, false},
    // A disk manager's entry first, and sector 1 holds nothing: the MBR's
    // other entries name the disk's partitions.
    {"ADiskManagerEntryBeforeAnEmptySectorOne",
     "x1 : start=32, size=32, type=55\n"
     "x2 : start=2048, size=8192, type=83\n"
     "x3 : start=10240, size=20480, type=5\n"
     "x5 : start=10272, size=4064, type=83\n"
     "x6 : start=14368, size=4064, type=7\n",
     false, true},
    // The same with the disk manager's entry over sector 1, whose data (the
    // entry's marks) carries no signature.
    {"ADiskManagerEntryOverDataInSectorOne",
     "x1 : start=1, size=31, type=55\n"
     "x2 : start=2048, size=8192, type=83\n"
     "x3 : start=10240, size=20480, type=5\n"
     "x5 : start=10272, size=4064, type=83\n"
     "x6 : start=14368, size=4064, type=7\n",
     false, true},
};
constexpr uint32_t layout_count = sizeof layouts / sizeof layouts[0];
// The sfdisk-made layouts and the damaged chains.
const uint32_t image_count = layout_count + uint32_t(damaged_chains().size());

// Types a change asks for: ordinary ones, FAT and NTFS ones with the bit
// that hides them, the extended ones (refused), and any byte.
constexpr uint8_t drawn_types[] = {0x07, 0x0B, 0x0C, 0x82, 0x83, 0x17, 0x1B, 0x05, 0x0F, 0x85, 0x00};
// Types the other program gives a partition: ones every reader takes as
// they are stored.
constexpr uint8_t outside_types[] = {0x07, 0x82, 0x83};

constexpr size_t entries_offset = 0x1BE;
constexpr size_t entry_bytes_count = 16;

uint32_t le32_at(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
  return v;
}

// The type byte a partition's entry holds on the disk: a FAT or NTFS type
// hidden by type carries the bit that hides it; another type hidden by type
// stands as 0xBB, and one hidden by a zeroed type as 0, with the real type
// kept beside the table (in an EBR, or under the boot manager's record).
uint32_t stored_type(const holder* h) {
  const uint8_t type = uint8_t(h->type());
  switch (h->hidden_state()) {
    case HIDDEN_BY_TYPE: return is_fat_or_ntfs_type(type) ? type | 0x10u : 0xBBu;
    case HIDDEN_BY_ZERO_TYPE: return 0;
    default: return type;
  }
}

// A holder of the model's walk. For a partition, where its table's part of
// it begins: the partition's own first sector for a primary, its EBR's for
// a logical one (the sector a move's start and a resize's count count from),
// and whether it is the first logical partition of the chain.
struct region {
  uint32_t first, count;
  bool partition, table;
  uint32_t number;
  uint32_t type;
  uint32_t hidden;
  bool active;
  uint32_t id;
  uint32_t from;
  bool chain_first;
  bool unreadable;  // the space behind a table that cannot be read
  bool logical() const { return from != first; }
  bool free() const { return !partition && !table && !unreadable; }
  friend bool operator==(const region&, const region&) = default;
  friend void PrintTo(const region& r, std::ostream* os) {
    *os << (r.partition    ? "partition "
            : r.table      ? "table "
            : r.unreadable ? "unreadable "
                           : "free ")
        << r.number << ": " << r.first << "+" << r.count << " type " << std::hex << r.type << std::dec << " hidden "
        << r.hidden << (r.active ? " active" : "") << " id " << r.id;
  }
};

// A partition as the model holds it and a fresh start reads it.
struct held_partition {
  uint32_t number;
  uint64_t start, size;
  uint32_t type;  // as the table stores it
  uint32_t hidden;
  bool active;
  friend bool operator==(const held_partition&, const held_partition&) = default;
  friend void PrintTo(const held_partition& p, std::ostream* os) {
    *os << p.number << ": " << p.start << "+" << p.size << " type " << std::hex << p.type << std::dec << " hidden "
        << p.hidden << (p.active ? " active" : "");
  }
};

// The first sectors of the MBR's entries marked active, but for empty and
// extended ones (an entry hidden by a zeroed type keeps its sectors, and its
// mark).
std::set<uint64_t> active_starts(const std::string& path) {
  const std::string mbr = sector_of(path, 0);
  std::set<uint64_t> starts;
  for (size_t slot = 0; slot < 4; ++slot) {
    const size_t at = entries_offset + entry_bytes_count * slot;
    const uint8_t type = uint8_t(mbr[at + 4]);
    const bool empty = type == 0 && le32_at(mbr, at + 12) == 0;
    if (uint8_t(mbr[at]) != 0x80 || empty || is_extended_type(type)) continue;
    starts.insert(le32_at(mbr, at + 8));
  }
  return starts;
}

// A first sector and a count.
using place = std::pair<uint64_t, uint64_t>;

bool overlap(uint64_t a_first, uint64_t a_count, uint64_t b_first, uint64_t b_count) {
  return a_first < b_first + b_count && b_first < a_first + a_count;
}

// An entry of the image's tables that describes a partition (no link), with
// its first sector made absolute, and the table and slot that hold it.
struct image_entry {
  uint64_t table;
  size_t slot;
  uint64_t start, size;
  uint8_t type;
};

// The slot of a table sector's link to the next EBR, if it has one.
std::optional<size_t> link_slot(const std::string& table) {
  for (size_t slot = 0; slot < 4; ++slot) {
    const uint8_t type = uint8_t(table[entries_offset + entry_bytes_count * slot + 4]);
    if (is_extended_type(type) || type == 0x85) return slot;
  }
  return std::nullopt;
}

std::vector<image_entry> image_entries(const std::string& path) {
  std::vector<uint64_t> tables{0};
  const std::vector<uint64_t> chain = ebr_chain(path);
  tables.insert(tables.end(), chain.begin(), chain.end());
  std::vector<image_entry> out;
  for (uint64_t at : tables) {
    const std::string sector = sector_of(path, at);
    for (size_t slot = 0; slot < 4; ++slot) {
      const size_t e = entries_offset + entry_bytes_count * slot;
      const uint8_t type = uint8_t(sector[e + 4]);
      const uint32_t size = le32_at(sector, e + 12);
      if (type == 0 || size == 0 || is_extended_type(type) || type == 0x85) continue;
      out.push_back({at, slot, at + le32_at(sector, e + 8), size, type});
    }
  }
  return out;
}

// An image a sequence starts from: its table sectors, and the rules of MBR
// tables it breaks, where (none for sfdisk's).
struct pristine_image {
  std::string name;
  table_sectors tables;
  std::vector<std::string> breaches;
  bool overlay = false;
};

// A partition of the disk's tables when its journal began, whose sectors
// carry its marks: the places (first sector and count) the journal gave
// it, and how many of its first sectors were marked.
struct tracked_partition {
  uint32_t tag = 0;
  uint64_t marked = 0;
  std::vector<place> places;
  bool deleted = false;            // by the journal
  bool deleted_elsewhere = false;  // by the other program
  bool wiped = false;              // by the journal: its data is gone
};

// What fails while a journal is committed.
enum class fault {
  none,
  table_sector,
  source_sector,
  target_sector,
  failing_flush,
  lost_flush,
  other_writer,
  unreadable_table,
  table_going_bad
};

const char* fault_name(fault f) {
  switch (f) {
    case fault::table_sector: return "a failing table sector";
    case fault::source_sector: return "a failing sector of a move's source";
    case fault::target_sector: return "a failing sector of a move's target";
    case fault::failing_flush: return "failing flushes";
    case fault::lost_flush: return "flushes that lose the writes";
    case fault::other_writer: return "another program's tables";
    case fault::unreadable_table: return "a table unreadable from the start";
    case fault::table_going_bad: return "a table gone bad";
    default: return "nothing failing";
  }
}

// What a journal is drawn for: the commit of whatever its steps ask, with
// nothing failing or, one time in three, a table sector; another program's
// change of the tables before one of its steps; or one of the cases the
// test is for, whose step comes first and whose fault the commit meets (but
// for the failing flushes, which need no step of their own).
enum class journal_case {
  plain,
  other_program,
  failing_link,    // a logical partition moved, the table that links it failing
  own_sectors,     // a move over the partition's own sectors, a table it writes failing
  only_logical,    // the only logical partition to its own start, the MBR failing
  made_logical,    // a primary made logical where it stands, a table it writes failing
  made_primary,    // and the other way round
  failing_source,  // a move, a sector of its source failing
  failing_target,  // a move, a sector of its target failing
  failing_flush,
  lost_flush,
  one_flush,         // the commit run clean, and again with one of its flushes failing
  dying_device,      // one change, committed again for each write the device dies after
  failing_reads,     // one change, committed again with a sector of it failing its reads from one read on
  two_faults,        // one change, committed again with a write of it and one of its way back failing
  unreadable_table,  // a table sector that fails to read from the engine's start, wipes and creations
  table_going_bad,   // a table sector that fails to read and write from the journal's start on
};

const char* case_name(journal_case c) {
  switch (c) {
    case journal_case::other_program: return "another program's change";
    case journal_case::failing_link: return "a moved logical partition's link failing";
    case journal_case::own_sectors: return "a move over its own sectors, a table failing";
    case journal_case::only_logical: return "the only logical partition to its start, the MBR failing";
    case journal_case::made_logical: return "a primary made logical, a table failing";
    case journal_case::made_primary: return "a logical made primary, a table failing";
    case journal_case::failing_source: return "a move, its source failing";
    case journal_case::failing_target: return "a move, its target failing";
    case journal_case::failing_flush: return "failing flushes";
    case journal_case::lost_flush: return "flushes that lose the writes";
    case journal_case::one_flush: return "one failing flush";
    case journal_case::dying_device: return "a dying device";
    case journal_case::failing_reads: return "a sector whose reads fail";
    case journal_case::two_faults: return "two failing sectors";
    case journal_case::unreadable_table: return "a table unreadable from the start";
    case journal_case::table_going_bad: return "a table going bad";
    default: return "plain";
  }
}

// Why a table sector of the plan is one to fail: a table a move over the
// partition's own sectors writes after the copy, the MBR under a move of a
// chain's only logical partition to its own start, a table of a primary made
// logical or of a logical made primary.
enum class focus { own_sectors, only_logical, made_logical, made_primary };

struct focused_table {
  uint64_t sector;
  focus why;
};

// The one change of a journal whose commit the dying device meets, a kind
// of each in turn: a move apart from the partition's own sectors and one
// over them, a primary made logical and a logical made primary where they
// stand, the only logical partition to its start, a resize, a creation, a
// deletion, a change of a type, a hidden state or the active mark.
enum class change_kind {
  moved_apart,
  over_own_sectors,
  made_logical,
  made_primary,
  only_logical,
  resized,
  created,
  deleted,
  attribute
};
constexpr change_kind change_kinds[] = {
    change_kind::moved_apart,  change_kind::over_own_sectors, change_kind::made_logical,
    change_kind::made_primary, change_kind::only_logical,     change_kind::resized,
    change_kind::created,      change_kind::deleted,          change_kind::attribute};
constexpr uint32_t change_kind_count = sizeof change_kinds / sizeof change_kinds[0];

const char* change_kind_name(change_kind k) {
  switch (k) {
    case change_kind::moved_apart: return "a move apart";
    case change_kind::over_own_sectors: return "a move over its own sectors";
    case change_kind::made_logical: return "a primary made logical";
    case change_kind::made_primary: return "a logical made primary";
    case change_kind::only_logical: return "the only logical to its start";
    case change_kind::resized: return "a resize";
    case change_kind::created: return "a creation";
    case change_kind::deleted: return "a deletion";
    default: return "a type, hidden state or active mark";
  }
}

// A command the drawing of a journal gave the engine, with its answer, or
// a selection: given again in the same order to an engine started over the
// same image, they make the same journal.
struct drawn_action {
  enum kind_t { command, partition, sector } kind = command;
  uint32_t code = 0;
  engine_word argument = 0;
  uint32_t answer = 0;
};

// A move of a partition's data in the journal: from where to where.
struct journal_move {
  place from, to;
};

// What the other program wrote, and which partition it changed.
struct outside_change {
  enum kind_t { none, appended, deleted, retyped } kind = none;
  std::map<uint64_t, std::string> sectors;  // what it wrote, by sector
  place at{0, 0};
  uint32_t number = 0;  // of the appended partition
  uint8_t type = 0;     // of the appended or retyped one
};

// What the engine met while a commit ran, as the slots it calls tell: the
// first read and the first write that failed (it asks the I/O error slot
// about each; the answer is the empty slot's, abort), each with the writes
// asked of the drive and the length of its read log then, and whether the
// data mover reported a failure. Where a failing read fell among the steps
// of a change is told so: by the writes before it, and, for the data
// mover's reads, by the data mover's failure, which its worker's writes,
// running beside its reads, cannot blur.
// The copy to the new place after a failed way back (the data goes where
// the tables that went first name it, past each sector the device fails) is
// told by the disk's passing of failed sectors while the data mover reports
// its progress: the writes and reads before its first report, and the
// flushes, are noted as a failure's are.
struct failed_transfer {
  bool seen = false;
  uint32_t sector = 0;
  uint64_t writes = 0;
  size_t reads = 0;
  uint32_t flushes = 0;
};
struct commit_observation {
  failed_transfer read, write;
  bool data_mover_failed = false;
  failed_transfer copy_forward;
};

std::mutex observation_lock;
commit_observation observation;
std::atomic<const stddisk*> observed_disk{nullptr};

failed_transfer transfer_now(uint32_t sector) {
  return {true, sector, fk_test_write_count(drive_index), fk_test_read_log(drive_index).size(),
          fk_test_flush_count(drive_index)};
}

int observe_failed_transfer(uint32_t, int operation, uint32_t sector) {
  std::lock_guard<std::mutex> guard(observation_lock);
  if (operation == IO_READ || operation == IO_WRITE) {
    failed_transfer& f = operation == IO_READ ? observation.read : observation.write;
    if (!f.seen) f = transfer_now(sector);
  }
  return IO_DECISION_ABORT;
}

int observe_progress(uint32_t, uint32_t) {
  const stddisk* disk = observed_disk.load();
  if (!disk || !disk->passing_failed_sectors) return 0;
  std::lock_guard<std::mutex> guard(observation_lock);
  if (!observation.copy_forward.seen) observation.copy_forward = transfer_now(0);
  return 0;
}

int observe_data_mover_failure(uint32_t, uint32_t, uint32_t, uint32_t, const char*, uint8_t) {
  std::lock_guard<std::mutex> guard(observation_lock);
  observation.data_mover_failed = true;
  return 0;
}

// The observers installed for the test's lifetime, the slots' previous
// handlers put back after it.
class observed_slots {
 public:
  observed_slots()
      : io_(set_io_error_callback(observe_failed_transfer)),
        mover_(set_operation_error_callback(observe_data_mover_failure)),
        progress_(set_operation_progress_callback(observe_progress)) {}
  ~observed_slots() {
    set_io_error_callback(io_);
    set_operation_error_callback(mover_);
    set_operation_progress_callback(progress_);
    observed_disk = nullptr;
  }
  observed_slots(const observed_slots&) = delete;
  observed_slots& operator=(const observed_slots&) = delete;

 private:
  io_error_callback_fn io_;
  operation_error_callback_fn mover_;
  operation_progress_callback_fn progress_;
};

class commit_property : public engine_operations, public testing::WithParamInterface<uint32_t> {
 protected:
  // Each layout as sfdisk made it (the sectors it wrote), and each damaged
  // chain.
  void make_pristine() {
    for (uint32_t i = 0; i < layout_count; ++i) {
      const std::string path = image("pristine" + std::to_string(i) + ".img");
      sfdisk_make(path, uint32_t(image_bytes >> 20), layouts[i].script);
      if (layouts[i].boot_manager_record) put_boot_manager_record(path);
      pristine_.push_back({layouts[i].name, tables_of(path), {}, layouts[i].overlay});
      if (layouts[i].overlay) {
        EXPECT_EQ(sector_of(path, 1), std::string(512, '\0')) << layouts[i].name;
      }
    }
    for (const damaged_chain& chain : damaged_chains()) {
      const std::string path = image("pristine" + std::to_string(pristine_.size()) + ".img");
      write_sectors_image(path, image_bytes, crafted_sectors(chain.tables));
      pristine_.push_back({chain.name, crafted_sectors(chain.tables), table_rule_breaches(path)});
      EXPECT_FALSE(pristine_.back().breaches.empty()) << chain.name;
    }
  }

  // The image's table sectors: the MBR and the EBRs its chain links.
  static table_sectors tables_of(const std::string& path) {
    table_sectors tables{{0, sector_of(path, 0)}};
    for (uint64_t at : ebr_chain(path)) tables[at] = sector_of(path, at);
    return tables;
  }

  // The engine over the image, after every sector of each partition its
  // tables name got a mark of the partition and of the sector's place in
  // it (up to the disk's end; not where the partition shares sectors with
  // another or with a table, whose marks would overwrite each other). A
  // partition the last check found holding all the data of one the last
  // journal tracked keeps its marks: writing them again would only cost the
  // disk's time. The marked partitions are tracked through the next
  // journal: by the model's id where the model holds them there, else where
  // they are, as long as the model holds nothing over them.
  void start_engine() {
    const std::string path = image("disk.img");
    const std::vector<seen_partition> named = image_partitions(path, true);
    std::vector<uint64_t> tables = ebr_chain(path);
    tables.push_back(0);
    std::set<uint32_t> kept;
    std::map<place, tracked_partition> marked;
    for (const seen_partition& p : named) {
      if (p.start == 0 || p.start >= disk_sectors) continue;
      const uint64_t sectors = std::min<uint64_t>(p.size, disk_sectors - p.start);
      const bool shared =
          std::any_of(
              named.begin(), named.end(),
              [&](const seen_partition& q) { return &q != &p && overlap(p.start, sectors, q.start, q.size); }) ||
          std::any_of(tables.begin(), tables.end(), [&](uint64_t at) { return overlap(p.start, sectors, at, 1); });
      if (shared) continue;
      const auto whole = whole_.find({p.start, p.size});
      uint32_t tag = 0;
      if (whole != whole_.end() && whole->second.second == sectors && !kept.count(whole->second.first) &&
          read_marks(path, p.start, 1, whole->second.first).whole()) {
        tag = whole->second.first;
        kept.insert(tag);
      } else {
        tag = ++marks_made_;
        mark_sectors(path, p.start, sectors, tag);
        written_since_origin_.push_back({p.start, sectors});
      }
      marked[{p.start, p.size}] = {tag, sectors, {{p.start, p.size}}};
    }
    sector_one_ = sector_of(path, 1);
    overlay_tables_.reset();
    // A clock step past the read-speed measurement's least time: one read of
    // it per start, where the default step reads the disk a dozen times.
    const std::string bad = unreadable_from_start_ ? "&bad=" + std::to_string(*unreadable_from_start_) : "";
    engine_ =
        std::make_unique<engine_over_images>(path + drive_options + bad, 3 | START_KEEP_JOURNAL, speed_clock_step_ms);
    engine_command(CMD_NO_COMMIT_REFRESH, 1);
    engine_command(CMD_SELECT_DISK_AT, 1);
    disk_ids_ = {uint32_t(engine_query(QUERY_DISK_ID))};
    disk_ = reinterpret_cast<stddisk*>(engine_query(QUERY_DISK));
    observed_disk = disk_;
    tracked_.clear();
    unmodelled_.clear();
    created_.clear();
    const std::vector<region> walk = regions();
    for (const region& r : walk) {
      if (!r.partition) continue;
      const auto m = marked.find({r.first, r.count});
      if (m == marked.end()) continue;
      tracked_[r.id] = m->second;
      marked.erase(m);
    }
    for (const auto& [at, t] : marked) {
      const bool held = std::any_of(walk.begin(), walk.end(), [&at = at](const region& r) {
        return r.partition && overlap(r.first, r.count, at.first, at.second);
      });
      if (!held) unmodelled_.push_back(t);
    }
    if (current_image_->overlay && model().empty()) overlay_tables_ = tables_of(path);
  }

  // The model's regions, read from the disk object: a walk through the
  // query interface would journal its selections.
  std::vector<region> regions() const {
    std::vector<region> out;
    for (const holder* h = disk_->first_holder; h; h = h->next) {
      const bool logical = h->is_partition() && h->parent && h->parent->parent;
      out.push_back({h->first_sector, h->sector_count, h->is_partition(), h->is_table(), h->number(0), h->type(),
                     h->hidden_state(), h->is_active(), h->unique_id(),
                     logical ? h->parent->first_sector : h->first_sector, logical && h->parent->parent->is_root_table(),
                     h->is_unreadable()});
    }
    return out;
  }
  std::vector<held_partition> model() const {
    std::vector<held_partition> out;
    for (const holder* h = disk_->first_holder; h; h = h->next)
      if (h->is_partition())
        out.push_back(
            {h->number(0), h->first_sector, h->sector_count, stored_type(h), h->hidden_state(), h->is_active()});
    return out;
  }
  static std::vector<seen_partition> as_stored(const std::vector<held_partition>& held) {
    std::vector<seen_partition> out;
    for (const held_partition& p : held) out.push_back({p.number, p.start, p.size, p.type});
    return out;
  }
  static std::set<uint64_t> active_of(const std::vector<held_partition>& held) {
    std::set<uint64_t> out;
    for (const held_partition& p : held)
      if (p.active) out.insert(p.start);
    return out;
  }

  // The model's walk and the journal's length, before a command.
  struct before_command {
    std::vector<region> walk;
    engine_word entries;
  };
  before_command now() const { return {regions(), engine_query(QUERY_JOURNAL_COUNT)}; }

  // A command answered non-zero left the walk and the journal as they were
  // (but for the end of the operation it ended, which the journal takes in
  // its place), and a replay of the journal gives that walk again.
  void expect_as_before(const before_command& before, engine_word entries_before, bool ended_operation,
                        const std::string& when) {
    EXPECT_EQ(regions(), before.walk) << when;
    const engine_word entries = engine_query(QUERY_JOURNAL_COUNT);
    EXPECT_EQ(entries, entries_before + (ended_operation ? 1 : 0)) << when;
    if (ended_operation && entries == entries_before + 1) {
      const uint32_t end = journal().back().code;
      EXPECT_TRUE(end == CMD_FINISH || end == CMD_DROP_OPERATION) << when << ": the journal ends with " << end;
    }
    rebuild_plan();
    EXPECT_EQ(regions(), before.walk) << when << ", the journal replayed";
  }

  // A command of a journal on its own (no operation prepared); false when
  // it was refused.
  bool command(uint32_t code, engine_word argument, const std::string& when) {
    const before_command before = now();
    const uint32_t error = ask(code, argument);
    if (error == API_ERR_NONE) return true;
    expect_as_before(before, before.entries, false,
                     when + ": command " + std::to_string(code) + " (" + std::to_string(argument) + ") answered " +
                         std::to_string(error));
    return false;
  }
  // The opening, a parameter or the finish of an operation: while the
  // operation stays prepared, a plan it fails can still be repaired by the
  // next parameter (the finish refuses one that never was), so the model may
  // show the planned partition or not in between. One refused that leaves
  // no operation prepared leaves the model as it was before the operation.
  bool operation_step(uint32_t code, engine_word argument, const before_command& before_operation,
                      const std::string& when) {
    const bool prepared = current_operation().code != OP_NONE;
    const engine_word entries = engine_query(QUERY_JOURNAL_COUNT);
    const uint32_t error = ask(code, argument);
    if (error == API_ERR_NONE || current_operation().code != OP_NONE) return error == API_ERR_NONE;
    expect_as_before(before_operation, entries, prepared,
                     when + ": command " + std::to_string(code) + " (" + std::to_string(argument) + ") answered " +
                         std::to_string(error));
    return false;
  }

  // A command, noted with its argument and its answer for the failures'
  // messages.
  uint32_t ask(uint32_t code, engine_word argument) {
    engine_command(code, argument);
    const uint32_t error = api_error();
    drawn_.push_back({drawn_action::command, code, argument, error});
    asked_ += " " + std::to_string(code) + "(" + std::to_string(argument) + ")=" + std::to_string(error);
    return error;
  }
  void rebuild_plan() {
    engine_command(CMD_REBUILD_PLAN, 1);
    drawn_.push_back({drawn_action::command, CMD_REBUILD_PLAN, 1, api_error()});
  }
  void select_number(uint32_t number) {
    select_partition(1, number);
    drawn_.push_back({drawn_action::partition, 0, number, 0});
    asked_ += " partition " + std::to_string(number) + ":";
  }
  void select_sector(uint32_t sector) {
    select_at(1, sector);
    drawn_.push_back({drawn_action::sector, 0, sector, 0});
    asked_ += " at " + std::to_string(sector) + ":";
  }

  // How far a move or resize goes: a sector, a track, a cylinder, more, or
  // the partition's own size or half of it.
  static uint32_t distance(std::mt19937& rng, uint32_t span) {
    switch (rng() % 8) {
      case 0: return 1;
      case 1: return 32;
      case 2: return 512;
      case 3: return 2048;
      case 4: return span;
      case 5: return std::max(span / 2, 1u);
      default: return 1 + rng() % 8192;
    }
  }

  // The table that links the EBR at the sector on the disk: the EBR before
  // it in the chain, or the MBR for the first.
  uint64_t linking_table(uint64_t ebr) const {
    const std::vector<uint64_t> chain = ebr_chain(image("disk.img"));
    const auto at = std::find(chain.begin(), chain.end(), ebr);
    return at == chain.end() || at == chain.begin() ? 0 : *(at - 1);
  }

  // The partition's region in the model now, by its id.
  std::optional<region> region_of(uint32_t id) const {
    for (const region& r : regions())
      if (r.partition && r.id == id) return r;
    return std::nullopt;
  }

  // After an accepted move, resize or change between primary and logical:
  // the place the journal takes the partition to, the table that links it
  // on the disk where a logical partition moved, the move of its data, and
  // the tables of a move over its own sectors that the commit writes.
  void note_modified(const region& p) {
    ++reached_.modifies;
    source_sectors_ = std::max<uint64_t>(source_sectors_, p.count);
    if (p.chain_first) ++reached_.first_logical_modifies;
    const std::optional<region> r = region_of(p.id);
    if (!r) return;
    if (const auto t = tracked_.find(p.id); t != tracked_.end()) t->second.places.push_back({r->first, r->count});
    if (r->first == p.first) return;
    if (p.logical()) moved_logical_tables_.push_back(p.from);
    moves_.push_back({{p.first, p.count}, {r->first, r->count}});
    // The sectors of its table's part of it, from where it is to where it
    // goes: the move may cut its data in two.
    if (overlap(p.from, p.first + p.count - p.from, r->from, r->first + r->count - r->from)) {
      const auto t = tracked_.find(p.id);
      if (t != tracked_.end()) over_own_sectors_.insert(t->second.tag);
      moved_over_own_sectors_ = true;
      own_sector_spans_.push_back({p.from, p.first + p.count - p.from});
      own_sector_spans_.push_back({r->from, r->first + r->count - r->from});
    }
    if (!overlap(p.first, p.count, r->first, r->count)) return;
    focused_.push_back({0, focus::own_sectors});
    if (r->logical()) focused_.push_back({r->from, focus::own_sectors});
    if (p.logical()) {
      focused_.push_back({p.from, focus::own_sectors});
      focused_.push_back({linking_table(p.from), focus::own_sectors});
    }
  }

  // Where a move goes: over the partition's own sectors (down only: a
  // logical partition's over its own EBR, whose tables go first), apart
  // from them, or mostly apart.
  enum class move_to { own_sectors, own_sectors_down, apart, mostly_apart };

  // A move of the partition by whole cylinders (the plan puts a partition
  // at the start of a cylinder) into the free space beside it, over its own
  // sectors by less than its size; or, but for own_sectors, mostly (for
  // apart, always) to the start of a free region elsewhere that holds it.
  // False, with nothing asked, where there is no such room.
  bool draw_move(std::mt19937& rng, const region& p, const std::vector<region>& walk, move_to where,
                 const std::string& when) {
    const uint32_t span = p.first + p.count - p.from;
    const uint64_t end = uint64_t(p.first) + p.count;
    // The free room right before and right after it, in whole cylinders
    // the move may go (less than the partition's own).
    uint64_t before_room = 0, after_room = 0;
    std::vector<uint64_t> elsewhere;
    for (const region& r : walk) {
      if (!r.free()) continue;
      const uint64_t r_end = uint64_t(r.first) + r.count;
      if (r_end <= p.from && r_end + cylinder_sectors > p.from) before_room = p.from - r.first;
      if (r.first >= end && r.first < end + cylinder_sectors) after_room = r_end - end;
      if (r.count >= span && (r_end <= p.from || r.first >= end)) elsewhere.push_back(r.first);
    }
    const uint64_t most = (span - 1) / cylinder_sectors;
    const bool own = where == move_to::own_sectors || where == move_to::own_sectors_down;
    const uint64_t down = std::min(before_room / cylinder_sectors, most),
                   up = where == move_to::own_sectors_down ? 0 : std::min(after_room / cylinder_sectors, most);
    uint64_t to = 0;
    if (!own && !elsewhere.empty() && (where == move_to::apart || rng() % 4 != 0 || down + up == 0)) {
      to = elsewhere[rng() % elsewhere.size()];
    } else if (where != move_to::apart && down + up != 0) {
      const bool upwards = rng() % (down + up) >= down;
      const uint64_t by = cylinder_sectors * (1 + rng() % (upwards ? up : down));
      to = upwards ? p.from + by : p.from - by;
    } else {
      return false;
    }
    if (!carries_hidden_state_out_of_chain(p)) return false;
    const before_command before = now();
    operation_step(CMD_PREPARE_MODIFY, 0, before, when);
    if (current_operation().code == OP_NONE) return false;
    operation_step(CMD_OP_START, to, before, when);
    if (current_operation().code == OP_NONE || !operation_step(CMD_FINISH, 0, before, when)) return false;
    note_modified(p);
    return true;
  }

  // A move or resize of the partition, one to three parameters.
  bool draw_modify(std::mt19937& rng, const region& p, const std::vector<region>& free_space, const std::string& when) {
    const before_command before = now();
    const uint32_t span = p.first + p.count - p.from;
    if (!carries_hidden_state_out_of_chain(p)) return false;
    operation_step(CMD_PREPARE_MODIFY, 0, before, when);
    if (current_operation().code == OP_NONE) return false;
    const uint32_t parameters = 1 + rng() % 3;
    for (uint32_t i = 0; i < parameters; ++i) {
      switch (rng() % 9) {
        case 0: operation_step(CMD_OP_START, p.from, before, when); break;
        case 1: operation_step(CMD_OP_START, uint64_t(p.from) + distance(rng, span), before, when); break;
        case 2: operation_step(CMD_OP_START, p.from - std::min(distance(rng, span), p.from - 1), before, when); break;
        case 3:
          if (!free_space.empty()) {
            const region& r = free_space[rng() % free_space.size()];
            operation_step(CMD_OP_START, rng() % 2 ? r.first : r.first + rng() % r.count, before, when);
          }
          break;
        case 4: operation_step(CMD_OP_SECTORS, uint64_t(span) + distance(rng, span), before, when); break;
        case 5: operation_step(CMD_OP_SECTORS, span - std::min(distance(rng, span), span - 1), before, when); break;
        case 6: operation_step(CMD_OP_SECTORS, span, before, when); break;
        case 7: {
          // Over its own sectors, by less than its size, up or down.
          const uint32_t by = span > 1 ? 1 + rng() % (span - 1) : 1;
          const uint64_t to = rng() % 2 ? uint64_t(p.from) + by : p.from - std::min(by, p.from - 1);
          operation_step(CMD_OP_START, to, before, when);
          break;
        }
        default: operation_step(CMD_OP_PRIMARY, rng() % 2, before, when); break;
      }
      if (current_operation().code == OP_NONE) return false;
    }
    if (!operation_step(CMD_FINISH, 0, before, when)) return false;
    note_modified(p);
    return true;
  }

  // A resize of the partition where it starts, larger or smaller.
  bool draw_resize(std::mt19937& rng, const region& p, const std::string& when) {
    const before_command before = now();
    const uint32_t span = p.first + p.count - p.from;
    operation_step(CMD_PREPARE_MODIFY, 0, before, when);
    if (current_operation().code == OP_NONE) return false;
    const uint64_t sectors =
        rng() % 2 ? uint64_t(span) + distance(rng, span) : span - std::min(distance(rng, span), span - 1);
    operation_step(CMD_OP_SECTORS, sectors, before, when);
    if (current_operation().code == OP_NONE || !operation_step(CMD_FINISH, 0, before, when)) return false;
    note_modified(p);
    return true;
  }

  // The plan may take a logical partition out of the chain into the MBR,
  // which may not carry its hidden state; the operation does not check it.
  bool carries_hidden_state_out_of_chain(const region& p) const {
    return !p.logical() || p.hidden == HIDDEN_VISIBLE ||
           table_holds_hidden(disk_->root_table(), uint8_t(p.type), p.hidden);
  }

  // A primary partition made logical where it stands (the plan puts its
  // EBR at its first sector and the partition a track later), or a logical
  // one made primary: nothing else asked.
  bool draw_primary_switch(const region& p, const std::string& when) {
    const before_command before = now();
    if (!carries_hidden_state_out_of_chain(p)) return false;
    operation_step(CMD_PREPARE_MODIFY, 0, before, when);
    if (current_operation().code == OP_NONE) return false;
    operation_step(CMD_OP_PRIMARY, p.logical() ? 1 : 0, before, when);
    if (current_operation().code == OP_NONE || !operation_step(CMD_FINISH, 0, before, when)) return false;
    note_modified(p);
    const std::optional<region> r = region_of(p.id);
    if (!r) return true;
    if (p.logical()) {
      ++reached_.made_primary;
      for (uint64_t at : {uint64_t(0), uint64_t(p.from), linking_table(p.from)})
        focused_.push_back({at, focus::made_primary});
      return true;
    }
    ++reached_.made_logical;
    // The new EBR, the MBR, and the table after the new one in the plan.
    focused_.push_back({r->from, focus::made_logical});
    focused_.push_back({0, focus::made_logical});
    for (const region& t : regions())
      if (t.table && t.first > r->from) {
        focused_.push_back({t.first, focus::made_logical});
        break;
      }
    return true;
  }

  // The only logical partition of the chain moved to its own start (its
  // EBR's sector, or its own first one, where the plan puts its EBR), or
  // resized there, with the MBR to fail.
  bool draw_only_logical_to_its_start(std::mt19937& rng, const region& p, const std::string& when) {
    const before_command before = now();
    const uint32_t span = p.first + p.count - p.from;
    if (!carries_hidden_state_out_of_chain(p)) return false;
    operation_step(CMD_PREPARE_MODIFY, 0, before, when);
    if (current_operation().code == OP_NONE) return false;
    operation_step(CMD_OP_START, rng() % 2 ? p.from : p.first, before, when);
    if (rng() % 2 && current_operation().code != OP_NONE)
      operation_step(CMD_OP_SECTORS, rng() % 2 ? uint64_t(span) + distance(rng, span) : span, before, when);
    if (current_operation().code == OP_NONE || !operation_step(CMD_FINISH, 0, before, when)) return false;
    note_modified(p);
    focused_.push_back({0, focus::only_logical});
    return true;
  }

  // One random step of a journal; false when it was refused.
  bool draw_step(std::mt19937& rng, const std::string& when) {
    std::vector<region> partitions, free_space;
    for (const region& r : regions()) {
      if (r.partition) partitions.push_back(r);
      if (r.free()) free_space.push_back(r);
    }
    const uint32_t kind = rng() % 10;
    if (kind != 0 && !partitions.empty()) {
      // The first logical partition of a chain is drawn as often as all the
      // others together.
      const region* p = &partitions[rng() % partitions.size()];
      if (rng() % 2)
        for (const region& r : partitions)
          if (r.chain_first) p = &r;
      const bool only_logical =
          std::count_if(partitions.begin(), partitions.end(), [](const region& r) { return r.logical(); }) == 1;
      if ((kind == 7 || kind == 9) && only_logical)
        for (const region& r : partitions)
          if (r.logical()) p = &r;
      select_number(p->number);
      switch (kind) {
        case 1: return draw_deletion(*p, when);
        case 2:
        case 3:
        case 4: return draw_attribute(rng, kind - 2, when);
        case 8: return draw_primary_switch(*p, when);
        case 7:
        case 9:
          if (only_logical) return draw_only_logical_to_its_start(rng, *p, when);
          return draw_modify(rng, *p, free_space, when);
        default: return draw_modify(rng, *p, free_space, when);
      }
    }
    return draw_creation(rng, free_space, when);
  }

  // The selected partition deleted.
  bool draw_deletion(const region& p, const std::string& when) {
    const bool deleted = command(CMD_DELETE, 0, when);
    if (const auto t = tracked_.find(p.id); deleted && t != tracked_.end()) t->second.deleted = true;
    return deleted;
  }

  // The selected partition's type (which: 0), hidden state (1) or active
  // mark (2).
  bool draw_attribute(std::mt19937& rng, uint32_t which, const std::string& when) {
    switch (which) {
      case 0: {
        const uint8_t type = rng() % 4 == 0 ? uint8_t(rng()) : drawn_types[rng() % sizeof drawn_types];
        return command(CMD_SET_TYPE, type, when);
      }
      case 1: {
        // Mostly a hidden state, now and then visible again or one past
        // the last.
        const uint32_t draw = rng() % 8;
        const uint32_t state = draw == 0   ? HIDDEN_BY_ZERO_TYPE + 1
                               : draw == 1 ? HIDDEN_VISIBLE
                               : draw < 5  ? HIDDEN_BY_TYPE
                                           : HIDDEN_BY_ZERO_TYPE;
        if (!command(CMD_SET_HIDDEN, state, when)) return false;
        reached_.hidden_by_type += state == HIDDEN_BY_TYPE;
        reached_.hidden_by_zeroed_type += state == HIDDEN_BY_ZERO_TYPE;
        return true;
      }
      default:
        if (!command(CMD_SET_ACTIVE, 0, when)) return false;
        ++reached_.active_marks;
        return true;
    }
  }

  // A creation: mostly in one of the regions given (free ones, or the one
  // behind a table that cannot be read, where it is refused), now and then
  // anywhere.
  bool draw_creation(std::mt19937& rng, const std::vector<region>& within, const std::string& when) {
    uint32_t first = 1 + rng() % (disk_sectors - 1), room = disk_sectors - first;
    if (!within.empty() && rng() % 4 != 0) {
      const region& r = within[rng() % within.size()];
      first = rng() % 2 ? r.first : r.first + rng() % r.count;
      room = r.first + r.count - first;
    }
    uint32_t count = 0;
    switch (rng() % 3) {
      case 0: count = 1 + rng() % 2048; break;
      case 1: count = room; break;
      default: count = 1 + rng() % (2 * room + 1); break;
    }
    select_sector(first);
    const std::vector<region> walk = regions();
    const bool into_unreadable = std::any_of(walk.begin(), walk.end(), [first](const region& r) {
      return r.unreadable && first >= r.first && first - r.first < r.count;
    });
    const uint32_t primary = rng() % 2;
    const before_command before = now();
    // The creation answers its plan before its parameters are given.
    operation_step(CMD_PREPARE_CREATE, 0, before, when);
    operation_step(CMD_OP_FS_KIND, 0, before, when);
    operation_step(CMD_OP_PRIMARY, primary, before, when);
    operation_step(CMD_OP_START, first, before, when);
    operation_step(CMD_OP_SECTORS, count, before, when);
    const bool made = current_operation().code != OP_NONE && operation_step(CMD_FINISH, 0, before, when);
    if (into_unreadable) {
      EXPECT_FALSE(made) << when << ": a creation in the region behind a table that cannot be read was accepted";
      ++reached_.refused_creations;
    }
    if (!made) return false;
    // The new partition holds no marks: its place tells nothing of another's
    // data.
    std::set<uint32_t> known;
    for (const region& r : before.walk)
      if (r.partition) known.insert(r.id);
    for (const region& r : regions())
      if (r.partition && !known.count(r.id)) created_.insert({r.first, r.count});
    return true;
  }

  // A table sector the commit may write: one the disk has, one the model
  // plans, or, mostly where the journal moved a logical partition, the one
  // that links that partition's table on the disk.
  uint64_t draw_table_sector(std::mt19937& rng) {
    if (const std::vector<uint64_t> links = moved_logical_links(); !links.empty() && rng() % 4 != 0) {
      ++reached_.failing_links;
      return links[rng() % links.size()];
    }
    const std::vector<uint64_t> chain = ebr_chain(image("disk.img"));
    std::vector<uint64_t> tables{0};
    tables.insert(tables.end(), chain.begin(), chain.end());
    for (const region& r : regions())
      if (r.table) tables.push_back(r.first);
    return tables[rng() % tables.size()];
  }

  // A journal's case: a plain journal three times in ten, the other
  // program's change three times in twenty, else one of the cases the
  // model allows now (a partition to move, a primary, a logical, the only
  // logical of the chain), that of the only logical partition every second
  // time it is allowed: the disk seldom has one. The moves count twice: a
  // disk has room for fewer of them.
  // The case of a journal. The first journal of each sequence takes the
  // cases in turn, as far as the disk has the partitions one needs, so that
  // every block of sequences meets each of them; the others are drawn, but
  // for the second journal of some sequences, which meets one failing
  // flush, or a dying device (each committed more than once from the same
  // image, a dying device's once for each write of its change). (The
  // journal over a table that cannot be read, which ends a sequence, is
  // none of them.)
  journal_case draw_case(std::mt19937& rng, uint32_t seed, uint32_t journal) const {
    uint32_t partitions = 0, logicals = 0;
    for (const region& r : regions()) {
      partitions += r.partition;
      logicals += r.partition && r.logical();
    }
    auto possible = [&](journal_case c) {
      switch (c) {
        case journal_case::plain:
        case journal_case::other_program:
        case journal_case::failing_flush:
        case journal_case::lost_flush: return true;
        case journal_case::only_logical: return logicals == 1;
        case journal_case::made_logical: return partitions > logicals;
        case journal_case::failing_link:
        case journal_case::made_primary: return logicals > 0;
        default: return partitions > 0;
      }
    };
    constexpr journal_case in_turn[] = {journal_case::failing_flush,  journal_case::lost_flush,
                                        journal_case::other_program,  journal_case::only_logical,
                                        journal_case::made_logical,   journal_case::made_primary,
                                        journal_case::failing_source, journal_case::failing_target,
                                        journal_case::own_sectors,    journal_case::failing_link};
    constexpr uint32_t turns = sizeof in_turn / sizeof in_turn[0];
    if (journal == 0 && possible(in_turn[seed % turns])) return in_turn[seed % turns];
    if (journal == 1 && seed % one_flush_sequences == 1) return journal_case::one_flush;
    if (journal == 1 && seed % dying_device_sequences == 2) return journal_case::dying_device;
    const uint32_t draw = rng() % 20;
    if (draw < 6) return journal_case::plain;
    if (draw < 9) return journal_case::other_program;
    if (logicals == 1 && rng() % 2) return journal_case::only_logical;
    std::vector<journal_case> allowed{journal_case::failing_flush, journal_case::lost_flush};
    for (int twice = 0; twice < 2; ++twice) {
      if (partitions > 0)
        allowed.insert(allowed.end(),
                       {journal_case::own_sectors, journal_case::failing_source, journal_case::failing_target});
      if (logicals > 0) allowed.push_back(journal_case::failing_link);
    }
    if (partitions > logicals) allowed.push_back(journal_case::made_logical);
    if (logicals > 0) allowed.push_back(journal_case::made_primary);
    return allowed[rng() % allowed.size()];
  }
  // The case of the journal that ends a sequence: a sector whose reads
  // fail in one sequence of failing_read_sequences, two failing sectors in
  // the others.
  static journal_case faulted_case(uint32_t seed) {
    return seed % failing_read_sequences == 0 ? journal_case::failing_reads : journal_case::two_faults;
  }
  static bool over_unreadable_table(journal_case c) {
    return c == journal_case::unreadable_table || c == journal_case::table_going_bad;
  }
  static bool has_step_of_its_own(journal_case c) {
    return c != journal_case::plain && c != journal_case::other_program && c != journal_case::failing_flush &&
           c != journal_case::lost_flush && c != journal_case::one_flush && !over_unreadable_table(c);
  }

  // The step a journal of one of the cases begins with, on a partition the
  // case can take, tried a few times; false when it was refused each time.
  bool draw_case_step(std::mt19937& rng, journal_case c, const std::string& when) {
    if (c == journal_case::dying_device) return draw_dying_change(rng, when);
    if (c == journal_case::failing_reads || c == journal_case::two_faults) return draw_faulted_change(rng, when);
    for (uint32_t attempt = 0; attempt < case_attempts; ++attempt)
      if (try_case_step(rng, c, when)) return true;
    return false;
  }
  // The model's holders, the partitions among them by what a case's step
  // can take.
  struct model_groups {
    std::vector<region> walk, partitions, logicals, primaries, free_space, unreadable;
    // A move over its own sectors by whole cylinders takes a partition of
    // more than one.
    std::vector<region> larger;
  };
  model_groups groups() const {
    model_groups g;
    g.walk = regions();
    for (const region& r : g.walk) {
      if (r.free()) g.free_space.push_back(r);
      if (r.unreadable) g.unreadable.push_back(r);
      if (!r.partition) continue;
      g.partitions.push_back(r);
      (r.logical() ? g.logicals : g.primaries).push_back(r);
      if (r.first + r.count - r.from > cylinder_sectors) g.larger.push_back(r);
    }
    return g;
  }

  // One of the candidates, selected. The data mover copies the whole
  // partition: one of the smaller ones where the disk has them, which cost
  // the disk less time.
  region pick(std::mt19937& rng, const std::vector<region>& candidates) {
    std::vector<region> small;
    for (const region& r : candidates)
      if (r.count <= small_partition_sectors) small.push_back(r);
    const std::vector<region>& drawn_from = small.empty() ? candidates : small;
    const region p = drawn_from[rng() % drawn_from.size()];
    select_number(p.number);
    return p;
  }

  bool try_case_step(std::mt19937& rng, journal_case c, const std::string& when) {
    const model_groups g = groups();
    const bool takes_logical =
        c == journal_case::failing_link || c == journal_case::made_primary || c == journal_case::only_logical;
    const std::vector<region>& candidates = takes_logical                     ? g.logicals
                                            : c == journal_case::made_logical ? g.primaries
                                            : c == journal_case::own_sectors  ? g.larger
                                                                              : g.partitions;
    if (candidates.empty() || (c == journal_case::only_logical && g.logicals.size() != 1)) return false;
    const region p = pick(rng, candidates);
    switch (c) {
      case journal_case::only_logical: return draw_only_logical_to_its_start(rng, p, when);
      case journal_case::made_logical:
      case journal_case::made_primary: return draw_primary_switch(p, when);
      case journal_case::own_sectors: return draw_move(rng, p, g.walk, move_to::own_sectors, when);
      default: return draw_move(rng, p, g.walk, move_to::mostly_apart, when);
    }
  }

  // The one change of a dying device's journal: the kinds in turn, from the
  // one after the last such journal's, the first the disk has room for and
  // the engine accepts; false when none was.
  bool draw_dying_change(std::mt19937& rng, const std::string& when) {
    const std::optional<change_kind> k = draw_change_in_turn(rng, dying_turn_, when);
    if (k) dying_change_ = *k;
    return k.has_value();
  }
  std::optional<change_kind> draw_change_in_turn(std::mt19937& rng, uint32_t& next_turn, const std::string& when) {
    for (uint32_t turn = 0; turn < change_kind_count; ++turn) {
      const change_kind k = change_kinds[(next_turn + turn) % change_kind_count];
      for (uint32_t attempt = 0; attempt < case_attempts; ++attempt) {
        if (!try_change(rng, k, when)) continue;
        next_turn += turn + 1;
        return k == change_kind::moved_apart && moved_over_own_sectors_ ? change_kind::over_own_sectors : k;
      }
    }
    ++next_turn;
    return std::nullopt;
  }
  // The one change of a journal that meets a sector whose reads fail or two
  // failing sectors: every second time a move over the partition's own
  // sectors, whose way back reads and writes the most, where the disk has
  // room for one (every fourth a logical partition's down over its own EBR,
  // whose tables go first, where one has room for it); else the kinds in
  // turn.
  bool draw_faulted_change(std::mt19937& rng, const std::string& when) {
    const uint32_t turn = faulted_turn_++;
    if (turn % 4 == 0) {
      std::vector<region> logicals;
      for (const region& r : groups().larger)
        if (r.logical()) logicals.push_back(r);
      for (uint32_t attempt = 0; attempt < case_attempts && !logicals.empty(); ++attempt)
        if (draw_move(rng, pick(rng, logicals), regions(), move_to::own_sectors_down, when)) return true;
    }
    if (turn % 2 == 0)
      for (uint32_t attempt = 0; attempt < case_attempts; ++attempt)
        if (try_change(rng, change_kind::over_own_sectors, when)) return true;
    return draw_change_in_turn(rng, faulted_kind_turn_, when).has_value();
  }
  bool try_change(std::mt19937& rng, change_kind k, const std::string& when) {
    const model_groups g = groups();
    switch (k) {
      case change_kind::moved_apart:
      case change_kind::over_own_sectors: {
        const std::vector<region>& candidates = k == change_kind::moved_apart ? g.partitions : g.larger;
        if (candidates.empty()) return false;
        const region p = pick(rng, candidates);
        return draw_move(rng, p, g.walk, k == change_kind::moved_apart ? move_to::apart : move_to::own_sectors, when);
      }
      case change_kind::made_logical:
        if (g.primaries.empty()) return false;
        return draw_primary_switch(pick(rng, g.primaries), when);
      case change_kind::made_primary:
        if (g.logicals.empty()) return false;
        return draw_primary_switch(pick(rng, g.logicals), when);
      case change_kind::only_logical:
        if (g.logicals.size() != 1) return false;
        return draw_only_logical_to_its_start(rng, pick(rng, g.logicals), when);
      case change_kind::resized:
        if (g.partitions.empty()) return false;
        return draw_resize(rng, pick(rng, g.partitions), when);
      case change_kind::created: return draw_creation(rng, g.free_space, when);
      case change_kind::deleted:
        if (g.partitions.empty()) return false;
        return draw_deletion(pick(rng, g.partitions), when);
      default:
        if (g.partitions.empty()) return false;
        pick(rng, g.partitions);
        return draw_attribute(rng, rng() % 3, when);
    }
  }

  // ---------------------------------------------------------- a table that cannot be read

  // The disk's tables keep the rules, and no disk manager's entry stands in
  // the MBR: a fresh start over a failing table sector reads the tables
  // before it as other readers do, and hides what lies behind it.
  bool tables_read_alike() const {
    return !current_image_->overlay && current_image_->breaches.empty() && table_rule_breach(image("disk.img")).empty();
  }

  // A table sector of the disk to fail: mostly an EBR the model holds (an
  // extended partition that holds nothing is none, its sector free space),
  // now and then (and where it has none) the MBR.
  uint64_t draw_unreadable_table(std::mt19937& rng) const {
    std::vector<uint64_t> ebrs;
    for (const region& r : regions())
      if (r.table && r.first != 0) ebrs.push_back(r.first);
    if (ebrs.empty() || rng() % 4 == 0) return 0;
    return ebrs[rng() % ebrs.size()];
  }

  // The journal's table fails to read: from a start of the engine over a
  // drive whose bad= option names it, or from now on, on the drive the
  // engine holds, reads and writes (the engine finds it when a change of
  // the journal reads or writes it).
  void make_unreadable(journal_case c, uint64_t table, const std::string& when) {
    unreadable_ = table;
    if (c == journal_case::table_going_bad) {
      ASSERT_TRUE(fk_test_add_bad_sectors(drive_index, table, table));
      asked_ += ", the table at " + std::to_string(table) + " gone bad";
      ++reached_.tables_going_bad;
      return;
    }
    engine_.reset();
    unreadable_from_start_ = table;
    start_engine();
    asked_ += ", the table at " + std::to_string(table) + " unreadable";
    ++reached_.unreadable_tables;
    reached_.unreadable_mbrs += table == 0;
    const std::optional<region> hidden = unreadable_region();
    EXPECT_TRUE(hidden && hidden->first == table + 1)
        << when << ": no region hides what lies behind the table at " << table << " that cannot be read";
  }

  // The region of the model behind a table that cannot be read.
  std::optional<region> unreadable_region() const {
    for (const region& r : regions())
      if (r.unreadable) return r;
    return std::nullopt;
  }

  // A step of a journal over a table that cannot be read: a wipe of a
  // holder the model shows, a creation in a free region or in the one behind
  // the table, a deletion of a logical partition before it (the chain's
  // first, every second time: its EBR cannot take over the table it links),
  // or any other step. The first step is a wipe or a creation behind the
  // table, where the model shows that region.
  bool draw_step_by_unreadable_table(std::mt19937& rng, bool first, const std::string& when) {
    const model_groups g = groups();
    const bool behind = first && !g.unreadable.empty();
    switch (rng() % (behind ? 2 : 4)) {
      case 0: return draw_wipe(rng, g, behind, when);
      case 1: {
        std::vector<region> regions = g.free_space;
        if (!g.unreadable.empty() && (behind || regions.empty() || rng() % 2)) regions = g.unreadable;
        return draw_creation(rng, regions, when);
      }
      case 2: {
        if (g.logicals.empty()) return draw_step(rng, when);
        const region* p = &g.logicals[rng() % g.logicals.size()];
        if (rng() % 2)
          for (const region& r : g.logicals)
            if (r.chain_first) p = &r;
        select_number(p->number);
        return draw_deletion(*p, when);
      }
      default: return draw_step(rng, when);
    }
  }

  // A wipe of a partition (its data is gone), of a free region, or of the
  // region behind a table that cannot be read (always, when behind), which
  // is refused.
  bool draw_wipe(std::mt19937& rng, const model_groups& g, bool behind, const std::string& when) {
    std::vector<region> targets = g.partitions;
    targets.insert(targets.end(), g.free_space.begin(), g.free_space.end());
    if (!g.unreadable.empty() && (behind || targets.empty() || rng() % 2)) targets = g.unreadable;
    if (targets.empty()) return false;
    const region r = targets[rng() % targets.size()];
    select_sector(r.first + rng() % r.count);
    const bool wiped = command(CMD_WIPE, 1, when);
    if (r.unreadable) {
      EXPECT_FALSE(wiped) << when << ": a wipe of the region behind a table that cannot be read was accepted";
      ++reached_.refused_wipes;
      return wiped;
    }
    if (!wiped) return false;
    ++reached_.wipes;
    if (const auto t = tracked_.find(r.id); r.partition && t != tracked_.end()) t->second.wiped = true;
    return true;
  }

  // The fault a journal's commit meets: its case's, where the case's step
  // left what it needs, else that of a plain journal.
  fault fault_for(journal_case c, std::mt19937& rng, uint64_t& failing_sector) {
    switch (c) {
      case journal_case::unreadable_table: return fault::unreadable_table;
      case journal_case::table_going_bad: return fault::table_going_bad;
      case journal_case::other_program:
        if (outside_.kind != outside_change::none) return fault::other_writer;
        break;
      case journal_case::failing_flush: return fault::failing_flush;
      case journal_case::lost_flush: return fault::lost_flush;
      case journal_case::failing_link:
        if (const std::vector<uint64_t> links = moved_logical_links(); !links.empty()) {
          failing_sector = links[rng() % links.size()];
          ++reached_.failing_links;
          return fault::table_sector;
        }
        break;
      case journal_case::own_sectors:
      case journal_case::only_logical:
      case journal_case::made_logical:
      case journal_case::made_primary: {
        const focus why = c == journal_case::own_sectors    ? focus::own_sectors
                          : c == journal_case::only_logical ? focus::only_logical
                          : c == journal_case::made_logical ? focus::made_logical
                                                            : focus::made_primary;
        if (!focused(why)) break;
        failing_sector = focused_sector(rng, why);
        reached_.own_sector_failing_tables += why == focus::own_sectors;
        reached_.only_logical_failing_mbrs += why == focus::only_logical;
        return fault::table_sector;
      }
      case journal_case::failing_source:
      case journal_case::failing_target:
        if (!moves_.empty()) {
          // A sector the data mover copies: from the source, or to the target.
          const journal_move& m = moves_[rng() % moves_.size()];
          const uint64_t offset = rng() % std::min(m.from.second, m.to.second);
          const bool source = c == journal_case::failing_source;
          failing_sector = source ? m.from.first + offset : m.to.first + offset;
          return source ? fault::source_sector : fault::target_sector;
        }
        break;
      default: break;
    }
    if (rng() % 3 != 0) return fault::none;
    failing_sector = draw_table_sector(rng);
    return fault::table_sector;
  }
  bool focused(focus why) const {
    return std::any_of(focused_.begin(), focused_.end(), [why](const focused_table& t) { return t.why == why; });
  }
  uint64_t focused_sector(std::mt19937& rng, focus why) const {
    std::vector<uint64_t> tables;
    for (const focused_table& t : focused_)
      if (t.why == why) tables.push_back(t.sector);
    return tables[rng() % tables.size()];
  }
  // The tables that link the EBRs, as the disk has them, of the logical
  // partitions the journal moved.
  std::vector<uint64_t> moved_logical_links() const {
    const std::vector<uint64_t> chain = ebr_chain(image("disk.img"));
    std::vector<uint64_t> links;
    for (uint64_t moved : moved_logical_tables_) {
      const auto at = std::find(chain.begin(), chain.end(), moved);
      if (at != chain.end()) links.push_back(at == chain.begin() ? 0 : *(at - 1));
    }
    return links;
  }

  // The disk fails as the fault says from now on: a table sector its
  // writes (from the start, which the commit's check before its first write
  // finds, or once checked, after what went before it), a data sector its
  // reads and writes, or its flushes. A table sector that failed its reads
  // too would be read by no fresh start either, and the model, read again
  // after the failure, would not show what it holds once it is mended.
  void arm(fault f, uint64_t failing_sector, std::mt19937& rng) {
    switch (f) {
      case fault::table_sector: {
        const uint32_t checked_writes = rng() % 2;
        ASSERT_TRUE(fk_test_fail_writes(drive_index, failing_sector, failing_sector, checked_writes));
        asked_ += ", " + std::string(fault_name(f)) + " at " + std::to_string(failing_sector) +
                  (checked_writes ? " once checked" : "");
        break;
      }
      case fault::source_sector:
      case fault::target_sector:
        ASSERT_TRUE(fk_test_add_bad_sectors(drive_index, failing_sector, failing_sector));
        asked_ += ", " + std::string(fault_name(f)) + " at " + std::to_string(failing_sector);
        reached_.failing_sources += f == fault::source_sector;
        reached_.failing_targets += f == fault::target_sector;
        break;
      case fault::failing_flush:
        ASSERT_TRUE(fk_test_fail_flushes(drive_index, true));
        asked_ += ", " + std::string(fault_name(f));
        break;
      case fault::lost_flush:
        ASSERT_TRUE(fk_test_lose_unflushed_writes(drive_index, true));
        asked_ += ", " + std::string(fault_name(f));
        break;
      default: break;
    }
  }
  static void mend_flushes() {
    ASSERT_TRUE(fk_test_fail_flushes(drive_index, false));
    ASSERT_TRUE(fk_test_lose_unflushed_writes(drive_index, false));
  }

  // With nothing failing a commit answers 0; a flush it asked for that
  // failed makes it answer an error, and so may another fault.
  static void expect_answer(fault f, bool flushed, uint32_t answer, const std::string& when) {
    switch (f) {
      case fault::none: EXPECT_EQ(answer, API_ERR_NONE) << when; break;
      case fault::failing_flush:
      case fault::lost_flush:
        EXPECT_EQ(answer, flushed ? API_ERR_EXEC_FAILED : API_ERR_NONE)
            << when << (flushed ? ": a flush failed" : ": nothing flushed");
        break;
      default:
        EXPECT_TRUE(answer == API_ERR_NONE || answer == API_ERR_EXEC_FAILED) << when << ": answered " << answer;
        break;
    }
  }

  // ---------------------------------------------------------- the other program

  // Another program changes the tables on the image while the engine holds
  // it, as sfdisk does without the lock: it appends a primary partition into
  // free room of the MBR (marked like the others), deletes a partition's
  // entry (a logical one's by linking past its EBR, as sfdisk does), or
  // changes a partition's type. Only on images whose tables keep the rules,
  // which other readers read as the engine does.
  void write_as_other_program(std::mt19937& rng) {
    const std::string path = image("disk.img");
    outside_ = {};
    if (!table_rule_breach(path).empty() || current_image_->overlay) {
      asked_ += ", another program found nothing to change";
      return;
    }
    const std::vector<image_entry> entries = image_entries(path);
    const uint32_t kind = rng() % 3;
    if (kind == 0) {
      append_as_other_program(rng, path);
    } else if (kind == 1) {
      delete_as_other_program(rng, path, entries);
    } else if (!entries.empty()) {
      std::vector<image_entry> plain;
      for (const image_entry& e : entries)
        if (std::count(std::begin(outside_types), std::end(outside_types), e.type)) plain.push_back(e);
      if (plain.empty()) return;
      const image_entry& e = plain[rng() % plain.size()];
      uint8_t type = e.type;
      while (type == e.type) type = outside_types[rng() % sizeof outside_types];
      std::string table = sector_of(path, e.table);
      table[entries_offset + entry_bytes_count * e.slot + 4] = char(type);
      write_bytes(path, e.table * 512, table);
      outside_ = {outside_change::retyped, {{e.table, table}}, {e.start, e.size}, 0, type};
    }
    if (outside_.kind == outside_change::none) {
      asked_ += ", another program found nothing to change";
      return;
    }
    ++reached_.other_writers;
    asked_ += std::string(", another program ") +
              (outside_.kind == outside_change::appended  ? "appended"
               : outside_.kind == outside_change::deleted ? "deleted"
                                                          : "retyped") +
              " " + std::to_string(outside_.at.first) + "+" + std::to_string(outside_.at.second);
  }

  void append_as_other_program(std::mt19937& rng, const std::string& path) {
    std::string mbr = sector_of(path, 0);
    std::optional<size_t> free_slot;
    std::vector<place> taken{{0, 1}};
    for (size_t slot = 0; slot < 4; ++slot) {
      const size_t e = entries_offset + entry_bytes_count * slot;
      const uint32_t size = le32_at(mbr, e + 12);
      if (uint8_t(mbr[e + 4]) == 0 && size == 0) {
        if (!free_slot) free_slot = slot;
        continue;
      }
      taken.push_back({le32_at(mbr, e + 8), size});
    }
    if (!free_slot) return;
    std::sort(taken.begin(), taken.end());
    std::vector<place> gaps;
    uint64_t from = 0;
    for (const place& t : taken) {
      if (t.first > from) gaps.push_back({from, t.first - from});
      from = std::max(from, t.first + t.second);
    }
    if (from < disk_sectors) gaps.push_back({from, disk_sectors - from});
    std::vector<place> roomy;
    for (const place& g : gaps) {
      const uint64_t start = (g.first + track_sectors - 1) / track_sectors * track_sectors;
      if (start + track_sectors <= g.first + g.second) roomy.push_back({start, g.first + g.second - start});
    }
    if (roomy.empty()) return;
    const place& g = roomy[rng() % roomy.size()];
    const uint64_t size = std::min<uint64_t>(g.second, track_sectors + rng() % 8192);
    mbr.replace(entries_offset + entry_bytes_count * *free_slot, entry_bytes_count,
                entry_bytes(0, 0x83, uint32_t(g.first), uint32_t(size)));
    write_bytes(path, 0, mbr);
    const uint32_t tag = ++marks_made_;
    mark_sectors(path, g.first, size, tag);
    unmodelled_.push_back({tag, size, {{g.first, size}}});
    outside_ = {outside_change::appended, {{0, mbr}}, {g.first, size}, uint32_t(*free_slot + 1), 0x83};
  }

  void delete_as_other_program(std::mt19937& rng, const std::string& path, const std::vector<image_entry>& entries) {
    const std::vector<uint64_t> chain = ebr_chain(path);
    // A primary, or a logical partition but the first, whose EBR the chain
    // then passes by.
    std::vector<image_entry> deletable;
    for (const image_entry& e : entries)
      if (e.table == 0 || (!chain.empty() && e.table != chain.front())) deletable.push_back(e);
    if (deletable.empty()) return;
    const image_entry& e = deletable[rng() % deletable.size()];
    std::map<uint64_t, std::string> written;
    if (e.table == 0) {
      std::string mbr = sector_of(path, 0);
      mbr.replace(entries_offset + entry_bytes_count * e.slot, entry_bytes_count, std::string(entry_bytes_count, '\0'));
      written[0] = mbr;
    } else {
      const uint64_t before = *(std::find(chain.begin(), chain.end(), e.table) - 1);
      std::string linking = sector_of(path, before);
      const std::string own = sector_of(path, e.table);
      const std::optional<size_t> from_slot = link_slot(linking), own_slot = link_slot(own);
      if (!from_slot) return;
      linking.replace(entries_offset + entry_bytes_count * *from_slot, entry_bytes_count,
                      own_slot ? own.substr(entries_offset + entry_bytes_count * *own_slot, entry_bytes_count)
                               : std::string(entry_bytes_count, '\0'));
      written[before] = linking;
    }
    for (const auto& [at, bytes] : written) write_bytes(path, at * 512, bytes);
    for (auto& [id, t] : tracked_)
      if (t.places.front() == place{e.start, e.size}) t.deleted_elsewhere = true;
    for (tracked_partition& t : unmodelled_)
      if (t.places.front() == place{e.start, e.size}) t.deleted_elsewhere = true;
    outside_ = {outside_change::deleted, written, {e.start, e.size}, 0, 0};
  }

  // The plan the commit answered 0 for, with the other program's change
  // beside it, without the numbers (a deleted logical partition renumbers
  // those after it).
  using unnumbered = std::tuple<uint64_t, uint64_t, uint32_t, uint32_t, bool>;
  static std::vector<unnumbered> unnumbered_of(const std::vector<held_partition>& held) {
    std::vector<unnumbered> out;
    for (const held_partition& p : held) out.emplace_back(p.start, p.size, p.type, p.hidden, p.active);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<held_partition> with_outside_change(std::vector<held_partition> planned) const {
    switch (outside_.kind) {
      case outside_change::appended:
        planned.push_back({outside_.number, outside_.at.first, outside_.at.second, outside_.type, 0, false});
        break;
      case outside_change::deleted:
        std::erase_if(planned, [this](const held_partition& p) { return place{p.start, p.size} == outside_.at; });
        break;
      case outside_change::retyped:
        for (held_partition& p : planned)
          if (place{p.start, p.size} == outside_.at) p.type = outside_.type;
        break;
      default: break;
    }
    return planned;
  }

  // The other program's tables are on the disk as it wrote them, and the
  // partition it deleted is not named again.
  void expect_outside_change_kept(const std::string& when) {
    const std::string path = image("disk.img");
    for (const auto& [at, bytes] : outside_.sectors)
      EXPECT_TRUE(sector_of(path, at) == bytes)
          << when << ": the table at " << at << " another program wrote was written over";
    if (outside_.kind != outside_change::deleted || created_.count(outside_.at)) return;
    for (const seen_partition& p : image_partitions(path, true))
      EXPECT_FALSE((place{p.start, p.size} == outside_.at))
          << when << ": the partition another program deleted is on the disk again";
  }

  // ---------------------------------------------------------- checks

  // The image's tables keep the rules; sfdisk --verify checks each set of
  // tables once, many at a time (check_with_sfdisk).
  // A damaged image may still break a rule it broke from the start, where
  // it broke it, and no other; once it breaks none, sfdisk checks the
  // tables too. A device that died under a move over the partition's own
  // sectors may leave a link to the table it put there, outside its
  // extended partition.
  void check_tables(const pristine_image& from, const std::string& when) {
    const std::string path = image("disk.img");
    const std::vector<std::string> breaches = table_rule_breaches(path);
    for (const std::string& breach : breaches)
      EXPECT_TRUE(data_may_be_cut_ || std::count(from.breaches.begin(), from.breaches.end(), breach))
          << when << ": " << breach;
    const table_sectors tables = tables_of(path);
    std::string key;
    for (const auto& [at, bytes] : tables) key += std::to_string(at) + ":" + bytes;
    // sfdisk takes an entry hidden by a zeroed type for an empty one, and
    // finds an EBR whose first entry is empty at fault.
    const bool zeroed = image_partitions(path, true).size() != image_partitions(path).size();
    if (!seen_.insert(key).second || !breaches.empty() || zeroed) return;
    const std::string copy = image("state" + std::to_string(seen_.size()) + ".img");
    write_sectors_image(copy, image_bytes, tables);
    unchecked_.push_back({copy, when});
    if (unchecked_.size() == sfdisk_batch) check_with_sfdisk();
  }
  void check_with_sfdisk() {
    std::vector<std::string> paths;
    for (const auto& [path, when] : unchecked_) paths.push_back(path);
    const std::vector<std::string> findings = sfdisk_verify_each(paths);
    ASSERT_EQ(findings.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(findings[i], "") << unchecked_[i].second;
      ::unlink(paths[i].c_str());
    }
    unchecked_.clear();
  }

  // Every tracked partition the journal did not delete (nor the other
  // program) is on the disk at one of its places: after a commit that
  // answered 0, at the last one, where the model has it. Every partition the
  // disk's tables name at a place of tracked partitions holds all the data
  // of one of them (another partition the journal deleted may still be
  // where this one went, after a commit that failed: the one whose data it
  // holds is it), but where the journal made a partition, which has none,
  // or wiped one.
  // A device that died under a move over the partition's own sectors once
  // it was on the way may leave that partition where no table names all
  // of its data, or named nowhere.
  void expect_kept(bool committed, const std::string& when) {
    const std::string path = image("disk.img");
    const std::vector<seen_partition> on_disk = image_partitions(path, true);
    std::vector<const tracked_partition*> all;
    for (const auto& [id, t] : tracked_) all.push_back(&t);
    for (const tracked_partition& t : unmodelled_) all.push_back(&t);
    for (const tracked_partition* t : all) {
      if (t->deleted || t->deleted_elsewhere || (data_may_be_cut_ && over_own_sectors_.count(t->tag))) continue;
      const std::vector<place> places = committed ? std::vector<place>{t->places.back()} : t->places;
      const bool placed = std::any_of(on_disk.begin(), on_disk.end(), [&](const seen_partition& p) {
        return std::count(places.begin(), places.end(), place{p.start, p.size});
      });
      if (!placed)
        ADD_FAILURE() << when << ": the partition of mark " << t->tag << " (first at " << t->places.front().first << "+"
                      << t->places.front().second << ") is not on the disk where "
                      << (committed ? "the plan had it" : "it was or went");
    }
    whole_.clear();
    for (const seen_partition& p : on_disk) {
      const place at{p.start, p.size};
      if (created_.count(at)) continue;
      std::optional<marked_data> best;
      uint64_t best_count = 0;
      bool whole = false, named = false, cut = false;
      for (const tracked_partition* t : all) {
        if (t->wiped || !std::count(t->places.begin(), t->places.end(), at)) continue;
        named = true;
        cut = cut || (data_may_be_cut_ && over_own_sectors_.count(t->tag));
        const uint64_t count = std::min(t->marked, p.size);
        const marked_data data = read_marks(path, p.start, count, t->tag);
        if (data.whole()) whole_[at] = {t->tag, count};
        if (!data.whole() && over_own_sectors_.count(t->tag) && lacks_only_unwritten(path, p.start, count, *t, data)) {
          ++reached_.unwritten_sectors_lacking;
          cut = true;
        }
        whole = whole || data.whole();
        if (!best || data.in_place > best->in_place) {
          best = data;
          best_count = count;
        }
      }
      if (named && !whole && !cut)
        ADD_FAILURE() << when << ": the disk names partition " << p.number << " at " << p.start << "+" << p.size
                      << " without all its data: " << describe(*best, best_count);
    }
  }

  // Whether the data lacks only sectors that took no write of the way back,
  // and those whose data the way back could find only at a sector whose
  // reads failed (the same offset at another of the partition's places).
  bool lacks_only_unwritten(const std::string& path, uint64_t first, uint64_t count, const tracked_partition& t,
                            const marked_data& data) const {
    std::set<uint64_t> lacking;
    for (uint64_t at : way_back_unwritten_)
      if (at >= first && at - first < count && !holds_mark(path, first, at - first, t.tag)) lacking.insert(at);
    for (uint64_t at : way_back_unreadable_)
      for (const place& q : t.places) {
        if (at < q.first || at - q.first >= count || q.first == first) continue;
        const uint64_t offset = at - q.first;
        if (!holds_mark(path, first, offset, t.tag)) lacking.insert(first + offset);
      }
    return !lacking.empty() && data.in_place + lacking.size() == count;
  }

  // The model is what a fresh start reads off the disk: the tables, read as
  // other readers of the chain read them, hold the model's partitions (while
  // they break no rule: they read a damaged chain as they do), and the MBR
  // marks the model's active partition; behind a table that cannot be read
  // it holds none. On a disk manager's disk, sector 1
  // stays as it was; where the engine started without the MBR's partitions,
  // a model that holds none has the tables left as they were then, and one
  // that holds some holds them as the MBR names them (the disk manager's own
  // entry among them, or not), as a model that started with them does.
  void expect_model_reads_disk(const pristine_image& from, const std::string& when) {
    if (model_may_be_stale_) return;
    const std::string path = image("disk.img");
    const std::vector<held_partition> held = model();
    std::vector<seen_partition> named = image_partitions(path, true);
    std::set<uint64_t> active = active_starts(path);
    if (const std::optional<region> hidden = unreadable_region()) {
      // What lies behind a table that cannot be read is hidden, as from a
      // fresh start over the failing sector: the logical partitions of the
      // chain from that EBR on, every partition behind the MBR.
      ASSERT_TRUE(unreadable_ && hidden->first == *unreadable_ + 1)
          << when << ": the model hides " << hidden->first << "+" << hidden->count << " behind no table that fails";
      std::set<uint64_t> behind;
      const std::vector<uint64_t> chain = ebr_chain(path);
      for (auto at = std::find(chain.begin(), chain.end(), *unreadable_); at != chain.end(); ++at) {
        const std::string sector = sector_of(path, *at);
        for (size_t slot = 0; slot < 4; ++slot) {
          const size_t e = entries_offset + entry_bytes_count * slot;
          const uint8_t type = uint8_t(sector[e + 4]);
          if (le32_at(sector, e + 12) != 0 && !is_extended_type(type) && type != 0x85)
            behind.insert(*at + le32_at(sector, e + 8));
        }
      }
      std::erase_if(named, [&](const seen_partition& p) {
        return *unreadable_ == 0 || (p.number >= 5 && behind.count(p.start));
      });
      if (*unreadable_ == 0) active.clear();
    }
    if (from.overlay) {
      EXPECT_TRUE(sector_of(path, 1) == sector_one_) << when << ": sector 1 of the disk manager's disk was written";
      if (overlay_tables_ && held.empty()) {
        for (const auto& [at, bytes] : *overlay_tables_)
          EXPECT_TRUE(sector_of(path, at) == bytes)
              << when << ": the table at " << at << " of a disk whose partitions the model does not hold changed";
        return;
      }
      if (as_stored(held) != named)
        std::erase_if(named, [](const seen_partition& p) { return is_overlay_type(uint8_t(p.type)); });
    }
    if (!table_rule_breach(path).empty()) return;
    EXPECT_EQ(as_stored(held), named) << when << ": the model and the disk's tables";
    EXPECT_EQ(active_of(held), active) << when << ": the model's active mark and the disk's";
  }

  // The model and the disk agree, and the engine, started again, reads the
  // tables as the model held them.
  void expect_agreement(const pristine_image& from, const std::string& when) {
    const std::vector<held_partition> held = model();
    expect_model_reads_disk(from, when);
    engine_.reset();
    start_engine();
    if (!model_may_be_stale_) {
      EXPECT_EQ(model(), held) << when << ", started again";
    }
    model_may_be_stale_ = false;
  }

  // The checks of every commit, answered 0 or not; the data is read again
  // only after a commit that wrote to the disk.
  void expect_sound(const pristine_image& from, bool committed, bool wrote, const std::string& when) {
    if (wrote) expect_kept(committed, when);
    expect_outside_change_kept(when);
    check_tables(from, when);
    expect_model_reads_disk(from, when);
  }

  // ---------------------------------------------------------- a journal committed again

  // What a journal's commit starts from, to commit it again from there: the
  // image as the journal's drawing found it (origin_bytes_), the marks an
  // engine started over it keeps, what the drawing tracked and the plan it
  // left.
  struct journal_origin {
    std::map<place, std::pair<uint32_t, uint64_t>> marks;
    std::map<uint32_t, tracked_partition> tracked;
    std::vector<tracked_partition> unmodelled;
    std::set<place> created;
    std::vector<held_partition> planned;
    // The disk's table sectors and the plan's: the writes of one sector
    // there are the tables', the others the data's.
    std::set<uint64_t> tables;
    table_sectors table_bytes;  // the disk's tables, as sector_of reads them
  };
  journal_origin origin_now() {
    journal_origin origin{{}, tracked_, unmodelled_, created_, model(), {0}, tables_of(image("disk.img"))};
    for (const auto& [id, t] : tracked_) origin.marks[t.places.front()] = {t.tag, t.marked};
    for (const tracked_partition& t : unmodelled_) origin.marks[t.places.front()] = {t.tag, t.marked};
    for (uint64_t at : ebr_chain(image("disk.img"))) origin.tables.insert(at);
    for (const region& r : regions())
      if (r.table) origin.tables.insert(r.first);
    // Read into the same buffer each time: a new one costs more than the
    // read.
    origin_bytes_.resize(image_bytes);
    const int fd = ::open(image("disk.img").c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pread(fd, origin_bytes_.data(), image_bytes, 0), ssize_t(image_bytes));
    ::close(fd);
    written_since_origin_.clear();
    return origin;
  }

  // The sectors the engine wrote since it started, failed writes too: they
  // are put back before the journal is committed again.
  void note_engine_writes() {
    for (const fk_test_write& w : fk_test_write_log(drive_index))
      written_since_origin_.push_back({w.first, w.last - w.first + 1});
  }

  // The image put back as the journal's drawing found it, the engine
  // started over it, and the drawing's commands given again: they answer
  // as they did and leave the plan they left.
  void start_over(const journal_origin& origin, const std::string& when) {
    engine_.reset();
    // Only what was written since goes back: a device's flush writes back
    // every sector of the image a test wrote before it.
    std::sort(written_since_origin_.begin(), written_since_origin_.end());
    uint64_t restored = 0;
    for (const place& w : written_since_origin_) {
      const uint64_t first = std::max(w.first, restored), end = w.first + w.second;
      if (first >= end) continue;
      write_bytes(image("disk.img"), first * 512, origin_bytes_.substr(first * 512, (end - first) * 512));
      restored = end;
    }
    written_since_origin_.clear();
    whole_ = origin.marks;
    start_engine();
    for (const drawn_action& a : drawn_) {
      switch (a.kind) {
        case drawn_action::partition: select_partition(1, uint32_t(a.argument)); break;
        case drawn_action::sector: select_at(1, uint32_t(a.argument)); break;
        default:
          engine_command(a.code, a.argument);
          EXPECT_EQ(api_error(), a.answer) << when << ": command " << a.code << " (" << a.argument << ") given again";
          break;
      }
    }
    EXPECT_EQ(model(), origin.planned) << when << ": the journal drawn again";
    tracked_ = origin.tracked;
    unmodelled_ = origin.unmodelled;
    created_ = origin.created;
  }

  // What a commit wrote (each write asked, failed ones too), flushed and
  // read, and what it met (the counts in it from the commit's start).
  struct commit_run {
    uint32_t answer = 0;
    std::vector<fk_test_write> writes;
    uint32_t flushes = 0;
    std::vector<fk_test_write> reads;
    commit_observation observed;
    table_sectors tables;  // the image's as the commit left them, before the disk was mended
  };

  // The journal committed and the checks of every commit; the disk mended,
  // and where the commit failed, committed again and checked again; then
  // the engine started again.
  commit_run commit_checked(const pristine_image& from, const std::vector<held_partition>& planned,
                            const std::string& when) {
    commit_run run;
    const uint64_t writes_before = fk_test_write_count(drive_index);
    const uint32_t flushes_before = fk_test_flush_count(drive_index);
    const size_t reads_before = fk_test_read_log(drive_index).size();
    {
      std::lock_guard<std::mutex> guard(observation_lock);
      observation = {};
    }
    engine_commit();
    run.answer = api_error();
    const std::vector<fk_test_write> log = fk_test_write_log(drive_index);
    run.writes.assign(log.begin() + std::ptrdiff_t(writes_before), log.end());
    run.flushes = fk_test_flush_count(drive_index) - flushes_before;
    const std::vector<fk_test_write> read_log = fk_test_read_log(drive_index);
    run.reads.assign(read_log.begin() + std::ptrdiff_t(reads_before), read_log.end());
    {
      std::lock_guard<std::mutex> guard(observation_lock);
      run.observed = observation;
    }
    for (failed_transfer* f : {&run.observed.read, &run.observed.write, &run.observed.copy_forward}) {
      if (!f->seen) continue;
      f->writes -= writes_before;
      f->reads -= reads_before;
      f->flushes -= flushes_before;
    }
    run.tables = tables_of(image("disk.img"));
    ++reached_.commits;
    failed_commits_ += run.answer != API_ERR_NONE;
    if (run.answer == API_ERR_NONE) {
      EXPECT_EQ(model(), planned) << when << ": the commit wrote another plan";
    }
    expect_sound(from, run.answer == API_ERR_NONE, true, when);
    EXPECT_TRUE(fk_test_mend_sectors(drive_index));
    EXPECT_TRUE(fk_test_fail_one_flush(drive_index, UINT32_MAX, false));
    if (run.answer != API_ERR_NONE) {
      engine_commit();
      const uint32_t again = api_error();
      ++reached_.commits;
      if (!data_may_be_cut_) {
        EXPECT_EQ(again, API_ERR_NONE) << when << ", once the disk works";
      }
      expect_sound(from, run.answer == API_ERR_NONE, true, when + ", once the disk works");
    }
    note_engine_writes();
    // A fresh start over the sector whose reads fail reads what the model
    // holds, while it hides what lies behind the table there; the engine
    // goes on over the disk mended.
    if (unreadable_region()) unreadable_from_start_ = unreadable_;
    expect_agreement(from, when);
    if (unreadable_from_start_) {
      unreadable_from_start_.reset();
      engine_.reset();
      start_engine();
    }
    return run;
  }

  // Whether a write of the run is one of the data's.
  static bool data_write(const journal_origin& origin, const fk_test_write& w) {
    return w.first != w.last || !origin.tables.count(w.first);
  }
  // How many writes the check before the first step makes: each table of
  // the change written as it is, once, before anything else.
  static uint64_t checking_writes(const journal_origin& origin, const std::vector<fk_test_write>& writes) {
    std::set<uint64_t> checked;
    uint64_t count = 0;
    while (count < writes.size() && !data_write(origin, writes[count]) && checked.insert(writes[count].first).second)
      ++count;
    return count;
  }
  // A move over the partition's own sectors whose first step went through
  // may be cut: from its first data write on, or, where its tables go first
  // (a logical partition moved down over its own EBR), from their first
  // write, which names the new place before the data is there.
  bool may_cut(const journal_origin& origin, const std::vector<fk_test_write>& writes, uint64_t k) const {
    return !over_own_sectors_.empty() && k > checking_writes(origin, writes);
  }

  // A journal of a one-flush, dying-device, failing-read or two-fault case,
  // committed clean first: what it writes, flushes and reads. Then from the
  // same image with one of its flushes failing, losing the writes since the
  // flush before it or not, drawn, or, for a dying device, once for each k,
  // the device taking no write after the k-th: for each k up to the writes
  // of the change, and again, with a table of the change failing once it
  // was checked, for each k from that failing write to the end of its way
  // back; or with the faults of the other two (below). The sequence goes on
  // from what the last commit left.
  void commit_from_origin(const pristine_image& from, journal_case c, std::mt19937& rng,
                          const std::vector<held_partition>& planned, const std::string& when) {
    const journal_origin origin = origin_now();
    const std::string over = when + ", the disk's tables at " + table_places() + " naming " + named_partitions();
    const commit_run clean = commit_checked(from, planned, when + ", nothing failing");
    EXPECT_EQ(clean.answer, API_ERR_NONE) << when << ", nothing failing";
    if (HasFailure()) return;
    if (c == journal_case::one_flush) {
      if (clean.flushes == 0) return;
      // Every second one loses the writes.
      const uint32_t flush = rng() % clean.flushes;
      const bool lose = reached_.one_flushes % 2 == 0;
      const std::string at = when + ", flush " + std::to_string(flush + 1) + " of " + std::to_string(clean.flushes) +
                             (lose ? " failing, losing the writes since the one before" : " failing after the writes");
      start_over(origin, at);
      ASSERT_TRUE(fk_test_fail_one_flush(drive_index, flush, lose));
      // A flush whose writes the device kept all the same fails nothing
      // where it ends a change: the change is on the disk (the commit's
      // last flush ends its last change), and the commit goes on; so does
      // one that lost only writes of what the sectors held already. An
      // answer of 0 is checked against the plan.
      const uint32_t answer = commit_checked(from, planned, at).answer;
      if (!lose && flush + 1 == clean.flushes)
        EXPECT_EQ(answer, API_ERR_NONE) << at;
      else
        EXPECT_TRUE(answer == API_ERR_NONE || answer == API_ERR_EXEC_FAILED) << at << ": answered " << answer;
      ++reached_.one_flushes;
      reached_.one_flushes_lost += lose;
      return;
    }
    if (c == journal_case::failing_reads) {
      commit_failing_reads(from, origin, clean, rng, over);
      return;
    }
    if (c == journal_case::two_faults) {
      commit_two_faults(from, origin, clean, rng, over);
      return;
    }
    const std::vector<fk_test_write>& writes = clean.writes;
    if (writes.empty()) return;
    ++reached_.dying_journals;
    ++reached_.dying_changes[size_t(dying_change_)];
    commit_dying(from, origin, writes, 1, std::nullopt, when, reached_.dying_in_change);
    // The way back: a table the change writes failing once checked.
    std::vector<uint64_t> tables;
    for (const fk_test_write& w : writes)
      if (!data_write(origin, w) && std::find(tables.begin(), tables.end(), w.first) == tables.end())
        tables.push_back(w.first);
    if (tables.empty() || HasFailure()) return;
    const uint64_t failing = tables[rng() % tables.size()];
    const std::string failing_table = when + ", the table at " + std::to_string(failing) + " failing once checked";
    start_over(origin, failing_table);
    ASSERT_TRUE(fk_test_fail_writes(drive_index, failing, failing, 1));
    const commit_run failed = commit_checked(from, planned, failing_table);
    if (failed.answer == API_ERR_NONE) return;  // written once only, at the check
    EXPECT_EQ(failed.answer, API_ERR_EXEC_FAILED) << failing_table;
    // The write that failed: the second that reached the table.
    uint64_t failed_write = 0;
    for (uint32_t reached = 0; failed_write < failed.writes.size(); ++failed_write) {
      const fk_test_write& w = failed.writes[failed_write];
      if (w.first <= failing && failing <= w.last && ++reached == 2) break;
    }
    commit_dying(from, origin, failed.writes, failed_write + 1, failing, failing_table, reached_.dying_on_the_way_back);
  }

  // The journal committed again for each k from first_k up to the writes
  // of the run given, the device dead after the k-th, and the table given
  // failing once checked: it answers 8, or 25 where the way back stopped.
  void commit_dying(const pristine_image& from, const journal_origin& origin, const std::vector<fk_test_write>& writes,
                    uint64_t first_k, std::optional<uint64_t> failing, const std::string& when, uint32_t& reached) {
    for (uint64_t k = first_k; k < writes.size() && !HasFailure(); ++k) {
      const std::string at =
          when + ", the device dead after " + std::to_string(k) + " of " + std::to_string(writes.size()) + " writes";
      start_over(origin, at);
      data_may_be_cut_ = may_cut(origin, writes, k);
      if (failing) {
        ASSERT_TRUE(fk_test_fail_writes(drive_index, *failing, *failing, 1));
      }
      ASSERT_TRUE(fk_test_die_after_writes(drive_index, uint32_t(k)));
      const commit_run run = commit_checked(from, origin.planned, at);
      EXPECT_TRUE(failed_answer(run.answer)) << at << ": answered " << run.answer;
      expect_few_writes_after_death(run, k, at);
      ++reached;
      reached_.cut_data += data_may_be_cut_;
      data_may_be_cut_ = false;
    }
  }

  // The pieces the way back takes the source of the journal's data step
  // in: of 512 KiB at least, 65,536 at most.
  uint64_t source_pieces() const {
    const uint64_t piece = std::max<uint64_t>(least_piece_sectors, (source_sectors_ + most_pieces - 1) / most_pieces);
    return (source_sectors_ + piece - 1) / piece;
  }
  // A device that died after the k-th write of the run is tried a bounded
  // number of times more: failed_writes_per_piece writes for each piece of
  // the source, over the way back and the copy to the new place together,
  // and a few for the tables; not once a sector.
  void expect_few_writes_after_death(const commit_run& run, uint64_t k, const std::string& when) {
    const uint64_t tried = run.writes.size() > k ? run.writes.size() - k : 0;
    const uint64_t most = failed_writes_per_piece * source_pieces() + table_writes_after_death;
    reached_.most_writes_after_death = std::max(reached_.most_writes_after_death, tried);
    EXPECT_LE(tried, most) << when << ": the device that died was tried " << tried << " times more, over a source of "
                           << source_sectors_ << " sectors in " << source_pieces() << " pieces";
  }

  // ---------------------------------------------------------- failing reads, and two failing sectors

  // Where the image's tables are, and the partitions they name, for the
  // failures' messages.
  std::string table_places() const {
    std::string out = "0";
    for (uint64_t at : ebr_chain(image("disk.img"))) out += ", " + std::to_string(at);
    return out;
  }
  std::string named_partitions() const {
    std::string out;
    for (const seen_partition& p : image_partitions(image("disk.img"), true))
      out += (out.empty() ? "" : ", ") + std::to_string(p.number) + " at " + std::to_string(p.start) + "+" +
             std::to_string(p.size);
    return out.empty() ? "none" : out;
  }

  // How many of the first `end` entries of a log reach the sector.
  static uint32_t reaching(const std::vector<fk_test_write>& log, uint64_t sector, size_t end = SIZE_MAX) {
    uint32_t count = 0;
    for (size_t i = 0; i < std::min(end, log.size()); ++i) count += log[i].first <= sector && sector <= log[i].last;
    return count;
  }
  // Where in the log the n-th entry (from 1) that reaches the sector is.
  static std::optional<size_t> nth_reaching(const std::vector<fk_test_write>& log, uint64_t sector, uint32_t n) {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].first <= sector && sector <= log[i].last && --n == 0) return i;
    return std::nullopt;
  }
  // The numbers first..end - 1, or most_failing_reads of them spread from
  // the first to the last.
  static std::vector<uint32_t> spread(uint32_t first, uint32_t end, uint32_t most = most_failing_reads) {
    const uint32_t count = end > first ? end - first : 0, taken = std::min(count, most);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < taken; ++i)
      out.push_back(first + uint32_t(uint64_t(i) * (count - 1) / std::max(taken - 1, 1u)));
    return out;
  }
  // The tables the change writes once it checked them: each written more
  // than once by the run.
  static std::vector<uint64_t> tables_written_twice(const journal_origin& origin,
                                                    const std::vector<fk_test_write>& writes) {
    std::vector<uint64_t> out;
    for (const fk_test_write& w : writes)
      if (!data_write(origin, w) && reaching(writes, w.first) > 1 &&
          std::find(out.begin(), out.end(), w.first) == out.end())
        out.push_back(w.first);
    return out;
  }
  // A sector of a move the journal makes: of its source or of its target.
  static uint64_t sector_of_place(std::mt19937& rng, const place& at) {
    return at.first + (rng() % 4 == 0 ? 0 : rng() % at.second);
  }
  // Whether the sector lies among the sectors of a partition the journal
  // moves over its own sectors, at its old place or its new one, its EBR
  // among them.
  bool among_own_sectors(uint64_t sector) const {
    return std::any_of(own_sector_spans_.begin(), own_sector_spans_.end(),
                       [sector](const place& p) { return sector >= p.first && sector - p.first < p.second; });
  }

  // A sector of the change whose reads fail: a table it writes, a table it
  // reads only, a sector of a move's source, or of its target, the kinds in
  // turn, as far as the change has them; where its tables go first, every
  // second time a table it reads only, which the choice of that order read.
  struct change_sector {
    uint64_t sector;
    const char* what;
  };
  std::optional<change_sector> draw_change_sector(std::mt19937& rng, const journal_origin& origin,
                                                  const commit_run& clean) {
    std::vector<uint64_t> written, read;
    for (const fk_test_write& w : clean.writes)
      if (!data_write(origin, w) && std::find(written.begin(), written.end(), w.first) == written.end())
        written.push_back(w.first);
    for (const fk_test_write& r : clean.reads)
      if (r.first == r.last && origin.tables.count(r.first) &&
          std::find(written.begin(), written.end(), r.first) == written.end() &&
          std::find(read.begin(), read.end(), r.first) == read.end())
        read.push_back(r.first);
    const uint64_t checking = checking_writes(origin, clean.writes);
    const bool tables_first = checking < clean.writes.size() && !data_write(origin, clean.writes[checking]) &&
                              std::any_of(clean.writes.begin() + std::ptrdiff_t(checking), clean.writes.end(),
                                          [&origin](const fk_test_write& w) { return data_write(origin, w); });
    if (tables_first && !read.empty() && rng() % 2)
      return change_sector{read[rng() % read.size()], "a table the change reads"};
    for (uint32_t turn = 0; turn < 4; ++turn) {
      const uint32_t kind = (sector_turn_ + turn) % 4;
      std::optional<change_sector> drawn;
      if (kind == 0 && !written.empty()) drawn = {written[rng() % written.size()], "a table the change writes"};
      if (kind == 1 && !read.empty()) drawn = {read[rng() % read.size()], "a table the change reads"};
      if (kind >= 2 && !moves_.empty()) {
        const journal_move& m = moves_[rng() % moves_.size()];
        drawn = kind == 2 ? change_sector{sector_of_place(rng, m.from), "a sector of the move's source"}
                          : change_sector{sector_of_place(rng, m.to), "a sector of the move's target"};
      }
      if (!drawn) continue;
      sector_turn_ += turn + 1;
      return drawn;
    }
    return std::nullopt;
  }

  // The commit of the journal with a sector failing its reads: a fresh
  // start over it hides what lies behind a table there. It answers 0, or 8,
  // or 25 where the way back stopped.
  commit_run commit_reads_failing(const pristine_image& from, const journal_origin& origin, uint64_t sector,
                                  const std::string& when) {
    unreadable_ = sector;
    // Where the sector is among those of a move over its own sectors, a
    // sector whose data the way back could find only there lacks it.
    if (among_own_sectors(sector)) way_back_unreadable_.insert(sector);
    const commit_run run = commit_checked(from, origin.planned, when);
    way_back_unreadable_.clear();
    unreadable_.reset();
    EXPECT_TRUE(run.answer == API_ERR_NONE || run.answer == API_ERR_EXEC_FAILED ||
                run.answer == API_ERR_WAY_BACK_FAILED)
        << when << ": answered " << run.answer;
    return run;
  }
  static bool failed_answer(uint32_t answer) {
    return answer == API_ERR_EXEC_FAILED || answer == API_ERR_WAY_BACK_FAILED;
  }

  // Where a read that failed fell among the steps of the change: before
  // its first write, in the data mover, after the data, on the way back
  // (after a write of the change that failed).
  enum read_phase { before_first_write, in_data_mover, after_data, on_way_back, read_phases };
  static read_phase phase_of(const commit_run& run, uint64_t checking, std::optional<uint64_t> failed_writes) {
    const failed_transfer& r = run.observed.read;
    if (failed_writes && r.writes >= *failed_writes) return on_way_back;
    if (run.observed.data_mover_failed) return in_data_mover;
    return r.writes <= checking ? before_first_write : after_data;
  }

  // A sector of the change whose reads fail from one of the clean commit's
  // reads of it on: for each of them (or as many spread over them), each
  // told by where it fell, before the first write, in the data mover or
  // after the data. Then again, with a table the change writes failing
  // once checked, which the way back follows, for each read of the sector
  // in that commit: those before the write that failed, beside it, and
  // those of the way back.
  void commit_failing_reads(const pristine_image& from, const journal_origin& origin, const commit_run& clean,
                            std::mt19937& rng, const std::string& when) {
    const std::optional<change_sector> s = draw_change_sector(rng, origin, clean);
    if (!s) return;
    ++reached_.failing_read_journals;
    const std::string of_sector = when + ", " + s->what + " at " + std::to_string(s->sector);
    const uint64_t checking = checking_writes(origin, clean.writes);
    const uint32_t reads = reaching(clean.reads, s->sector);
    for (uint32_t j : spread(0, reads)) {
      if (HasFailure()) return;
      const std::string at = of_sector + " failing its reads from read " + std::to_string(j + 1) + " of the " +
                             std::to_string(reads) + " that reach it";
      start_over(origin, at);
      ASSERT_TRUE(fk_test_fail_reads(drive_index, s->sector, s->sector, j));
      const commit_run run = commit_reads_failing(from, origin, s->sector, at);
      EXPECT_TRUE(run.observed.read.seen && run.observed.read.sector == s->sector)
          << at << ": the read that fails is not the one asked";
      ++reached_.failing_reads[phase_of(run, checking, std::nullopt)][0];
    }
    const std::vector<uint64_t> tables = tables_written_twice(origin, clean.writes);
    if (tables.empty() || HasFailure()) return;
    const uint64_t table = tables[rng() % tables.size()];
    const std::string failing_table = of_sector + ", the table at " + std::to_string(table) + " failing once checked";
    start_over(origin, failing_table);
    ASSERT_TRUE(fk_test_fail_writes(drive_index, table, table, 1));
    const commit_run failed = commit_checked(from, origin.planned, failing_table);
    EXPECT_TRUE(failed_answer(failed.answer)) << failing_table << ": answered " << failed.answer;
    if (!failed_answer(failed.answer) || !failed.observed.write.seen || HasFailure()) return;
    // The reads of the sector after the write that failed are its way back's.
    const uint32_t before = reaching(failed.reads, s->sector, failed.observed.write.reads),
                   all = reaching(failed.reads, s->sector);
    for (uint32_t j : spread(0, all)) {
      if (HasFailure()) return;
      const std::string at = failing_table + ", the sector failing its reads from read " + std::to_string(j + 1) +
                             " of the " + std::to_string(all) + " that reach it, " + std::to_string(before) +
                             " before the write that failed";
      start_over(origin, at);
      ASSERT_TRUE(fk_test_fail_writes(drive_index, table, table, 1));
      ASSERT_TRUE(fk_test_fail_reads(drive_index, s->sector, s->sector, j));
      const commit_run run = commit_reads_failing(from, origin, s->sector, at);
      EXPECT_TRUE(failed_answer(run.answer)) << at << ": answered " << run.answer;
      EXPECT_TRUE(run.observed.read.seen && run.observed.read.sector == s->sector &&
                  (j < before) == (run.observed.read.writes < failed.observed.write.writes))
          << at << ": the read that fails is not the one asked";
      ++reached_.failing_reads[phase_of(run, checking, failed.observed.write.writes)][1];
    }
  }

  // Two sectors failing in one commit: a write of the change, once checked
  // (a table it writes, or, every second time where a move has one, a
  // sector of its target that its source does not share and that holds no
  // table), and one of its way back: a sector the way back writes that took
  // a write of the change, whose writes fail from the way back's on, or,
  // every second time where the change's failing write is a table's, a
  // sector the way back reads, whose reads fail from the way back's first on.
  void commit_two_faults(const pristine_image& from, const journal_origin& origin, const commit_run& clean,
                         std::mt19937& rng, const std::string& when) {
    const uint32_t turn = two_fault_turn_++;
    const std::vector<uint64_t> tables = tables_written_twice(origin, clean.writes);
    std::vector<uint64_t> targets;
    for (const journal_move& m : moves_) {
      // The part of the target before the source, or after it.
      const uint64_t to_end = m.to.first + m.to.second, from_end = m.from.first + m.from.second;
      std::vector<place> apart;
      if (m.to.first < m.from.first) apart.push_back({m.to.first, std::min(to_end, m.from.first) - m.to.first});
      if (to_end > from_end) {
        const uint64_t first = std::max(m.to.first, from_end);
        apart.push_back({first, to_end - first});
      }
      if (apart.empty()) continue;
      const uint64_t at = sector_of_place(rng, apart[rng() % apart.size()]);
      const bool in_source = std::any_of(moves_.begin(), moves_.end(), [at](const journal_move& n) {
        return at >= n.from.first && at - n.from.first < n.from.second;
      });
      if (!in_source && !origin.tables.count(at) && reaching(clean.writes, at) != 0) targets.push_back(at);
    }
    const bool data_first = !targets.empty() && (tables.empty() || turn % 2 == 1);
    if (!data_first && tables.empty()) return;
    const uint64_t first_sector = data_first ? targets[rng() % targets.size()] : tables[rng() % tables.size()];
    const std::string first_fault = when + (data_first ? ", the move's target at " : ", the table at ") +
                                    std::to_string(first_sector) + " failing its write once checked";
    start_over(origin, first_fault);
    ASSERT_TRUE(fk_test_fail_writes(drive_index, first_sector, first_sector, data_first ? 0 : 1));
    const commit_run failed = commit_checked(from, origin.planned, first_fault);
    EXPECT_TRUE(failed_answer(failed.answer)) << first_fault << ": answered " << failed.answer;
    if (!failed_answer(failed.answer) || HasFailure()) return;
    ++reached_.two_fault_journals;
    // The change's write that failed, and the last of the change: the
    // data's writes of the sector (and their retries) are the change's, the
    // way back does not write it.
    const std::optional<size_t> failing =
        data_first ? nth_reaching(failed.writes, first_sector, reaching(failed.writes, first_sector))
                   : nth_reaching(failed.writes, first_sector, 2);
    if (!failing) return;
    armed_faults first;
    first.first = first_sector;
    first.data_first = data_first;
    const std::optional<std::pair<armed_faults, commit_run>> second =
        commit_way_back_fault(from, origin, failed, first, *failing, reads_turn(turn), rng, first_fault);
    if (HasFailure()) return;
    commit_second_faults(from, origin, clean, failed, first, *failing, turn, rng, when, first_fault);
    if (HasFailure()) return;
    commit_after_copy_forward(from, origin, failed, first, second, *failing, rng, first_fault);
  }
  static bool reads_turn(uint32_t turn) { return (turn / 2) % 2 == 1; }

  // The faults a commit of a two-fault journal meets: a write of the change
  // failing once checked (a table's, failing from its second write on, or
  // the move's target's, from its first), and, where one is given, a sector
  // of the way back failing its reads or writes after so many that work.
  struct armed_faults {
    uint64_t first = 0;
    bool data_first = false;
    std::optional<uint64_t> second;
    bool second_reads = false;
    uint32_t passing = 0;
    void arm() const {
      EXPECT_TRUE(fk_test_fail_writes(drive_index, first, first, data_first ? 0 : 1));
      if (!second) return;
      if (second_reads) {
        EXPECT_TRUE(fk_test_fail_reads(drive_index, *second, *second, passing));
      } else {
        EXPECT_TRUE(fk_test_fail_writes(drive_index, *second, *second, passing));
      }
    }
  };

  // A sector of a move over its own sectors that takes no write, once the
  // move is on the way, is the risk such a move takes: a table there may
  // leave it where no table names all of its data; any other sector may
  // lack its own data (the target's, where the way back takes the data
  // there after all: its tables went first, and cannot go back), and the
  // others hold theirs. Whether the faults make any such sector.
  bool allow_unwritten(const armed_faults& f, bool on_the_way, const journal_origin& origin) {
    std::vector<std::pair<uint64_t, bool>> sectors{{f.first, f.data_first}};
    if (f.second) sectors.push_back({*f.second, !f.second_reads});
    bool own = false;
    for (const auto& [sector, unwritten] : sectors) {
      if (!unwritten || !on_the_way || !among_own_sectors(sector)) continue;
      own = true;
      if (origin.tables.count(sector))
        data_may_be_cut_ = true;
      else
        way_back_unwritten_.insert(sector);
    }
    return own;
  }
  void end_allowances() {
    data_may_be_cut_ = false;
    way_back_unwritten_.clear();
  }

  // The second fault of the journals with two failing sectors: on the way
  // back the commit with the change's failing write alone ran (the failing
  // write given), a sector it writes that took the change's writes, whose
  // writes fail from the way back's on, or, with reads, where the change's
  // failing write is a table's, a sector the way back reads, whose reads
  // fail from the way back's first on. The faults and the run, where there
  // was such a sector.
  std::optional<std::pair<armed_faults, commit_run>> commit_way_back_fault(
      const pristine_image& from, const journal_origin& origin, const commit_run& failed, const armed_faults& first,
      size_t failing, bool reads_wanted, std::mt19937& rng, const std::string& first_fault) {
    std::vector<uint64_t> written, read;
    for (size_t i = failing + 1; i < failed.writes.size(); ++i) {
      const fk_test_write& w = failed.writes[i];
      for (uint64_t at : {w.first, w.first + rng() % (w.last - w.first + 1)})
        if (at != first.first && reaching(failed.writes, at, failing) != 0 &&
            std::find(written.begin(), written.end(), at) == written.end())
          written.push_back(at);
    }
    if (!first.data_first && failed.observed.write.seen)
      for (size_t i = failed.observed.write.reads; i < failed.reads.size(); ++i) {
        const fk_test_write& r = failed.reads[i];
        read.push_back(r.first + rng() % (r.last - r.first + 1));
      }
    // The reads every second time, where the way back reads any; the
    // writes where it reads none.
    const bool reads = !read.empty() && (reads_wanted || written.empty());
    const std::vector<uint64_t>& sectors = reads ? read : written;
    if (sectors.empty()) return std::nullopt;
    armed_faults faults = first;
    faults.second = sectors[rng() % sectors.size()];
    faults.second_reads = reads;
    faults.passing = reads ? reaching(failed.reads, *faults.second, failed.observed.write.reads)
                           : reaching(failed.writes, *faults.second, failing);
    const std::string at = first_fault + ", the sector at " + std::to_string(*faults.second) +
                           (reads ? " failing its reads" : " failing its writes") + " after " +
                           std::to_string(faults.passing) + " that work, on the way back";
    start_over(origin, at);
    faults.arm();
    const bool own = allow_unwritten(faults, may_cut(origin, failed.writes, failing), origin);
    const commit_run run =
        reads ? commit_reads_failing(from, origin, *faults.second, at) : commit_checked(from, origin.planned, at);
    end_allowances();
    EXPECT_TRUE(failed_answer(run.answer)) << at << ": answered " << run.answer;
    ++(reads ? reached_.way_back_reads_failing : reached_.way_back_writes_failing);
    reached_.data_first_faults += first.data_first;
    reached_.way_back_own_sectors += own;
    return std::pair{faults, run};
  }

  // A change that failed and was gone back on (answered 8) leaves the
  // disk's tables as they were, byte for byte.
  static void expect_gone_back_on(const journal_origin& origin, const commit_run& run, const std::string& when) {
    if (run.answer != API_ERR_EXEC_FAILED) return;
    EXPECT_TRUE(run.tables == origin.table_bytes)
        << when << ": answered 8, and the disk's tables are not as they were: " << describe_tables(run.tables);
  }
  static std::string describe_tables(const table_sectors& tables) {
    std::string out;
    for (const auto& [at, bytes] : tables) out += (out.empty() ? "" : ", ") + std::to_string(at);
    return "tables at " + (out.empty() ? std::string("none") : out);
  }

  // The second faults of a commit whose change failed at a write (the
  // faults and the run given), each on a commit of its own from the same
  // image: a flush of the way back losing the writes since the one before
  // it, the flush drawn among those after the write that failed; and the
  // commit's last flush failing, keeping the writes or losing them, every
  // second time of the commit with nothing failing, in turn. A last flush whose
  // writes the device kept leaves the commit's answer and the disk as they
  // are where it works; one that lost them leaves the change gone back on
  // (a failed change's way back made again).
  void commit_second_faults(const pristine_image& from, const journal_origin& origin, const commit_run& clean,
                            const commit_run& failed, const armed_faults& first, size_t failing, uint32_t turn,
                            std::mt19937& rng, const std::string& over, const std::string& when) {
    const bool on_the_way = may_cut(origin, failed.writes, failing);
    const failed_transfer& fault = failed.observed.write;
    if (fault.seen && failed.flushes > fault.flushes) {
      const uint32_t flush = fault.flushes + rng() % (failed.flushes - fault.flushes);
      const std::string at = when + ", flush " + std::to_string(flush + 1) + " of " + std::to_string(failed.flushes) +
                             " (" + std::to_string(flush + 1 - fault.flushes) +
                             " after the write that failed) losing the writes since the one before";
      start_over(origin, at);
      first.arm();
      ASSERT_TRUE(fk_test_fail_one_flush(drive_index, flush, true));
      allow_unwritten(first, on_the_way, origin);
      const commit_run run = commit_checked(from, origin.planned, at);
      end_allowances();
      EXPECT_TRUE(failed_answer(run.answer)) << at << ": answered " << run.answer;
      expect_gone_back_on(origin, run, at);
      ++reached_.way_back_flushes_lost;
      if (HasFailure()) return;
    }
    {
      const bool faulted = turn % 2 == 1;
      const commit_run* base = faulted ? &failed : &clean;
      const bool lose = (turn / 2) % 2 == 0;
      if (base->flushes == 0) return;
      const std::string at = (faulted ? when : over + ", nothing else failing") + ", the last flush of " +
                             std::to_string(base->flushes) +
                             (lose ? " failing, losing the writes since the one before" : " failing after the writes");
      start_over(origin, at);
      if (faulted) first.arm();
      ASSERT_TRUE(fk_test_fail_one_flush(drive_index, base->flushes - 1, lose));
      if (faulted) allow_unwritten(first, on_the_way, origin);
      const commit_run run = commit_checked(from, origin.planned, at);
      end_allowances();
      if (!lose) {
        EXPECT_EQ(run.answer, base->answer) << at << ": answered otherwise than where the flush works";
        EXPECT_TRUE(run.tables == base->tables)
            << at << ": the disk's tables are not those the commit leaves where the flush works: "
            << describe_tables(run.tables) << " for " << describe_tables(base->tables);
      } else if (faulted) {
        EXPECT_TRUE(failed_answer(run.answer)) << at << ": answered " << run.answer;
      } else if (run.answer == API_ERR_NONE) {
        // The writes it lost were of what the sectors held already.
        EXPECT_TRUE(run.tables == base->tables)
            << at << ": answered 0, and the disk's tables are not those the commit leaves where the flush works: "
            << describe_tables(run.tables) << " for " << describe_tables(base->tables);
      } else {
        // The writes it lost changed the tables: the change is gone back on.
        EXPECT_EQ(run.answer, API_ERR_EXEC_FAILED) << at;
      }
      expect_gone_back_on(origin, run, at);
      ++(lose ? reached_.last_flushes_lost : reached_.last_flushes_kept);
    }
  }

  // Where the way back failed and the data went to the new place after all
  // (the tables went first and name it; the run that did so given, with its
  // faults), or, where neither run did and the tables went first, where a
  // table the change wrote before its write that failed takes no write of
  // the way back so that they do: a table whose reads fail from that copy
  // on (one the commit reads after it), and the device dying during it,
  // for a few of its writes. The second run's faults make the first run's
  // copy the one to fault.
  void commit_after_copy_forward(const pristine_image& from, const journal_origin& origin, const commit_run& failed,
                                 const armed_faults& first,
                                 const std::optional<std::pair<armed_faults, commit_run>>& second, size_t failing,
                                 std::mt19937& rng, const std::string& when) {
    std::optional<std::pair<armed_faults, commit_run>> copied;
    std::string copied_when = when;
    if (failed.observed.copy_forward.seen) {
      copied = std::pair{first, failed};
    } else if (second && second->second.observed.copy_forward.seen) {
      copied = second;
      copied_when += ", the sector at " + std::to_string(*second->first.second) + " failing on the way back";
    } else if (tables_first(origin, failed.writes)) {
      std::vector<uint64_t> tables;
      for (size_t i = checking_writes(origin, failed.writes); i < failing; ++i)
        if (!data_write(origin, failed.writes[i]) && failed.writes[i].first != first.first &&
            std::find(tables.begin(), tables.end(), failed.writes[i].first) == tables.end())
          tables.push_back(failed.writes[i].first);
      if (tables.empty()) return;
      armed_faults faults = first;
      faults.second = tables[rng() % tables.size()];
      faults.passing = reaching(failed.writes, *faults.second, failing);
      copied_when += ", the table at " + std::to_string(*faults.second) + " failing its writes from the way back's on";
      start_over(origin, copied_when);
      faults.arm();
      allow_unwritten(faults, true, origin);
      const commit_run run = commit_checked(from, origin.planned, copied_when);
      end_allowances();
      EXPECT_TRUE(failed_answer(run.answer)) << copied_when << ": answered " << run.answer;
      ++reached_.tables_failing_for_copy_forward;
      if (HasFailure() || !run.observed.copy_forward.seen) return;
      copied = std::pair{faults, run};
    }
    if (!copied) return;
    const auto& [faults, run] = *copied;
    ++reached_.copy_forwards;
    // The copy's first write: the last before its first report at the
    // target's first sector (it copies upwards from there).
    const failed_transfer& copy = run.observed.copy_forward;
    if (copy.writes == 0 || copy.writes > run.writes.size()) return;
    size_t begins = copy.writes - 1;
    const uint64_t target_first = moves_.empty() ? UINT64_MAX : moves_.front().to.first;
    for (size_t i = copy.writes; i-- > failing + 1;)
      if (run.writes[i].first == target_first) {
        begins = i;
        break;
      }
    const uint64_t order = run.writes[begins].order;
    // A table whose reads fail from the copy on.
    std::vector<uint64_t> read_after;
    for (const fk_test_write& r : run.reads)
      if (r.order > order && r.first == r.last && origin.tables.count(r.first) &&
          std::find(read_after.begin(), read_after.end(), r.first) == read_after.end())
        read_after.push_back(r.first);
    if (!read_after.empty()) {
      const uint64_t table = read_after[rng() % read_after.size()];
      uint32_t before = 0;
      for (const fk_test_write& r : run.reads) before += r.order < order && r.first <= table && table <= r.last;
      const std::string at = copied_when + ", the data copied to the new place after all, the table at " +
                             std::to_string(table) + " failing its reads from the copy on, after " +
                             std::to_string(before) + " that work";
      start_over(origin, at);
      faults.arm();
      ASSERT_TRUE(fk_test_fail_reads(drive_index, table, table, before));
      allow_unwritten(faults, true, origin);
      const commit_run failing_reads = commit_reads_failing(from, origin, table, at);
      end_allowances();
      EXPECT_TRUE(failed_answer(failing_reads.answer)) << at << ": answered " << failing_reads.answer;
      ++reached_.copy_forward_tables_unreadable;
      if (HasFailure()) return;
    }
    // The device dying during the copy: the move is on the way, and its
    // data may be where no table names all of it.
    for (uint32_t k : spread(uint32_t(begins), uint32_t(run.writes.size()), most_copy_forward_deaths)) {
      const std::string at = copied_when + ", the data copied to the new place after all, the device dead after " +
                             std::to_string(k) + " of " + std::to_string(run.writes.size()) + " writes";
      start_over(origin, at);
      faults.arm();
      ASSERT_TRUE(fk_test_die_after_writes(drive_index, k));
      allow_unwritten(faults, true, origin);
      data_may_be_cut_ = true;
      const commit_run dying = commit_checked(from, origin.planned, at);
      end_allowances();
      EXPECT_TRUE(failed_answer(dying.answer)) << at << ": answered " << dying.answer;
      expect_few_writes_after_death(dying, k, at);
      ++reached_.copy_forward_deaths;
      if (HasFailure()) return;
    }
  }

  // Whether the change's tables go first: a table write follows the check's
  // and comes before one of the data's.
  static bool tables_first(const journal_origin& origin, const std::vector<fk_test_write>& writes) {
    const uint64_t checking = checking_writes(origin, writes);
    return checking < writes.size() && !data_write(origin, writes[checking]) &&
           std::any_of(writes.begin() + std::ptrdiff_t(checking), writes.end(),
                       [&origin](const fk_test_write& w) { return data_write(origin, w); });
  }

  static constexpr size_t sfdisk_batch = 400;
  std::vector<pristine_image> pristine_;
  const pristine_image* current_image_ = nullptr;
  std::string asked_;                // the commands of the journal being drawn
  std::vector<drawn_action> drawn_;  // and what the drawing gave the engine
  // The marks of the tracked partitions the journal moves over their own
  // sectors, and whether it moves any such partition.
  std::set<uint32_t> over_own_sectors_;
  bool moved_over_own_sectors_ = false;
  // The sectors, from their tables on, of the partitions the journal moves
  // over their own sectors, at their old places and their new ones.
  std::vector<place> own_sector_spans_;
  // A device died under a move over its own sectors once its data was on
  // the way, or a table among its sectors took no write of its way back:
  // those partitions may lack some of it, and a link may lead outside its
  // extended partition.
  bool data_may_be_cut_ = false;
  // A sector among them that took no write of the way back: it may lack the
  // data of such a partition, where no other sector does.
  std::set<uint64_t> way_back_unwritten_;
  // A sector among them whose reads fail: the sector of the partition's
  // other place that its data was to go back to from there may lack it.
  std::set<uint64_t> way_back_unreadable_;
  // The next kind of change a dying device's journal makes, and the kind
  // the last one made.
  uint32_t dying_turn_ = 0;
  change_kind dying_change_ = change_kind::moved_apart;
  // The same for the journals that meet a sector whose reads fail or two
  // failing sectors, the moves over their own sectors between them; the
  // kind of sector to fail its reads next; the faults of the next journal
  // with two.
  uint32_t faulted_turn_ = 0, faulted_kind_turn_ = 0, sector_turn_ = 0, two_fault_turn_ = 0;
  uint32_t failed_commits_ = 0;
  // The table sector that fails in the journal, and the one that the drive
  // of the engine's starts fails from the start (its bad= option).
  std::optional<uint64_t> unreadable_, unreadable_from_start_;
  stddisk* disk_ = nullptr;
  std::map<uint32_t, tracked_partition> tracked_;  // by the model's unique id
  std::vector<tracked_partition> unmodelled_;      // named by the disk, not held by the model
  std::set<place> created_;                        // partitions the journal made
  std::vector<uint64_t> moved_logical_tables_;     // where the disk has their EBRs
  std::vector<journal_move> moves_;
  // The most sectors of a partition the journal moves or resizes: the
  // source of its data step, whose pieces bound the writes a dead device
  // is tried for.
  uint64_t source_sectors_ = 0;
  std::vector<focused_table> focused_;
  outside_change outside_;
  // The last commit wrote nothing after the other program changed the
  // tables: it read nothing of the disk either, and the model may not know
  // of the change (the next write there would be refused and read it).
  bool model_may_be_stale_ = false;
  std::string sector_one_;  // as the engine started
  // The image a journal's commit started from, and what was written over
  // it since: by the engine, and marks.
  std::string origin_bytes_;
  std::vector<place> written_since_origin_;
  // A disk manager's disk whose partitions the engine did not hold when it
  // started: the tables it had then.
  std::optional<table_sectors> overlay_tables_;
  // The partitions the disk names that held all the data of a tracked one
  // at the last check: its mark and how many sectors of it.
  std::map<place, std::pair<uint32_t, uint64_t>> whole_;
  uint32_t marks_made_ = 0;
  // How often the draws reached what the test is for: accepted moves and
  // resizes (of a chain's first logical partition too), hidden states and
  // active marks, failing links of moved logical partitions, primaries made
  // logical and logicals made primary, failing tables written after a move
  // over the partition's own sectors and MBRs under a move of a chain's only
  // logical to its start, failing sectors of a move's source and target,
  // flushes that failed and that lost the writes, the other program's
  // changes, and commits on a disk manager's disk.
  // And the commits, those with one failing flush (losing the writes), the
  // dying device's journals by the kind of their change, its k values in
  // the change and on its way back, and the commits among them that cut a
  // move over its own sectors; the journals with a sector whose reads fail,
  // and the reads it failed from before the change's first write, in the
  // data mover, after the data and on the way back; the journals with two
  // failing sectors (the data's write failing first in some), those whose
  // way back failed a write and a read, the writes among them that a move
  // over its own sectors risks, and the sectors that lacked their data so;
  // the tables unreadable from the start (MBRs among them) and gone bad
  // (and found so by the commit), the wipes, and the wipes and creations
  // refused behind a table that cannot be read.
  struct {
    uint32_t modifies = 0, first_logical_modifies = 0, hidden_by_type = 0, hidden_by_zeroed_type = 0, active_marks = 0,
             failing_links = 0, made_logical = 0, made_primary = 0, own_sector_failing_tables = 0,
             only_logical_failing_mbrs = 0, failing_sources = 0, failing_targets = 0, failed_flushes = 0,
             lost_flushes = 0, other_writers = 0, overlay_commits = 0;
    uint32_t commits = 0, one_flushes = 0, one_flushes_lost = 0, dying_journals = 0, dying_in_change = 0,
             dying_on_the_way_back = 0, cut_data = 0;
    uint32_t failing_read_journals = 0;
    uint32_t failing_reads[read_phases][2] = {};  // by phase, alone and beside a table failing once checked
    uint32_t two_fault_journals = 0, data_first_faults = 0, way_back_writes_failing = 0, way_back_reads_failing = 0,
             way_back_own_sectors = 0, unwritten_sectors_lacking = 0;
    uint32_t unreadable_tables = 0, unreadable_mbrs = 0, tables_going_bad = 0, tables_found_bad = 0, wipes = 0,
             refused_wipes = 0, refused_creations = 0;
    uint32_t dying_changes[change_kind_count] = {};
    uint64_t most_writes_after_death = 0;
    uint32_t way_back_flushes_lost = 0, last_flushes_kept = 0, last_flushes_lost = 0,
             tables_failing_for_copy_forward = 0, copy_forwards = 0, copy_forward_tables_unreadable = 0,
             copy_forward_deaths = 0;
  } reached_;
  std::set<std::string> seen_;
  std::vector<std::pair<std::string, std::string>> unchecked_;  // image, when it was made
};

TEST_P(commit_property, CommitsLeaveSoundTablesThatTheModelAgreesWith) {
  make_pristine();
  // The draws must reach commits the disk failed, moves and resizes, and
  // many sets of tables. The dying device's journals begin at a kind of
  // change of the block's own.
  dying_turn_ = GetParam();
  faulted_kind_turn_ = GetParam();
  sector_turn_ = GetParam();
  const observed_slots observing;
  uint32_t journals_drawn = 0;
  const uint32_t first_seed = GetParam() * sequences_per_block;
  for (uint32_t seed = first_seed; seed < first_seed + sequences_per_block && !HasFailure(); ++seed) {
    std::mt19937 rng(seed);
    const pristine_image& from = pristine_[rng() % image_count];
    current_image_ = &from;
    write_sectors_image(image("disk.img"), image_bytes, from.tables);
    whole_.clear();
    start_engine();
    // The journals drawn, one more over a table that cannot be read where
    // the tables read alike for every reader then, and last one of one
    // change that meets a sector whose reads fail or two failing sectors
    // (drawn after all the others, whose draws it leaves as they were).
    const uint32_t journals = 1 + rng() % most_journals;
    for (uint32_t j = 0; j <= journals + 1 && !HasFailure(); ++j) {
      if (j == journals && !tables_read_alike()) continue;
      const std::string drawing =
          "seed " + std::to_string(seed) + " (" + from.name + "), commit " + std::to_string(j + 1);
      ++journals_drawn;
      asked_.clear();
      drawn_.clear();
      over_own_sectors_.clear();
      moved_over_own_sectors_ = false;
      own_sector_spans_.clear();
      moved_logical_tables_.clear();
      moves_.clear();
      focused_.clear();
      source_sectors_ = 0;
      outside_ = {};
      const journal_case c = j < journals    ? draw_case(rng, seed, j)
                             : j > journals  ? faulted_case(seed)
                             : seed % 2 != 0 ? journal_case::table_going_bad
                                             : journal_case::unreadable_table;
      const std::string drawn = drawing + " (" + case_name(c) + ")";
      if (over_unreadable_table(c)) make_unreadable(c, draw_unreadable_table(rng), drawn);
      const bool one_change =
          c == journal_case::dying_device || c == journal_case::failing_reads || c == journal_case::two_faults;
      const uint32_t steps = one_change ? 1 : 1 + rng() % (has_step_of_its_own(c) ? most_case_steps : most_steps);
      // Another program writes the tables before one of the steps, or after
      // the last.
      const uint32_t other_program_before = c == journal_case::other_program ? rng() % (steps + 1) : steps + 1;
      for (uint32_t s = 0; s <= steps; ++s) {
        if (s == other_program_before) write_as_other_program(rng);
        if (s == steps) break;
        const std::string at = drawn + ", step " + std::to_string(s + 1);
        if (s == 0 && has_step_of_its_own(c)) {
          draw_case_step(rng, c, at);
        } else if (over_unreadable_table(c)) {
          draw_step_by_unreadable_table(rng, s == 0, at);
        } else {
          draw_step(rng, at);
        }
      }
      if (c == journal_case::one_flush || one_change) {
        const std::string when = drawn + " after" + asked_;
        const std::vector<held_partition> planned = model();
        const std::vector<region> planned_walk = regions();
        engine_command(CMD_REBUILD_PLAN, 1);
        EXPECT_EQ(regions(), planned_walk) << when << ": the journal replayed";
        commit_from_origin(from, c, rng, planned, when);
        continue;
      }
      uint64_t failing_sector = disk_sectors;
      const fault f = fault_for(c, rng, failing_sector);
      arm(f, failing_sector, rng);
      const std::string when = drawn + " after" + asked_;
      const std::vector<held_partition> planned = model();
      // The plan is what the journal gives: the commit replays it.
      const std::vector<region> planned_walk = regions();
      engine_command(CMD_REBUILD_PLAN, 1);
      EXPECT_EQ(regions(), planned_walk) << when << ": the journal replayed";
      const uint32_t flushes = fk_test_flush_count(drive_index);
      const engine_word entries = engine_query(QUERY_JOURNAL_COUNT);
      engine_commit();
      const uint32_t answer = api_error();
      ++reached_.commits;
      const bool flushed = fk_test_flush_count(drive_index) != flushes;
      mend_flushes();
      reached_.failed_flushes += f == fault::failing_flush && flushed;
      reached_.lost_flushes += f == fault::lost_flush && flushed;
      reached_.overlay_commits += from.overlay;
      expect_answer(f, flushed, answer, when);
      failed_commits_ += answer != API_ERR_NONE;
      // A commit that writes nothing reads nothing of the disk either: the
      // model learns of the other program's change only once a write of
      // its own finds it there (and is refused).
      const bool wrote_nothing = !flushed;
      if (answer == API_ERR_NONE && f == fault::other_writer && wrote_nothing) {
        EXPECT_EQ(model(), planned) << when << ": the commit wrote nothing, and another plan stands";
        model_may_be_stale_ = true;
      } else if (answer == API_ERR_NONE && f == fault::other_writer) {
        EXPECT_EQ(unnumbered_of(model()), unnumbered_of(with_outside_change(planned)))
            << when << ": the commit of " << entries << " journal entries, which "
            << (flushed ? "wrote" : "wrote nothing")
            << ", answered 0 for another plan than the journal's beside the other program's change";
      } else if (answer == API_ERR_NONE) {
        EXPECT_EQ(model(), planned) << when << ": the commit wrote another plan";
      }
      expect_sound(from, answer == API_ERR_NONE, true, when);
      reached_.tables_found_bad += f == fault::table_going_bad && unreadable_region();
      if (f != fault::none && f != fault::other_writer) {
        ASSERT_TRUE(fk_test_mend_sectors(drive_index));
        const uint32_t written = disk_->sectors_written, flushed_before = fk_test_flush_count(drive_index);
        engine_commit();
        ++reached_.commits;
        EXPECT_EQ(api_error(), API_ERR_NONE) << when << ", once the disk works";
        const bool wrote = disk_->sectors_written != written || fk_test_flush_count(drive_index) != flushed_before;
        expect_sound(from, answer == API_ERR_NONE, wrote, when + ", once the disk works");
      }
      // A fresh start over the table that fails reads what the model holds
      // while it hides what lies behind that table; the next journal starts
      // over the drive mended.
      if (unreadable_region()) unreadable_from_start_ = unreadable_;
      expect_agreement(from, when);
      if (unreadable_from_start_) {
        unreadable_from_start_.reset();
        engine_.reset();
        start_engine();
      }
      unreadable_.reset();
    }
    engine_.reset();
  }
  check_with_sfdisk();
  std::string changes;
  for (uint32_t k = 0; k < change_kind_count; ++k)
    if (reached_.dying_changes[k])
      changes += std::string(changes.empty() ? "" : ", ") + std::to_string(reached_.dying_changes[k]) + " " +
                 change_kind_name(change_kinds[k]);
  std::printf(
      "Block %u: %u journals, %u commits (%u failed); one failing flush: %u commits, %u of them losing the writes; "
      "a dying device: %u journals (%s), %u values of k in the change and %u on its way back, %u of them cutting a "
      "move over its own sectors; a sector whose reads fail: %u journals, failing from a read before the first write "
      "%u times (and %u beside a table failing once checked), from one of the data mover %u (%u), after the data %u "
      "(%u), on the way back %u; "
      "two failing sectors: %u journals (%u with the data's write failing first), %u failing a write of the way back "
      "(%u a move over its own sectors risks, %u sectors lacking their data so) and %u a read; "
      "%u flushes of the way back losing the writes, %u last flushes failing after the writes and %u losing them; "
      "%u copies to the new place after a failed way back (%u reached by a table failing for it), %u with a table "
      "failing its reads from the copy on, %u values of k dying during it; at most %llu writes tried after the "
      "device died; "
      "%u tables unreadable from the start (%u of them the MBR), %u gone bad (%u found so by the commit), %u wipes, "
      "%u wipes and %u creations refused behind a table that cannot be read\n",
      GetParam(), journals_drawn, reached_.commits, failed_commits_, reached_.one_flushes, reached_.one_flushes_lost,
      reached_.dying_journals, changes.c_str(), reached_.dying_in_change, reached_.dying_on_the_way_back,
      reached_.cut_data, reached_.failing_read_journals, reached_.failing_reads[before_first_write][0],
      reached_.failing_reads[before_first_write][1], reached_.failing_reads[in_data_mover][0],
      reached_.failing_reads[in_data_mover][1], reached_.failing_reads[after_data][0],
      reached_.failing_reads[after_data][1], reached_.failing_reads[on_way_back][1], reached_.two_fault_journals,
      reached_.data_first_faults, reached_.way_back_writes_failing, reached_.way_back_own_sectors,
      reached_.unwritten_sectors_lacking, reached_.way_back_reads_failing, reached_.way_back_flushes_lost,
      reached_.last_flushes_kept, reached_.last_flushes_lost, reached_.copy_forwards,
      reached_.tables_failing_for_copy_forward, reached_.copy_forward_tables_unreadable, reached_.copy_forward_deaths,
      static_cast<unsigned long long>(reached_.most_writes_after_death), reached_.unreadable_tables,
      reached_.unreadable_mbrs, reached_.tables_going_bad, reached_.tables_found_bad, reached_.wipes,
      reached_.refused_wipes, reached_.refused_creations);
  // The draws reach what the test is for; a block that stopped at a failure
  // drew too few journals to tell.
  if (HasFailure()) return;
  EXPECT_GT(failed_commits_, 0u);
  EXPECT_GT(reached_.modifies, 0u);
  EXPECT_GT(reached_.first_logical_modifies, 0u);
  EXPECT_GT(reached_.hidden_by_type, 0u);
  EXPECT_GT(reached_.hidden_by_zeroed_type, 0u);
  EXPECT_GT(reached_.active_marks, 0u);
  EXPECT_GT(reached_.failing_links, 0u);
  EXPECT_GT(reached_.made_logical, 0u);
  EXPECT_GT(reached_.made_primary, 0u);
  EXPECT_GT(reached_.own_sector_failing_tables, 0u);
  EXPECT_GT(reached_.only_logical_failing_mbrs, 0u);
  EXPECT_GT(reached_.failing_sources, 0u);
  EXPECT_GT(reached_.failing_targets, 0u);
  EXPECT_GT(reached_.failed_flushes, 0u);
  EXPECT_GT(reached_.lost_flushes, 0u);
  EXPECT_GT(reached_.other_writers, 0u);
  EXPECT_GT(reached_.overlay_commits, 0u);
  EXPECT_GT(reached_.one_flushes, 0u);
  EXPECT_GT(reached_.one_flushes_lost, 0u);
  EXPECT_GT(reached_.dying_journals, 0u);
  EXPECT_GT(reached_.dying_on_the_way_back, 0u);
  EXPECT_GT(reached_.failing_read_journals, 0u);
  EXPECT_GT(reached_.failing_reads[before_first_write][0], 0u);
  EXPECT_GT(reached_.failing_reads[before_first_write][1], 0u);
  EXPECT_GT(reached_.failing_reads[on_way_back][1], 0u);
  EXPECT_GT(reached_.two_fault_journals, 0u);
  EXPECT_GT(reached_.way_back_writes_failing, 0u);
  EXPECT_GT(reached_.way_back_reads_failing, 0u);
  EXPECT_GT(reached_.unreadable_tables, 0u);
  EXPECT_GT(reached_.tables_going_bad, 0u);
  EXPECT_GT(reached_.tables_found_bad, 0u);
  EXPECT_GT(reached_.wipes, 0u);
  EXPECT_GT(reached_.refused_wipes, 0u);
  EXPECT_GT(reached_.refused_creations, 0u);
  EXPECT_GT(seen_.size(), sequences_per_block);
}

INSTANTIATE_TEST_SUITE_P(Seeds, commit_property, testing::Range(0u, seed_blocks),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return "Block" + std::to_string(info.param);
                         });

}  // namespace
