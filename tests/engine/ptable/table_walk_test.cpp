#include "engine/ptable/table_walk.h"

#include "engine/local/disk_w.h"
#include "engine/model/callbacks.h"
#include "engine/model/computer.h"
#include "engine/model/holder.h"
#include "engine/ptable/relayout.h"
#include "engine/support/image_files.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class table_walk : public testing::Test {
 protected:
  std::string make(const std::string& script, uint32_t mib = 64) {
    const std::string path = dir.file("disk.img");
    sfdisk_make(path, mib, script);
    return path;
  }
  tool_temp_dir dir;
};

// ------------------------------------------------------------------ reading

struct layout_case {
  const char* name;
  const char* script;
};

class table_walk_reads : public table_walk, public testing::WithParamInterface<layout_case> {};

TEST_P(table_walk_reads, WhatSfdiskPrints) {
  const std::string path = make(GetParam().script);
  const sfdisk_table expected = sfdisk_read(path);
  ASSERT_TRUE(expected.ok);
  // The first layout's read: tables as they are on the disk.
  walked_image image(path, "", RELAYOUT_READ_ONLY);
  ASSERT_NE(image.disk, nullptr);
  const sfdisk_table seen = engine_view(image.disk);
  EXPECT_EQ(seen, expected) << "engine:\n" << describe(seen) << "sfdisk:\n" << describe(expected);
  EXPECT_EQ(image.disk->first_holder, nullptr);  // nothing inserted yet
  // Laid out, the entries are still the disk's: an extended partition that
  // reaches past its last logical partition keeps its size.
  image.layout(RELAYOUT_COLLAPSE);
  EXPECT_EQ(engine_view(image.disk), expected) << describe(engine_view(image.disk));
  // No region is flagged on a sound disk.
  for (holder* h = image.disk->first_holder; h; h = h->next) EXPECT_EQ(h->flags, 0u) << h->first_sector;
}

INSTANTIATE_TEST_SUITE_P(Layouts, table_walk_reads,
                         testing::Values(layout_case{"TwoPrimariesExtendedThreeLogicals", standard_layout},
                                         // Entries in slots 2 and 4 only, an LBA extended partition, a bootable
                                         // logical and a logical of a hidden FAT type.
                                         layout_case{"SparseSlotsLbaExtended",
                                                     "label-id: 0xdeadbeef\n"
                                                     "x2 : start=2048, size=8192, type=c\n"
                                                     "x4 : start=10240, size=40960, type=f\n"
                                                     "x5 : start=12288, size=8192, type=b, bootable\n"
                                                     "x6 : start=22528, size=8192, type=83\n"}),
                         [](const testing::TestParamInfo<layout_case>& info) { return std::string(info.param.name); });

TEST_F(table_walk, RegionListIsSortedAndHoldsEveryTableAndPartition) {
  walked_image image(make(standard_layout));
  std::vector<std::pair<uint32_t, bool>> regions;  // first sector, is table
  // The re-layout adds the free regions between them.
  for (holder* h = image.disk->first_holder; h; h = h->next)
    if (!h->is_free()) regions.push_back({h->first_sector, h->is_table()});
  const std::vector<std::pair<uint32_t, bool>> expected{{0, true},      {2048, false},  {34816, false},
                                                        {51200, true},  {53248, false}, {69632, true},
                                                        {71680, false}, {79872, true},  {81920, false}};
  EXPECT_EQ(regions, expected);
  EXPECT_TRUE(image.disk->last_holder->is_free());
  EXPECT_EQ(image.disk->last_holder->prev->first_sector, 81920u);
}

