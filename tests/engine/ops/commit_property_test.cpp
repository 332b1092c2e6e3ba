// Seeded random journals of creations, deletions and type changes (primary
// and logical, starts and sizes drawn over the free regions and the
// partitions) over a few sfdisk-made 32 MiB images on a drive of 16 heads
// and 32 sectors per track, the journal on, some of them committed while a
// table sector fails. After every commit the tables read back from the
// image keep the rules of MBR tables and sfdisk --verify finds no fault
// (but for a commit whose failing write fell among the links it rewrites
// for an extended partition whose start it moves: no order of writes keeps
// that chain sound, and the next commit writes the rest); once the failing
// sector works again, a second commit leaves the model and the disk
// agreeing. The seeds are fixed: every run draws the same journals.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <fcntl.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint64_t image_bytes = 32ull << 20;
constexpr uint32_t disk_sectors = uint32_t(image_bytes / 512);
const std::string drive_options = "?heads=16&spt=32";
constexpr uint32_t drive_index = 1;

// The journals are drawn in blocks of seeds, one test each, so that every
// block stays well inside the test runner's time limit.
constexpr uint32_t seed_blocks = 8;
constexpr uint32_t sequences_per_block = 300;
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

// Types a change asks for: ordinary ones, the extended ones (refused), and
// any byte.
constexpr uint8_t drawn_types[] = {0x07, 0x0B, 0x0C, 0x82, 0x83, 0x05, 0x0F, 0x85, 0x00};

using table_sectors = std::map<uint64_t, std::string>;

struct region {
  uint32_t first, count;
  bool partition, table;
  uint32_t number;
};

class commit_property : public engine_operations, public testing::WithParamInterface<uint32_t> {
 protected:
  // Each layout as sfdisk made it: the sectors it wrote.
  void make_pristine() {
    for (uint32_t i = 0; i < layout_count; ++i) {
      const std::string path = image("pristine" + std::to_string(i) + ".img");
      sfdisk_make(path, uint32_t(image_bytes >> 20), layouts[i].script);
      pristine_[i] = tables_of(path);
    }
  }

  // The image's table sectors: the MBR and the EBRs its chain links.
  static table_sectors tables_of(const std::string& path) {
    table_sectors tables{{0, sector_of(path, 0)}};
    for (uint64_t at : ebr_chain(path)) tables[at] = sector_of(path, at);
    return tables;
  }

  // An image that holds nothing but these table sectors.
  static void write_image(const std::string& path, const table_sectors& tables) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::ftruncate(fd, off_t(image_bytes)), 0);
    for (const auto& [at, bytes] : tables)
      EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(at * 512)), ssize_t(bytes.size()));
    ::close(fd);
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
      out.push_back({h->first_sector, h->sector_count, h->is_partition(), h->is_table(), h->number(0)});
    return out;
  }
  std::vector<seen_partition> model() const {
    std::vector<seen_partition> out;
    for (const holder* h = disk_->first_holder; h; h = h->next)
      if (h->is_partition()) out.push_back({h->number(0), h->first_sector, h->sector_count, h->type()});
    return out;
  }

  // One random step of a journal.
  void draw_step(std::mt19937& rng) {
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
      if (kind == 1)
        engine_command(CMD_DELETE, 0);
      else
        engine_command(CMD_SET_TYPE, rng() % 4 == 0 ? rng() % 256 : drawn_types[rng() % sizeof drawn_types]);
      return;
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
    engine_command(CMD_PREPARE_CREATE, 0);
    engine_command(CMD_OP_FS_KIND, 0);
    engine_command(CMD_OP_PRIMARY, rng() % 2);
    engine_command(CMD_OP_START, first);
    engine_command(CMD_OP_SECTORS, count);
    engine_command(CMD_FINISH, 0);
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
  void check_tables(const std::string& when) {
    const std::string path = image("disk.img");
    EXPECT_EQ(table_rule_breach(path), "") << when;
    const table_sectors tables = tables_of(path);
    std::string key;
    for (const auto& [at, bytes] : tables) key += std::to_string(at) + ":" + bytes;
    if (!seen_.insert(key).second) return;
    const std::string copy = image("state" + std::to_string(seen_.size()) + ".img");
    write_image(copy, tables);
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
  void expect_agreement(const std::string& when) { EXPECT_EQ(model(), image_partitions(image("disk.img"))) << when; }

  static constexpr size_t sfdisk_batch = 400;
  table_sectors pristine_[layout_count];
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
    const uint32_t drawn_layout = rng() % layout_count;
    write_image(image("disk.img"), pristine_[drawn_layout]);
    start_engine();
    const uint32_t journals = 1 + rng() % most_journals;
    for (uint32_t j = 0; j < journals && !HasFailure(); ++j) {
      const std::string when =
          "seed " + std::to_string(seed) + " (" + layouts[drawn_layout].name + "), commit " + std::to_string(j + 1);
      const uint32_t steps = 1 + rng() % most_steps;
      // A commit that moves the extended partition's start rewrites every
      // link of its chain, each counting from the new start: a failing write
      // among them leaves a chain that no order of writes could keep sound,
      // until the next commit writes the rest.
      const uint64_t extended_start = disk_extended_start();
      bool moves_extended_start = false;
      for (uint32_t s = 0; s < steps; ++s) {
        draw_step(rng);
        const uint64_t planned_start = model_extended_start();
        if (extended_start != 0 && planned_start != 0 && planned_start != extended_start) moves_extended_start = true;
      }
      const bool failing = rng() % 3 == 0;
      if (failing) {
        const uint64_t sector = draw_table_sector(rng);
        ASSERT_TRUE(fk_test_add_bad_sectors(drive_index, sector, sector));
      }
      engine_commit();
      if (api_error() == API_ERR_EXEC_FAILED) ++failed_commits;
      if (!(failing && moves_extended_start)) check_tables(when);
      if (failing) {
        ASSERT_TRUE(fk_test_mend_sectors(drive_index));
        engine_commit();
        EXPECT_EQ(api_error(), API_ERR_NONE) << when << ", once the sector works";
        check_tables(when + ", once the sector works");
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
