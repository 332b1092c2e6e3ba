// Seeded random journals of creations, deletions and type changes (primary
// and logical, starts and sizes drawn over the free regions and the
// partitions) over a few 32 MiB images on a drive of 16 heads and 32 sectors
// per track, the journal on, some of them committed while a table sector
// fails: images sfdisk made, and damaged ones no tool writes (a chain that
// loops, a link outside the extended partition, two links in one EBR, a
// logical partition past the disk's end).
//
// A command answered non-zero leaves the model as it was before it (a
// parameter of a creation may fail a plan the next one repairs: the
// creation's finish answers for it). A journal whose every command was
// answered 0 is committed with answer 0 when no sector fails. After every
// commit the tables read back from the image keep the rules of MBR tables
// and sfdisk --verify finds no fault, or, on a damaged image, break no rule
// the image did not break from the start, where it broke it (but for a
// commit whose failing write fell among the links it rewrites for an
// extended partition whose start it moves: no order of writes keeps that
// chain sound, and the next commit writes the rest); once the failing
// sector works again, a second commit answers 0. Then the engine starts
// again over the image and reads the partitions the model held, and the
// journals go on from there. The seeds are fixed: every run draws the same
// journals.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ops/executor.h"
#include "engine/ptable/partition_types.h"
#include "engine/support/crafted_tables.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <algorithm>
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

// The journals are drawn in blocks of seeds, one test each, so that every
// block stays well inside the test runner's time limit.
constexpr uint32_t seed_blocks = 4;
constexpr uint32_t sequences_per_block = 150;
// Each sequence: this many journals at most, each committed, of this many
// steps at most.
constexpr uint32_t most_journals = 3;
constexpr uint32_t most_steps = 5;

struct layout {
  const char* name;
  const char* script;
};

