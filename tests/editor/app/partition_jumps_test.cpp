// The partition table's jumps on an sfdisk-made disk read by the engine:
// the chain from the master boot record through every extended boot record
// reaches exactly the partitions sfdisk lists; the boot manager's record
// names its boot sector; and a jump is offered only to another sector of
// the opened range, never to a start past the last 32-bit sector.
#include "editor/app/partition_jumps.h"

#include "common/little_endian.h"
#include "engine/local/disk_w.h"
#include "engine/model/disk.h"
#include "engine/support/image_computer.h"
#include "engine/support/image_files.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t sector_bytes = 512;

// Primaries of type 6 and 83, an extended partition of type 0x0F with three
// logicals.
constexpr const char* layout =
    "start=2048, size=32768, type=6\n"
    "start=34816, size=16384, type=83\n"
    "start=51200, size=38912, type=f\n"
    "start=53248, size=16384, type=6\n"
    "start=71680, size=8192, type=83\n"
    "start=81920, size=8192, type=7\n";

class partition_jumps : public testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("disk.img");
    sfdisk_make(path, 48, layout);
    table = sfdisk_read(path);
    ASSERT_TRUE(table.ok);
  }

  std::vector<uint8_t> sector(uint64_t n) const {
    const std::string bytes = dd_read(path, sector_bytes, n, 1);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

  tool_temp_dir dir;
  std::string path;
  sfdisk_table table;
};

}  // namespace

TEST_F(partition_jumps, TheChainOfTablesReachesEveryPartitionSfdiskLists) {
  image_machine machine(path);
  stddisk* disk = machine.disk(1);
  const uint32_t whole = disk->last_sector + 1;

  const std::vector<uint8_t> mbr = sector(0);
  std::vector<uint32_t> reached;
  for (int jump = JUMP_ENTRY_1; jump <= JUMP_ENTRY_3; ++jump) {
    const uint64_t target = qv_jumpTarget(mbr.data(), disk, 0, jump);
    EXPECT_TRUE(qv_jumpOffered(target, 0, 0, whole)) << jump;
    reached.push_back(uint32_t(target));
  }
  EXPECT_FALSE(qv_jumpIsExtended(mbr.data(), JUMP_ENTRY_1));
  EXPECT_TRUE(qv_jumpIsExtended(mbr.data(), JUMP_ENTRY_3)) << "type 0x0F";
  // The empty fourth entry leads back to the table itself.
  EXPECT_EQ(qv_jumpTarget(mbr.data(), disk, 0, JUMP_ENTRY_4), 0u);
  EXPECT_FALSE(qv_jumpOffered(0, 0, 0, whole));

  // Down the extended boot records: the first entry is the logical, the
  // second (type 5, counted from the extended partition) the next record.
  uint32_t ebr = reached.back();
  reached.pop_back();
  for (int guard = 0; guard < 8; ++guard) {
    const std::vector<uint8_t> record = sector(ebr);
    reached.push_back(uint32_t(qv_jumpTarget(record.data(), disk, ebr, JUMP_ENTRY_1)));
    const uint64_t next = qv_jumpTarget(record.data(), disk, ebr, JUMP_ENTRY_2);
    if (!qv_jumpOffered(next, ebr, 0, whole)) break;
    EXPECT_TRUE(qv_jumpIsExtended(record.data(), JUMP_ENTRY_2));
    EXPECT_GT(next, ebr);
    ebr = uint32_t(next);
  }

  std::vector<uint32_t> listed;
  for (const sfdisk_partition& p : table.partitions)
    if (p.type != 0xF) listed.push_back(uint32_t(p.start));
  EXPECT_EQ(reached, listed);
}

TEST_F(partition_jumps, TheBootManagersRecordNamesItsBootSector) {
  std::vector<uint8_t> mbr = sector(0);
  write_le32(mbr.data() + 426, 34816);
  EXPECT_EQ(qv_jumpTarget(mbr.data(), nullptr, 0, JUMP_BOOT_SECTOR), 34816u);
  EXPECT_TRUE(qv_jumpOffered(34816, 0, 0, 98304));
  write_le32(mbr.data() + 426, 0xFFFFFFF0u);
  EXPECT_FALSE(qv_jumpOffered(qv_jumpTarget(mbr.data(), nullptr, 0, JUMP_BOOT_SECTOR), 0, 0, 98304));
}

// A start past the last 32-bit sector, in either entry of an extended boot
// record (the logical one counts from the record, the next record's from
// the extended partition), is no sector of the disk: it is not offered,
// and it does not wrap round to sector 100.
TEST_F(partition_jumps, AStartPastThe32BitSectorsIsNotOffered) {
  image_machine machine(path);
  stddisk* disk = machine.disk(1);
  const uint32_t whole = disk->last_sector + 1;
  const uint32_t ebr = qv_jumpTarget(sector(0).data(), disk, 0, JUMP_ENTRY_3);
  ASSERT_EQ(ebr, 51200u) << "the extended partition sfdisk made";
  constexpr uint64_t past = (uint64_t(1) << 32) + 100;
  struct entry {
    int jump;
    uint32_t base;  // what the entry's relative start counts from
  };
  const entry entries[] = {{JUMP_ENTRY_1, ebr}, {JUMP_ENTRY_2, 51200}};
  for (const entry& e : entries) {
    SCOPED_TRACE(e.jump);
    std::vector<uint8_t> record = sector(ebr);
    write_le32(record.data() + 446 + 16 * e.jump + 8, uint32_t(past - e.base));
    const uint64_t target = qv_jumpTarget(record.data(), disk, ebr, e.jump);
    EXPECT_EQ(target, past);
    EXPECT_FALSE(qv_jumpOffered(target, ebr, 0, whole));
    EXPECT_FALSE(qv_jumpOffered(target, ebr, 0, 0xFFFFFFFFu)) << "not even in the largest range";
  }
}

TEST(PartitionJumpOffers, OnlyAnotherSectorOfTheOpenedRange) {
  struct offer {
    uint32_t target, cursor, first, count;
    bool offered;
  };
  const offer offers[] = {
      {2048, 0, 0, 98304, true},
      {0, 0, 0, 98304, false},             // the cursor's own sector
      {2048, 53248, 53248, 16384, false},  // a partition opened alone
      {53248 + 16383, 53248, 53248, 16384, true},
      {53248 + 16384, 53248, 53248, 16384, false},        // one past its end
      {0xFFFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFF0u, 16, true},  // a range up to the last sector
  };
  for (const offer& o : offers)
    EXPECT_EQ(qv_jumpOffered(o.target, o.cursor, o.first, o.count), o.offered)
        << o.target << " from " << o.cursor << " in " << o.first << "+" << o.count;
}

TEST(PartitionJumpOffers, TheEntryUnderTheCursorByOffset) {
  EXPECT_EQ(qv_entryJumpAt(445), -1);
  EXPECT_EQ(qv_entryJumpAt(446), JUMP_ENTRY_1);
  EXPECT_EQ(qv_entryJumpAt(461), JUMP_ENTRY_1);
  EXPECT_EQ(qv_entryJumpAt(462), JUMP_ENTRY_2);
  EXPECT_EQ(qv_entryJumpAt(509), JUMP_ENTRY_4);
  EXPECT_EQ(qv_entryJumpAt(510), -1);
}
