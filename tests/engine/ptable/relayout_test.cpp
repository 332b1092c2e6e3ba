// Re-layout on 255-head, 63-sector images: free regions against the free
// areas sfdisk -F lists, partition numbers against sfdisk's node names, ends
// reaching the last 32-bit sector, and the disk's summary flags; and on
// images of crafted tables, the space behind a table that cannot be read.
#include "engine/ptable/relayout.h"

#include "engine/local/disk_w.h"
#include "engine/local/frimlok_test_hooks.h"
#include "engine/model/computer.h"
#include "engine/model/disk_services.h"
#include "engine/model/holder.h"
#include "engine/support/crafted_tables.h"
#include "engine/support/image_computer.h"
#include "engine/support/image_files.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint64_t sectors_per_cylinder = 255 * 63;

struct area {
  uint64_t first, last;
};

// The free areas sfdisk -F lists: "Start End Sectors Size" rows.
std::vector<area> sfdisk_free_areas(const std::string& path) {
  const tool_result r = run_tool({"sfdisk", "-F", path});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<area> out;
  std::istringstream lines(r.out);
  std::string line;
  bool table = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "Start") {
      table = true;
      continue;
    }
    uint64_t last = 0;
    if (table && words >> last) out.push_back({std::stoull(first), last});
  }
  return out;
}

// Node number and start of each partition in sfdisk -d: "img5 : start= 53248, ...".
std::vector<std::pair<uint32_t, uint64_t>> sfdisk_nodes(const std::string& path) {
  const tool_result r = run_tool({"sfdisk", "-d", path});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::pair<uint32_t, uint64_t>> out;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(path, 0) != 0) continue;
    const size_t colon = line.find(" : ");
    const uint32_t number = uint32_t(std::stoul(line.substr(path.size(), colon - path.size())));
    const size_t start = line.find("start=");
    out.push_back({number, std::stoull(line.substr(start + 6))});
  }
  return out;
}

std::vector<area> engine_free_regions(const stddisk* disk) {
  std::vector<area> out;
  for (const holder* h = disk->first_holder; h; h = h->next)
    if (h->is_free()) out.push_back({h->first_sector, uint64_t(h->first_sector) + h->sector_count - 1});
  return out;
}

// The end of the last whole cylinder that ends at or before last.
uint64_t cylinder_end_at_or_before(uint64_t last) {
  return (last + 1) / sectors_per_cylinder * sectors_per_cylinder - 1;
}

struct layout_case {
  const char* name;
  const char* script;
};

void PrintTo(const layout_case& c, std::ostream* os) { *os << c.name; }

class relayout_on_images : public testing::TestWithParam<layout_case> {
 protected:
  tool_temp_dir dir;
};

TEST_P(relayout_on_images, FreeRegionsEndWhereSfdiskFreeAreasEndOnACylinder) {
  const std::string path = dir.file("img");
  sfdisk_make(path, 64, GetParam().script);
  image_machine machine(path);
  stddisk* disk = machine.disk(1);
  ASSERT_NE(disk, nullptr);
  ASSERT_EQ(disk->geometry.head, 254);
  ASSERT_EQ(disk->geometry.sector, 63);

  const std::vector<area> tool = sfdisk_free_areas(path);
  ASSERT_FALSE(tool.empty());
  const std::vector<area> ours = engine_free_regions(disk);
  // The extended partition, which sfdisk ends its free areas at; to the
  // engine free space runs on across its end.
  uint64_t extended_end = 0;
  for (const sfdisk_partition& p : sfdisk_read(path).partitions)
    if (p.type == 0x5 || p.type == 0xf) extended_end = p.start + p.size;
  for (const area& a : tool) {
    SCOPED_TRACE("sfdisk area " + std::to_string(a.first) + ".." + std::to_string(a.last));
    const uint64_t end = cylinder_end_at_or_before(a.last);
    ASSERT_GE(end, a.first) << "each case's areas hold a whole cylinder";
    // sfdisk aligns its start up to its grain; ours is the sector after the
    // region before it.
    auto it =
        std::find_if(ours.begin(), ours.end(), [&](const area& r) { return r.first <= a.first && r.last >= end; });
    ASSERT_NE(it, ours.end());
    if (a.last + 1 != extended_end) {
      EXPECT_EQ(it->last, end);
    }
  }
  // Every free region of ours is free to sfdisk too, or lies inside the
  // extended partition (room for more logical partitions, which sfdisk
  // does not list).
  for (const area& r : ours) {
    const bool listed =
        std::any_of(tool.begin(), tool.end(), [&](const area& a) { return r.first <= a.last && a.first <= r.last; });
    EXPECT_TRUE(listed || r.last < extended_end) << r.first << ".." << r.last;
  }
}