TEST_F(table_walk, WalkerIdsAreEvenAndDistinct) {
  walked_image image(make(standard_layout));
  std::vector<uint32_t> ids;
  for (holder* h = image.disk->first_holder; h; h = h->next)
    if (h->is_partition()) ids.push_back(h->unique_id());
  ASSERT_EQ(ids.size(), 5u);
  for (uint32_t id : ids) EXPECT_EQ(id % 2, 0u);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

struct nesting_case {
  const char* name;
  const char* script;
  uint32_t hidden_state;  // given to the MBR's extended entry before the walk
  uint32_t a, b, c;       // the counters at each logical partition
};

class table_walk_nesting : public table_walk, public testing::WithParamInterface<nesting_case> {};

TEST_P(table_walk_nesting, CountersRiseThroughTheExtendedEntry) {
  const nesting_case& c = GetParam();
  walked_image image(make(c.script));
  for (slot_record& rec : image.disk->root_table()->slots)
    if (rec.entry.type == 0x05 || rec.entry.type == 0x0F) rec.hidden_state = c.hidden_state;
  struct seen_t {
    int logicals = 0, primaries = 0;
    std::vector<std::array<uint32_t, 3>> at_logicals;
  } seen;
  walk_tables(
      image.disk, WALK_READ_ONLY, nullptr,
      [](table_walker& w, holder* h, void* arg) {
        auto& s = *static_cast<seen_t*>(arg);
        if (!h->is_partition()) return;
        if (w.table->is_root_table()) {
          ++s.primaries;
          EXPECT_EQ(w.nest_a + w.nest_b + w.nest_c, 0u);
        } else {
          s.at_logicals.push_back({w.nest_a, w.nest_b, w.nest_c});
        }
      },
      &seen);
  ASSERT_EQ(seen.at_logicals.size(), 2u);
  for (const auto& counters : seen.at_logicals) EXPECT_EQ(counters, (std::array<uint32_t, 3>{c.a, c.b, c.c}));
}

INSTANTIATE_TEST_SUITE_P(Chains, table_walk_nesting,
                         testing::Values(nesting_case{"ChsExtended",
                                                      "start=2048,size=4096,type=6\nstart=6144,size=16384,type=5\n"
                                                      "start=8192,size=4096,type=6\nstart=14336,size=8192,type=83\n",
                                                      0, 0, 0, 0},
                                         nesting_case{"LbaExtended",
                                                      "start=2048,size=4096,type=6\nstart=6144,size=16384,type=f\n"
                                                      "start=8192,size=4096,type=6\nstart=14336,size=8192,type=83\n",
                                                      0, 1, 0, 1},
                                         nesting_case{"HiddenExtended",
                                                      "start=2048,size=4096,type=6\nstart=6144,size=16384,type=5\n"
                                                      "start=8192,size=4096,type=6\nstart=14336,size=8192,type=83\n",
                                                      1, 1, 1, 1}),
                         [](const testing::TestParamInfo<nesting_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ rewriting

TEST_F(table_walk, FullRewriteLeavesTablesBootAreaAndFileSystemsAsTheyWere) {
  const std::string path = make(standard_layout);
  mkfs_fat_at(path, 2048, 32768, 16);
  mkfs_fat_at(path, 53248, 16384, 16);
  const sfdisk_table before = sfdisk_read(path);
  const std::string boot_area = read_bytes(path, 0, 0x1BE);
  const std::string fat_primary = read_bytes(path, 2048 * 512ull, 32768 * 512ull);
  const std::string fat_logical = read_bytes(path, 53248 * 512ull, 16384 * 512ull);
  {
    walked_image image(path);
    ASSERT_TRUE(image.rewrite_all());
    for (holder* h = image.disk->first_holder; h; h = h->next) {
      EXPECT_FALSE(h->is_dirty()) << h->first_sector;
      EXPECT_EQ(h->flags, 0u) << h->first_sector;
    }
  }
  EXPECT_EQ(sfdisk_read(path), before) << describe(sfdisk_read(path));
  std::string verify;
  EXPECT_TRUE(sfdisk_verify(path, &verify)) << verify;
  EXPECT_EQ(read_bytes(path, 0, 0x1BE), boot_area);
  EXPECT_EQ(read_bytes(path, 2048 * 512ull, 32768 * 512ull), fat_primary);
  EXPECT_EQ(read_bytes(path, 53248 * 512ull, 16384 * 512ull), fat_logical);
  std::string fsck;
  EXPECT_TRUE(fsck_fat_at(path, 2048, 32768, &fsck)) << fsck;
  EXPECT_TRUE(fsck_fat_at(path, 53248, 16384, &fsck)) << fsck;
}

TEST_F(table_walk, EbrsAreWrittenInTheEnginesOwnForm) {
  const std::string path = make(standard_layout);
  {
    walked_image image(path);
    ASSERT_TRUE(image.rewrite_all());
  }
  // Zero boot area, an empty boot-manager record of size 14 whose 14 bytes
  // sum to 0, the two entries and the signature.
  const std::string ebr = read_bytes(path, 69632 * 512ull, 512);
  EXPECT_EQ(ebr.substr(0, 0x1AA), std::string(0x1AA, '\0'));
  EXPECT_EQ(uint8_t(ebr[0x1B6]), 14);
  uint8_t sum = 0;
  for (size_t i = 0x1AA; i < 0x1B8; ++i) sum = uint8_t(sum + uint8_t(ebr[i]));
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(ebr.substr(0x1DE, 32), std::string(32, '\0'));
  EXPECT_EQ(uint8_t(ebr[0x1FE]), 0x55);
  EXPECT_EQ(uint8_t(ebr[0x1FF]), 0xAA);
}

TEST_F(table_walk, FailedTableWriteIsReportedAndKeptDirty) {
  const std::string path = make(standard_layout);
  const std::string before = read_bytes(path, 0, 512);
  walked_image image(path, "ro");
  ASSERT_NE(image.disk, nullptr);
  table_holder* root = image.disk->root_table();
  root->slots[1].entry.type = 0x82;
  root->set_dirty(true);
  EXPECT_FALSE(image.layout(RELAYOUT_WRITE));
  EXPECT_TRUE(root->is_dirty());
  EXPECT_NE(root->flags & TABLE_WRITE_ERROR, 0u);
  EXPECT_EQ(read_bytes(path, 0, 512), before);
}

TEST_F(table_walk, SuccessfulWriteClearsTheWriteErrorAndTheDirtyMark) {
  walked_image image(make(standard_layout));
  table_holder* root = image.disk->root_table();
  root->flags |= TABLE_WRITE_ERROR | TABLE_NO_SIGNATURE;
  root->set_dirty(true);
  EXPECT_TRUE(image.layout(RELAYOUT_WRITE));
  EXPECT_FALSE(root->is_dirty());
  EXPECT_EQ(root->flags & (TABLE_WRITE_ERROR | TABLE_NO_SIGNATURE), 0u);
}

// ------------------------------------------------------------------ active entry

struct active_case {
  const char* name;
  const char* script;
  int active_slot;  // after a rewrite
};

class table_walk_active : public table_walk, public testing::WithParamInterface<active_case> {};

TEST_P(table_walk_active, RewriteMakesExactlyOneEntryActive) {
  const std::string path = make(GetParam().script);
  {
    walked_image image(path);
    ASSERT_TRUE(image.rewrite_all());
  }
  const std::string mbr = read_bytes(path, 0, 512);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(uint8_t(mbr[0x1BE + 16 * i]), i == GetParam().active_slot ? 0x80 : 0x00) << "slot " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Mbrs, table_walk_active,
    testing::Values(active_case{"FirstFatWins", "start=2048,size=4096,type=83\nstart=6144,size=4096,type=b\n", 1},
                    active_case{"ThenFirstPartition",
                                "start=2048,size=4096,type=5\nstart=6144,size=4096,type=83\n"
                                "start=10240,size=4096,type=82\n",
                                1},
                    active_case{"ActiveOneKept", "start=2048,size=4096,type=6\nstart=6144,size=4096,type=83,bootable\n",
                                1},
                    active_case{"EmptyTableActivatesEntryZero", "", 0}),
    [](const testing::TestParamInfo<active_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ entries of no sectors

// An entry of no sectors is no partition, whatever its type and start (a
// damaged or hostile one may start at sector 0, where the MBR is): sfdisk
// leaves such a logical partition out and numbers the next one in its
// place, and so does the engine; in the MBR it gets no number either.
TEST_F(table_walk, EntriesOfNoSectorsAreNoPartitions) {
  const std::string path = make(standard_layout);
  write_bytes(path, 0x1BE + 3 * 16, entry_bytes(0, 0x83, 0, 0));
  std::string ebr = read_bytes(path, 69632 * 512ull, 512);
  ebr.replace(0x1BE, 16, entry_bytes(0, 0x83, 2048, 0));
  write_bytes(path, 69632 * 512ull, ebr);
  const sfdisk_table tool = sfdisk_read(path);
  ASSERT_TRUE(tool.ok);
  std::vector<sfdisk_partition> expected;
  for (const sfdisk_partition& p : tool.partitions)
    if (p.size != 0 && p.type != 0x5) expected.push_back({p.number, p.start, p.size, 0, false});
  ASSERT_EQ(expected.size(), 4u);

  walked_image image(path);
  std::vector<sfdisk_partition> seen;
  for (holder* h = image.disk->first_holder; h; h = h->next)
    if (h->is_partition()) seen.push_back({h->number(0), h->first_sector, h->sector_count, 0, false});
  EXPECT_EQ(seen, expected);
  ASSERT_NE(image.disk->first_holder, nullptr);
  EXPECT_TRUE(image.disk->first_holder->is_root_table());
  ASSERT_NE(image.disk->first_holder->next, nullptr);
  EXPECT_GT(image.disk->first_holder->next->first_sector, 0u);
}

// ------------------------------------------------------------------ empty extended partition

TEST_F(table_walk, EmptyExtendedPartitionIsCollapsedInTheModelOnly) {
  // sfdisk writes an EBR without entries for a new extended partition.
  const std::string path = make("start=2048,size=8192,type=6,bootable\nstart=10240,size=20480,type=5\n");
  const sfdisk_table before = sfdisk_read(path);
  ASSERT_EQ(before.partitions.size(), 2u);
  walked_image image(path);
  table_holder* root = image.disk->root_table();
  EXPECT_EQ(root->slots[1].entry.type, 0);
  EXPECT_EQ(root->slots[1].region, nullptr);
  EXPECT_TRUE(root->is_dirty());
  // Nothing reaches the disk until the MBR is written for a change.
  EXPECT_EQ(sfdisk_read(path), before);
  ASSERT_TRUE(image.layout(RELAYOUT_WRITE));
  EXPECT_EQ(sfdisk_read(path).partitions.size(), 1u);
}

TEST_F(table_walk, ReadOnlyWalkKeepsTheEmptyExtendedPartition) {
  const std::string path = make("start=2048,size=8192,type=6,bootable\nstart=10240,size=20480,type=5\n");
  walked_image image(path);
  image.disk->destroy_tables();
  ASSERT_TRUE(image.layout(RELAYOUT_READ_ONLY));
  const table_holder* root = image.disk->root_table();
  EXPECT_EQ(root->slots[1].entry.type, 5);
  ASSERT_NE(root->slots[1].region, nullptr);
  EXPECT_EQ(root->slots[1].entry.sector_count(), 20480u);
  EXPECT_FALSE(root->is_dirty());
}

TEST_F(table_walk, FirstEbrWithOnlyItsLinkTakesOverTheNextEbrAsItIsRead) {
  // The links count from the first EBR, which stays where the MBR's entry
  // names it: it takes over the second EBR's partition and link, and the
  // second EBR leaves the chain; written, it is the one table that changes.
  const std::string path = make(standard_layout);
  write_bytes(path, 51200 * 512ull + 0x1BE, std::string(16, '\0'));
  const sfdisk_table expected = sfdisk_read(path);
  ASSERT_EQ(expected.partitions.size(), 5u);  // 1, 2, 3 and the two logicals left
  const std::string mbr = read_bytes(path, 0, 512);
  const std::string third_ebr = read_bytes(path, 79872 * 512ull, 512);
  {
    walked_image image(path);
    EXPECT_EQ(engine_view(image.disk), expected) << describe(engine_view(image.disk));
    const table_holder* first = static_cast<const table_holder*>(image.disk->root_table()->slots[2].region);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->first_sector, 51200u);
    EXPECT_TRUE(first->is_dirty());
    ASSERT_TRUE(image.layout(RELAYOUT_WRITE));
  }
  EXPECT_EQ(sfdisk_read(path), expected) << describe(sfdisk_read(path));
  std::string verify;
  EXPECT_TRUE(sfdisk_verify(path, &verify)) << verify;
  EXPECT_EQ(ebr_chain(path), (std::vector<uint64_t>{51200, 79872}));
  EXPECT_EQ(read_bytes(path, 0, 512), mbr);
  EXPECT_EQ(read_bytes(path, 79872 * 512ull, 512), third_ebr);
}

// ------------------------------------------------------------------ entries the model cannot hold

// Sectors are 32-bit numbers in the engine. An EBR entry whose absolute first
// sector lies past them would wrap onto other regions; a link past the disk's
// end names no sector of the disk.
struct beyond_case {
  const char* name;
  uint32_t table;  // the EBR whose entry is patched
  int slot;
  uint64_t first;        // the entry's new absolute first sector
  bool clear_partition;  // the EBR's partition entry is cleared as well
  std::vector<uint32_t> listed_tables;
  uint32_t refused_table;   // the table a full rewrite leaves alone
  uint32_t tables_written;  // by a full rewrite

  friend void PrintTo(const beyond_case& c, std::ostream* os) { *os << c.name; }
};

constexpr uint32_t first_ebr = 51200;  // also the extended base

void patch_entry(const std::string& path, const beyond_case& c) {
  const uint64_t entry = c.table * 512ull + 0x1BE;
  if (c.clear_partition) write_bytes(path, entry, std::string(16, '\0'));
  const std::string at = read_bytes(path, entry + 16 * c.slot, 16);
  const bool link = at[4] == 0x05 || at[4] == 0x0F;
  const uint32_t relative = uint32_t(c.first - (link ? first_ebr : c.table));
  write_bytes(path, entry + 16 * c.slot + 8,
              {char(relative), char(relative >> 8), char(relative >> 16), char(relative >> 24)});
}

table_holder* table_at(stddisk* disk, uint32_t sector) {
  std::pair<uint32_t, table_holder*> found{sector, nullptr};
  walk_tables(
      disk, WALK_READ_ONLY, nullptr,
      [](table_walker&, holder* h, void* arg) {
        auto& f = *static_cast<std::pair<uint32_t, table_holder*>*>(arg);
        if (h->is_table() && h->first_sector == f.first) f.second = static_cast<table_holder*>(h);
      },
      &found);
  return found.second;
}

// Counts the I/O error questions about one sector: a drive with that sector
// bad asks about every transfer that touches it.
class io_error_watch {
 public:
  explicit io_error_watch(uint32_t sector) {
    watched = sector;
    asked = 0;
    old_ = set_io_error_callback([](uint32_t, int, uint32_t s) {
      if (s == watched) ++asked;
      return int(IO_DECISION_ABORT);
    });
  }
  ~io_error_watch() { set_io_error_callback(old_); }
  uint32_t asks() const { return asked; }

 private:
  static inline uint32_t watched = 0;
  static inline uint32_t asked = 0;
  io_error_callback_fn old_;
};

std::string bad_option(const beyond_case& c) { return "bad=" + std::to_string(uint32_t(c.first)); }

class table_walk_beyond : public table_walk, public testing::WithParamInterface<beyond_case> {};

TEST_P(table_walk_beyond, TheRestReadsAsSfdiskShowsItAndNothingOverlaps) {
  const beyond_case& c = GetParam();
  const std::string path = make(standard_layout);
  patch_entry(path, c);
  sfdisk_table expected = sfdisk_read(path);
  ASSERT_TRUE(expected.ok);
  // sfdisk shows a logical past the 32-bit sectors where it is; the engine
  // leaves it out.
  std::erase_if(expected.partitions, [&](const sfdisk_partition& p) { return p.start == c.first; });
  io_error_watch watch(uint32_t(c.first));
  walked_image image(path, bad_option(c));
  ASSERT_NE(image.disk, nullptr);
  EXPECT_EQ(engine_view(image.disk), expected) << "engine:\n"
                                               << describe(engine_view(image.disk)) << "sfdisk:\n"
                                               << describe(expected);
  std::vector<std::pair<uint32_t, bool>> regions, wanted;  // first sector, is table
  for (holder* h = image.disk->first_holder; h; h = h->next) {
    EXPECT_EQ(h->flags & HOLDER_OVERLAP, 0u) << h->first_sector;
    EXPECT_LE(h->end_sector(), uint64_t(image.disk->last_sector) + 1) << h->first_sector;
    if (!h->is_free()) regions.push_back({h->first_sector, h->is_table()});
  }
  for (uint32_t t : c.listed_tables) wanted.push_back({t, true});
  for (const sfdisk_partition& p : expected.partitions)
    if (p.type != 0x05 && p.type != 0x0F) wanted.push_back({uint32_t(p.start), false});
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(regions, wanted);
  const table_holder* holding = table_at(image.disk, c.table);
  ASSERT_NE(holding, nullptr);
  const holder* named = holding->slots[c.slot].region;
  if (c.first > UINT32_MAX) {
    EXPECT_EQ(named, nullptr);
  } else {
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->first_sector, c.first);
    EXPECT_FALSE(named->was_read());
    EXPECT_NE(named->flags & TABLE_READ_ERROR, 0u);
  }
  EXPECT_EQ(watch.asks(), 0u);
}

TEST_P(table_walk_beyond, FullRewriteLeavesEveryOtherTableByteForByte) {
  const beyond_case& c = GetParam();
  const std::string path = make(standard_layout);
  {
    // The tables in the engine's own form first, so that a table rewritten
    // from the model reads back byte for byte.
    walked_image image(path);
    ASSERT_TRUE(image.rewrite_all());
  }
  patch_entry(path, c);
  const sfdisk_table before = sfdisk_read(path);
  const std::vector<uint32_t> table_sectors{0, first_ebr, 69632, 79872};
  std::vector<std::string> tables_before;
  for (uint32_t sector : table_sectors) tables_before.push_back(read_bytes(path, sector * 512ull, 512));
  io_error_watch watch(uint32_t(c.first));
  {
    walked_image image(path, bad_option(c));
    ASSERT_NE(image.disk, nullptr);
    const uint32_t written = image.disk->sectors_written;
    EXPECT_FALSE(image.rewrite_all());
    // Each table written is first written back as the disk holds it, the
    // check that it can be written before anything is changed.
    EXPECT_EQ(image.disk->sectors_written - written, 2 * c.tables_written);
    const table_holder* refused = table_at(image.disk, c.refused_table);
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->is_dirty());
    EXPECT_NE(refused->flags & TABLE_WRITE_ERROR, 0u);
  }
  for (size_t i = 0; i < table_sectors.size(); ++i)
    EXPECT_EQ(read_bytes(path, table_sectors[i] * 512ull, 512), tables_before[i]) << table_sectors[i];
  EXPECT_EQ(sfdisk_read(path), before) << describe(sfdisk_read(path));
  EXPECT_EQ(watch.asks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, table_walk_beyond,
    testing::Values(
        // The second logical's start wraps to 40000, inside partition 2.
        beyond_case{"LogicalPast32BitSectors", 69632, 0, 4295007296ull, false, {0, first_ebr, 69632, 79872}, 69632, 3},
        // The first EBR's link wraps to 50904, inside partition 2.
        beyond_case{"LinkPast32BitSectors", first_ebr, 1, 4295018200ull, false, {0, first_ebr}, first_ebr, 1},
        // An EBR with nothing but that link is not collapsed away.
        beyond_case{
            "LinkPast32BitSectorsAloneInItsEbr", first_ebr, 1, 4295018200ull, true, {0, first_ebr}, first_ebr, 1},
        // 64 MiB hold 131072 sectors.
        beyond_case{"LinkPastTheDiskEnd", first_ebr, 1, 200000, false, {0, first_ebr}, 200000, 2}),
    [](const testing::TestParamInfo<beyond_case>& info) { return std::string(info.param.name); });

// A first EBR left with nothing but a link it cannot take over the table of
// (past the disk's end here, one that fails reads alike) stays in the chain
// with the link as it was: the MBR's entry moved on to the linked table
// would make every deeper link count from another base.
TEST_F(table_walk, FirstEbrLeftWithALinkPastTheDiskEndStaysInTheChain) {
  const std::string path = make(standard_layout);
  patch_entry(path, {"", first_ebr, 1, 200000, false, {}, 0, 0});
  const std::string link_before = read_bytes(path, first_ebr * 512ull + 0x1BE + 16, 16);
  const std::string mbr_before = read_bytes(path, 0, 512);
  walked_image image(path);
  partition_holder* fifth = image.partition(5);
  ASSERT_NE(fifth, nullptr);
  EXPECT_TRUE(fifth->delete_partition(true, false, nullptr));
  const holder* extended = image.disk->root_table()->slots[2].region;
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->first_sector, first_ebr);
  EXPECT_NE(table_at(image.disk, first_ebr), nullptr);
  EXPECT_EQ(read_bytes(path, 0, 512), mbr_before);
  EXPECT_EQ(read_bytes(path, first_ebr * 512ull + 0x1BE, 16), std::string(16, '\0'));
  EXPECT_EQ(read_bytes(path, first_ebr * 512ull + 0x1BE + 16, 16), link_before);
}

// ------------------------------------------------------------------ boot code

TEST_F(table_walk, MbrWithoutSignatureIsRebuiltWithTheEnginesBootProgram) {
  const std::string path = dir.file("blank.img");
  ASSERT_EQ(run_tool({"truncate", "-s", "32M", path}).exit_code, 0);
  write_bytes(path, 0, std::string(512, '\x5A'));  // garbage, no 0xAA55
  walked_image image(path);
  table_holder* root = image.disk->root_table();
  EXPECT_NE(root->flags & TABLE_NO_SIGNATURE, 0u);
  EXPECT_TRUE(root->was_read());
  ASSERT_NE(create_partition(2048, 2048, 8192, true, image.disk, 0x06, nullptr, true, 4), nullptr);
  EXPECT_EQ(root->flags & TABLE_NO_SIGNATURE, 0u);
  const sfdisk_table t = sfdisk_read(path);
  ASSERT_EQ(t.partitions.size(), 1u);
  EXPECT_EQ(t.partitions[0].start, 2048u);
  EXPECT_EQ(t.partitions[0].size, 8192u);
  const std::string mbr = read_bytes(path, 0, 512);
  const std::string program = read_bytes(path, 0, 426);
  EXPECT_EQ(uint8_t(mbr[0]), 0xFA);  // the program's first instruction, cli
  EXPECT_NE(program.find("MBR Error "), std::string::npos);
  EXPECT_EQ(mbr.substr(0x1AA, 0x1BE - 0x1AA), std::string(0x1BE - 0x1AA, '\0'));
}

TEST_F(table_walk, BootCodeWriteNeverTouchesTheDiskSignature) {
  const std::string path = make(standard_layout);
  const std::string before = read_bytes(path, 0, 512);
  walked_image image(path);
  const std::vector<uint8_t> source(446, 0xC3);
  for (bool keep_record : {true, false}) {
    SCOPED_TRACE(keep_record);
    ASSERT_TRUE(write_boot_code(image.disk, source.data(), keep_record));
    const std::string mbr = read_bytes(path, 0, 512);
    const size_t copied = keep_record ? 426 : 0x1B8;
    EXPECT_EQ(mbr.substr(0, copied), std::string(copied, '\xC3'));
    EXPECT_EQ(mbr.substr(copied), before.substr(copied));
  }
  ASSERT_TRUE(read_disk_signature(image.disk));
  EXPECT_EQ(image.disk->disk_signature(), 0x5eed1e55u);
}

// ------------------------------------------------------------------ tree copy

TEST_F(table_walk, TreeCopyHasTheSameShapeAndKeepsIdsOnTheSameDisk) {
  const std::string first = make(standard_layout);
  const std::string second = dir.file("other.img");
  sfdisk_make(second, 64, "start=2048,size=8192,type=83\n");
  local_drives drives(first + ":" + second);
  ASSERT_EQ(drives.count(), 2u);
  relayout_disk(&drives.computer(), RELAYOUT_COLLAPSE, nullptr);
  stddisk* disk = drives.disk(1);

  struct shape_entry {
    uint32_t first, count;
    bool table;
    uint32_t id;
    partition_entry entry;
    bool operator==(const shape_entry&) const = default;
  };
  std::function<void(const table_holder*, std::vector<shape_entry>&)> shape = [&](const table_holder* t,
                                                                                  std::vector<shape_entry>& out) {
    for (const slot_record& rec : t->slots) {
      if (!rec.region) continue;
      out.push_back({rec.region->first_sector, rec.region->sector_count, rec.region->is_table(),
                     rec.region->unique_id(), rec.entry});
      EXPECT_EQ(rec.region->parent, t);
      if (rec.region->is_table()) shape(static_cast<const table_holder*>(rec.region), out);
    }
  };
  std::vector<shape_entry> original, same_disk, other_disk;
  shape(disk->root_table(), original);
  table_holder* copy = copy_table_tree(disk, disk, nullptr);
  table_holder* foreign = copy_table_tree(drives.disk(2), disk, nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(foreign, nullptr);
  shape(copy, same_disk);
  shape(foreign, other_disk);
  EXPECT_EQ(same_disk, original);
  ASSERT_EQ(other_disk.size(), original.size());
  for (size_t i = 0; i < original.size(); ++i) {
    EXPECT_EQ(other_disk[i].first, original[i].first);
    EXPECT_EQ(other_disk[i].entry, original[i].entry);
    if (!original[i].table) {
      EXPECT_NE(other_disk[i].id, original[i].id);
    }
  }
  EXPECT_TRUE(copy->was_read());
  destroy_holder_tree(copy);
  destroy_holder_tree(foreign);
}

}  // namespace
