// The partition analysis pass of the engine start: records, detail records,
// progress reports and the read-speed measurement, seen through queries.
#include "engine/ops/engine.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/resizer/error.h"
#include "engine/resizer/fs_base.h"
#include "engine/resizer/fs_factory.h"
#include "engine/support/image_engine.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One call of the analysis progress callback, with its arguments in order. The == lets whole
// report sequences be compared.
struct progress_report {
  uint32_t holder_id;
  uint8_t start_pass;
  uint32_t position, total;
  friend bool operator==(const progress_report&, const progress_report&) = default;
};

// Global because the callback is a plain function pointer with no context argument. Cleared by the
// fixture before each test.
std::vector<progress_report> reports;

// Records each report and always returns 0.
int record_progress(uint32_t holder_id, uint8_t start_pass, uint32_t position, uint32_t total) {
  reports.push_back({holder_id, start_pass, position, total});
  return 0;
}

// A file system of a kind the data mover tries before raw sectors: it
// takes a partition whose first sector begins with its mark, and its check
// finds every such partition damaged.
constexpr uint32_t damaged_partition_start = 34816;
// Written at damaged_partition_start by the failing-probe test. damaged_kind::open accepts only a
// partition whose first bytes match it.
const std::string damaged_mark = "DAMAGED";

// Installed in factory slot 1, matching the kind() it reports, only while the engine starts. Only
// a partition carrying the mark can be opened, and then its check always throws the FAT-corrupted
// error.
class damaged_kind final : public resizer::fs_base {
 public:
  uint32_t kind() const override { return 1; }
  void open() override {
    // A 512-byte buffer aligned to 512 for the one-sector read, released with free.
    std::unique_ptr<void, void (*)(void*)> sector(std::aligned_alloc(512, 512), std::free);
    read_sectors(0, 1, sector.get());
    if (std::memcmp(sector.get(), damaged_mark.data(), damaged_mark.size()) != 0)
      throw resizer::Error(resizer::text_invalid_format);
    // After a successful open the block count equals the partition's size.
    block_count_ = size_;
  }
  // The error the failing-probe test expects to find in the partition's record.
  void check(bool, bool, const partition_info*) override { throw resizer::Error(resizer::text_fat_corrupted); }
  void prepare_target(const fs_options&, fs_base*) override {}
  void copy_from(fs_base&) override {}
  void wipe() override {}
  void copy_through_snapshot(fs_base&, resizer::pipeline_lock*) override {}
};

// Installs record_progress for each test and puts back whatever callback was there before.
class analysis : public testing::Test {
 protected:
  void SetUp() override {
    reports.clear();
    previous_ = set_analysis_progress_callback(record_progress);
  }
  void TearDown() override { set_analysis_progress_callback(previous_); }

  // Builds an sfdisk-scripted image of size_mib MiB (100 by default) under the same file name in
  // the test's temp directory.
  std::string image(const char* script, uint32_t size_mib = 100) {
    const std::string path = dir_.file("disk.img");
    sfdisk_make(path, size_mib, script);
    return path;
  }

  // The partitions of the first disk, in region order.
  std::vector<queried_holder> partitions() {
    // Selects the first disk, then walks its holders by the queried disk id, keeping only
    // partitions.
    engine_command(CMD_SELECT_DISK_AT, 1);
    std::vector<queried_holder> out;
    for (const queried_holder& h : walk_disk_holders(uint32_t(engine_query(QUERY_DISK_ID))))
      if (h.partition) out.push_back(h);
    return out;
  }

  tool_temp_dir dir_;
  analysis_progress_callback_fn previous_ = nullptr;
};

