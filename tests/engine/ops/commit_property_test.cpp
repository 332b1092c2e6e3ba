// Seeded random journals over a few 32 MiB images on a drive of 16 heads
// and 32 sectors per track, the journal on, some of them committed while a
// table sector fails: images sfdisk made (one with the boot manager's record
// in its MBR), and damaged ones no tool writes (a chain that loops, a link
// outside the extended partition, two links in one EBR, a logical partition
// past the disk's end). A journal draws creations, deletions, type changes,
// hidden states (0, 1 and 2, now and then one past them) and the active
// mark of primary and logical partitions, and moves and resizes of them,
// the first logical partition of a chain among them: to its own start, up,
// down, into free space, larger and smaller. The failing sector is any table
// the chain has or the plan makes, often the one that links a moved logical
// partition. Every partition holds a mark in its first sector, so that where
// its data is can be told.
//
// A command answered non-zero leaves the model's walk and the journal as
// they were before it (a parameter of an operation may fail a plan the next
// one repairs: the operation's finish answers for it, and its end is
// journaled in place of a refused finish), and a replay of the journal gives
// that walk again; before each commit, a replay gives the plan the commands
// left. With no sector failing a commit answers 0, holds every
// partition the journal did not delete, with its data, where the plan had
// it, and a fresh start reads the partitions as the plan held them (starts,
// sizes, the types as the tables store them, hidden states, the active
// mark). With a sector failing a commit that answers 0 did the same; one
// that answers an error leaves every partition the journal did not delete
// where the disk holds its data: where it was, or where the journal took
// it. The tables read back from the image keep the rules of MBR tables and
// sfdisk --verify finds no fault, or, on a damaged image, break no rule the
// image did not break from the start, where it broke it (but for a commit
// whose failing write fell among the links it rewrites for an extended
// partition whose start it moves: no order of writes keeps that chain sound,
// and the next commit writes the rest); once the failing sector works
// again, a second commit answers 0 and the model and a fresh start agree.
// The journals then go on from there. The seeds are fixed: every run draws
// the same journals.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ops/executor.h"
#include "engine/ops/journal.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/table_walk.h"
#include "engine/support/crafted_tables.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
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

// The journals are drawn in blocks of seeds, one test each, so that every
// block stays well inside the test runner's time limit under the sanitizers
// on a busy machine too, where the runner starts the longest tests together.
constexpr uint32_t seed_blocks = 12;
constexpr uint32_t sequences_per_block = 50;
// Each sequence: this many journals at most, each committed, of this many
// steps at most.
constexpr uint32_t most_journals = 3;
constexpr uint32_t most_steps = 6;

struct layout {
  const char* name;
  const char* script;
  bool boot_manager_record;
};

const layout layouts[] = {
    {"AnEmptyTable", "", false},
    {"APrimaryBeforeAnExtendedOfOneLogical",
     "x1 : start=1024, size=1024, type=83\n"
     "x2 : start=4096, size=4096, type=5\n"
     "x5 : start=4128, size=2048, type=83\n",
     false},
    {"TwoPrimariesBehindAnExtendedOfThreeLogicals",
     "x1 : start=16896, size=4096, type=82\n"
     "x2 : start=22528, size=4096, type=82\n"
     "x3 : start=2048, size=13312, type=f\n"
     "x5 : start=2560, size=1536, type=83\n"
     "x6 : start=4640, size=4064, type=83\n"
     "x7 : start=9248, size=4064, type=83\n",
     false},
    {"EveryMbrEntryTaken",
     "x1 : start=1024, size=1024, type=83\n"
     "x2 : start=4096, size=8192, type=5\n"
     "x3 : start=2048, size=1024, type=83\n"
     "x4 : start=20480, size=4096, type=7\n"
     "x5 : start=4128, size=2048, type=83\n"
     "x6 : start=8704, size=2048, type=83\n",
     false},
    {"AnExtendedWithoutALogical",
     "x1 : start=1024, size=1024, type=83\n"
     "x2 : start=4096, size=8192, type=5\n",
     false},
    // sfdisk puts the second EBR in the sector before its partition.
    {"TwoLogicalsTheSecondEbrBeforeItsPartition",
     "x2 : start=10752, size=7680, type=5\n"
     "x5 : start=10784, size=1504, type=83\n"
     "x6 : start=12832, size=1504, type=83\n",
     false},
    {"ThreeLogicalsInAnLbaExtended",
     "x2 : start=2048, size=15360, type=f\n"
     "x5 : start=2080, size=4064, type=83\n"
     "x6 : start=6688, size=4064, type=83\n"
     "x7 : start=11296, size=4064, type=83\n",
     false},
    // The record lets the MBR keep every hidden state of every type.
    {"PrimariesUnderTheBootManager",
     "x1 : start=1024, size=1024, type=83\n"
     "x2 : start=2048, size=1024, type=7\n"
     "x3 : start=4096, size=4096, type=5\n"
     "x4 : start=16384, size=4096, type=c\n"
     "x5 : start=4128, size=2048, type=83\n",
     true},
};
constexpr uint32_t layout_count = sizeof layouts / sizeof layouts[0];
// The sfdisk-made layouts and the damaged chains.
const uint32_t image_count = layout_count + uint32_t(damaged_chains().size());

