// Hidden partitions, the boot-manager record, disk managers and malformed
// tables: images made with sfdisk, then changed byte by byte the way such
// disks come about.
#include "engine/model/computer.h"
#include "engine/model/holder.h"
#include "engine/ptable/relayout.h"
#include "engine/ptable/table_walk.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// A form-A boot-manager record (14 bytes for 0x1AA) with its checksum.
std::string record_a(uint32_t start, const std::string& saved_types, uint8_t flags, uint8_t patch0, uint8_t patch1) {
  std::string r = le32(start) + saved_types + char(flags) + char(patch0) + char(patch1) + '\0' + char(14) + '\0';
  uint8_t sum = 0;
  for (char c : r) sum = uint8_t(sum + uint8_t(c));
  r[11] = char(uint8_t(-sum));
  return r;
}

class table_forms : public testing::Test {
 protected:
  std::string make(const std::string& script, uint32_t mib = 64) {
    const std::string path = dir.file("disk.img");
    sfdisk_make(path, mib, script);
    return path;
  }
  uint8_t disk_type(const std::string& path, int slot) {
    return uint8_t(read_bytes(path, 0x1BE + 16 * slot + 4, 1)[0]);
  }
  tool_temp_dir dir;
};

// ------------------------------------------------------------------ hidden by type change

struct type_bit_case {
  uint8_t stored;
  uint8_t read_type;
  uint32_t state;
};

class table_forms_type_bit : public table_forms, public testing::WithParamInterface<type_bit_case> {};

TEST_P(table_forms_type_bit, ReadsRealTypeAndWritesTheStoredFormBack) {
  const type_bit_case& c = GetParam();
  char script[128];
  std::snprintf(script, sizeof script, "start=2048,size=8192,type=6,bootable\nstart=10240,size=8192,type=%x\n",
                c.stored);
  const std::string path = make(script);
  {
    walked_image image(path);
    partition_holder* p = image.partition(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type(), c.read_type);
    EXPECT_EQ(p->hidden_state(), c.state);
    ASSERT_TRUE(image.rewrite_all());
  }
  EXPECT_EQ(disk_type(path, 1), c.stored);
}

// "stored17_reads07_hidden": the type byte on disk, the type read, the hidden state.
std::string type_bit_name(const testing::TestParamInfo<type_bit_case>& info) {
  const type_bit_case& c = info.param;
  const char* state = c.state == HIDDEN_BY_TYPE ? "hidden" : c.state == HIDDEN_VISIBLE ? "visible" : "other";
  char name[48];
  std::snprintf(name, sizeof name, "stored%02X_reads%02X_%s", c.stored, c.read_type, state);
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Types, table_forms_type_bit,
    testing::Values(type_bit_case{0x17, 0x07, HIDDEN_BY_TYPE}, type_bit_case{0x16, 0x06, HIDDEN_BY_TYPE},
                    type_bit_case{0x1C, 0x0C, HIDDEN_BY_TYPE}, type_bit_case{0x11, 0x01, HIDDEN_BY_TYPE},
                    // Not FAT or NTFS without the bit: as stored.
                    type_bit_case{0x93, 0x93, HIDDEN_VISIBLE}, type_bit_case{0x12, 0x12, HIDDEN_VISIBLE}),
    type_bit_name);

// ------------------------------------------------------------------ boot-manager record