TEST_P(relayout_on_images, PartitionNumbersFollowSfdiskNodeNames) {
  const std::string path = dir.file("img");
  sfdisk_make(path, 64, GetParam().script);
  image_machine machine(path);
  stddisk* disk = machine.disk(1);
  ASSERT_NE(disk, nullptr);
  const auto nodes = sfdisk_nodes(path);
  ASSERT_FALSE(nodes.empty());
  uint32_t partitions = 0;
  for (const holder* h = disk->first_holder; h; h = h->next) {
    if (!h->is_partition()) continue;
    ++partitions;
    auto it = std::find_if(nodes.begin(), nodes.end(), [&](const auto& n) { return n.second == h->first_sector; });
    ASSERT_NE(it, nodes.end()) << h->first_sector;
    EXPECT_EQ(h->number(0), it->first) << h->first_sector;
  }
  // sfdisk also lists the extended partition, which is a table to the engine.
  uint32_t extended = 0;
  for (const slot_record& rec : disk->root_table()->slots)
    if (rec.region && rec.region->is_table()) ++extended;
  EXPECT_EQ(partitions + extended, nodes.size());
}

INSTANTIATE_TEST_SUITE_P(Layouts, relayout_on_images,
                         testing::Values(layout_case{"TwoPrimariesExtendedThreeLogicals", standard_layout},
                                         // Cylinder-aligned partitions: the free areas end on cylinder ends.
                                         layout_case{"CylinderAligned",
                                                     "start=63, size=16002, type=6\n"
                                                     "start=48195, size=16065, type=83\n"},
                                         // A partition ending inside a cylinder: the free region after it
                                         // starts right after it.
                                         layout_case{"EndsInsideACylinder",
                                                     "start=2048, size=20000, type=6\n"
                                                     "start=100000, size=20000, type=7\n"},
                                         // Entries in slots 2 and 4, an LBA extended partition with two
                                         // logicals and room behind them.
                                         layout_case{"SparseSlotsLbaExtended",
                                                     "x2 : start=2048, size=8192, type=c\n"
                                                     "x4 : start=10240, size=61440, type=f\n"
                                                     "x5 : start=12288, size=8192, type=b\n"
                                                     "x6 : start=22528, size=8192, type=83\n"}),
                         [](const testing::TestParamInfo<layout_case>& info) { return std::string(info.param.name); });

TEST(relayout_free_regions, APartitionEndingInsideACylinder) {
  tool_temp_dir dir;
  const std::string path = dir.file("img");
  sfdisk_make(path, 64, "start=2048, size=20000, type=6\nstart=100000, size=20000, type=7\n");
  image_machine machine(path);
  const std::vector<area> ours = engine_free_regions(machine.disk(1));
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(ours[0].first, 22048u);                       // right after the partition
  EXPECT_EQ(ours[0].last, 6 * sectors_per_cylinder - 1);  // the cylinder before 100000 ends
  EXPECT_EQ(ours[1].first, 120000u);
  EXPECT_EQ(ours[1].last, 8 * sectors_per_cylinder - 1);  // the last whole cylinder
}