// Types a change asks for: ordinary ones, FAT and NTFS ones with the bit
// that hides them, the extended ones (refused), and any byte.
constexpr uint8_t drawn_types[] = {0x07, 0x0B, 0x0C, 0x82, 0x83, 0x17, 0x1B, 0x05, 0x0F, 0x85, 0x00};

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
  friend bool operator==(const region&, const region&) = default;
  friend void PrintTo(const region& r, std::ostream* os) {
    *os << (r.partition ? "partition "
            : r.table   ? "table "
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
// extended ones; an entry of type 0 that keeps its sectors is a partition
// hidden by a zeroed type (as image_partitions reads it with zeroed_types).
std::set<uint64_t> active_starts(const std::string& path) {
  const std::string mbr = sector_of(path, 0);
  std::set<uint64_t> starts;
  auto le32 = [&mbr](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= uint32_t(uint8_t(mbr[at + i])) << (8 * i);
    return v;
  };
  for (size_t slot = 0; slot < 4; ++slot) {
    const size_t at = 446 + 16 * slot;
    const uint8_t type = uint8_t(mbr[at + 4]);
    const bool empty = type == 0 && (le32(at + 8) == 0 || le32(at + 12) == 0);
    if (uint8_t(mbr[at]) != 0x80 || empty || is_extended_type(type)) continue;
    starts.insert(le32(at + 8));
  }
  return starts;
}

// An image a sequence starts from: its table sectors, and the rules of MBR
// tables it breaks, where (none for sfdisk's).
struct pristine_image {
  std::string name;
  table_sectors tables;
  std::vector<std::string> breaches;
};

// A partition of the model when its journal began, whose data carries a
// mark: the places (first sector and count) the journal gave it.
struct tracked_partition {
  std::string mark;
  std::vector<std::pair<uint64_t, uint64_t>> places;
  bool deleted = false;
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
      pristine_.push_back({layouts[i].name, tables_of(path), {}});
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

  // The engine over the image, after each partition its tables hold got a
  // mark of its own in its first sector, where that sector holds nothing
  // yet or an older mark; the partitions of the model that have one are
  // tracked through the next journal.
  void start_engine() {
    const std::string path = image("disk.img");
    std::map<std::pair<uint64_t, uint64_t>, std::string> marks;
    for (const seen_partition& p : image_partitions(path)) {
      if (p.start == 0 || p.start >= disk_sectors) continue;
      const std::string first = sector_of(path, p.start);
      if (first != std::string(512, '\0') && first.compare(0, 4, "MARK") != 0) continue;
      std::string mark = "MARK " + std::to_string(++marks_made_) + " at " + std::to_string(p.start);
      mark.resize(512, '\0');
      write_bytes(path, p.start * 512, mark);
      marks[{p.start, p.size}] = mark;
    }
    // A clock step past the read-speed measurement's least time: one read of
    // it per start, where the default step reads the disk a dozen times.
    engine_ = std::make_unique<engine_over_images>(path + drive_options, 3 | START_KEEP_JOURNAL, speed_clock_step_ms);
    engine_command(CMD_NO_COMMIT_REFRESH, 1);
    engine_command(CMD_SELECT_DISK_AT, 1);
    disk_ids_ = {uint32_t(engine_query(QUERY_DISK_ID))};
    disk_ = reinterpret_cast<stddisk*>(engine_query(QUERY_DISK));
    tracked_.clear();
    for (const region& r : regions()) {
      if (!r.partition) continue;
      const auto mark = marks.find({r.first, r.count});
      if (mark != marks.end()) tracked_[r.id] = {mark->second, {{r.first, r.count}}};
    }
  }

  // The model's regions, read from the disk object: a walk through the
  // query interface would journal its selections.
  std::vector<region> regions() const {
    std::vector<region> out;
    for (const holder* h = disk_->first_holder; h; h = h->next) {
      const bool logical = h->is_partition() && h->parent && h->parent->parent;
      out.push_back({h->first_sector, h->sector_count, h->is_partition(), h->is_table(), h->number(0), h->type(),
                     h->hidden_state(), h->is_active(), h->unique_id(),
                     logical ? h->parent->first_sector : h->first_sector,
                     logical && h->parent->parent->is_root_table()});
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
    engine_command(CMD_REBUILD_PLAN, 1);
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
    asked_ += " " + std::to_string(code) + "(" + std::to_string(argument) + ")=" + std::to_string(error);
    return error;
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

  // A move or resize of the partition, one to three parameters.
  bool draw_modify(std::mt19937& rng, const region& p, const std::vector<region>& free_space, const std::string& when) {
    const before_command before = now();
    const bool logical = p.from != p.first;
    const uint32_t span = p.first + p.count - p.from;
    // The plan may take a logical partition out of the chain into the MBR,
    // which may not carry its hidden state; the operation does not check it.
    if (logical && p.hidden != HIDDEN_VISIBLE && !table_holds_hidden(disk_->root_table(), uint8_t(p.type), p.hidden))
      return false;
    operation_step(CMD_PREPARE_MODIFY, 0, before, when);
    if (current_operation().code == OP_NONE) return false;
    const uint32_t parameters = 1 + rng() % 3;
    for (uint32_t i = 0; i < parameters; ++i) {
      switch (rng() % 8) {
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
        default: operation_step(CMD_OP_PRIMARY, rng() % 2, before, when); break;
      }
      if (current_operation().code == OP_NONE) return false;
    }
    if (!operation_step(CMD_FINISH, 0, before, when)) return false;
    ++reached_.modifies;
    if (p.chain_first) ++reached_.first_logical_modifies;
    // The places the journal takes the partition to, and the table that
    // links it on the disk.
    for (const region& r : regions())
      if (r.partition && r.id == p.id) {
        if (const auto t = tracked_.find(p.id); t != tracked_.end()) t->second.places.push_back({r.first, r.count});
        if (r.first != p.first && logical) moved_logical_tables_.push_back(p.from);
      }
    return true;
  }

  // One random step of a journal; false when it was refused.
  bool draw_step(std::mt19937& rng, const std::string& when) {
    std::vector<region> partitions, free_space;
    for (const region& r : regions()) {
      if (r.partition) partitions.push_back(r);
      if (!r.partition && !r.table) free_space.push_back(r);
    }
    const uint32_t kind = rng() % 8;
    if (kind != 0 && !partitions.empty()) {
      // The first logical partition of a chain is drawn as often as all the
      // others together.
      const region* p = &partitions[rng() % partitions.size()];
      if (rng() % 2)
        for (const region& r : partitions)
          if (r.chain_first) p = &r;
      select_partition(1, p->number);
      asked_ += " partition " + std::to_string(p->number) + ":";
      switch (kind) {
        case 1: {
          const bool deleted = command(CMD_DELETE, 0, when);
          if (const auto t = tracked_.find(p->id); deleted && t != tracked_.end()) t->second.deleted = true;
          return deleted;
        }
        case 2: {
          const uint8_t type = rng() % 4 == 0 ? uint8_t(rng()) : drawn_types[rng() % sizeof drawn_types];
          return command(CMD_SET_TYPE, type, when);
        }
        case 3: {
          const uint32_t state = rng() % 8 == 0 ? HIDDEN_BY_ZERO_TYPE + 1 : rng() % 3;
          if (!command(CMD_SET_HIDDEN, state, when)) return false;
          reached_.hidden_by_type += state == HIDDEN_BY_TYPE;
          reached_.hidden_by_zeroed_type += state == HIDDEN_BY_ZERO_TYPE;
          return true;
        }
        case 4:
          if (!command(CMD_SET_ACTIVE, 0, when)) return false;
          ++reached_.active_marks;
          return true;
        default: return draw_modify(rng, *p, free_space, when);
      }
    }
    // A creation: mostly in a free region, now and then anywhere.
    uint32_t first = 1 + rng() % (disk_sectors - 1), room = disk_sectors - first;
    if (!free_space.empty() && rng() % 4 != 0) {
      const region& r = free_space[rng() % free_space.size()];
      first = rng() % 2 ? r.first : r.first + rng() % r.count;
      room = r.first + r.count - first;
    }
    uint32_t count = 0;
    switch (rng() % 3) {
      case 0: count = 1 + rng() % 2048; break;
      case 1: count = room; break;
      default: count = 1 + rng() % (2 * room + 1); break;
    }
    select_at(1, first);
    asked_ += " at " + std::to_string(first) + ":";
    const uint32_t primary = rng() % 2;
    const before_command before = now();
    // The creation answers its plan before its parameters are given.
    operation_step(CMD_PREPARE_CREATE, 0, before, when);
    operation_step(CMD_OP_FS_KIND, 0, before, when);
    operation_step(CMD_OP_PRIMARY, primary, before, when);
    operation_step(CMD_OP_START, first, before, when);
    operation_step(CMD_OP_SECTORS, count, before, when);
    if (current_operation().code == OP_NONE) return false;
    return operation_step(CMD_FINISH, 0, before, when);
  }

  // The first sector of the extended partition: as the MBR on the disk has
  // it, and as the model has it now; 0 for none.
  uint64_t disk_extended_start() const {
    const std::vector<uint64_t> chain = ebr_chain(image("disk.img"));
    return chain.empty() ? 0 : chain.front();
  }
  uint64_t model_extended_start() const {
    for (const slot_record& rec : disk_->root_table()->slots)
      if (rec.region && rec.region->is_table()) return rec.region->first_sector;
    return 0;
  }

  // A table sector the commit may write: one the disk has, one the model
  // plans, or, mostly where the journal moved a logical partition,
  // the one that links that partition's table on the disk.
  uint64_t draw_table_sector(std::mt19937& rng) {
    const std::vector<uint64_t> chain = ebr_chain(image("disk.img"));
    if (!moved_logical_tables_.empty() && rng() % 4 != 0) {
      const uint64_t moved = moved_logical_tables_[rng() % moved_logical_tables_.size()];
      const auto at = std::find(chain.begin(), chain.end(), moved);
      if (at != chain.end()) {
        ++reached_.failing_links;
        return at == chain.begin() ? 0 : *(at - 1);
      }
    }
    std::vector<uint64_t> tables{0};
    tables.insert(tables.end(), chain.begin(), chain.end());
    for (const region& r : regions())
      if (r.table) tables.push_back(r.first);
    return tables[rng() % tables.size()];
  }

  // The image's tables keep the rules; sfdisk --verify checks each set of
  // tables once, many at a time (check_with_sfdisk).
  // A damaged image may still break a rule it broke from the start, where
  // it broke it, and no other; once it breaks none, sfdisk checks the
  // tables too.
  void check_tables(const pristine_image& from, const std::string& when) {
    const std::string path = image("disk.img");
    const std::vector<std::string> breaches = table_rule_breaches(path);
    for (const std::string& breach : breaches)
      EXPECT_TRUE(std::count(from.breaches.begin(), from.breaches.end(), breach)) << when << ": " << breach;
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

  // Every tracked partition the journal did not delete is on the disk, with
  // its mark, at one of its places: after a commit that answered 0, at the
  // last one, where the model has it. A partition whose data the failing
  // sector lies in may have lost it, as the data mover's failure leaves it.
  void expect_kept(bool committed, uint64_t failing_sector, const std::string& when) {
    const std::string path = image("disk.img");
    const std::vector<seen_partition> on_disk = image_partitions(path, true);
    for (const auto& [id, t] : tracked_) {
      if (t.deleted) continue;
      std::vector<std::pair<uint64_t, uint64_t>> places = t.places;
      if (committed) places = {places.back()};
      // Another partition the journal deleted may still be where this one
      // went, after a commit that failed: the one that holds its data is
      // it.
      bool placed = false, with_data = false;
      for (const seen_partition& p : on_disk) {
        if (!std::count(places.begin(), places.end(), std::make_pair(p.start, p.size))) continue;
        placed = true;
        with_data = with_data || sector_of(path, p.start) == t.mark;
      }
      const bool data_failed = std::any_of(t.places.begin(), t.places.end(), [&](const auto& place) {
        return failing_sector >= place.first && failing_sector < place.first + place.second;
      });
      if (!placed) {
        ADD_FAILURE() << when << ": the partition marked \"" << t.mark.c_str() << "\" is not on the disk where "
                      << (committed ? "the plan had it" : "it was or went");
      } else if (!with_data && !data_failed) {
        ADD_FAILURE() << when << ": the partition marked \"" << t.mark.c_str() << "\" is on the disk without its data";
      }
    }
  }

  // The model and the disk agree: the tables, read as other readers of the
  // chain read them, hold the model's partitions (while they break no rule:
  // they read a damaged chain as they do), the MBR marks the model's active
  // partition, and the engine, started again, reads them as the model held
  // them.
  void expect_agreement(const std::string& when) {
    const std::vector<held_partition> held = model();
    if (table_rule_breach(image("disk.img")).empty()) {
      EXPECT_EQ(as_stored(held), image_partitions(image("disk.img"), true)) << when;
      EXPECT_EQ(active_of(held), active_starts(image("disk.img"))) << when;
    }
    engine_.reset();
    start_engine();
    EXPECT_EQ(model(), held) << when << ", started again";
  }

  static constexpr size_t sfdisk_batch = 400;
  std::vector<pristine_image> pristine_;
  std::string asked_;  // the commands of the journal being drawn
  stddisk* disk_ = nullptr;
  std::map<uint32_t, tracked_partition> tracked_;  // by the model's unique id
  std::vector<uint64_t> moved_logical_tables_;     // where the disk has their EBRs
  uint32_t marks_made_ = 0;
  // How often the draws reached what the test is for: accepted moves and
  // resizes (of a chain's first logical partition too), hidden states and
  // active marks, and failing links of moved logical partitions.
  struct {
    uint32_t modifies = 0, first_logical_modifies = 0, hidden_by_type = 0, hidden_by_zeroed_type = 0, active_marks = 0,
             failing_links = 0;
  } reached_;
  std::set<std::string> seen_;
  std::vector<std::pair<std::string, std::string>> unchecked_;  // image, when it was made
};

TEST_P(commit_property, CommitsLeaveSoundTablesThatTheModelAgreesWith) {
  make_pristine();
  // How many commits the disk failed: the draws must reach those, moves and
  // resizes, and many sets of tables.
  uint32_t failed_commits = 0;
  const uint32_t first_seed = GetParam() * sequences_per_block;
  for (uint32_t seed = first_seed; seed < first_seed + sequences_per_block && !HasFailure(); ++seed) {
    std::mt19937 rng(seed);
    const pristine_image& from = pristine_[rng() % image_count];
    write_sectors_image(image("disk.img"), image_bytes, from.tables);
    start_engine();
    const uint32_t journals = 1 + rng() % most_journals;
    for (uint32_t j = 0; j < journals && !HasFailure(); ++j) {
      const std::string drawing =
          "seed " + std::to_string(seed) + " (" + from.name + "), commit " + std::to_string(j + 1);
      asked_.clear();
      moved_logical_tables_.clear();
      const uint32_t steps = 1 + rng() % most_steps;
      // A commit that moves the extended partition's start rewrites every
      // link of its chain, each counting from the new start: a failing write
      // among them leaves a chain that no order of writes could keep sound,
      // until the next commit writes the rest.
      const uint64_t extended_start = disk_extended_start();
      bool moves_extended_start = false;
      for (uint32_t s = 0; s < steps; ++s) {
        draw_step(rng, drawing + ", step " + std::to_string(s + 1));
        const uint64_t planned_start = model_extended_start();
        if (extended_start != 0 && planned_start != 0 && planned_start != extended_start) moves_extended_start = true;
      }
      const bool failing = rng() % 3 == 0;
      uint64_t failing_sector = disk_sectors;
      if (failing) {
        failing_sector = draw_table_sector(rng);
        // The sector fails its writes from the start, or once the commit
        // checked it before its first write: then the write of the set
        // fails after those before it went through.
        const uint32_t checked_writes = rng() % 2;
        ASSERT_TRUE(fk_test_fail_writes(drive_index, failing_sector, failing_sector, checked_writes));
        asked_ += ", sector " + std::to_string(failing_sector) + " failing" + (checked_writes ? " once checked" : "");
      }
      const std::string when = drawing + " after" + asked_;
      const std::vector<held_partition> planned = model();
      // The plan is what the journal gives: the commit replays it.
      const std::vector<region> planned_walk = regions();
      engine_command(CMD_REBUILD_PLAN, 1);
      EXPECT_EQ(regions(), planned_walk) << when << ": the journal replayed";
      engine_commit();
      const uint32_t answer = api_error();
      if (!failing) {
        EXPECT_EQ(answer, API_ERR_NONE) << when;
      } else if (answer != API_ERR_NONE) {
        EXPECT_EQ(answer, API_ERR_EXEC_FAILED) << when;
        ++failed_commits;
      }
      if (answer == API_ERR_NONE) {
        EXPECT_EQ(model(), planned) << when << ": the commit wrote another plan";
        expect_kept(true, failing_sector, when);
      } else if (!moves_extended_start) {
        expect_kept(false, failing_sector, when);
      }
      if (!(failing && moves_extended_start)) check_tables(from, when);
      if (failing) {
        ASSERT_TRUE(fk_test_mend_sectors(drive_index));
        engine_commit();
        EXPECT_EQ(api_error(), API_ERR_NONE) << when << ", once the sector works";
        check_tables(from, when + ", once the sector works");
        if (answer != API_ERR_NONE) expect_kept(false, failing_sector, when + ", once the sector works");
      }
      expect_agreement(when);
    }
    engine_.reset();
  }
  check_with_sfdisk();
  EXPECT_GT(failed_commits, 0u);
  EXPECT_GT(reached_.modifies, 0u);
  EXPECT_GT(reached_.first_logical_modifies, 0u);
  EXPECT_GT(reached_.hidden_by_type, 0u);
  EXPECT_GT(reached_.hidden_by_zeroed_type, 0u);
  EXPECT_GT(reached_.active_marks, 0u);
  EXPECT_GT(reached_.failing_links, 0u);
  EXPECT_GT(seen_.size(), sequences_per_block);
}

INSTANTIATE_TEST_SUITE_P(Seeds, commit_property, testing::Range(0u, seed_blocks),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return "Block" + std::to_string(info.param);
                         });

}  // namespace