TEST_F(table_forms, SavedTypesOfTheRecordHideAnyType) {
  // Slot 2 hidden by 0xBB, slot 3 by a zeroed type; both keep their real
  // types in the record.
  const std::string path =
      make("start=2048,size=8192,type=6,bootable\nstart=10240,size=8192,type=bb\nstart=18432,size=8192,type=83\n");
  write_bytes(path, 0x1BE + 32 + 4, std::string(1, '\0'));
  const std::string record = record_a(2048, std::string("\0\x83\x06\0", 4), 0x80, 0x01, 0x24);
  write_bytes(path, 0x1AA, record);
  const std::string before = read_bytes(path, 0, 512);
  {
    walked_image image(path);
    EXPECT_TRUE(image.disk->has_pathvane());
    const pathvane_info* info = image.disk->pathvane_info();
    EXPECT_EQ(info->start_sector, 2048u);
    EXPECT_EQ(info->flag, 0x80);
    EXPECT_EQ(info->patch[0], 0x01);
    EXPECT_EQ(info->patch[1], 0x24);
    EXPECT_EQ(info->restore_boot_code, 0);
    partition_holder* bb = image.partition(2);
    partition_holder* zeroed = image.partition(3);
    ASSERT_NE(bb, nullptr);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(bb->type(), 0x83);
    EXPECT_EQ(bb->hidden_state(), HIDDEN_BY_TYPE);
    EXPECT_EQ(zeroed->type(), 0x06);
    EXPECT_EQ(zeroed->hidden_state(), HIDDEN_BY_ZERO_TYPE);
    EXPECT_EQ(zeroed->sector_count, 8192u);
    ASSERT_TRUE(image.rewrite_all());
  }
  // The 0x06 hidden by a zeroed type could also have been written as 0x16;
  // the record keeps it as it was, and so does everything else.
  EXPECT_EQ(read_bytes(path, 0, 512), before);
}

TEST_F(table_forms, OlderRecordFormsAreRead) {
  const std::string path = make("start=2048,size=8192,type=6,bootable\nstart=10240,size=8192,type=bb\n");
  // Form B: saved types, flag byte and an unaligned start sector in 16
  // bytes at 0x1A8 that sum to 0, size 16 at 0x1B6.
  std::string b = std::string("\0\x07\0\0", 4) + char(0x80) + le32(10240) + std::string(5, '\0') + char(16) + '\0';
  uint8_t sum = 0;
  for (char c : b) sum = uint8_t(sum + uint8_t(c));
  b[9] = char(uint8_t(-sum));
  write_bytes(path, 0x1A8, b);
  {
    walked_image image(path);
    EXPECT_TRUE(image.disk->has_pathvane());
    EXPECT_EQ(image.disk->pathvane_info()->start_sector, 10240u);
    EXPECT_EQ(image.disk->pathvane_info()->flag, 0x80);
    EXPECT_EQ(image.partition(2)->type(), 0x07);
    EXPECT_EQ(image.partition(2)->hidden_state(), HIDDEN_BY_TYPE);
  }
  // Form C: marker 0x5678, flag byte, the start as a packed CHS (cylinder 0,
  // head 2, sector 5 under 255 x 63: sector 130); no saved types.
  write_bytes(path, 0x1A8, std::string(16, '\0'));
  write_bytes(path, 0x1AC, std::string("\x78\x56\x81\x02\x05\x00", 6));
  walked_image image(path);
  EXPECT_TRUE(image.disk->has_pathvane());
  EXPECT_EQ(image.disk->pathvane_info()->start_sector, 130u);
  EXPECT_EQ(image.disk->pathvane_info()->flag, 0x81);
  EXPECT_EQ(image.partition(2)->type(), 0xBB);
  EXPECT_EQ(image.partition(2)->hidden_state(), HIDDEN_VISIBLE);
}

TEST_F(table_forms, RecordWithoutInstalledFlagLeavesNoBootManagerInformation) {
  const std::string path = make("start=2048,size=8192,type=6,bootable\n");
  write_bytes(path, 0x1AA, record_a(2048, std::string(4, '\0'), 0x00, 0x01, 0x02));
  walked_image image(path);
  EXPECT_TRUE(image.disk->has_pathvane());
  EXPECT_EQ(image.disk->pathvane_info()->start_sector, 0u);
  EXPECT_EQ(image.disk->pathvane_info()->patch[0], 0);
}

// ------------------------------------------------------------------ disk managers

TEST_F(table_forms, DiskManagerTypeHidesThePartitionsAndBlocksWrites) {
  const std::string path = make("start=2048,size=8192,type=42\nstart=10240,size=8192,type=83\n");
  const std::string before = read_bytes(path, 0, 512);
  walked_image image(path);
  EXPECT_EQ(image.disk->overlay_type(), 0x42);
  table_holder* root = image.disk->root_table();
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->was_read());
  for (holder* h = image.disk->first_holder; h; h = h->next) EXPECT_FALSE(h->is_partition());
  // A table never read is never written over.
  root->set_dirty(true);
  EXPECT_FALSE(image.layout(RELAYOUT_WRITE));
  EXPECT_NE(root->flags & TABLE_WRITE_ERROR, 0u);
  EXPECT_EQ(read_bytes(path, 0, 512), before);
}

