// Archive computers over a reader of the test's own: the disks and
// partitions its items describe, in the order of their positions, with the
// attributes and letters of their records; nothing on them changes; the
// sectors of an archived disk (an sfdisk-made image read through the
// reader) with its tables; and no reader is used once it was released.
#include "engine/archive/archive_computer.h"

#include "engine/archive/arc_pln_disk.h"
#include "engine/archive/archive_disk.h"
#include "engine/archive/archive_holder.h"
#include "engine/model/callbacks.h"
#include "engine/ptable/tree_order.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t sector = 512;

// Everything either reader is asked, in order; a call after its release is
// noted as such.
struct reader_log {
  std::vector<std::string> calls;
  uint32_t disk_releases = 0, archive_releases = 0;
  bool disk_used_after_release = false, archive_used_after_release = false;
};

class image_disk_reader final : public archive_disk_reader {
 public:
  image_disk_reader(reader_log& log, std::string sectors) : log_(log), sectors_(std::move(sectors)) {}
  void release(uint32_t flag) override {
    if (log_.disk_releases) log_.disk_used_after_release = true;
    log_.calls.push_back("disk release " + std::to_string(flag));
    ++log_.disk_releases;
  }
  bool transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done) override {
    if (log_.disk_releases) log_.disk_used_after_release = true;
    log_.calls.push_back("disk transfer");
    const uint64_t at = uint64_t(first) * sector, bytes = uint64_t(count) * sector;
    if (operation != IO_READ || at + bytes > sectors_.size()) return false;
    std::memcpy(buffer, sectors_.data() + at, bytes);
    if (done) *done = count;
    return true;
  }

 private:
  reader_log& log_;
  std::string sectors_;
};

struct item {
  bool disk;
  archive_disk_record disk_record;
  archive_partition_record partition_record;
  uint32_t first, count, error;
};

class listed_archive final : public archive_reader {
 public:
  listed_archive(reader_log& log, std::vector<item> items, std::string sectors)
      : log_(log), items_(std::move(items)), disk_reader_(log, std::move(sectors)) {}
  void release(uint32_t flag) override {
    note("release " + std::to_string(flag));
    ++log_.archive_releases;
  }
  uint32_t disk_record(uint32_t index, archive_disk_record& record) override {
    note("disk record " + std::to_string(index));
    record = items_[index].disk_record;
    return 0;
  }
  uint32_t partition_record(uint32_t index, archive_snapshot& snapshot, archive_partition_record& record) override {
    note("partition record " + std::to_string(index));
    const item& i = items_[index];
    record = i.partition_record;
    snapshot.info.first_sector = i.first;
    snapshot.info.sector_count = i.count;
    snapshot.info.block_count = i.count;
    return i.error;
  }
  uint32_t item_count() override {
    note("item count");
    return uint32_t(items_.size());
  }
  bool is_disk(uint32_t index) override {
    note("is disk");
    return items_[index].disk;
  }
  archive_disk_reader* open_disk(uint32_t index) override {
    note("open disk " + std::to_string(index));
    return &disk_reader_;
  }

 private:
  void note(const std::string& call) {
    if (log_.archive_releases) log_.archive_used_after_release = true;
    log_.calls.push_back(call);
  }
  reader_log& log_;
  std::vector<item> items_;
  image_disk_reader disk_reader_;
};

archive_disk_record disk_item(uint32_t position, uint32_t last_sector, const char* model) {
  archive_disk_record r{};
  r.position = position;
  r.last_sector = last_sector;
  r.sectors_per_track = 63;
  r.highest_head = 254;
  r.highest_cylinder = last_sector / (255 * 63);
  r.sector_size = sector;
  r.bios_number_valid = 1;
  r.bios_number = 0x81;
  r.bus_type = 7;
  std::strncpy(r.model, model, sizeof r.model);
  r.has_record = 1;
  return r;
}

archive_partition_record partition_item(uint8_t type, bool active, uint8_t letter, uint32_t number) {
  archive_partition_record r{};
  r.valid = 1;
  r.primary = 1;
  r.active = active;
  r.type = type;
  std::memset(r.letters, 0x7F, sizeof r.letters);
  r.letters[7] = letter;
  r.numbers[0] = number;
  return r;
}

