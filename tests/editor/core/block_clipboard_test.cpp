// The block clipboard on image drives behind a drive that counts writes:
// what a copy keeps, where a block may be pasted, a paste inside a sector
// as one undo record, pastes across sectors (forwards, backwards onto an
// overlapping target, through more than one window, between disks) checked
// against the image's bytes moved in memory, every target sector written
// once, the save prompt about unsaved edits in the target, and a failing
// write that stops the paste.
#include "editor/core/block_clipboard.h"

#include "editor/support/counting_disk.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/recorded_report.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t S = 512;
constexpr uint32_t sectors = 600;

std::string wholeImage(const image_drives& drives, const std::string& name) {
  return dd_read(drives.path(name), S, 0, sectors);
}

// The block from (s1, o1) to (s2, o2).
disk_position block(stddisk* d, uint32_t s1, uint32_t o1, uint32_t s2, uint32_t o2) {
  disk_position b = at(d, s2, o2);
  b.previousSector = s1;
  b.previousOffset = o1;
  return b;
}

class block_paste : public editor_test {
 protected:
  void SetUp() override { qv_blockClipboard().clear(); }
  void TearDown() override {
    qv_blockClipboard().clear();
    editor_test::TearDown();
  }
  block_clipboard& clipboard = qv_blockClipboard();
};

}  // namespace

TEST_F(block_paste, CopyKeepsTheBytesOfACachedOneSectorBlockOnly) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  disk_w* d = drives.disk(1);
  sector_buffer* cached = qv_bufferForPosition(at(d, 7, 0));
  const uint8_t edit[3] = {1, 2, 3};
  ASSERT_TRUE(cached->setBytes(edit, 3, at(d, 7, 40), 40, true));
  clipboard.copyFrom(block(d, 7, 39, 7, 43), 0);
  EXPECT_EQ(clipboard.size, 5u);
  ASSERT_NE(clipboard.bytes, nullptr);
  const std::string disk7 = drives.sector("disk.img", S, 7);
  EXPECT_EQ(bytes_of(clipboard.bytes.get(), 5), disk7.substr(39, 1) + "\x01\x02\x03" + disk7.substr(43, 1))
      << "with the sector's unsaved edits";
  // Across sectors, or in a sector not cached, nothing is kept: an earlier
  // block's bytes never stand in for the new one.
  clipboard.copyFrom(block(d, 9, 500, 10, 3), 6);
  EXPECT_EQ(clipboard.size, 16u);
  EXPECT_EQ(clipboard.bytes, nullptr);
  EXPECT_EQ(clipboard.viewIndex, 6);
  clipboard.copyFrom(block(d, 7, 39, 7, 43), 0);
  clipboard.copyFrom(block(d, 12, 0, 12, 9), 0);
  EXPECT_EQ(clipboard.bytes, nullptr);
  clipboard.clear();
  EXPECT_TRUE(clipboard.empty());
}

// A pair of positions whose last byte comes before its first holds no
// bytes, whoever makes it: the copy refuses it and keeps the block it held,
// its size and its bytes (a reversed pair once asked for about 2^64 bytes).
TEST_F(block_paste, ABlockOfNoBytesIsRefused) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  disk_w* d = drives.disk(1);
  qv_bufferForPosition(at(d, 7, 0));
  ASSERT_TRUE(clipboard.copyFrom(block(d, 7, 39, 7, 43), 0));
  const std::string kept = bytes_of(clipboard.bytes.get(), 5);
  struct Case {
    const char* name;
    uint32_t s1, o1, s2, o2;
  };
  const Case cases[] = {
      {"reversed in a cached sector", 7, 43, 7, 39},
      {"empty: the last byte just before the first", 7, 40, 7, 39},
      {"the sector's last byte to its first", 7, S - 1, 7, 0},
      {"reversed across sectors", 10, 3, 9, 500},
      {"reversed in a sector not cached", 12, 9, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(clipboard.copyFrom(block(d, c.s1, c.o1, c.s2, c.o2), 3));
    EXPECT_EQ(clipboard.size, 5u);
    EXPECT_EQ(clipboard.viewIndex, 0);
    EXPECT_EQ(clipboard.firstSector, 7u);
    EXPECT_EQ(clipboard.firstOffset, 39u);
    ASSERT_NE(clipboard.bytes, nullptr);
    EXPECT_EQ(bytes_of(clipboard.bytes.get(), 5), kept);
  }
}

