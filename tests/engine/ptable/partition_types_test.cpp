/*
 * Checks the partition type name table, its lookup, the type predicates and the file-system-kind
 * helpers against fixed expectations. It then builds a real image with sfdisk and compares the
 * type bytes in its MBR and EBR chain with sfdisk's JSON dump. For each type found, it checks that
 * a name exists.
 */
#include "engine/ptable/partition_types.h"

#include "engine/support/tool_run.h"

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Strict ascent from 0x00 to 0xFF also rules out duplicate rows; every name must be non-null and
// non-empty.
TEST(PartitionTypeNames, TableHas149RowsSortedFromUnusedToXenixBbt) {
  ASSERT_EQ(partition_type_count, 149u);
  EXPECT_EQ(partition_type_names[0].type, 0x00);
  EXPECT_EQ(partition_type_names[partition_type_count - 1].type, 0xFF);
  for (size_t i = 1; i < partition_type_count; ++i) {
    EXPECT_LT(partition_type_names[i - 1].type, partition_type_names[i].type) << "row " << i;
  }
  for (const partition_type_row& row : partition_type_names) {
    ASSERT_NE(row.name, nullptr);
    EXPECT_GT(std::strlen(row.name), 0u);
  }
}

// Rows with a null name are types that the lookup must not find.
TEST(PartitionTypeNames, NamesOfSelectedTypes) {
  struct row {
    uint8_t type;
    const char* name;  // null: no name
  };
  const row rows[] = {
      {0x00, "Unused"},    {0x05, "Extended"},   {0x07, "NTFS, HPFS"},
      {0x0D, nullptr},     {0x0C, "FAT32 LBA"},  {0x83, "Linux native"},
      {0xBB, "Pathvane"},  {0xEE, "EFI header"}, {0xFE, "SpeedStor (>1024), LanStep, PS/2 IML"},
      {0xFF, "Xenix BBT"}, {0x15, nullptr},      {0xFA, nullptr},
  };
  for (const row& r : rows) {
    const char* got = partition_type_name(r.type);
    if (!r.name) {
      EXPECT_EQ(got, nullptr) << std::hex << int(r.type);
    } else {
      ASSERT_NE(got, nullptr) << std::hex << int(r.type);
      EXPECT_STREQ(got, r.name);
    }
  }
}

// All 256 bytes are tried. EXPECT_EQ on const char* compares pointers, so a found type must return
// the table's own string, not an equal copy.
TEST(PartitionTypeNames, EveryRowIsFoundAndNothingElseIs) {
  std::map<int, const char*> listed;
  for (const partition_type_row& row : partition_type_names) listed[row.type] = row.name;
  int named = 0;
  for (int type = 0; type < 256; ++type) {
    const char* got = partition_type_name(uint8_t(type));
    const auto it = listed.find(type);
    if (it == listed.end()) {
      EXPECT_EQ(got, nullptr) << std::hex << type;
    } else {
      EXPECT_EQ(got, it->second) << std::hex << type;
      ++named;
    }
  }
  EXPECT_EQ(named, 149);
}

// Each predicate is checked over every byte value: true exactly for the listed set and false for
// the other values.
TEST(PartitionTypePredicates, TrueExactlyForTheirTypes) {
  struct row {
    const char* name;
    bool (*predicate)(uint8_t);
    std::set<int> true_for;
  };
  const row rows[] = {
      {"is_extended_type", is_extended_type, {0x05, 0x0F}},
      {"is_fat32_type", is_fat32_type, {0x0B, 0x0C}},
      {"is_lba_type", is_lba_type, {0x0C, 0x0E, 0x0F}},
      {"is_fat16_chs_type", is_fat16_chs_type, {0x01, 0x04, 0x06}},
      {"is_overlay_type", is_overlay_type, {0x42, 0x44, 0x54, 0x55}},
      {"is_fat_or_ntfs_chs_type", is_fat_or_ntfs_chs_type, {0x01, 0x04, 0x06, 0x07}},
      {"is_fat16_type", is_fat16_type, {0x01, 0x04, 0x06, 0x0E}},
      {"is_fat_type", is_fat_type, {0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E}},
      {"is_fat_or_ntfs_type", is_fat_or_ntfs_type, {0x01, 0x04, 0x06, 0x07, 0x0B, 0x0C, 0x0E}},
  };
  for (const row& r : rows) {
    for (int type = 0; type < 256; ++type) {
      EXPECT_EQ(r.predicate(uint8_t(type)), r.true_for.count(type) == 1) << r.name << "(0x" << std::hex << type << ")";
    }
  }
}