class archive_computers : public engine_operations {
 protected:
  void SetUp() override {
    sfdisk_make(image("local.img"), 32, "start=2048, size=20000, type=83\n");
    archived_ = image("archived.img");
    sfdisk_make(archived_, 16,
                "label-id: 0x0a4c41fe\nstart=2048, size=10000, type=c\nstart=12048, size=8000, type=83\n");
    write_bytes(archived_, 0, std::string(440, '\xA7'));
    // A partition before any disk, a disk at position 2 with a partition, a
    // disk at position 1 whose partition the archive could not read.
    items_ = {
        {false, {}, partition_item(0x07, false, 'D', 1), 2048, 4000, 0},
        {true, disk_item(2, 16 * 2048 - 1, "ARCHIVED  DISK "), {}, 0, 0, 0},
        {false, {}, partition_item(0x0C, true, 'E', 1), 2048, 10000, 0},
        {true, disk_item(1, 8 * 2048 - 1, "FIRST"), {}, 0, 0, 0},
        {false, {}, partition_item(0x83, false, 'F', 1), 2048, 1000, 9},
    };
    start({"local.img"}, 3);
  }
  // The archive computer made current; null when none was made.
  listed_archive* open() {
    reader_ = std::make_unique<listed_archive>(log_, items_, read_bytes(archived_, 0, 16 * 1024 * 1024));
    engine_command(CMD_OPEN_ARCHIVE, reinterpret_cast<engine_word>(reader_.get()));
    return api_error() == API_ERR_NONE ? reader_.get() : nullptr;
  }
  // The disk at that position, with no holder selected.
  archive_disk* disk_at(uint32_t position) {
    engine_command(CMD_SELECT_HOLDER, 0);
    engine_command(CMD_SELECT_DISK_AT, position);
    return dynamic_cast<archive_disk*>(reinterpret_cast<stddisk*>(engine_query(QUERY_DISK)));
  }

  std::string archived_;
  std::vector<item> items_;
  reader_log log_;
  std::unique_ptr<listed_archive> reader_;
};

TEST_F(archive_computers, ItemsBecomeDisksInTheOrderOfTheirPositionsWithTheirPartitions) {
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_IS_ARCHIVE), 1u);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_IS_LOCAL), 0u);
  ASSERT_EQ(engine_query(QUERY_DISK_COUNT), 3u);

  // The partition listed before any disk got an empty disk of its own.
  archive_disk* empty = disk_at(1);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->valid);
  EXPECT_EQ(engine_query(QUERY_DISK_IS_LIVE), 0u);
  EXPECT_EQ(empty->plain_disk_of(), nullptr);

  archive_disk* first = disk_at(2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(engine_query(QUERY_DISK_POSITION), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(engine_query(QUERY_DISK_MODEL))), "FIRST");
  engine_command(CMD_NEXT_HOLDER, 0);
  EXPECT_EQ(engine_query(QUERY_HOLDER_SECTORS), 0u);  // its record had an error
  EXPECT_FALSE(static_cast<archive_holder*>(reinterpret_cast<holder*>(engine_query(QUERY_HOLDER)))->has_valid_record());

  ASSERT_NE(disk_at(3), nullptr);
  EXPECT_EQ(engine_query(QUERY_DISK_POSITION), 2u);
  EXPECT_EQ(engine_query(QUERY_DISK_IS_LIVE), 1u);
  EXPECT_EQ(engine_query(QUERY_DISK_BIOS_NUMBER), 0x81u);
  EXPECT_EQ(engine_query(QUERY_DISK_LAST_SECTOR), 16u * 2048 - 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(engine_query(QUERY_DISK_MODEL))), "ARCHIVED DISK");
  engine_command(CMD_NEXT_HOLDER, 0);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), 2048u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_SECTORS), 10000u);
  EXPECT_EQ(engine_query(QUERY_PARTITION_TYPE), 0x0Cu);
  EXPECT_EQ(engine_query(QUERY_HOLDER_ACTIVE), 1u);
  EXPECT_EQ(engine_query(QUERY_IS_PRIMARY), 1u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_HAS_SNAPSHOT_INFO), 1u);
  EXPECT_EQ(engine_query(QUERY_INFO_BLOCK_COUNT), 10000u);
  EXPECT_EQ(engine_query(QUERY_LETTER), engine_word('E'));
  // The archive's own letter goes before the recorded ones.
  engine_command(CMD_SET_ARCHIVE_LETTER, 'K');
  EXPECT_EQ(engine_query(QUERY_ARCHIVE_LETTER), engine_word('K'));
  EXPECT_EQ(engine_query(QUERY_LETTER), engine_word('K'));
  // Nothing of an archive changes.
  engine_command(CMD_SET_TYPE, 0x83);
  EXPECT_EQ(api_error(), API_ERR_NOT_EXCLUSIVE);
  EXPECT_EQ(engine_query(QUERY_PARTITION_TYPE), 0x0Cu);

  engine_command(CMD_CLOSE_COMPUTER, 0);
  EXPECT_EQ(log_.archive_releases, 1u);
  EXPECT_FALSE(log_.archive_used_after_release);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_IS_LOCAL), 1u);
}