TEST_F(block_paste, WhereABlockMayGo) {
  struct Case {
    int fromView;
    uint32_t fromOffset;
    int toView;
    uint32_t toOffset;
    bool compatible;
  };
  const Case cases[] = {
      {0, 17, 3, 99, true},                                                    // from the hex view anywhere
      {2, 11, 0, 300, true},                                                   // into the hex view from anywhere
      {1, 462, 1, 494, true},                                                  // a partition entry onto another one
      {1, 462, 1, 500, false}, {1, 450, 1, 462, false}, {6, 32, 6, 96, true},  // folder entries
      {6, 32, 6, 97, true},    {3, 40, 3, 40, true},                           // the same place of the same form
      {3, 40, 3, 41, false},   {3, 40, 2, 40, false},   {1, 462, 6, 462, false},
  };
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  disk_w* d = drives.disk(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fromView << "@" << c.fromOffset << " -> " << c.toView << "@" << c.toOffset);
    clipboard.copyFrom(block(d, 0, c.fromOffset, 0, c.fromOffset + 15), c.fromView);
    EXPECT_EQ(clipboard.isCompatible(at(d, 4, c.toOffset), c.toView), c.compatible);
  }
}

TEST_F(block_paste, FitsInTheSectorOrEndsInALaterOne) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  disk_w* d = drives.disk(1);
  clipboard.copyFrom(block(d, 0, 0, 0, 99), 0);
  EXPECT_FALSE(clipboard.overflowsSector(at(d, 3, S - 100)));
  EXPECT_TRUE(clipboard.overflowsSector(at(d, 3, S - 99)));
  EXPECT_EQ(clipboard.endSector(at(d, 3, S - 99)), 4u);
  clipboard.copyFrom(block(d, 0, 0, 9, S - 1), 0);
  EXPECT_EQ(clipboard.endSector(at(d, 3, 0)), 12u);
  clipboard.size = uint64_t(1) << 32;
  EXPECT_TRUE(clipboard.overflowsSector(at(d, 0, 0)));
}

// Ten bytes from sector 5 offset 508 to sector 6 offset 5, pasted at
// offset 100 of sector 20: one undoable edit with those bytes, nothing
// written; one Undo takes it back.
TEST_F(block_paste, InsideASectorOneUndoRecord) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  counting_disk d(drives.disk(1));
  const std::string five = drives.sector("disk.img", S, 5), six = drives.sector("disk.img", S, 6);
  const std::string twenty = drives.sector("disk.img", S, 20);
  clipboard.copyFrom(block(&d, 5, 508, 6, 5), 0);
  ASSERT_EQ(clipboard.size, 10u);
  disk_position cursor = at(&d, 20, 100, PANE_CHAR, NIBBLE_HIGH);
  sector_buffer* target = qv_bufferForPosition(cursor);
  ASSERT_TRUE(clipboard.pasteAt(cursor));
  EXPECT_EQ(target->undoCount(), 1u);
  EXPECT_EQ(bytes_of(target->data() + 100, 10), five.substr(508, 4) + six.substr(0, 6));
  EXPECT_EQ(d.totalWrites(), 0u);
  cursor.offset = 7;
  ASSERT_TRUE(target->undoLast(cursor));
  EXPECT_EQ(cursor.offset, 100u);
  EXPECT_EQ(cursor.pane, PANE_CHAR);
  EXPECT_EQ(bytes_of(target->data(), S), twenty);
  EXPECT_FALSE(target->isModified());
  // An uncached target sector takes nothing.
  EXPECT_FALSE(clipboard.pasteAt(at(&d, 30, 0)));
  // A block in the disk's last sector, not cached when copied, is read
  // alone at paste time (there is no sector after it).
  clipboard.copyFrom(block(&d, sectors - 1, 500, sectors - 1, 511), 0);
  ASSERT_EQ(clipboard.bytes, nullptr);
  ASSERT_TRUE(clipboard.pasteAt(at(&d, 20, 0)));
  EXPECT_EQ(bytes_of(target->data(), 12), drives.sector("disk.img", S, sectors - 1).substr(500));
}