// ------------------------------------------------------------------ GPT disks

TEST_F(table_forms, ProtectiveMbrOfAGptDiskIsNeverWrittenOver) {
  // sfdisk's protective MBR: one 0xEE entry from sector 1 to the end, no
  // boot flag.
  const std::string path = dir.file("gpt.img");
  ASSERT_EQ(run_tool({"truncate", "-s", "64M", path}).exit_code, 0);
  ASSERT_EQ(run_tool({"sfdisk", "-q", path}, "label: gpt\nstart=2048, size=40960, type=linux\n").exit_code, 0);
  const std::string before = read_bytes(path, 0, 64 * 512);
  {
    walked_image image(path);
    table_holder* root = image.disk->root_table();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->was_read());
    EXPECT_TRUE(disk_guards_gpt(image.disk));
    // A forced rewrite would make the protective entry active; it is
    // refused, and the MBR with the GPT behind it stays as it is.
    EXPECT_FALSE(image.rewrite_all());
    EXPECT_NE(root->flags & TABLE_WRITE_ERROR, 0u);
  }
  const std::string after = read_bytes(path, 0, 64 * 512);
  EXPECT_TRUE(after == before) << "the boot flag of the protective entry: " << int(uint8_t(after[0x1BE]));
  EXPECT_EQ(run_tool({"sfdisk", "--verify", path}).exit_code, 0);
}

TEST_F(table_forms, AnMbrWithoutProtectiveEntryGuardsNothing) {
  walked_image image(make("start=2048,size=8192,type=ef\n"));
  EXPECT_FALSE(disk_guards_gpt(image.disk));
  EXPECT_TRUE(image.rewrite_all());
}

TEST_F(table_forms, RelocatedMbrIsReadAndWrittenInSectorOne) {
  const std::string path = make(standard_layout);
  const sfdisk_table expected = sfdisk_read(path);
  // The disk manager keeps the real MBR in sector 1 and its own in sector 0.
  const std::string real_mbr = read_bytes(path, 0, 512);
  write_bytes(path, 512, real_mbr);
  write_bytes(path, 0x1BE + 48, entry_bytes(0, 0x55, 1, 62));
  const std::string manager_mbr = read_bytes(path, 0, 512);
  {
    walked_image image(path);
    EXPECT_TRUE(image.disk->mbr_relocated());
    EXPECT_EQ(image.disk->overlay_type(), 0);
    EXPECT_EQ(engine_view(image.disk), expected) << describe(engine_view(image.disk));
    image.disk->root_table()->slots[1].entry.type = 0x82;
    ASSERT_TRUE(image.rewrite_all());
  }
  EXPECT_EQ(read_bytes(path, 0, 512), manager_mbr);
  const std::string written = read_bytes(path, 512, 512);
  EXPECT_EQ(uint8_t(written[0x1BE + 16 + 4]), 0x82);
  EXPECT_EQ(written.substr(0, 0x1BE), real_mbr.substr(0, 0x1BE));
}

// ------------------------------------------------------------------ malformed chains

// Sectors of the standard layout's second and last EBRs and the extended
// base.
constexpr uint32_t middle_ebr = 69632;
constexpr uint32_t last_ebr = 79872;
constexpr uint32_t extended_base = 51200;

struct chain_case {
  const char* name;
  uint32_t link_target;  // where the last EBR's new link points
};

class table_forms_chain : public table_forms, public testing::WithParamInterface<std::tuple<chain_case, uint32_t>> {};