// Kinds 1 to 6 are known and the others are not, including 0 and 0xFFFFFFFF. The label length is
// 16, 64 or 11 by kind, and 0 for unknown kinds.
TEST(FileSystemKinds, ClassesAndLabelLengths) {
  struct row {
    uint32_t kind;
    bool known, ext, ntfs, fat;
    unsigned label;
  };
  const row rows[] = {
      {0, false, false, false, false, 0}, {1, true, false, false, false, 16},
      {2, true, true, false, false, 16},  {3, true, true, false, false, 16},
      {4, true, false, true, false, 64},  {5, true, false, false, true, 11},
      {6, true, false, false, true, 11},  {7, false, false, false, false, 0},
      {8, false, false, false, false, 0}, {0xFFFFFFFF, false, false, false, false, 0},
  };
  for (const row& r : rows) {
    EXPECT_EQ(is_known_fs_kind(r.kind), r.known) << r.kind;
    EXPECT_EQ(is_ext_kind(r.kind), r.ext) << r.kind;
    EXPECT_EQ(is_ntfs_kind(r.kind), r.ntfs) << r.kind;
    EXPECT_EQ(is_fat_kind(r.kind), r.fat) << r.kind;
    EXPECT_EQ(fs_label_length(r.kind), r.label) << r.kind;
  }
}

// For kind 5, flags 1 always gives 0x01 without LBA. Otherwise 0xFFFF sectors gives 0x04 and
// 0x10000 gives 0x06, and LBA gives 0x0E whatever the size or flags. Kind 0 gives 0xBB either way,
// and kinds 8 and 100 give 0x00.
TEST(FileSystemKinds, TypeForKind) {
  struct row {
    uint32_t kind;
    bool lba;
    uint32_t sectors, flags;
    uint8_t type;
  };
  const row rows[] = {
      {0, false, 1000, 0, 0xBB},   {0, true, 1000, 0, 0xBB},     {1, false, 1000, 0, 0x83},
      {2, true, 1000, 0, 0x83},    {3, false, 1000, 0, 0x83},    {4, false, 1000, 0, 0x07},
      {4, true, 1000, 0, 0x07},    {5, false, 0xFFFF, 0, 0x04},  {5, false, 0x10000, 0, 0x06},
      {5, false, 0xFFFF, 1, 0x01}, {5, false, 0x10000, 1, 0x01}, {5, false, 0x10000, 2, 0x06},
      {5, true, 0xFFFF, 0, 0x0E},  {5, true, 0x10000, 1, 0x0E},  {6, false, 1000, 0, 0x0B},
      {6, true, 1000, 0, 0x0C},    {7, false, 1000, 0, 0x82},    {7, true, 1000, 0, 0x82},
      {8, false, 1000, 0, 0x00},   {100, true, 1000, 0, 0x00},
  };
  for (const row& r : rows) {
    EXPECT_EQ(type_for_fs_kind(r.kind, r.lba, r.sectors, r.flags), r.type)
        << "kind " << r.kind << " lba " << r.lba << " sectors " << r.sectors << " flags " << r.flags;
  }
}