const layout layouts[] = {
    {"AnEmptyTable", ""},
    {"APrimaryBeforeAnExtendedOfOneLogical",
     "x1 : start=1024, size=1024, type=83\n"
     "x2 : start=4096, size=4096, type=5\n"
     "x5 : start=4128, size=2048, type=83\n"},
    {"TwoPrimariesBehindAnExtendedOfThreeLogicals",
     "x1 : start=16896, size=4096, type=82\n"
     "x2 : start=22528, size=4096, type=82\n"
     "x3 : start=2048, size=13312, type=f\n"
     "x5 : start=2560, size=1536, type=83\n"
     "x6 : start=4640, size=4064, type=83\n"
     "x7 : start=9248, size=4064, type=83\n"},
    {"EveryMbrEntryTaken",
     "x1 : start=1024, size=1024, type=83\n"
     "x2 : start=4096, size=8192, type=5\n"
     "x3 : start=2048, size=1024, type=83\n"
     "x4 : start=20480, size=4096, type=7\n"
     "x5 : start=4128, size=2048, type=83\n"
     "x6 : start=8704, size=2048, type=83\n"},
    {"AnExtendedWithoutALogical",
     "x1 : start=1024, size=1024, type=83\n"
     "x2 : start=4096, size=8192, type=5\n"},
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

struct region {
  uint32_t first, count;
  bool partition, table;
  uint32_t number;
  uint32_t type;
  friend bool operator==(const region&, const region&) = default;
  friend void PrintTo(const region& r, std::ostream* os) {
    *os << (r.partition ? "partition "
            : r.table   ? "table "
                        : "free ")
        << r.number << ": " << r.first << "+" << r.count << " type " << std::hex << r.type << std::dec;
  }
};

// An image a sequence starts from: its table sectors, and the rules of MBR
// tables it breaks, where (none for sfdisk's).
struct pristine_image {
  std::string name;
  table_sectors tables;
  std::vector<std::string> breaches;
};

class commit_property : public engine_operations, public testing::WithParamInterface<uint32_t> {
 protected:
  // Each layout as sfdisk made it (the sectors it wrote), and each damaged
  // chain.
  void make_pristine() {
    for (uint32_t i = 0; i < layout_count; ++i) {
      const std::string path = image("pristine" + std::to_string(i) + ".img");
      sfdisk_make(path, uint32_t(image_bytes >> 20), layouts[i].script);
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

  void start_engine() {
    engine_ = std::make_unique<engine_over_images>(image("disk.img") + drive_options, 3 | START_KEEP_JOURNAL);
    engine_command(CMD_NO_COMMIT_REFRESH, 1);
    engine_command(CMD_SELECT_DISK_AT, 1);
    disk_ids_ = {uint32_t(engine_query(QUERY_DISK_ID))};
    disk_ = reinterpret_cast<stddisk*>(engine_query(QUERY_DISK));
  }

  // The model's regions, read from the disk object: a walk through the
  // query interface would journal its selections.
  std::vector<region> regions() const {
    std::vector<region> out;
    for (const holder* h = disk_->first_holder; h; h = h->next)
      out.push_back({h->first_sector, h->sector_count, h->is_partition(), h->is_table(), h->number(0), h->type()});
    return out;
  }
  std::vector<seen_partition> model() const {
    std::vector<seen_partition> out;
    for (const holder* h = disk_->first_holder; h; h = h->next)
      if (h->is_partition()) out.push_back({h->number(0), h->first_sector, h->sector_count, stored_type(h)});
    return out;
  }

  // A command of a journal: one answered non-zero leaves the model as it
  // was; false then.
  bool command(uint32_t code, engine_word argument, const std::string& when) {
    const std::vector<region> before = regions();
    const uint32_t error = ask(code, argument);
    if (error == API_ERR_NONE) return true;
    EXPECT_EQ(regions(), before) << when << ": command " << code << " (" << argument << ") answered " << error;
    return false;
  }
  // The opening or a parameter of the operation being prepared: while the
  // operation stays prepared, a plan it fails can still be repaired by the
  // next parameter (the finish refuses one that never was), so the model may
  // show the planned partition or not in between. One refused otherwise
  // leaves the model as it was.
  void parameter(uint32_t code, engine_word argument, const std::string& when) {
    const std::vector<region> before = regions();
    const uint32_t error = ask(code, argument);
    if (error == API_ERR_NONE || current_operation().code != OP_NONE) return;
    EXPECT_EQ(regions(), before) << when << ": command " << code << " (" << argument << ") answered " << error;
  }

  // A command, noted with its argument and its answer for the failures'
  // messages.
  uint32_t ask(uint32_t code, engine_word argument) {
    engine_command(code, argument);
    const uint32_t error = api_error();
    asked_ += " " + std::to_string(code) + "(" + std::to_string(argument) + ")=" + std::to_string(error);
    return error;
  }

  // One random step of a journal; false when it was refused.
  bool draw_step(std::mt19937& rng, const std::string& when) {
    const std::vector<region> now = regions();
    std::vector<region> partitions, free_space;
    for (const region& r : now) {
      if (r.partition) partitions.push_back(r);
      if (!r.partition && !r.table) free_space.push_back(r);
    }
    const uint32_t kind = rng() % 3;
    if (kind != 0 && !partitions.empty()) {
      const region& p = partitions[rng() % partitions.size()];
      select_partition(1, p.number);
      asked_ += " partition " + std::to_string(p.number) + ":";
      if (kind == 1) return command(CMD_DELETE, 0, when);
      uint8_t type = rng() % 4 == 0 ? uint8_t(rng()) : drawn_types[rng() % sizeof drawn_types];
      return command(CMD_SET_TYPE, type, when);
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
    const std::vector<region> before = regions();
    // The creation answers its plan before its parameters are given.
    parameter(CMD_PREPARE_CREATE, 0, when);
    parameter(CMD_OP_FS_KIND, 0, when);
    parameter(CMD_OP_PRIMARY, primary, when);
    parameter(CMD_OP_START, first, when);
    parameter(CMD_OP_SECTORS, count, when);
    if (ask(CMD_FINISH, 0) == API_ERR_NONE) return true;
    EXPECT_EQ(regions(), before) << when << ": a creation at " << first << " of " << count << " sectors answered "
                                 << api_error();
    return false;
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

  // A table sector the commit may write: one the disk has, or one the model
  // plans.
  uint64_t draw_table_sector(std::mt19937& rng) {
    std::vector<uint64_t> tables;
    for (const auto& [at, bytes] : tables_of(image("disk.img"))) tables.push_back(at);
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
    if (!seen_.insert(key).second || !breaches.empty()) return;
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
  // The model and the disk agree: the tables, read as other readers of the
  // chain read them, hold the model's partitions (while they break no rule:
  // they read a damaged chain as they do), and the engine, started again,
  // reads them as the model held them.
  void expect_agreement(const std::string& when) {
    const std::vector<seen_partition> held = model();
    if (table_rule_breach(image("disk.img")).empty()) {
      EXPECT_EQ(held, image_partitions(image("disk.img"))) << when;
    }
    engine_.reset();
    start_engine();
    EXPECT_EQ(model(), held) << when << ", started again";
  }

  static constexpr size_t sfdisk_batch = 400;
  std::vector<pristine_image> pristine_;
  std::string asked_;  // the commands of the journal being drawn
  stddisk* disk_ = nullptr;
  std::set<std::string> seen_;
  std::vector<std::pair<std::string, std::string>> unchecked_;  // image, when it was made
};

TEST_P(commit_property, CommitsLeaveSoundTablesThatTheModelAgreesWith) {
  make_pristine();
  // How many commits the disk failed: the draws must reach those, and many
  // sets of tables.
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
      const uint32_t steps = 1 + rng() % most_steps;
      // A commit that moves the extended partition's start rewrites every
      // link of its chain, each counting from the new start: a failing write
      // among them leaves a chain that no order of writes could keep sound,
      // until the next commit writes the rest.
      const uint64_t extended_start = disk_extended_start();
      bool moves_extended_start = false;
      bool accepted = true;
      for (uint32_t s = 0; s < steps; ++s) {
        accepted &= draw_step(rng, drawing + ", step " + std::to_string(s + 1));
        const uint64_t planned_start = model_extended_start();
        if (extended_start != 0 && planned_start != 0 && planned_start != extended_start) moves_extended_start = true;
      }
      const bool failing = rng() % 3 == 0;
      if (failing) {
        const uint64_t sector = draw_table_sector(rng);
        ASSERT_TRUE(fk_test_add_bad_sectors(drive_index, sector, sector));
        asked_ += ", sector " + std::to_string(sector) + " failing";
      }
      const std::string when = drawing + " after" + asked_;
      engine_commit();
      if (api_error() == API_ERR_EXEC_FAILED) ++failed_commits;
      if (!failing && accepted) {
        EXPECT_EQ(api_error(), API_ERR_NONE) << when << ", every command answered 0";
      }
      if (!(failing && moves_extended_start)) check_tables(from, when);
      if (failing) {
        ASSERT_TRUE(fk_test_mend_sectors(drive_index));
        engine_commit();
        EXPECT_EQ(api_error(), API_ERR_NONE) << when << ", once the sector works";
        check_tables(from, when + ", once the sector works");
      }
      expect_agreement(when);
    }
    engine_.reset();
  }
  check_with_sfdisk();
  EXPECT_GT(failed_commits, 0u);
  EXPECT_GT(seen_.size(), sequences_per_block);
}

INSTANTIATE_TEST_SUITE_P(Seeds, commit_property, testing::Range(0u, seed_blocks),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return "Block" + std::to_string(info.param);
                         });

}  // namespace