TEST_P(table_forms_chain, LoopingLinkEndsTheWalk) {
  const auto& [c, mode] = GetParam();
  const std::string path = make(standard_layout);
  write_bytes(path, last_ebr * 512ull + 0x1BE + 16, entry_bytes(0, 0x05, c.link_target - extended_base, 2048));
  const std::string target_before = read_bytes(path, c.link_target * 512ull, 512);
  walked_image image(path, "", mode);
  const bool collapsed = mode != 0;
  if (mode == RELAYOUT_READ_ONLY) image.layout(RELAYOUT_COLLAPSE);
  // The five partitions are read once each. The looping link ends in one
  // empty table that was not read and overlaps the table it names; a walk
  // that collapses takes the link out of the last EBR instead.
  uint32_t partitions = 0, tables = 0;
  table_holder* looped = nullptr;
  table_holder* last = nullptr;
  for (holder* h = image.disk->first_holder; h; h = h->next) {
    if (h->is_partition()) ++partitions;
    if (!h->is_table()) continue;
    ++tables;
    if (!h->was_read()) looped = static_cast<table_holder*>(h);
    if (h->first_sector == last_ebr) last = static_cast<table_holder*>(h);
  }
  EXPECT_EQ(partitions, 5u);
  ASSERT_NE(last, nullptr);
  if (collapsed) {
    EXPECT_EQ(tables, 4u);
    EXPECT_EQ(looped, nullptr);
    EXPECT_EQ(last->slots[1].entry.type, 0);
    EXPECT_TRUE(last->is_dirty());
    // The rewrite ends the chain at the last EBR for every reader.
    EXPECT_TRUE(image.layout(RELAYOUT_WRITE));
    EXPECT_EQ(ebr_chain(path), (std::vector<uint64_t>{extended_base, middle_ebr, last_ebr}));
    std::string verify;
    EXPECT_TRUE(sfdisk_verify(path, &verify)) << verify;
  } else {
    EXPECT_EQ(tables, 5u);
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(looped->first_sector, c.link_target);
    EXPECT_NE(looped->flags & HOLDER_OVERLAP, 0u);
    // A rewrite that would write the loop is not made.
    looped->set_dirty(true);
    EXPECT_FALSE(image.layout(RELAYOUT_WRITE));
  }
  // The sector the link named is left alone (unless it is the last EBR's
  // own, which the collapse rewrote).
  if (!collapsed || c.link_target != last_ebr) {
    EXPECT_EQ(read_bytes(path, c.link_target * 512ull, 512), target_before);
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, table_forms_chain,
                         testing::Combine(testing::Values(chain_case{"SelfLinked", last_ebr},
                                                          chain_case{"BackToTheFirstEbr", extended_base}),
                                          testing::Values(uint32_t(RELAYOUT_READ_ONLY), uint32_t(0),
                                                          uint32_t(RELAYOUT_COLLAPSE))),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_mode" +
                                  std::to_string(std::get<1>(info.param));
                         });

TEST_F(table_forms, OverlongChainIsCutAtTheDepthLimit) {
  // 300 EBRs in a row, each with a 3-sector logical partition right after it.
  const std::string path = dir.file("long.img");
  ASSERT_EQ(run_tool({"truncate", "-s", "8M", path}).exit_code, 0);
  constexpr uint32_t base = 2048, ebrs = 300;
  std::string mbr = table_sector_bytes({entry_bytes(0, 0x05, base, 4 * ebrs)});
  write_bytes(path, 0, mbr);
  for (uint32_t k = 0; k < ebrs; ++k) {
    std::vector<std::string> entries{entry_bytes(0, 0x83, 1, 3)};
    if (k + 1 < ebrs) entries.push_back(entry_bytes(0, 0x05, 4 * (k + 1), 4));
    write_bytes(path, (base + 4ull * k) * 512, table_sector_bytes(entries));
  }
  walked_image image(path, "", RELAYOUT_READ_ONLY);
  ASSERT_NE(image.disk, nullptr);
  image.disk->destroy_tables();
  EXPECT_FALSE(walk_tables(image.disk, WALK_READ_ONLY, nullptr, nullptr, nullptr));
  image.layout(RELAYOUT_COLLAPSE);
  // The MBR, the EBRs down to the limit and one cut table below them, the
  // rest of the extended partition behind it unreadable.
  uint32_t tables = 0, partitions = 0, cut = 0, unreadable = 0;
  for (holder* h = image.disk->first_holder; h; h = h->next) {
    tables += h->is_table();
    partitions += h->is_partition();
    if (h->is_table() && (h->flags & TABLE_READ_ERROR)) {
      ++cut;
      EXPECT_EQ(h->first_sector, base + 4 * (max_table_depth - 1));
    }
    if (h->is_unreadable()) {
      ++unreadable;
      EXPECT_EQ(h->first_sector, base + 4 * (max_table_depth - 1) + 1);
      EXPECT_EQ(h->end_sector(), base + 4 * ebrs);
    }
  }
  EXPECT_EQ(tables, max_table_depth + 1);
  EXPECT_EQ(partitions, max_table_depth - 1);
  EXPECT_EQ(cut, 1u);
  EXPECT_EQ(unreadable, 1u);
}

