// Runs of sectors for the block operations: reads that take cached sectors
// (with their unsaved edits) from the cache and the runs between them from
// the disk, read errors, checked writes that drop the cached copies of what
// they wrote, and the one question about unsaved edits before a direct
// write.
#include "editor/core/sector_runs.h"

#include "editor/support/counting_disk.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/recorded_report.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t S = 512;
constexpr uint32_t sectors = 64;

class sector_runs : public editor_test {};

}  // namespace

// Sectors 10..13 with 11 edited: the edited copy of 11, the disk's bytes of
// 10, 12 and 13, in two reads from the disk.
TEST_F(sector_runs, ReadTakesCachedSectorsFromTheCache) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  counting_disk d(drives.disk(1));
  sector_buffer* eleven = qv_bufferForPosition(at(&d, 11, 0));
  ASSERT_TRUE(eleven->setByte(at(&d, 11, 9), 9, 0xCD, true));
  const uint32_t readsBefore = d.read_transfers;
  std::vector<uint8_t> got(4 * S);
  ASSERT_TRUE(qv_readSectors(&d, 10, got.data(), 4));
  EXPECT_EQ(d.read_transfers - readsBefore, 2u);
  std::string expected = dd_read(drives.path("disk.img"), S, 10, 4);
  expected[S + 9] = char(0xCD);
  EXPECT_EQ(bytes_of(got.data(), got.size()), expected);
}

TEST_F(sector_runs, ReadErrorsNameTheSector) {
  image_drives drives({"disk.img?bad=12"}, uint64_t(sectors) * S);
  disk_w* d = drives.disk(1);
  recorded_report report;
  std::vector<uint8_t> got(8 * S);
  EXPECT_FALSE(qv_readSectors(d, 8, got.data(), 8));
  // A cached sector that cannot be read fails the same way.
  qv_bufferForPosition(at(d, 12, 0));
  EXPECT_FALSE(qv_readSectors(d, 12, got.data(), 1));
  EXPECT_EQ(report.said, (std::vector<std::string>{"read 12", "read 12"}));
}

TEST_F(sector_runs, WritesDropTheCachedCopiesTheyWrote) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  counting_disk d(drives.disk(1));
  recorded_report report;
  sector_buffer* cached = qv_bufferForPosition(at(&d, 21, 0));
  cached->data();
  const std::vector<uint8_t> bytes(3 * S, 0x3C);
  ASSERT_TRUE(qv_writeSectors(&d, 20, bytes.data(), 3));
  EXPECT_EQ(cached->diskData(), nullptr) << "read again on next use";
  EXPECT_EQ(bytes_of(cached->data(), S), std::string(S, '\x3C'));
  d.failing_writes = {31};
  EXPECT_FALSE(qv_writeSectors(&d, 30, bytes.data(), 3));
  EXPECT_EQ(report.said, std::vector<std::string>{"write 31"});
  EXPECT_EQ(d.writtenSectors(), (std::set<uint32_t>{20, 21, 22, 30}));
}

// One question for all modified sectors of the range, none for other
// disks' or sectors outside it; without a prompt the answer is Cancel.
TEST_F(sector_runs, SettlingAsksOnceAboutTheModifiedSectorsOfTheRange) {
  image_drives drives({"a.img", "b.img"}, uint64_t(sectors) * S);
  disk_w* a = drives.disk(1);
  disk_w* b = drives.disk(2);
  for (uint32_t s : {4u, 9u, 5u, 20u}) ASSERT_TRUE(qv_bufferForPosition(at(a, s, 0))->setByte(at(a, s, 0), 0, 1, true));
  ASSERT_TRUE(qv_bufferForPosition(at(b, 6, 0))->setByte(at(b, 6, 0), 0, 1, true));
  qv_bufferForPosition(at(a, 7, 0));
  EXPECT_FALSE(qv_settleTouchedSectors(a, 4, 9));
  EXPECT_TRUE(qv_settleTouchedSectors(a, 10, 19));
  {
    scripted_prompt prompt;
    prompt.answers = {SAVE_ANSWER_CANCEL, SAVE_ANSWER_SAVE};
    EXPECT_FALSE(qv_settleTouchedSectors(a, 4, 9));
    EXPECT_TRUE(qv_bufferAt(a, 4)->isModified());
    EXPECT_TRUE(qv_settleTouchedSectors(a, 4, 9));
    EXPECT_EQ(prompt.asked_together, (std::vector<std::vector<uint32_t>>{{4, 9, 5}, {4, 9, 5}}));
    for (uint32_t s : {4u, 5u, 9u}) {
      EXPECT_FALSE(qv_bufferAt(a, s)->isModified());
      EXPECT_EQ(uint8_t(drives.sector("a.img", S, s)[0]), 1u) << "saved";
    }
    EXPECT_TRUE(qv_bufferAt(a, 20)->isModified());
    EXPECT_TRUE(qv_bufferAt(b, 6)->isModified());
  }
  // A sector that cannot be saved is told and stops it.
  ASSERT_TRUE(qv_bufferForPosition(at(a, 21, 0))->setByte(at(a, 21, 0), 0, 2, true));
  a->exclusive = 0;  // every commit fails now
  scripted_prompt prompt;
  prompt.answers = {SAVE_ANSWER_SAVE};
  EXPECT_FALSE(qv_settleTouchedSectors(a, 20, 21));
  EXPECT_EQ(prompt.write_errors, std::vector<uint32_t>{20});
  EXPECT_TRUE(qv_bufferAt(a, 21)->isModified());
}
