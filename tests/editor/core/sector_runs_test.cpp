// Runs of sectors for the block operations: reads that take cached sectors
// (with their unsaved edits) from the cache and the runs between them from
// the disk, read errors, checked writes that drop the cached copies of what
// they wrote, the one flush that ends a block operation's direct writes,
// and the one question about unsaved edits before a direct write.
#include "editor/core/sector_runs.h"

#include "editor/core/block_clipboard.h"
#include "editor/core/block_files.h"
#include "editor/core/block_fill.h"
#include "editor/support/counting_disk.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/recorded_report.h"
#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/loop_device.h"

#include <functional>
#include <set>
#include <string>
#include <unistd.h>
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

namespace {

// A block operation that writes across sectors, in more than one batch: what
// it does on drive 1 (of long_disk sectors, beside the file block.bin of
// file_sectors sectors), and the first sector it writes.
constexpr uint32_t long_disk = 400;
constexpr uint32_t file_sectors = 150;

struct direct_write_case {
  const char* name;
  std::function<bool(disk_w* disk, const std::string& file)> run;
  uint32_t first;
};
void PrintTo(const direct_write_case& c, std::ostream* os) { *os << c.name; }

disk_position blockOf(stddisk* d, uint32_t first, uint32_t last) {
  disk_position b = at(d, last, S - 1);
  b.previousSector = first;
  b.previousOffset = 0;
  return b;
}

class direct_writes : public editor_test, public testing::WithParamInterface<direct_write_case> {};

}  // namespace

// Its writes reach the device: one flush of the drive at its end, however
// many batches it wrote. A flush the drive fails is told as a write error of
// the operation's first sector, and the operation has failed.
TEST_P(direct_writes, EndWithOneFlushOfTheDrive) {
  const direct_write_case& c = GetParam();
  image_drives drives({"disk.img"}, uint64_t(long_disk) * S);
  make_image(drives.path("block.bin"), file_sectors * S);
  disk_w* d = drives.disk(1);
  recorded_report report;
  const uint32_t flushes = fk_test_flush_count(1);
  EXPECT_TRUE(c.run(d, drives.path("block.bin")));
  EXPECT_EQ(fk_test_flush_count(1), flushes + 1);
  EXPECT_TRUE(report.said.empty());
  ASSERT_TRUE(fk_test_fail_flushes(1, true));
  EXPECT_FALSE(c.run(d, drives.path("block.bin")));
  EXPECT_EQ(fk_test_flush_count(1), flushes + 2);
  EXPECT_EQ(report.said, std::vector<std::string>{"write " + std::to_string(c.first)});
}

namespace {

// Plays the windows drawn while a block operation's progress runs: at each
// step the sectors they show are read, as their paint reads them.
class painting_progress : public stand_in_user {
 public:
  explicit painting_progress(std::vector<sector_buffer*> shown) : shown_(std::move(shown)) {}
  void stepProgress() override {
    stand_in_user::stepProgress();
    for (sector_buffer* buffer : shown_) buffer->data();
    ++steps;
  }

  int steps = 0;

 private:
  std::vector<sector_buffer*> shown_;
};

}  // namespace