// Every type byte maps to kind 0, and no kind from 0 to 8 matches any type.
TEST(FileSystemKinds, NoTypeImpliesAKind) {
  for (int type = 0; type < 256; ++type) {
    EXPECT_EQ(fs_kind_of_type(uint8_t(type)), 0u) << type;
    for (uint32_t kind = 0; kind <= 8; ++kind) {
      EXPECT_FALSE(fs_kind_matches_type(kind, uint8_t(type))) << kind << " " << type;
    }
  }
}

// The type bytes a partitioning tool writes, and reports in its JSON dump,
// are the bytes of the entries; our names know every one of them.
TEST(PartitionTypesAgainstSfdisk, JsonTypesAreTheEntryTypeBytes) {
  tool_temp_dir dir;
  const std::string image = dir.file("types.img");
  // truncate makes a 300 MiB file for sfdisk to partition.
  ASSERT_EQ(run_tool({"truncate", "-s", "300M", image}).exit_code, 0);
  const std::string script =
      "label: dos\n"
      "size=40M, type=c\n"
      "size=40M, type=7\n"
      "size=150M, type=f\n"
      "type=ef\n"
      "size=30M, type=82\n"
      "size=30M, type=e\n"
      "type=83\n";
  // The two flags keep sfdisk from asking the kernel to re-read a table on a plain file.
  const tool_result made = run_tool({"sfdisk", "--no-reread", "--no-tell-kernel", "-q", image}, script);
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const tool_result dump = run_tool({"sfdisk", "-J", image});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;

  std::map<uint32_t, int> reported;  // first sector -> type
  // Captures the start and hex type of each partition object, assuming sfdisk writes start, size
  // and type in that order.
  const std::regex partition(R"re("start":\s*(\d+),\s*"size":\s*\d+,\s*"type":\s*"([0-9a-fA-F]+)")re");
  for (std::sregex_iterator it(dump.out.begin(), dump.out.end(), partition), end; it != end; ++it) {
    reported[uint32_t(std::stoul((*it)[1]))] = std::stoi((*it)[2], nullptr, 16);
  }
  // Seven entries are expected, including the extended partition itself.
  ASSERT_EQ(reported.size(), 7u) << dump.out;

  std::ifstream in(image, std::ios::binary);
  // Reads the four 16-byte entries at offset 446 of a 512-byte sector. The ASSERT returns only
  // from the lambda, not from the test.
  auto read_entries = [&](uint32_t sector, uint8_t(&table)[64]) {
    in.seekg(std::streamoff(uint64_t(sector) * 512 + 446));
    in.read(reinterpret_cast<char*>(table), sizeof table);
    ASSERT_TRUE(in.good());
  };
  // Entries store sectors as little-endian 32-bit values.
  auto le32 = [](const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  };

  std::map<uint32_t, int> on_disk;
  uint8_t table[64];
  read_entries(0, table);
  uint32_t extended = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t* e = table + 16 * i;
    // Byte 4 is the type and bytes 8–11 the start; type 0 marks an unused slot.
    if (e[4] == 0) continue;
    on_disk[le32(e + 8)] = e[4];
    if (is_extended_type(e[4])) extended = le32(e + 8);
  }
  ASSERT_NE(extended, 0u);
  // Walks the EBR chain. The first entry's start is relative to its EBR, and the link in the
  // second entry is relative to the extended partition's start. For example, an EBR at 600000 with
  // a relative start of 2048 puts the logical partition at 602048. The guard stops after 16 tables
  // so a looping chain cannot hang the test.
  for (uint32_t ebr = extended, guard = 0; guard < 16; ++guard) {
    read_entries(ebr, table);
    ASSERT_NE(table[4], 0);
    on_disk[ebr + le32(table + 8)] = table[4];
    if (!is_extended_type(table[16 + 4])) break;
    ebr = extended + le32(table + 16 + 8);
  }
  // Both maps are keyed by first sector, so the extended partition, read from the MBR, is compared
  // too.
  EXPECT_EQ(on_disk, reported);
  for (const auto& [start, type] : on_disk) {
    EXPECT_NE(partition_type_name(uint8_t(type)), nullptr) << std::hex << type;
  }
}

}  // namespace
