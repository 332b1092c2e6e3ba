// Filling blocks on image drives behind a drive that counts writes: inside
// a sector one undoable edit, across sectors every sector written once with
// the bytes outside the block kept, unsaved edits asked about, a failing
// write reported, and nothing on a drive without the access flag.
#include "editor/core/block_fill.h"

#include "editor/support/counting_disk.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/recorded_report.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Sectors of 512 bytes; 400 of them leave room for the 301-sector case that runs from sector 30 to
// 330.
constexpr uint32_t S = 512;
constexpr uint32_t sectors = 400;

// The cursor is the block's end at (s2, o2) and the previous position its start at (s1, o1); both
// ends belong to the block, so block(&d, 8, 30, 8, 59) covers the 30 bytes 30..59.
disk_position block(stddisk* d, uint32_t s1, uint32_t o1, uint32_t s2, uint32_t o2) {
  disk_position b = at(d, s2, o2);
  b.previousSector = s1;
  b.previousOffset = o1;
  return b;
}

std::string wholeImage(const image_drives& drives) { return dd_read(drives.path("disk.img"), S, 0, sectors); }

class block_fill : public editor_test {};

}  // namespace

TEST_F(block_fill, InsideASectorIsUndoneByOneUndo) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  counting_disk d(drives.disk(1));
  const std::string original = drives.sector("disk.img", S, 8);
  sector_buffer* buffer = qv_bufferForPosition(at(&d, 8, 0));
  disk_position b = block(&d, 8, 30, 8, 59);
  // The start's pane is what the undo below puts the cursor back into.
  b.previousPane = PANE_CHAR;
  ASSERT_TRUE(qv_fillBlock(b, 0xEE));
  EXPECT_EQ(buffer->undoCount(), 1u);
  EXPECT_EQ(bytes_of(buffer->data() + 30, 30), std::string(30, '\xEE'));
  EXPECT_EQ(bytes_of(buffer->data(), 30), original.substr(0, 30));
  // A fill inside one cached sector stays in the cache as an edit and reaches no disk.
  EXPECT_EQ(d.totalWrites(), 0u);
  disk_position cursor = at(&d, 8, 59);
  ASSERT_TRUE(buffer->undoLast(cursor));
  EXPECT_EQ(cursor.offset, 30u) << "back on the block's first byte";
  EXPECT_EQ(cursor.pane, PANE_CHAR);
  EXPECT_EQ(bytes_of(buffer->data(), S), original);
  // Not cached: nothing.
  EXPECT_FALSE(qv_fillBlock(block(&d, 9, 0, 9, 3), 1));
}

TEST_F(block_fill, AcrossSectorsWritesEachSectorOnceAndKeepsTheRest) {
  struct Case {
    const char* name;
    uint32_t s1, o1, s2, o2;
  };
  const Case cases[] = {
      {"inside the first and the last sector", 10, 500, 13, 10},
      {"whole sectors", 20, 0, 22, S - 1},
      {"more than one batch of whole sectors", 30, 1, 330, S - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image_drives drives({"disk.img"}, uint64_t(sectors) * S);
    counting_disk d(drives.disk(1));
    std::string expected = wholeImage(drives);
    // Absolute byte positions: for the first case, 10 * 512 + 500 = 5620 to 13 * 512 + 10 = 6666,
    // so 1047 bytes are filled.
    const uint64_t from = uint64_t(c.s1) * S + c.o1, to = uint64_t(c.s2) * S + c.o2;
    expected.replace(from, to - from + 1, std::string(to - from + 1, '\xAB'));
    ASSERT_TRUE(qv_fillBlock(block(&d, c.s1, c.o1, c.s2, c.o2), 0xAB));
    EXPECT_TRUE(wholeImage(drives) == expected);
    std::set<uint32_t> touched;
    for (uint32_t s = c.s1; s <= c.s2; ++s) touched.insert(s);
    EXPECT_EQ(d.writtenSectors(), touched);
    // Equal counts with the set of sectors mean no sector was written twice.
    EXPECT_EQ(d.totalWrites(), touched.size());
    // Called before the next case builds a new drive.
    qv_closeEditorLists();
  }
}

TEST_F(block_fill, AsksAboutUnsavedEditsInTheBlock) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  counting_disk d(drives.disk(1));
  const std::string before = wholeImage(drives);
  // With no answers queued, the prompt cancels.
  scripted_prompt prompt;
  sector_buffer* edited = qv_bufferForPosition(at(&d, 11, 0));
  ASSERT_TRUE(edited->setByte(at(&d, 11, 4), 4, 0x11, true));
  // Cancel: nothing written, the edit kept.
  EXPECT_FALSE(qv_fillBlock(block(&d, 10, 0, 12, 7), 0));
  // The edited sectors inside the block are asked about together; only sector 11 holds an edit.
  EXPECT_EQ(prompt.asked_together, (std::vector<std::vector<uint32_t>>{{11}}));
  EXPECT_EQ(d.totalWrites(), 0u);
  EXPECT_TRUE(edited->isModified());
  // No: the edit goes, the block is filled.
  prompt.answers.push_back(SAVE_ANSWER_DISCARD);
  ASSERT_TRUE(qv_fillBlock(block(&d, 10, 0, 12, 7), 0));
  EXPECT_FALSE(edited->isModified());
  // Sectors 10 and 11 in full plus bytes 0..7 of sector 12: 2 * 512 + 8 bytes.
  EXPECT_EQ(wholeImage(drives).substr(10 * S, 2 * S + 8), std::string(2 * S + 8, '\0'));
  // From byte 8 of sector 12 on, the image is as it was.
  EXPECT_EQ(wholeImage(drives).substr(12 * S + 8), before.substr(12 * S + 8));
}

TEST_F(block_fill, FailingWriteIsReportedAndStopsTheFill) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  counting_disk d(drives.disk(1));
  recorded_report report;
  // Sectors 12, 13 and 14 are written before the failure; no sector after 15 is tried.
  d.failing_writes = {15};
  EXPECT_FALSE(qv_fillBlock(block(&d, 12, 0, 40, 9), 0x77));
  EXPECT_EQ(report.said, std::vector<std::string>{"write 15"});
  EXPECT_EQ(d.writtenSectors(), (std::set<uint32_t>{12, 13, 14}));
}

TEST_F(block_fill, NothingWithoutTheAccessFlag) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  counting_disk d(drives.disk(1));
  // With the access flag cleared, neither a fill inside one sector nor one across sectors does
  // anything.
  d.exclusive = 0;
  qv_bufferForPosition(at(&d, 8, 0));
  EXPECT_FALSE(qv_fillBlock(block(&d, 8, 0, 8, 9), 1));
  EXPECT_FALSE(qv_fillBlock(block(&d, 8, 0, 20, 9), 1));
  EXPECT_EQ(d.totalWrites(), 0u);
  // The refused fill inside sector 8 left no undo step in its cached buffer.
  EXPECT_EQ(qv_bufferAt(&d, 8)->undoCount(), 0u);
}