TEST_F(archive_computers, WithoutAReaderThereIsNoArchiveComputer) {
  engine_command(CMD_OPEN_ARCHIVE, 0);
  EXPECT_EQ(api_error(), API_ERR_NO_COMPUTER);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_IS_LOCAL), 1u);
}

TEST_F(archive_computers, TheSectorsOfAnArchivedDiskKeepTheirReaderUntilTheyGo) {
  ASSERT_NE(open(), nullptr);
  const engine_word archive_id = engine_query(QUERY_COMPUTER_ID);
  archive_disk* archived = disk_at(3);
  ASSERT_NE(archived, nullptr);
  arc_pln_disk* plain = archived->plain_disk_of();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(archived->plain_disk_of(), plain);  // made once

  // Its tables are what sfdisk wrote into the image.
  const dump_table t = sfdisk_dump(archived_);
  std::vector<holder*> partitions = partitions_in_walk_order(plain);
  ASSERT_EQ(partitions.size(), t.partitions.size());
  for (size_t i = 0; i < partitions.size(); ++i) {
    EXPECT_EQ(partitions[i]->first_sector, t.partitions[i].start);
    EXPECT_EQ(partitions[i]->sector_count, t.partitions[i].size);
    EXPECT_EQ(partitions[i]->type(), t.partitions[i].type);
    EXPECT_EQ(partitions[i]->unique_id(), 0u);
  }
  // After its first table walk the disk reader is still the plain disk's.
  EXPECT_EQ(log_.disk_releases, 0u);
  std::string mbr(sector, '\0');
  ASSERT_TRUE(plain->transfer(IO_READ, 0, mbr.data(), 1, nullptr));
  EXPECT_EQ(mbr, read_bytes(archived_, 0, sector));

  // The archived disk's boot code is a source for an MBR copy.
  engine_command(CMD_SELECT_DISK_AT, 3);
  const engine_word archived_id = engine_query(QUERY_DISK_ID);
  select_disk(1);
  engine_command(CMD_COPY_MBR, archived_id);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_TRUE(same_bytes(image("local.img"), 0, archived_, 0, 440));

  // Closed, the computer gives the disk reader back, then its own, and
  // neither is called again.
  engine_command(CMD_SELECT_COMPUTER, archive_id);
  engine_command(CMD_CLOSE_COMPUTER, 0);
  EXPECT_EQ(log_.disk_releases, 1u);
  EXPECT_EQ(log_.archive_releases, 1u);
  EXPECT_FALSE(log_.disk_used_after_release);
  EXPECT_FALSE(log_.archive_used_after_release);
  ASSERT_GE(log_.calls.size(), 2u);
  EXPECT_EQ(log_.calls[log_.calls.size() - 2], "disk release 1");
  EXPECT_EQ(log_.calls.back(), "release 1");
}

}  // namespace
