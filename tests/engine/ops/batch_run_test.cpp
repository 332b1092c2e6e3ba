// The batch over an sfdisk-made image: marks on disks and partitions, the
// estimate records the batch switch shows, and runs handing what is marked
// to an archive writer of the test's own, which can fail where it is told.
#include "engine/ops/archive_writer.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/resizer/error.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Two primaries and two logical partitions.
const char* const layout =
    "x1 : start=2048, size=20000, type=83\n"
    "x2 : start=22048, size=20000, type=7\n"
    "x3 : start=42048, size=44096, type=5\n"
    "x5 : start=44096, size=20000, type=83\n"
    "x6 : start=66144, size=20000, type=83\n";
// Data starts of partitions 1, 2, 5 and 6 in that order, so index 2 is the first logical
// partition; the extended x3 at 42048 is left out because it holds no data of its own.
constexpr uint32_t partition_starts[] = {2048, 22048, 44096, 66144};

// What one write_disk call was given: the geometry from the record, a copy of its count ranges,
// and the batch-disk flag.
struct written_disk {
  uint32_t sector_size, heads, sectors_per_track;
  std::vector<sector_range> ranges;
  bool is_batch_disk;
};

// What one partition write was given; live is true only for partitions that came through
// write_live_partition.
struct written_partition {
  uint32_t first, count;
  uint8_t type;
  bool live;
};

// Records what the run hands it; fails the nth partition it is given (from
// 1; 0 never).
struct writer_log {
  // The log belongs to the test and outlives the writer, so its contents can still be checked
  // after the run has destroyed the writer.
  std::vector<written_disk> disks;
  std::vector<written_partition> partitions;
  bool took_data = false, finished = false, destroyed = false;
};

class recording_writer : public archive_writer {
 public:
  // A fail_at of 0 never matches, because the partition count is at least 1 when note compares it.
  recording_writer(writer_log& log, uint32_t fail_at = 0) : log_(log), fail_at_(fail_at) {}
  ~recording_writer() override { log_.destroyed = true; }

  // Deleting the data runs recorded_data's destructor, which is how the tests see that the batch
  // data reached the writer and was freed.
  void take_batch_data(batch_data* data) override {
    log_.took_data = data != nullptr;
    delete data;
  }
  // The ranges are copied because the pointer is only known to be valid during this call;
  // returning null reports no failure, as in note.
  const char* write_disk(const batch_disk_record& record, stddisk*, const sector_range* ranges, uint32_t count,
                         const cancel_flag*, progress_function, bool is_batch_disk) override {
    log_.disks.push_back({record.sector_size, record.heads, record.sectors_per_track,
                          std::vector<sector_range>(ranges, ranges + count), is_batch_disk});
    return nullptr;
  }
  const char* write_partition(void*, const partition_info& info, const batch_partition_record& record,
                              progress_function, bool) override {
    return note(info, record, false);
  }
  const char* write_live_partition(const partition_info& info, const batch_partition_record& record, progress_function,
                                   bool) override {
    return note(info, record, true);
  }
  void finish() override { log_.finished = true; }

 private:
  // The partition is recorded before the count is compared, so the failing one is logged too. With
  // fail_at 2, the second partition handed over fails and the log holds 2 entries.
  const char* note(const partition_info& info, const batch_partition_record& record, bool live) {
    log_.partitions.push_back({info.first_sector, info.sector_count, record.type, live});
    return log_.partitions.size() == fail_at_ ? resizer::text_read_error : nullptr;
  }
  writer_log& log_;
  uint32_t fail_at_;
};

struct data_log {
  bool destroyed = false;
};
// Sets its data_log's flag when destroyed, so a test can tell when the engine or the writer freed
// it.
struct recorded_data : batch_data {
  explicit recorded_data(data_log& log) : log(log) {}
  ~recorded_data() override { log.destroyed = true; }
  data_log& log;
};

struct reported_error {
  uint32_t disk_id, holder_id, operation, code;
  std::string message;
};
// Kept global because the error callback is a plain function with no context; run clears it before
// each batch.
std::vector<reported_error> errors_seen;
// A null message is stored as an empty string so the record can always be compared.
int note_error(uint32_t disk_id, uint32_t holder_id, uint32_t operation, uint32_t code, const char* message, uint8_t) {
  errors_seen.push_back({disk_id, holder_id, operation, code, message ? message : ""});
  return 0;
}

class batch_runs : public engine_operations {
 protected:
  void SetUp() override {
    // The coverage check below expects this image to span 64 × 2048 sectors.
    sfdisk_make(image("disk.img"), 64, layout);
    start({"disk.img"}, 3);
  }
  void mark_partition(uint32_t number, engine_word mark) {
    select_partition(1, number);
    engine_command(CMD_SET_HOLDER_BATCH_MARK, mark);
  }
  uint32_t id_of(uint32_t number) {
    select_partition(1, number);
    return uint32_t(engine_query(QUERY_HOLDER_ID));
  }
  // The callback is swapped in only around CMD_BATCH_RUN and the previous one is restored
  // afterwards. The writer is passed as a word, and the engine ends up destroying it, as the tests
  // check.
  void run(archive_writer* writer) {
    errors_seen.clear();
    const operation_error_callback_fn previous = set_operation_error_callback(note_error);
    engine_command(CMD_BATCH_RUN, reinterpret_cast<engine_word>(writer));
    set_operation_error_callback(previous);
  }
};