TEST_F(table_forms, EbrPastTheEndOfTheDiskIsAReadError) {
  const std::string path = make(standard_layout);
  // 64 MiB hold 131072 sectors; the link names sector 200000.
  write_bytes(path, last_ebr * 512ull + 0x1BE + 16, entry_bytes(0, 0x05, 200000 - extended_base, 2048));
  walked_image image(path);
  uint32_t partitions = 0;
  for (holder* h = image.disk->first_holder; h; h = h->next) {
    partitions += h->is_partition();
    EXPECT_LE(h->end_sector(), uint64_t(image.disk->last_sector) + 1) << h->first_sector;
  }
  EXPECT_EQ(partitions, 5u);
  // The table stays in the tree, below the last EBR, but is no region of
  // the disk.
  table_holder* last = nullptr;
  walk_tables(
      image.disk, WALK_READ_ONLY, nullptr,
      [](table_walker&, holder* h, void* arg) {
        if (h->is_table() && h->first_sector == last_ebr)
          *static_cast<table_holder**>(arg) = static_cast<table_holder*>(h);
      },
      &last);
  ASSERT_NE(last, nullptr);
  holder* beyond = last->slots[1].region;
  ASSERT_NE(beyond, nullptr);
  EXPECT_EQ(beyond->first_sector, 200000u);
  EXPECT_NE(beyond->flags & TABLE_READ_ERROR, 0u);
  EXPECT_FALSE(beyond->was_read());
  image.disk->destroy_tables();
  EXPECT_FALSE(walk_tables(image.disk, 0, nullptr, nullptr, nullptr));
}

TEST_F(table_forms, TableWithoutSignatureIsEmpty) {
  const std::string path = make(standard_layout);
  write_bytes(path, 0x1FE, std::string(2, '\0'));
  walked_image image(path);
  table_holder* root = image.disk->root_table();
  EXPECT_TRUE(root->was_read());
  EXPECT_NE(root->flags & TABLE_NO_SIGNATURE, 0u);
  for (const slot_record& rec : root->slots) EXPECT_EQ(rec.entry.type, 0);
  EXPECT_EQ(image.disk->first_holder, root);
  // Everything after the MBR is one free region.
  ASSERT_NE(image.disk->first_holder->next, nullptr);
  EXPECT_TRUE(image.disk->first_holder->next->is_free());
  EXPECT_EQ(image.disk->first_holder->next->next, nullptr);
  EXPECT_EQ(image.disk->disk_signature(), 0u);
}

TEST_F(table_forms, EbrWithoutSignatureEndsTheChainThere) {
  const std::string path = make(standard_layout);
  write_bytes(path, 69632 * 512ull + 0x1FE, std::string(2, '\0'));
  walked_image image(path, "", RELAYOUT_READ_ONLY);
  uint32_t logicals = 0;
  table_holder* unsigned_ebr = nullptr;
  walk_tables(
      image.disk, WALK_READ_ONLY, nullptr,
      [](table_walker& w, holder* h, void* arg) {
        if (h->is_table() && h->first_sector == 69632)
          *static_cast<table_holder**>(arg) = static_cast<table_holder*>(h);
      },
      &unsigned_ebr);
  for (const table_holder* t = image.disk->root_table(); t;) {
    const table_holder* next = nullptr;
    for (const slot_record& rec : t->slots) {
      if (!rec.region) continue;
      if (rec.region->is_table())
        next = static_cast<const table_holder*>(rec.region);
      else if (t != image.disk->root_table())
        ++logicals;
    }
    t = next;
  }
  EXPECT_EQ(logicals, 1u);
  ASSERT_NE(unsigned_ebr, nullptr);
  EXPECT_NE(unsigned_ebr->flags & TABLE_NO_SIGNATURE, 0u);
}

}  // namespace