// A flush that loses what the operation wrote, as a device whose write-back
// fails: a sector it wrote that windows on both names of the disk showed
// while it ran (read from what the kernel then held) shows what the device
// holds afterwards, and a later save of one byte of it writes that byte
// alone.
TEST_P(direct_writes, AfterAFlushThatLostThemTheSectorsShownAreTheDevices) {
  const direct_write_case& c = GetParam();
  image_drives drives({"disk.img", "link.img"}, uint64_t(long_disk) * S, [](const tool_temp_dir& dir) {
    ::unlink(dir.file("link.img").c_str());
    ASSERT_EQ(::link(dir.file("disk.img").c_str(), dir.file("link.img").c_str()), 0);
  });
  make_image(drives.path("block.bin"), file_sectors * S);
  disk_w* d = drives.disk(1);
  disk_w* other = drives.disk(2);
  ASSERT_FALSE(other->exclusive);
  const uint32_t sector = c.first + 1;
  const std::string held = drives.sector("disk.img", S, sector);
  sector_buffer* shown = qv_bufferForPosition(at(d, sector, 0));
  sector_buffer* shownElsewhere = qv_bufferForPosition(at(other, sector, 0));
  recorded_report report;
  painting_progress painting({shown, shownElsewhere});
  ASSERT_TRUE(fk_test_lose_unflushed_writes(1, true));
  EXPECT_FALSE(c.run(d, drives.path("block.bin")));
  ASSERT_TRUE(fk_test_lose_unflushed_writes(1, false));
  EXPECT_GT(painting.steps, 0);
  EXPECT_EQ(report.said, std::vector<std::string>{"write " + std::to_string(c.first)});
  ASSERT_EQ(drives.sector("disk.img", S, sector), held) << "the device lost the writes";
  EXPECT_EQ(bytes_of(shown->data(), S), held);
  EXPECT_EQ(bytes_of(shownElsewhere->data(), S), held) << "under the other name too";

  std::string saved = held;
  saved[16] = char(~held[16]);
  ASSERT_TRUE(shown->setByte(at(d, sector, 16), 16, uint8_t(saved[16]), true));
  EXPECT_TRUE(shown->commit());
  EXPECT_EQ(drives.sector("disk.img", S, sector), saved);
}

INSTANTIATE_TEST_SUITE_P(BlockOperations, direct_writes,
                         testing::Values(direct_write_case{"Fill",
                                                           [](disk_w* d, const std::string&) {
                                                             return qv_fillBlock(blockOf(d, 3, 300), 0x5E);
                                                           },
                                                           3},
                                         direct_write_case{"Paste",
                                                           [](disk_w* d, const std::string&) {
                                                             block_clipboard& clipboard = qv_blockClipboard();
                                                             clipboard.copyFrom(blockOf(d, 2, 150), 0);
                                                             qv_bufferForPosition(at(d, 200, 7));
                                                             return clipboard.pasteAt(at(d, 200, 7));
                                                           },
                                                           200},
                                         direct_write_case{"ReadFromFile",
                                                           [](disk_w* d, const std::string& file) {
                                                             return qv_readBlockFromFile(
                                                                 FXString(icu::UnicodeString::fromUTF8(file)),
                                                                 at(d, 12, 0), 0, file_sectors * S);
                                                           },
                                                           12}),
                         [](const testing::TestParamInfo<direct_write_case>& info) {
                           return std::string(info.param.name);
                         });

// A fill across sectors 900-1300 of a loop device whose write-back fails
// (its image has no room): the fill fails at its flush and the image keeps
// its zeros. A sector of the block that a window showed while the fill
// ran, and one the window comes to afterwards, show what the device holds;
// once there is room, a save of one byte of the first writes that byte
// alone, into its sector and into the other sectors of its page in the
// kernel's cache.
TEST_F(sector_runs, AFailedFillOnALoopDeviceLeavesTheSectorsAsTheDeviceHoldsThem) {
  tool_temp_dir dir;
  loop_device_out_of_room loop(dir.file("full"), 64 << 20);
  if (!loop.ok()) GTEST_SKIP() << "no loop device over a full tmpfs here: " << loop.why();
  const std::string zeros(S, '\0');
  {
    local_drives drives(loop.path());
    ASSERT_EQ(drives.count(), 1u) << drives.scan_messages();
    disk_w* d = drives.disk(1);
    sector_buffer* shown = qv_bufferForPosition(at(d, 1000, 0));
    recorded_report report;
    painting_progress painting({shown});
    EXPECT_FALSE(qv_fillBlock(blockOf(d, 900, 1300), 0x11));
    EXPECT_EQ(report.said, std::vector<std::string>{"write 900"});
    EXPECT_EQ(bytes_of(shown->data(), S), zeros);
    EXPECT_EQ(bytes_of(qv_bufferForPosition(at(d, 1004, 0))->data(), S), zeros) << "a sector come to afterwards";

    ASSERT_TRUE(loop.make_room());
    ASSERT_TRUE(shown->setByte(at(d, 1000, 16), 16, 0x22, true));
    EXPECT_TRUE(shown->commit());
    qv_closeEditorLists();
  }
  std::string expected(401 * S, '\0');
  expected[100 * S + 16] = '\x22';
  EXPECT_TRUE(dd_read(loop.image(), S, 900, 401) == expected) << "the image holds the byte saved, and no byte filled";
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