TEST_F(batch_runs, TheMarkedPartitionsGoToTheWriterAndTheirMarksAreCleared) {
  mark_partition(1, 1);
  mark_partition(5, 1);
  // Reads 1 with two partitions marked and 0 after the run, so only whether anything is pending is
  // checked here.
  EXPECT_EQ(engine_query(QUERY_BATCH_PENDING), 1u);
  data_log data;
  // Batch data set before the run is handed to the writer through take_batch_data.
  engine_command(CMD_BATCH_DATA, reinterpret_cast<engine_word>(new recorded_data(data)));
  writer_log log;
  run(new recording_writer(log));
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_TRUE(log.took_data);
  EXPECT_TRUE(data.destroyed);
  EXPECT_TRUE(log.disks.empty());  // the disk itself is not marked
  ASSERT_EQ(log.partitions.size(), 2u);
  EXPECT_EQ(log.partitions[0].first, partition_starts[0]);
  EXPECT_EQ(log.partitions[0].type, 0x83);
  // Partition 5 comes second and keeps its layout size of 20000.
  EXPECT_EQ(log.partitions[1].first, partition_starts[2]);
  EXPECT_EQ(log.partitions[1].count, 20000u);
  EXPECT_FALSE(log.partitions[0].live);
  EXPECT_TRUE(log.finished);
  EXPECT_TRUE(log.destroyed);
  EXPECT_EQ(engine_query(QUERY_BATCH_PENDING), 0u);
  // A batch run only reads the image.
  EXPECT_TRUE(untouched("disk.img"));
}

std::vector<uint32_t> steps_seen;
int note_step(uint32_t code) {
  steps_seen.push_back(code);
  return 0;
}

// Disk mark 2 and a target of 5000; the step callback records one step for the disk, one for each
// of its four partitions, then one for the target.
TEST_F(batch_runs, AMarkedDiskGoesWholeWithTheSectorsOutsideItsPartitions) {
  select_disk(1);
  engine_command(CMD_SET_DISK_BATCH_MARK, 2);
  engine_command(CMD_BATCH_TARGET, 5000);
  writer_log log;
  steps_seen.clear();
  const operation_step_callback_fn previous = set_operation_step_callback(note_step);
  run(new recording_writer(log));
  set_operation_step_callback(previous);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  // The disk, each partition, then the target.
  EXPECT_EQ(steps_seen,
            (std::vector<uint32_t>{CMD_SET_DISK_BATCH_MARK, CMD_SET_HOLDER_BATCH_MARK, CMD_SET_HOLDER_BATCH_MARK,
                                   CMD_SET_HOLDER_BATCH_MARK, CMD_SET_HOLDER_BATCH_MARK, CMD_BATCH_TARGET}));
  ASSERT_EQ(log.disks.size(), 1u);
  // The geometry recorded for the disk is 512-byte sectors, 255 heads and 63 sectors per track.
  EXPECT_EQ(log.disks[0].sector_size, 512u);
  EXPECT_EQ(log.disks[0].heads, 255u);
  EXPECT_EQ(log.disks[0].sectors_per_track, 63u);
  // Every partition of the disk comes with it.
  ASSERT_EQ(log.partitions.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(log.partitions[i].first, partition_starts[i]);
  // With its tables and what lies outside the partitions: together with the
  // partitions, every sector of the disk once.
  uint64_t covered = 0;
  // Worked numbers: 64 × 2048 = 131072 sectors in all, and the four partitions hold 4 × 20000 =
  // 80000, so the disk ranges must cover the other 51072 exactly once.
  for (const sector_range& r : log.disks[0].ranges) covered += r.count;
  for (const written_partition& p : log.partitions) covered += p.count;
  EXPECT_EQ(covered, 64u * 2048);
  ASSERT_FALSE(log.disks[0].ranges.empty());
  // The disk's ranges begin at sector 0, where the MBR is.
  EXPECT_EQ(log.disks[0].ranges[0].first, 0u);
  EXPECT_EQ(engine_query(QUERY_BATCH_PENDING), 0u);
}

TEST_F(batch_runs, ARunStopsAtItsFirstFailureAndReportsThatOne) {
  mark_partition(1, 1);
  mark_partition(2, 1);
  mark_partition(6, 1);
  // Taken before the run because the holder id is what the error report carries.
  const uint32_t failing = id_of(2);
  writer_log log;
  // Partitions are handed over in the order 1, 2, 6, so the second, partition 2, fails and 6 is
  // never reached.
  run(new recording_writer(log, 2));
  EXPECT_EQ(api_error(), API_ERR_BATCH_FAILED);
  // Nothing after the failing partition was handed over, nor finished.
  EXPECT_EQ(log.partitions.size(), 2u);
  // After a failure finish is not called, but the writer is still destroyed.
  EXPECT_FALSE(log.finished);
  EXPECT_TRUE(log.destroyed);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0].disk_id, disk_id(1));
  EXPECT_EQ(errors_seen[0].holder_id, failing);
  EXPECT_EQ(errors_seen[0].operation, uint32_t(CMD_BATCH_RUN));
  // The writer's resizer::text_read_error is reported as ERR_READ, with "Read error" as the
  // message text.
  EXPECT_EQ(errors_seen[0].code, uint32_t(ERR_READ));
  EXPECT_EQ(errors_seen[0].message, "Read error");
  // The written one is done with; the failing one and the rest stay marked.
  select_partition(1, 1);
  // Only the partition that was written has its mark cleared.
  EXPECT_EQ(engine_query(QUERY_HOLDER_BATCH_MARK), 0u);
  select_partition(1, 2);
  EXPECT_EQ(engine_query(QUERY_HOLDER_BATCH_MARK), 1u);
  select_partition(1, 6);
  EXPECT_EQ(engine_query(QUERY_HOLDER_BATCH_MARK), 1u);
}

