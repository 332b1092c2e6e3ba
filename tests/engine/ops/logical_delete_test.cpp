// Deleting a logical partition, each of a chain's in turn, with the journal
// off and committed, on a drive of 16 heads and 32 sectors per track whose
// partitions have every sector marked: the command and the commit answer
// done, the image's tables name every other partition where it was and no
// more, they keep the rules of MBR tables (and sfdisk --verify finds no
// fault), every other partition holds its data whole, and the model is what
// a fresh start reads.
//
// The layouts: two primaries 83h at 2048+8192 and 12288+4096, an extended
// partition 05h at 16384+32768 of logical partitions 83h of 4064 sectors,
// each a track behind its EBR, as a tool that counts each link of the chain
// up to the next EBR writes them (the last link up to its logical
// partition's end): the engine counts a link up to the end of the logical
// partition it links, and holds such a link so without writing it while no
// command changes its table. The extended partition shrinks with its last
// logical partition deleted, and a link the disk holds past the new end
// lies outside it unless its table is written too.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/crafted_tables.h"
#include "engine/support/marked_changes.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint64_t image_bytes = 32ull << 20;

// Three logicals at 16416, 22560 and 28704, their EBRs at 16384, 22528 and
// 28672: the first EBR links the second by 22528+6144, up to the third.
const std::vector<crafted_table> three_logicals_linked_to_the_next = {
    {0, {{0x83, 2048, 8192}, {0x83, 12288, 4096}, {0x05, 16384, 32768}}},
    {16384, {{0x83, 32, 4064}, {0x05, 6144, 6144}}},
    {22528, {{0x83, 32, 4064}, {0x05, 12288, 4096}}},
    {28672, {{0x83, 32, 4064}}},
};

// The first two of them: the one link, 22528+4096, ends with the last
// logical partition.
const std::vector<crafted_table> two_logicals_linked_to_the_next = {
    {0, {{0x83, 2048, 8192}, {0x83, 12288, 4096}, {0x05, 16384, 32768}}},
    {16384, {{0x83, 32, 4064}, {0x05, 6144, 4096}}},
    {22528, {{0x83, 32, 4064}}},
};

struct layout {
  std::string name;
  const std::vector<crafted_table>* tables;  // null: script
  const char* script;
  uint32_t logicals;
};

const std::vector<layout>& layouts() {
  static const std::vector<layout> all = {
      {"ThreeLogicals", &three_logicals_linked_to_the_next, nullptr, 3},
      {"TwoLogicals", &two_logicals_linked_to_the_next, nullptr, 2},
      {"ThreeLogicalsBySfdisk", nullptr, three_logicals_after_primaries, 3},
  };
  return all;
}

struct delete_case {
  const layout* on;
  uint32_t number;  // the logical partition deleted
  bool journal;
  friend void PrintTo(const delete_case& c, std::ostream* os) {
    *os << c.on->name << " " << c.number << (c.journal ? " committed" : " at once");
  }
};

// Each logical partition of each layout, with the journal off and on.
std::vector<delete_case> delete_cases() {
  std::vector<delete_case> cases;
  for (const layout& l : layouts())
    for (uint32_t n = 5; n < 5 + l.logicals; ++n)
      for (bool journal : {false, true}) cases.push_back({&l, n, journal});
  return cases;
}

std::string delete_case_name(const testing::TestParamInfo<delete_case>& info) {
  const delete_case& c = info.param;
  return c.on->name + "Deleting" + std::to_string(c.number) + (c.journal ? "Committed" : "AtOnce");
}

// Where a partition is and what it is, without the number it has.
struct placed {
  uint64_t start, size;
  uint32_t type;
  friend bool operator==(const placed&, const placed&) = default;
  friend void PrintTo(const placed& p, std::ostream* os) {
    *os << p.start << "+" << p.size << " " << std::hex << p.type << std::dec;
  }
};

std::vector<placed> places_of(const std::vector<seen_partition>& partitions) {
  std::vector<placed> places;
  for (const seen_partition& p : partitions) places.push_back({p.start, p.size, p.type});
  return places;
}

class logical_delete : public marked_changes, public testing::WithParamInterface<delete_case> {
 protected:
  void begin() {
    const layout& l = *GetParam().on;
    if (l.tables)
      make_tables(*l.tables, image_bytes, 512);
    else
      make(l.script);
    start_engine(GetParam().journal ? journal_on : journal_off);
  }
};