// A paste across sectors moves the block's bytes as a move in memory
// would, also onto a target that overlaps the block in either direction,
// and writes every target sector once.
TEST_F(block_paste, AcrossSectorsEqualsTheSourceMovedInMemory) {
  struct Case {
    const char* name;
    uint32_t s1, o1, s2, o2;  // the block
    uint32_t ts, to;          // the target
  };
  const Case cases[] = {
      {"three sectors one sector later", 10, 0, 12, S - 1, 11, 0},
      {"three sectors into themselves, unaligned", 10, 100, 13, 99, 10, 300},
      {"onto a target just before them", 20, 50, 22, 400, 19, 200},
      {"onto an apart target", 40, 7, 41, 9, 300, 511},
      {"300 sectors one sector later", 100, 3, 399, 2, 101, 3},
      {"300 sectors one sector earlier", 100, 3, 399, 2, 99, 100},
      {"300 sectors into themselves, half a sector on", 100, 0, 399, S - 1, 100, 256},
      {"300 sectors one sector earlier, each byte at its offset", 100, 3, 399, 2, 99, 3},
      {"250 whole sectors onto an apart target", 10, 0, 259, S - 1, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image_drives drives({"disk.img"}, uint64_t(sectors) * S);
    counting_disk d(drives.disk(1));
    std::string expected = wholeImage(drives, "disk.img");
    const uint64_t from = uint64_t(c.s1) * S + c.o1, to = uint64_t(c.ts) * S + c.to;
    const uint64_t n = uint64_t(c.s2) * S + c.o2 + 1 - from;
    expected.replace(to, n, expected.substr(from, n));

    clipboard.copyFrom(block(&d, c.s1, c.o1, c.s2, c.o2), 0);
    const disk_position cursor = at(&d, c.ts, c.to);
    qv_bufferForPosition(cursor);
    ASSERT_TRUE(clipboard.pasteAt(cursor));
    EXPECT_TRUE(wholeImage(drives, "disk.img") == expected) << "the image differs from the moved bytes";
    const uint32_t first = c.ts, last = uint32_t((to + n - 1) / S);
    std::set<uint32_t> targets;
    for (uint32_t s = first; s <= last; ++s) targets.insert(s);
    EXPECT_EQ(d.writtenSectors(), targets);
    EXPECT_EQ(d.totalWrites(), targets.size()) << "each target sector once";
    qv_closeEditorLists();
  }
}

// Between two disks the target's sectors are written and the source stays.
TEST_F(block_paste, AcrossSectorsToAnotherDisk) {
  image_drives drives({"a.img", "b.img"}, uint64_t(sectors) * S);
  const std::string a = wholeImage(drives, "a.img");
  std::string b = wholeImage(drives, "b.img");
  clipboard.copyFrom(block(drives.disk(1), 3, 200, 5, 100), 0);
  const uint64_t n = clipboard.size;
  b.replace(7 * S + 450, n, a.substr(3 * S + 200, n));
  const disk_position cursor = at(drives.disk(2), 7, 450);
  qv_bufferForPosition(cursor);
  ASSERT_TRUE(clipboard.pasteAt(cursor));
  EXPECT_TRUE(wholeImage(drives, "b.img") == b);
  EXPECT_TRUE(wholeImage(drives, "a.img") == a);
}

// Unsaved edits in the target sectors are asked about once: Cancel writes
// nothing and keeps them; No drops them and pastes; Yes writes them first.
// Cached target sectors are read again afterwards.
TEST_F(block_paste, AsksAboutUnsavedEditsInTheTarget) {
  const uint8_t edit = 0x5A;
  for (int answer : {SAVE_ANSWER_CANCEL, SAVE_ANSWER_DISCARD, SAVE_ANSWER_SAVE}) {
    SCOPED_TRACE(answer);
    image_drives drives({"disk.img"}, uint64_t(sectors) * S);
    counting_disk d(drives.disk(1));
    const std::string before = wholeImage(drives, "disk.img");
    scripted_prompt prompt;
    prompt.answers.push_back(answer);
    const disk_position cursor = at(&d, 50, 300);
    qv_bufferForPosition(cursor);
    // Sector 51 is edited outside the pasted bytes, sector 60 (no target)
    // and sector 10 (the source) too.
    sector_buffer* target = qv_bufferForPosition(at(&d, 51, 0));
    ASSERT_TRUE(target->setByte(at(&d, 51, 300), 300, edit, true));
    ASSERT_TRUE(qv_bufferForPosition(at(&d, 60, 0))->setByte(at(&d, 60, 0), 0, edit, true));
    ASSERT_TRUE(qv_bufferForPosition(at(&d, 10, 0))->setByte(at(&d, 10, 5), 5, edit, true));
    clipboard.copyFrom(block(&d, 10, 0, 10, 400), 0);  // ends at offset 189 of sector 51
    const bool pasted = clipboard.pasteAt(cursor);
    EXPECT_EQ(prompt.asked_together, (std::vector<std::vector<uint32_t>>{{51}}));
    const std::string after = wholeImage(drives, "disk.img");
    if (answer == SAVE_ANSWER_CANCEL) {
      EXPECT_FALSE(pasted);
      EXPECT_EQ(d.totalWrites(), 0u);
      EXPECT_TRUE(after == before);
      EXPECT_TRUE(target->isModified());
      continue;
    }
    ASSERT_TRUE(pasted);
    std::string source = before.substr(10 * S, 401);
    source[5] = char(edit);
    EXPECT_EQ(after.substr(50 * S + 300, 401), source) << "the source with its unsaved edit";
    EXPECT_EQ(uint8_t(after[51 * S + 300]), answer == SAVE_ANSWER_SAVE ? edit : uint8_t(before[51 * S + 300]));
    EXPECT_FALSE(target->isModified());
    EXPECT_EQ(bytes_of(target->data(), S), after.substr(51 * S, S)) << "read again from the disk";
    EXPECT_TRUE(qv_bufferAt(&d, 60)->isModified()) << "a sector outside the target keeps its edits";
    EXPECT_TRUE(qv_bufferAt(&d, 10)->isModified());
    EXPECT_EQ(uint8_t(after[10 * S + 5]), uint8_t(before[10 * S + 5])) << "the source's edit is not saved";
  }
}

// A target sector that cannot be written stops the paste there: the
// sectors before it are written, none after it, and the error names it.
TEST_F(block_paste, FailingWriteIsReportedAndStopsThePaste) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  counting_disk d(drives.disk(1));
  recorded_report report;
  d.failing_writes = {203};
  clipboard.copyFrom(block(&d, 10, 0, 19, S - 1), 0);
  const disk_position cursor = at(&d, 200, 0);
  qv_bufferForPosition(cursor);
  EXPECT_FALSE(clipboard.pasteAt(cursor));
  EXPECT_EQ(report.said, std::vector<std::string>{"write 203"});
  EXPECT_EQ(d.writtenSectors(), (std::set<uint32_t>{200, 201, 202}));
  const std::string after = wholeImage(drives, "disk.img");
  EXPECT_EQ(after.substr(200 * S, 3 * S), after.substr(10 * S, 3 * S));
}