TEST_F(batch_runs, ARunNeedsAWriter) {
  run(nullptr);
  // A null writer is refused with API_ERR_NO_ARGUMENT.
  EXPECT_EQ(api_error(), API_ERR_NO_ARGUMENT);
}

TEST_F(batch_runs, TheBatchSwitchShowsTheEstimatesOfWhatIsMarked) {
  select_disk(1);
  engine_command(CMD_SET_DISK_BATCH_MARK, 1);
  mark_partition(2, 3);
  engine_command(CMD_BATCH_TARGET, 5000);
  engine_command(CMD_BATCH_ACTIVE, 1);
  EXPECT_EQ(engine_query(QUERY_BATCH_ACTIVE), 1u);
  // The disk, its four partitions and the target.
  ASSERT_EQ(engine_query(QUERY_PENDING_COUNT), 6u);
  engine_command(CMD_VIEW_NEXT, 0);
  EXPECT_EQ(engine_query(QUERY_VIEW_CODE), uint32_t(CMD_SET_DISK_BATCH_MARK));
  EXPECT_EQ(engine_query(QUERY_HOLDER_DISK_ID), disk_id(1));
  engine_command(CMD_VIEW_AFTER, 1);
  EXPECT_EQ(engine_query(QUERY_PLUGIN_VALUE), 1u);  // the disk's mark
  std::vector<uint32_t> starts, costs;
  for (int i = 0; i < 4; ++i) {
    engine_command(CMD_VIEW_NEXT, 1);
    EXPECT_EQ(engine_query(QUERY_VIEW_CODE), uint32_t(CMD_SET_HOLDER_BATCH_MARK));
    starts.push_back(uint32_t(engine_query(QUERY_HOLDER_START)));
    costs.push_back(uint32_t(engine_query(QUERY_VIEW_COST)));
  }
  EXPECT_EQ(starts, std::vector<uint32_t>(std::begin(partition_starts), std::end(partition_starts)));
  // A mark above 1 costs the partition's sectors.
  EXPECT_EQ(costs[1], 20000u);
  engine_command(CMD_VIEW_NEXT, 1);
  EXPECT_EQ(engine_query(QUERY_VIEW_CODE), uint32_t(CMD_BATCH_TARGET));
  EXPECT_EQ(engine_query(QUERY_VIEW_COST), 5000u);

  engine_command(CMD_BATCH_ACTIVE, 0);
  // Switching the batch off empties the pending list and leaves partition 2 where it was.
  EXPECT_EQ(engine_query(QUERY_PENDING_COUNT), 0u);
  select_partition(1, 2);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), partition_starts[1]);
}

TEST_F(batch_runs, AResetClearsTheMarksAndFreesTheData) {
  mark_partition(1, 2);
  select_disk(1);
  engine_command(CMD_SET_DISK_BATCH_MARK, 1);
  engine_command(CMD_BATCH_TARGET, 7);
  data_log data;
  engine_command(CMD_BATCH_DATA, reinterpret_cast<engine_word>(new recorded_data(data)));
  // A reset clears the partition and disk marks, sets the target back to 0 and frees the batch
  // data.
  engine_command(CMD_BATCH_RESET, 0);
  EXPECT_TRUE(data.destroyed);
  EXPECT_EQ(engine_query(QUERY_BATCH_PENDING), 0u);
  EXPECT_EQ(engine_query(QUERY_BATCH_TARGET), 0u);
  EXPECT_EQ(engine_query(QUERY_DISK_BATCH_MARK), 0u);
  // Replaced data goes too.
  data_log first, second;
  engine_command(CMD_BATCH_DATA, reinterpret_cast<engine_word>(new recorded_data(first)));
  // Setting new data destroys the data it replaces, and setting 0 frees the current data.
  engine_command(CMD_BATCH_DATA, reinterpret_cast<engine_word>(new recorded_data(second)));
  EXPECT_TRUE(first.destroyed);
  EXPECT_FALSE(second.destroyed);
  engine_command(CMD_BATCH_DATA, 0);
  EXPECT_TRUE(second.destroyed);
}

}  // namespace