// No file-system kind takes these partitions, so each gets raw-sector figures. Block count and
// size both equal the sector count, with one sector per block, no free sectors, kind 0, not
// recognized, and no error. The 16-byte volume id is not all zero.
TEST_F(analysis, EveryPartitionGetsTheRawSectorFigures) {
  engine_over_images engine(image(standard_layout));
  const std::vector<queried_holder> parts = partitions();
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(engine_query(QUERY_FS_DETAIL_COUNT), 5u);
  for (const queried_holder& p : parts) {
    SCOPED_TRACE(p.start);
    engine_command(CMD_SELECT_HOLDER, p.address);
    EXPECT_EQ(engine_query(QUERY_NO_FS_DETAILS), 0u);
    EXPECT_EQ(engine_query(QUERY_FS_KIND), 0u);
    EXPECT_EQ(engine_query(QUERY_INFO_BLOCK_COUNT), p.sectors);
    EXPECT_EQ(engine_query(QUERY_INFO_SIZE_SECTORS), p.sectors);
    EXPECT_EQ(engine_query(QUERY_INFO_SECTORS_PER_BLOCK), 1u);
    EXPECT_EQ(engine_query(QUERY_INFO_FREE_SECTORS), 0u);
    EXPECT_EQ(engine_query(QUERY_FS_RECOGNIZED), 0u);
    EXPECT_EQ(engine_query(QUERY_INFO_ERROR_CODE), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(engine_query(QUERY_INFO_ERROR_TEXT)), "No error");
    const auto* id = reinterpret_cast<const uint8_t*>(engine_query(QUERY_INFO_VOLUME_ID));
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(std::any_of(id, id + 16, [](uint8_t b) { return b != 0; }));
    EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NONE);
  }
}

// One report per partition, in region order, with its unique id, start pass 1, position i and
// total 5. Then an end report with id 0 and position 5.
TEST_F(analysis, EachProbeIsReportedThenTheEnd) {
  engine_over_images engine(image(standard_layout));
  const std::vector<queried_holder> parts = partitions();
  ASSERT_EQ(parts.size(), 5u);
  std::vector<progress_report> expected;
  for (uint32_t i = 0; i < parts.size(); ++i) expected.push_back({parts[i].unique_id, 1, i, 5});
  expected.push_back({0, 1, 5, 5});
  EXPECT_EQ(reports, expected);
}

TEST_F(analysis, NothingIsReportedWithoutPartitions) {
  // A 32 MiB image with only a label and no partitions: not even the end report is sent.
  engine_over_images engine(image("label-id: 0x1\n", 32));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(engine_query(QUERY_FS_DETAIL_COUNT), 0u);
}

TEST_F(analysis, AnotherPassReusesTheRecordsAndTheMeasuredSpeed) {
  engine_over_images engine(image(standard_layout));
  engine_command(CMD_SELECT_DISK_AT, 1);
  // Asking for the speed measures it now, so speed and sectors_read are the values to compare
  // after the second pass.
  const engine_word speed = engine_query(QUERY_DISK_READ_SPEED);
  const engine_word sectors_read = engine_query(QUERY_DISK_SECTORS_READ);
  ASSERT_GT(speed, 1u);
  reports.clear();
  // The command triggers another analysis pass. No report and an unchanged sector count show that
  // no partition was probed again and the speed was not measured again.
  engine_command(CMD_SET_STANDALONE_LETTERS, 1);
  EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_DISK_STANDALONE_LETTERS), 1u);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(engine_query(QUERY_FS_DETAIL_COUNT), 5u);
  EXPECT_EQ(engine_query(QUERY_DISK_READ_SPEED), speed);
  EXPECT_EQ(engine_query(QUERY_DISK_SECTORS_READ), sectors_read);
}

TEST_F(analysis, AfterACommitTheRereadPartitionsTakeTheirDetailsWithoutAProbe) {
  engine_over_images engine(image(standard_layout));
  // Set before the commit. The reread partitions then take their details from the earlier records,
  // with no progress reports.
  engine_command(CMD_NO_COMMIT_REFRESH, 1);
  reports.clear();
  engine_commit();
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(engine_query(QUERY_FS_DETAIL_COUNT), 5u);
  for (const queried_holder& p : partitions()) {
    engine_command(CMD_SELECT_HOLDER, p.address);
    EXPECT_EQ(engine_query(QUERY_NO_FS_DETAILS), 0u) << p.start;
    EXPECT_EQ(engine_query(QUERY_INFO_BLOCK_COUNT), p.sectors) << p.start;
  }
}

