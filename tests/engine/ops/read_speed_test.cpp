// The read-speed measurement: where its reads go, how the rate comes out
// and when it ends.
#include "engine/ops/read_speed.h"

#include "engine/local/disk_w.h"
#include "engine/model/callbacks.h"
#include "engine/support/image_engine.h"
#include "engine/support/image_files.h"
#include "engine/support/tool_run.h"

#include <gtest/gtest.h>

namespace {

// The count itself needs 64 bits: one more sector than a 32-bit sector number can name.
constexpr uint64_t capped_count = 0x100000000ull;  // a disk whose last sector is 0xFFFFFFFF

// One placement: the random number drawn, the disk's sector count and the read's span in sectors,
// with the first sector the read is expected to start at.
struct lba_case {
  const char* name;
  uint32_t random;
  uint64_t count;
  uint32_t span;
  uint32_t lba;
};

void PrintTo(const lba_case& c, std::ostream* os) { *os << c.name; }

class speed_read_place : public testing::TestWithParam<lba_case> {};

TEST_P(speed_read_place, FollowsTheRandomNumberAcrossTheDisk) {
  const lba_case& c = GetParam();
  EXPECT_EQ(speed_read_lba(c.random, c.count, c.span), c.lba);
}

// The expected sectors follow random * (count - span) / random15_max, so the top number lands the
// read flush against the end: 1000 - 512 = 488. A disk no larger than one read has nowhere to
// move, so 100 sectors with a span of 100 always read from 0.
INSTANTIATE_TEST_SUITE_P(Places, speed_read_place,
                         testing::Values(lba_case{"SmallestNumberReadsTheFirstSectors", 0, 1000, 512, 0},
                                         lba_case{"LargestNumberReadsTheLastSectors", random15_max, 1000, 512, 488},
                                         lba_case{"CappedDiskLargestNumber", random15_max, capped_count, 512,
                                                  0xFFFFFE00u},
                                         lba_case{"CappedDiskMiddle", 0x4000, capped_count, 512,
                                                  uint32_t(0x4000ull * (capped_count - 512) / random15_max)},
                                         lba_case{"DiskSmallerThanOneRead", random15_max, 100, 100, 0}),
                         [](const testing::TestParamInfo<lba_case>& info) { return std::string(info.param.name); });

// Each span comes from speed_read_span, as the measurement pairs them, and every 15-bit number is
// tried. The counts 512 and 513 leave no room or one sector of room, and the capped count checks
// that sector numbers near 2^32 do not wrap.
TEST(speed_read_place, EveryNumberKeepsTheReadInsideTheDisk) {
  for (const uint64_t count : {uint64_t(512), uint64_t(513), uint64_t(1000), capped_count - 1, capped_count}) {
    const uint32_t span = speed_read_span(512, count);
    for (uint32_t r = 0; r <= random15_max; ++r)
      ASSERT_LE(uint64_t(speed_read_lba(r, count, span)) + span, count) << count << " " << r;
  }
}

struct span_case {
  const char* name;
  uint32_t sector_size;
  uint64_t count;
  uint32_t span;
};

void PrintTo(const span_case& c, std::ostream* os) { *os << c.name; }

class speed_read_span_sizes : public testing::TestWithParam<span_case> {};

// The span is 256 KiB in sectors: 512 sectors of 512 bytes, or 64 of 4096. A disk smaller than
// that is read whole, and a sector larger than 256 KiB still gives a span of one sector, never
// zero.
TEST_P(speed_read_span_sizes, CoverAQuarterMebibyteOfTheDisk) {
  const span_case& c = GetParam();
  EXPECT_EQ(speed_read_span(c.sector_size, c.count), c.span);
}

INSTANTIATE_TEST_SUITE_P(Spans, speed_read_span_sizes,
                         testing::Values(span_case{"Sectors512", 512, 1000, 512},
                                         span_case{"Sectors4096", 4096, capped_count, 64},
                                         span_case{"CappedDisk", 512, capped_count, 512},
                                         span_case{"DiskSmallerThanOneRead", 512, 100, 100},
                                         span_case{"SectorLargerThanOneRead", 0x80000, 10, 1}),
                         [](const testing::TestParamInfo<span_case>& info) { return std::string(info.param.name); });

// A fixed seed makes the run repeatable. With 100000 draws, reaching within 0x100 of both 0 and
// random15_max shows the generator spans its full range.
TEST(random15_numbers, StayInFifteenBitsAndReachBothEnds) {
  random15 r(12345);
  uint32_t low = random15_max, high = 0;
  for (int i = 0; i < 100000; ++i) {
    const uint32_t v = r.next();
    ASSERT_LE(v, random15_max);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  EXPECT_LT(low, 0x100u);
  EXPECT_GT(high, random15_max - 0x100u);
}

// The callback is a plain function pointer, so the count lives in a global. Answering abort makes
// the first failing read end the measurement.
uint32_t failed_sectors = 0;
int count_failure(uint32_t, int, uint32_t) {
  ++failed_sectors;
  return IO_DECISION_ABORT;
}

class read_speed_measurement : public testing::Test {
 protected:
  void SetUp() override {
    failed_sectors = 0;
    // The previous callback is kept so TearDown can put it back and later tests see the handler
    // they expect.
    previous_ = set_io_error_callback(count_failure);
  }
  void TearDown() override { set_io_error_callback(previous_); }
  tool_temp_dir dir_;
  io_error_callback_fn previous_ = nullptr;
};

TEST_F(read_speed_measurement, ReadsStayInsideASmallDisk) {
  const std::string path = dir_.file("small.img");
  ASSERT_EQ(run_tool({"truncate", "-s", "1M", path}).exit_code, 0);
  local_drives drives(path);
  disk_w* disk = drives.disk(1);
  ASSERT_NE(disk, nullptr);
  // The clock advances 10 ms per reading for as long as this object lives, which makes the elapsed
  // times and the resulting rate exact.
  stepping_disk_clock clock(10);
  measure_read_speed(disk);
  EXPECT_EQ(failed_sectors, 0u);
  EXPECT_GT(disk->read_rate, 1u);
  // A finished measurement leaves speed_start_ms at zero.
  EXPECT_EQ(disk->speed_start_ms, 0u);
}

TEST_F(read_speed_measurement, RateOfLargeReadsDoesNotWrap) {
  const std::string path = dir_.file("large_sectors.img");
  ASSERT_EQ(run_tool({"truncate", "-s", "64M", path}).exit_code, 0);
  local_drives drives(path + "?sector=4096");
  disk_w* disk = drives.disk(1);
  ASSERT_NE(disk, nullptr);
  ASSERT_EQ(disk->sector_size, 4096u);
  // 10 ms per clock reading: the 55th sample is the first at 550 ms, after
  // 55 reads of 64 sectors; 14,417,920 bytes in 550 ms. The product with
  // 1000 does not fit 32 bits.
  stepping_disk_clock clock(10);
  measure_read_speed(disk);
  EXPECT_EQ(failed_sectors, 0u);
  // 14,417,920 × 1000 / 550 = 26,214,400 bytes per second.
  EXPECT_EQ(disk->read_rate, 26214400u);
}

TEST_F(read_speed_measurement, AFailingReadEndsItWithoutARate) {
  const std::string path = dir_.file("bad.img");
  ASSERT_EQ(run_tool({"truncate", "-s", "1M", path}).exit_code, 0);
  // The range 0-2047 covers all 2048 sectors of the 1 MiB image, so the first read fails. One
  // failure is reported, and the rate stays at 1.
  local_drives drives(path + "?bad=0-2047");
  disk_w* disk = drives.disk(1);
  ASSERT_NE(disk, nullptr);
  stepping_disk_clock clock(10);
  measure_read_speed(disk);
  EXPECT_EQ(failed_sectors, 1u);
  EXPECT_EQ(disk->read_rate, 1u);
  EXPECT_EQ(disk->speed_start_ms, 0u);
}

}  // namespace