TEST(relayout_free_regions, AGapWithoutATrackStartBeforeItsRoundedEndIsNotFree) {
  tool_temp_dir dir;
  const std::string path = dir.file("img");
  // Gap 32130..32150: the first 21 sectors of cylinder 2, ending nowhere
  // near a cylinder end; gap 48195-10..48194 rounds to its own end but holds
  // no track start.
  sfdisk_make(path, 64,
              "start=63, size=32067, type=83\n"
              "start=32151, size=16034, type=83\n"
              "start=48195, size=80325, type=83\n");
  image_machine machine(path);
  EXPECT_TRUE(engine_free_regions(machine.disk(1)).empty());
  EXPECT_FALSE(machine.disk(1)->has_free_slot());
  EXPECT_FALSE(machine.disk(1)->has_empty_entry());
}

// ------------------------------------------------------------------ 64-bit ends

struct end_case {
  const char* name;
  uint32_t start, count;
  bool free_after;
};

void PrintTo(const end_case& c, std::ostream* os) { *os << c.name; }

class relayout_large_disk : public testing::TestWithParam<end_case> {};

TEST_P(relayout_large_disk, ARangeEndingAtTheLastSectorLeavesNothingFree) {
  const end_case& c = GetParam();
  tool_temp_dir dir;
  const std::string path = dir.file("big.img");
  ASSERT_EQ(run_tool({"truncate", "-s", "3T", path}).exit_code, 0);
  write_bytes(path, 0, table_sector_bytes({entry_bytes(0, 0xEE, c.start, c.count)}));
  image_machine machine(path);
  stddisk* disk = machine.disk(1);
  ASSERT_NE(disk, nullptr);
  ASSERT_EQ(disk->last_sector, 0xFFFFFFFFu);
  const std::vector<area> ours = engine_free_regions(disk);
  const std::vector<sector_range> free_list = disk_ranges(disk, range_kind::free_space);
  if (!c.free_after) {
    EXPECT_TRUE(ours.empty()) << ours.front().first << ".." << ours.front().last;
    EXPECT_TRUE(free_list.empty());
    EXPECT_FALSE(disk->has_free_slot());
    return;
  }
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(ours[0].first, uint64_t(c.start) + c.count);
  EXPECT_EQ(ours[0].last, cylinder_end_at_or_before(0xFFFFFFFFu));
  ASSERT_EQ(free_list.size(), 1u);
  EXPECT_EQ(free_list[0].first, c.start + c.count);
  EXPECT_EQ(uint64_t(free_list[0].first) + free_list[0].count, 0x100000000u);
}