// With recorded values on, the start, size, disk id and letter of the last partition are answered
// from its detail record and match the live answers taken before.
TEST_F(analysis, RecordedValuesAnswerFromTheDetailRecord) {
  engine_over_images engine(image(standard_layout));
  const std::vector<queried_holder> parts = partitions();
  ASSERT_FALSE(parts.empty());
  const queried_holder& p = parts.back();
  engine_command(CMD_SELECT_HOLDER, p.address);
  const engine_word live_letter = engine_query(QUERY_LETTER);
  const engine_word disk_id = engine_query(QUERY_HOLDER_DISK_ID);
  engine_command(CMD_USE_RECORDED_VALUES, 1);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), p.start);
  EXPECT_EQ(engine_query(QUERY_HOLDER_SECTORS), p.sectors);
  EXPECT_EQ(engine_query(QUERY_HOLDER_DISK_ID), disk_id);
  EXPECT_EQ(engine_query(QUERY_LETTER), live_letter);
  EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NONE);
  // A free region has no detail record to answer from.
  engine_command(CMD_SELECT_HOLDER, 0);
  // Sector 95000 lies in the free region after the last partition. Its start query answers 0 and
  // sets API_ERR_NO_HOLDER.
  engine_command(CMD_SELECT_HOLDER_AT, 95000);  // after the last partition
  ASSERT_EQ(engine_query(QUERY_IS_FREE), 1u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), 0u);
  EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NO_HOLDER);
  // Turned off so later queries answer live values again.
  engine_command(CMD_USE_RECORDED_VALUES, 0);
}

// The pass reads the partition at 34816 as a file system of a kind of the
// test's own, whose check finds it damaged: the partition keeps that error
// in its record, and the queries answer its code and text; the other
// partitions have none.
TEST_F(analysis, APartitionWhoseProbeFailsKeepsTheDataMoversError) {
  const std::string path = image(standard_layout);
  write_bytes(path, uint64_t(damaged_partition_start) * 512, damaged_mark);
  // A copy of the factory slots, restored right after the engine has started, so the damaged kind
  // takes part in the start's analysis pass only.
  const resizer::fs_factory_slots kinds = resizer::fs_factory_table();
  resizer::fs_factory_table()[1] = [] { return std::unique_ptr<resizer::fs_base>(new damaged_kind); };
  engine_over_images engine(path);
  resizer::fs_factory_table() = kinds;
  const std::vector<queried_holder> parts = partitions();
  ASSERT_EQ(parts.size(), 5u);
  for (const queried_holder& p : parts) {
    SCOPED_TRACE(p.start);
    // Only the partition carrying the mark fails its check. The others keep error code 0 and "No
    // error".
    const bool damaged = p.start == damaged_partition_start;
    engine_command(CMD_SELECT_HOLDER, p.address);
    EXPECT_EQ(engine_query(QUERY_NO_FS_DETAILS), 0u);
    EXPECT_EQ(engine_query(QUERY_INFO_ERROR_CODE), damaged ? engine_word(ERR_FAT_CORRUPTED) : 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(engine_query(QUERY_INFO_ERROR_TEXT)),
                 damaged ? "FAT corrupted" : "No error");
  }
}

}  // namespace

// The start reads no sector for the measurement; the first question for the
// speed measures it, once.
TEST_F(analysis, TheReadSpeedIsMeasuredWhenFirstAskedFor) {
  // The start's sector count is the baseline. The first speed query reads at least 100 sectors. A
  // second query returns the same speed and reads nothing more.
  engine_over_images engine(image(standard_layout));
  engine_command(CMD_SELECT_DISK_AT, 1);
  const engine_word read_at_start = engine_query(QUERY_DISK_SECTORS_READ);
  const engine_word speed = engine_query(QUERY_DISK_READ_SPEED);
  EXPECT_GT(speed, 1u);
  const engine_word read_by_measurement = engine_query(QUERY_DISK_SECTORS_READ) - read_at_start;
  EXPECT_GE(read_by_measurement, 100u) << "the measurement reads at least 100 sectors";
  EXPECT_EQ(engine_query(QUERY_DISK_READ_SPEED), speed);
  EXPECT_EQ(engine_query(QUERY_DISK_SECTORS_READ) - read_at_start, read_by_measurement) << "measured once";
}
