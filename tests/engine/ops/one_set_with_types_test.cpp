// A change of the disk's entries whose type normalisation changes another
// table too (an extended partition that takes, or no longer needs, the LBA
// type) reaches the disk as one set of tables, on a drive of 16 heads and
// 32 sectors per track whose partitions have every sector marked: with the
// MBR taking no write once checked, the change is gone back on whole,
// answered so, and the tables are as they were, byte for byte; the model is
// what a fresh start reads.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/marked_changes.h"
#include "engine/support/operation_images.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct types_case {
  std::string name;
  const char* script;
  uint32_t size_mib;
  std::vector<uint64_t> tables;  // the table sectors of the image
  uint32_t number;               // the partition changed
  uint32_t command;              // CMD_DELETE, or CMD_SET_TYPE with its type
  engine_word argument;
  friend void PrintTo(const types_case& c, std::ostream* os) { *os << c.name; }
};

// Three logical partitions in an extended partition of the LBA type (0Fh)
// that the disk's geometry does not need.
const char* const lba_extended =
    "x2 : start=2048, size=15360, type=f\n"
    "x5 : start=2080, size=4064, type=83\n"
    "x6 : start=6688, size=4064, type=83\n"
    "x7 : start=11296, size=4064, type=83\n";

const std::vector<types_case>& types_cases() {
  static const std::vector<types_case> cases = {
      // Deleting the first logical rewrites its EBR and gives the extended
      // partition its CHS type (05h).
      {"ADeletionGivingTheExtendedItsChsType", lba_extended, 32, {0, 2048, 6687, 11295}, 5, CMD_DELETE, 0},
      // The same extended partition, the type of its first logical changed:
      // its EBR gets the type, the extended partition its CHS type.
      {"ATypeGivingTheExtendedItsChsType", lba_extended, 32, {0, 2048, 6687, 11295}, 5, CMD_SET_TYPE, 0x82},
  };
  return cases;
}

class one_set_with_types : public marked_changes, public testing::WithParamInterface<types_case> {};

TEST_P(one_set_with_types, AFailingMbrTakesTheWholeChangeBack) {
  const types_case& c = GetParam();
  for (const bool journal : {false, true}) {
    const std::string when = journal ? "committed" : "at once";
    SCOPED_TRACE(when);
    engine_.reset();
    make(c.script, c.size_mib);
    start_engine(journal ? journal_on : journal_off);
    const std::string path = image("disk.img");
    auto tables = [&] {
      std::string bytes;
      for (uint64_t sector : c.tables) bytes += sector_of(path, sector);
      return bytes;
    };
    const std::vector<seen_partition> before = partitions_on_image();
    const std::string tables_before = tables();
    ASSERT_TRUE(fk_test_fail_writes(marked_drive_index, 0, 0, 1));
    select_partition(1, c.number);
    engine_command(c.command, c.argument);
    if (journal) {
      EXPECT_EQ(api_error(), API_ERR_NONE) << "at the command";
      engine_commit();
    }
    EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
    EXPECT_EQ(partitions_on_image(), before);
    EXPECT_EQ(tables(), tables_before);
    expect_every_partition_whole(before, when);
    ASSERT_TRUE(fk_test_mend_sectors(marked_drive_index));
    expect_model_as_on_disk(when);
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, one_set_with_types, testing::ValuesIn(types_cases()),
                         [](const testing::TestParamInfo<types_case>& info) { return info.param.name; });

}  // namespace