INSTANTIATE_TEST_SUITE_P(Ends, relayout_large_disk,
                         testing::Values(end_case{"ProtectiveEntryEndsAtTheLastSector", 1, 0xFFFFFFFFu, false},
                                         // Past the last 32-bit sector: still everything up to it.
                                         end_case{"EntryReachingPastTheLastSector", 2, 0xFFFFFFFFu, false},
                                         end_case{"EntryCoveringHalf", 1, 0x80000000u, true}),
                         [](const testing::TestParamInfo<end_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ summary flags

struct flags_case {
  const char* name;
  const char* script;
  bool free_slot, dos_partition, empty_entry;
};

void PrintTo(const flags_case& c, std::ostream* os) { *os << c.name; }

class relayout_summary : public testing::TestWithParam<flags_case> {};

TEST_P(relayout_summary, FlagsSayWhatCanBeCreated) {
  const flags_case& c = GetParam();
  tool_temp_dir dir;
  const std::string path = dir.file("img");
  sfdisk_make(path, 64, c.script);
  image_machine machine(path);
  stddisk* disk = machine.disk(1);
  EXPECT_EQ(disk->has_free_slot(), c.free_slot);
  EXPECT_EQ(disk->has_dos_partition(), c.dos_partition);
  EXPECT_EQ(disk->has_empty_entry(), c.empty_entry);
  EXPECT_EQ(machine.computer().can_create != 0, c.free_slot || c.empty_entry);
  EXPECT_EQ(computer_that_can_create() == &machine.computer(), c.free_slot || c.empty_entry);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, relayout_summary,
    testing::Values(flags_case{"EmptyEntryAndFreeSpace", "start=2048, size=32768, type=83\n", true, false, true},
                    flags_case{"FatPrimary", "start=2048, size=32768, type=6\n", true, true, true},
                    flags_case{"ExtendedWithoutEmptyEntry",
                               "start=2048, size=8192, type=83\nstart=10240, size=8192, type=83\n"
                               "start=18432, size=8192, type=83\nstart=26624, size=8192, type=5\n"
                               "start=28672, size=4096, type=83\n",
                               true, true, false},
                    flags_case{"FourPrimariesNoExtended",
                               "start=2048, size=8192, type=83\nstart=10240, size=8192, type=83\n"
                               "start=18432, size=8192, type=83\nstart=26624, size=8192, type=83\n",
                               false, true, false},
                    flags_case{"NoFreeSpace", "start=63, size=131009, type=6\n", false, false, false}),
    [](const testing::TestParamInfo<flags_case>& info) { return std::string(info.param.name); });

TEST(relayout_summary_removed, ARemovedPrimaryCountsAsAnEmptyEntry) {
  tool_temp_dir dir;
  const std::string path = dir.file("img");
  sfdisk_make(path, 64,
              "start=2048, size=8192, type=83\nstart=10240, size=8192, type=83\n"
              "start=18432, size=8192, type=83\nstart=26624, size=8192, type=83\n");
  image_machine machine(path);
  stddisk* disk = machine.disk(1);
  ASSERT_FALSE(disk->has_empty_entry());
  partition_numbered(disk, 2)->set_removed(true);
  EXPECT_TRUE(disk->has_empty_entry());
  EXPECT_TRUE(disk->has_free_slot());
  // Its space is free space now, up to the cylinder end before the next one.
  const std::vector<area> ours = engine_free_regions(disk);
  ASSERT_FALSE(ours.empty());
  EXPECT_EQ(ours[0].first, 10240u);
  EXPECT_EQ(ours[0].last, sectors_per_cylinder - 1);
}

TEST(relayout_overlaps, OverlappingPartitionsLeaveOneGapAfterTheFurthestEnd) {
  tool_temp_dir dir;
  const std::string path = dir.file("img");
  make_image(path, 64 << 20);
  write_bytes(path, 0,
              table_sector_bytes({entry_bytes(0, 0x83, 2048, 40000), entry_bytes(0, 0x83, 30000, 30000),
                                  entry_bytes(0, 0x83, 35000, 1000)}));
  image_machine machine(path);
  stddisk* disk = machine.disk(1);
  const std::vector<area> ours = engine_free_regions(disk);
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(ours[0].first, 60000u);
  EXPECT_EQ(ours[0].last, cylinder_end_at_or_before(131071));
  const std::vector<sector_range> free_list = disk_ranges(disk, range_kind::free_space);
  ASSERT_EQ(free_list.size(), 2u);
  EXPECT_EQ(free_list[0], (sector_range{63, 2048 - 63}));
  EXPECT_EQ(free_list[1], (sector_range{60000, 131072 - 60000}));
}

// ------------------------------------------------------------------ tables that cannot be read

// A primary 83h at 2048+8192 and an extended partition 10240+40960 whose
// EBRs at 10240 and 20480 hold a logical partition each, 2048 sectors after
// the table, on a 32 MiB disk; the second link covers link_count sectors.
std::vector<crafted_table> two_logicals_linked(uint32_t link_count, std::vector<crafted_entry> more_primaries = {}) {
  std::vector<crafted_entry> mbr{{0x83, 2048, 8192}, {0x05, 10240, 40960}};
  mbr.insert(mbr.end(), more_primaries.begin(), more_primaries.end());
  return {{0, mbr}, {10240, {{0x83, 2048, 8192}, {0x05, 10240, link_count}}}, {20480, {{0x07, 2048, 8192}}}};
}

struct unreadable_layout_case {
  const char* name;
  std::vector<crafted_table> tables;
  uint32_t bad;
  std::vector<area> unreadable;  // the regions the re-layout makes
};

void PrintTo(const unreadable_layout_case& c, std::ostream* os) { *os << c.name; }

class relayout_unreadable : public testing::TestWithParam<unreadable_layout_case> {
 protected:
  tool_temp_dir dir;
};

// The space behind the table is unreadable exactly as far as it reaches,
// around any region the model knows there, and no free region reaches into
// it; once the table reads again, the regions go with the next reading.
TEST_P(relayout_unreadable, HideWhatLiesBehindTheTableUntilItReadsAgain) {
  const unreadable_layout_case& c = GetParam();
  const std::string path = dir.file("img");
  write_sectors_image(path, damaged_disk_bytes, crafted_sectors(c.tables));
  walked_image image(path, "heads=16&spt=32&bad=" + std::to_string(c.bad));
  ASSERT_NE(image.disk, nullptr);
  std::vector<area> unreadable;
  for (const holder* h = image.disk->first_holder; h; h = h->next) {
    if (!h->is_unreadable()) continue;
    unreadable.push_back({h->first_sector, h->end_sector() - 1});
    EXPECT_FALSE(h->is_free());
    EXPECT_FALSE(h->usable_for_primary());
    EXPECT_FALSE(h->usable_for_partition());
    EXPECT_NE(h->flags & TABLE_READ_ERROR, 0u);
  }
  ASSERT_EQ(unreadable.size(), c.unreadable.size());
  for (size_t i = 0; i < unreadable.size(); ++i) {
    EXPECT_EQ(unreadable[i].first, c.unreadable[i].first) << i;
    EXPECT_EQ(unreadable[i].last, c.unreadable[i].last) << i;
  }
  const uint64_t hidden_last = c.unreadable.back().last;
  for (const area& r : engine_free_regions(image.disk))
    EXPECT_TRUE(r.last <= c.bad || r.first > hidden_last) << r.first << ".." << r.last;
  for (const holder* a = image.disk->first_holder; a; a = a->next)
    for (const holder* b = a->next; b; b = b->next)
      EXPECT_LE(a->end_sector(), b->first_sector) << a->first_sector << " and " << b->first_sector;

  // A re-layout of the same model makes the same regions.
  image.layout(RELAYOUT_COLLAPSE);
  uint32_t again = 0;
  for (const holder* h = image.disk->first_holder; h; h = h->next) again += h->is_unreadable();
  EXPECT_EQ(again, c.unreadable.size());

  ASSERT_TRUE(fk_test_mend_sectors(1));
  image.disk->destroy_tables();
  image.layout(RELAYOUT_COLLAPSE);
  for (const holder* h = image.disk->first_holder; h; h = h->next) EXPECT_FALSE(h->is_unreadable()) << h->first_sector;
  EXPECT_NE(image.partition(6), nullptr) << "the logical behind the table";
  EXPECT_FALSE(engine_free_regions(image.disk).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, relayout_unreadable,
    testing::Values(unreadable_layout_case{"TheMbr", two_logicals_linked(10240), 0, {{1, 65535}}},
                    unreadable_layout_case{"TheFirstEbr", two_logicals_linked(10240), 10240, {{10241, 51199}}},
                    unreadable_layout_case{"TheSecondEbr", two_logicals_linked(10240), 20480, {{20481, 51199}}},
                    // A damaged chain: the link to the table reaches past the extended
                    // partition's end.
                    unreadable_layout_case{
                        "AnEbrWhoseLinkReachesPastTheExtended", two_logicals_linked(36864), 20480, {{20481, 57343}}},
                    unreadable_layout_case{
                        "AnEbrWhoseLinkReachesPastTheDisksEnd", two_logicals_linked(100000), 20480, {{20481, 65535}}},
                    // A primary the MBR names inside the extended partition.
                    unreadable_layout_case{"AnEbrWithAPrimaryBehindIt",
                                           two_logicals_linked(10240, {{0x83, 40960, 4096}}),
                                           10240,
                                           {{10241, 40959}, {45056, 51199}}}),
    [](const testing::TestParamInfo<unreadable_layout_case>& info) { return std::string(info.param.name); });

}  // namespace