// A block copied on a disk of one sector size and pasted on one of
// another: inside the target's sector one undo record, across its end
// written to the disk, in either direction.
TEST_F(block_paste, BetweenSectorSizes) {
  struct Case {
    const char* name;
    int from, to;             // drives: 1 of 512-byte sectors, 2 of 4096-byte ones
    uint32_t s1, o1, s2, o2;  // the block, in the source's sectors
    uint32_t ts, to_offset;   // the target, in the target's sectors
    bool inOneSector;
  };
  const Case cases[] = {
      {"1000 bytes of three small sectors into one large sector", 1, 2, 5, 100, 7, 75, 3, 2000, true},
      {"1000 bytes of small sectors across a large sector's end", 1, 2, 5, 100, 7, 75, 3, 3500, false},
      {"300 bytes of a large sector into a small one", 2, 1, 2, 100, 2, 399, 9, 0, true},
      {"5000 bytes of large sectors across small ones", 2, 1, 2, 3000, 3, 3903, 100, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image_drives drives({"small.img", "large.img?sector=4096"}, uint64_t(sectors) * S);
    const char* names[] = {"", "small.img", "large.img"};
    stddisk* from = drives.disk(c.from);
    stddisk* to = drives.disk(c.to);
    const std::string source = wholeImage(drives, names[c.from]);
    const std::string before = wholeImage(drives, names[c.to]);
    clipboard.copyFrom(block(from, c.s1, c.o1, c.s2, c.o2), 0);
    const uint64_t fromByte = uint64_t(c.s1) * from->sector_size + c.o1;
    const uint64_t toByte = uint64_t(c.ts) * to->sector_size + c.to_offset;
    const uint64_t n = clipboard.size;
    std::string expected = before;
    expected.replace(toByte, n, source.substr(fromByte, n));

    const disk_position cursor = at(to, c.ts, c.to_offset);
    sector_buffer* target = qv_bufferForPosition(cursor);
    ASSERT_EQ(clipboard.overflowsSector(cursor), !c.inOneSector);
    ASSERT_TRUE(clipboard.pasteAt(cursor));
    if (c.inOneSector) {
      EXPECT_EQ(target->undoCount(), 1u);
      EXPECT_EQ(bytes_of(target->data(), to->sector_size),
                expected.substr(std::size_t(c.ts) * to->sector_size, to->sector_size));
      EXPECT_TRUE(wholeImage(drives, names[c.to]) == before) << "nothing written before Save";
    } else {
      EXPECT_TRUE(wholeImage(drives, names[c.to]) == expected);
    }
    EXPECT_TRUE(wholeImage(drives, names[c.from]) == source);
    qv_closeEditorLists();
  }
}

namespace {

// The image as a paste of n bytes from `from` to `to` leaves it when the
// target sectors [first, end) were written and no other: each of them
// holds its part of the block moved in memory, every other sector is as it
// was.
std::string writtenOnly(const std::string& original, uint64_t from, uint64_t to, uint64_t n, uint64_t first,
                        uint64_t end) {
  std::string moved = original;
  moved.replace(to, n, original.substr(from, n));
  std::string out = original;
  for (uint64_t t = first; t < end; ++t) out.replace(t * S, S, moved.substr(t * S, S));
  return out;
}

// Every byte of the block whose target does not hold it yet is still in its
// source place: a failed paste can be run again.
void expectSourceNotCopiedKept(const std::string& original, const std::string& after, uint64_t from, uint64_t to,
                               uint64_t n) {
  uint64_t lost = 0;
  for (uint64_t i = 0; i < n; ++i)
    if (after[to + i] != original[from + i] && after[from + i] != original[from + i]) ++lost;
  EXPECT_EQ(lost, 0u) << "bytes of the block that are nowhere on the disk";
}

}  // namespace

// The paste of sectors 100..199 fifty sectors up, written from the end,
// over a sector that cannot be written: what lies above it is the copy,
// what lies below it, the source not copied yet above all, is as it was.
TEST_F(block_paste, FailingWriteOfABackwardPasteKeepsTheSourceNotCopiedYet) {
  image_drives drives({"disk.img?bad=240"}, uint64_t(sectors) * S);
  disk_w* d = drives.disk(1);
  recorded_report report;
  const std::string original = wholeImage(drives, "disk.img");
  clipboard.copyFrom(block(d, 100, 0, 199, S - 1), 0);
  const disk_position cursor = at(d, 150, 0);
  qv_bufferForPosition(cursor);
  EXPECT_FALSE(clipboard.pasteAt(cursor));
  EXPECT_EQ(report.said, std::vector<std::string>{"write 240"});
  const std::string after = wholeImage(drives, "disk.img");
  EXPECT_TRUE(after == writtenOnly(original, 100 * S, 150 * S, 100 * S, 241, 250));
  expectSourceNotCopiedKept(original, after, 100 * S, 150 * S, 100 * S);
}

// Pastes onto targets that overlap their blocks, stopped by a sector that
// cannot be written (it reads well): from the end when the target lies
// above the block, from the start when below it, also inside one sector;
// and on a device that writes part of a failing run before it gives up.
TEST_F(block_paste, FailingWriteOfAnOverlappingPasteLosesNoByte) {
  struct Case {
    const char* name;
    uint32_t s1, o1, s2, o2;  // the block
    uint32_t ts, to;          // the target
    uint32_t failing;
  };
  const Case cases[] = {
      {"fifty sectors up", 100, 0, 199, S - 1, 150, 0, 240},
      {"one sector up, over many runs", 100, 0, 399, S - 1, 101, 0, 250},
      {"half a sector up", 100, 0, 199, S - 1, 100, 256, 150},
      {"before the block in its first sector", 100, 300, 199, S - 1, 100, 100, 150},
      {"ten sectors down", 110, 0, 209, S - 1, 100, 0, 150},
  };
  for (const bool partly : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (partly ? ", the device writing part of a failing run" : ""));
      image_drives drives({"disk.img"}, uint64_t(sectors) * S);
      counting_disk d(drives.disk(1));
      d.failing_writes = {c.failing};
      d.writes_before_failing = partly;
      recorded_report report;
      const std::string original = wholeImage(drives, "disk.img");
      clipboard.copyFrom(block(&d, c.s1, c.o1, c.s2, c.o2), 0);
      const disk_position cursor = at(&d, c.ts, c.to);
      qv_bufferForPosition(cursor);
      EXPECT_FALSE(clipboard.pasteAt(cursor));
      EXPECT_EQ(report.said, std::vector<std::string>{"write " + std::to_string(c.failing)});
      const uint64_t from = uint64_t(c.s1) * S + c.o1, to = uint64_t(c.ts) * S + c.to;
      const uint64_t n = clipboard.size;
      const std::string after = wholeImage(drives, "disk.img");
      expectSourceNotCopiedKept(original, after, from, to, n);
      EXPECT_TRUE(after.substr(0, to) == original.substr(0, to) && after.substr(to + n) == original.substr(to + n))
          << "a byte outside the target changed";
      // A device that takes a failing run whole or not at all leaves the
      // copy on one side of the failing sector: above it from the end, below
      // it from the start.
      const bool up = to > from;
      const uint64_t last = (to + n - 1) / S;
      if (!partly) {
        EXPECT_TRUE(after == (up ? writtenOnly(original, from, to, n, c.failing + 1, last + 1)
                                 : writtenOnly(original, from, to, n, c.ts, c.failing)));
      }
      qv_closeEditorLists();
    }
  }
}