TEST_P(logical_delete, DeletesItAloneAndLeavesSoundTables) {
  const delete_case& c = GetParam();
  begin();
  const std::vector<seen_partition> before = partitions_on_image();
  ASSERT_EQ(before.size(), 2 + c.on->logicals);
  std::vector<seen_partition> others = before;
  std::erase_if(others, [&](const seen_partition& p) { return p.number == c.number; });
  ASSERT_EQ(others.size(), before.size() - 1);

  select_partition(1, c.number);
  engine_command(CMD_DELETE, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE) << "at the command";
  if (c.journal) {
    engine_commit();
    EXPECT_EQ(api_error(), API_ERR_NONE) << "at the commit";
    EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), 0u);
  }

  const std::string path = image("disk.img");
  EXPECT_EQ(places_of(partitions_on_image()), places_of(others));
  std::vector<placed> dumped = places_of(dumped_partitions(path));
  EXPECT_EQ(dumped, places_of(others)) << "as sfdisk reads the image";
  EXPECT_EQ(table_rule_breach(path), "");
  std::string verified;
  EXPECT_TRUE(sfdisk_verify(path, &verified)) << verified;
  // The logical partitions left lie inside the extended partition, which
  // still starts where it did.
  const sfdisk_table read = sfdisk_read(path);
  const sfdisk_partition* extended = read.find(3);
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->start, 16384u);
  for (const seen_partition& p : others)
    if (p.number >= 5) {
      EXPECT_GE(p.start, extended->start) << p.start;
      EXPECT_LE(p.start + p.size, extended->start + extended->size) << p.start;
    }
  expect_every_partition_whole(others, "after the deletion");
  expect_model_as_on_disk("after the deletion");
}

INSTANTIATE_TEST_SUITE_P(EachLogical, logical_delete, testing::ValuesIn(delete_cases()), delete_case_name);

// The last of three logical partitions deleted, its link from the first EBR
// counted up to the next EBR on the disk: the extended partition shrinks,
// and the first EBR is written with its link cut to the second's logical
// partition before the MBR ends the extended partition there. The device
// takes no write after the k-th, for each k up to the writes of the
// deletion: at every step the tables keep the rules, name each partition
// whole, and name the deleted one or not.
class dying_device_delete : public marked_changes, public testing::WithParamInterface<bool> {
 protected:
  std::vector<seen_partition> begin() {
    engine_.reset();
    make_tables(three_logicals_linked_to_the_next, image_bytes, 512);
    start_engine(GetParam() ? journal_on : journal_off);
    return partitions_on_image();
  }
  uint32_t run() {
    select_partition(1, 7);
    engine_command(CMD_DELETE, 0);
    if (!GetParam()) return api_error();
    EXPECT_EQ(api_error(), API_ERR_NONE);
    engine_commit();
    return api_error();
  }
};

TEST_P(dying_device_delete, EveryStepLeavesSoundTables) {
  begin();
  const uint64_t writes_before = fk_test_write_count(marked_drive_index);
  ASSERT_EQ(run(), API_ERR_NONE);
  const uint64_t writes = fk_test_write_count(marked_drive_index) - writes_before;
  const std::vector<seen_partition> after = partitions_on_image();
  ASSERT_GT(writes, 0u);
  for (uint64_t k = 0; k < writes; ++k) {
    const std::string when = "the device dead after " + std::to_string(k) + " of " + std::to_string(writes) + " writes";
    SCOPED_TRACE(when);
    const std::vector<seen_partition> before = begin();
    std::vector<seen_partition> others = before;
    std::erase_if(others, [](const seen_partition& p) { return p.number == 7; });
    ASSERT_TRUE(fk_test_die_after_writes(marked_drive_index, uint32_t(k)));
    EXPECT_NE(run(), API_ERR_NONE);
    const std::vector<seen_partition> now = partitions_on_image();
    EXPECT_TRUE(now == before || now == after);
    const std::string path = image("disk.img");
    EXPECT_EQ(table_rule_breach(path), "");
    std::string verified;
    EXPECT_TRUE(sfdisk_verify(path, &verified)) << verified;
    expect_every_partition_whole(others, when);
    ASSERT_TRUE(fk_test_mend_sectors(marked_drive_index));
    expect_model_as_on_disk(when);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(JournalOffAndOn, dying_device_delete, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Committed" : "AtOnce"; });

}  // namespace
