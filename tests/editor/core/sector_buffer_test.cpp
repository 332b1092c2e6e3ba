// The sector cache on image drives: the lazy read, the typed edits with
// their undo records, Undo All, commit (checked with dd and cmp), a commit
// whose write or whose flush of the drive fails, also on a device whose
// write-back fails, sectors saved together, unreadable sectors and
// read-only drives.
#include "editor/core/sector_buffer.h"

#include "common/little_endian.h"
#include "editor/core/fat_entry_kinds.h"
#include "editor/core/undo_record.h"
#include "editor/support/editor_fixture.h"
#include "engine/local/frimlok_test_hooks.h"
#include "engine/model/callbacks.h"
#include "engine/support/loop_device.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t S = 512;
constexpr uint64_t image_bytes = 64 * S;

// The editor answers every I/O error with abort; this one also records
// what it was asked.
struct io_error_log {
  static inline std::vector<std::pair<int, uint32_t>> asked;
  static int answer(uint32_t, int operation, uint32_t sector) {
    asked.emplace_back(operation, sector);
    return IO_DECISION_ABORT;
  }
  io_error_log() : old(set_io_error_callback(answer)) { asked.clear(); }
  ~io_error_log() { set_io_error_callback(old); }
  io_error_callback_fn old;
};

std::string data_of(sector_buffer& b) { return bytes_of(b.data(), b.size()); }

TEST(sector_buffer, ReadsLazilyOnceAndShowsWhatDdReads) {
  image_drives drives({"disk.img"}, image_bytes);
  disk_w* d = drives.disk(1);
  sector_buffer b(d, 5);
  EXPECT_EQ(d->sectors_read, 0u);
  EXPECT_TRUE(b.readable());
  EXPECT_EQ(b.diskData(), nullptr);
  const std::string want = drives.sector("disk.img", S, 5);
  EXPECT_EQ(data_of(b), want);
  EXPECT_EQ(data_of(b), want);
  EXPECT_EQ(d->sectors_read, 1u);
  char16_t cell[3];
  b.hexCell(cell, 17);
  char expect[3];
  std::snprintf(expect, sizeof expect, "%02X", uint8_t(want[17]));
  EXPECT_EQ(std::u16string(cell), std::u16string(expect, expect + 2));
  EXPECT_FALSE(b.isModified());
}

// Three edits of different widths and cursors, then three undos: each undo
// gives back the bytes before its edit and puts the cursor where the edit
// was made, newest first.
TEST(sector_buffer, ThreeEditsAndThreeUndosRestoreBytesAndCursor) {
  image_drives drives({"disk.img"}, image_bytes);
  disk_w* d = drives.disk(1);
  sector_buffer b(d, 9);
  const std::string original = drives.sector("disk.img", S, 9);

  struct edit {
    disk_position cursor;
    std::string before;
  };
  std::vector<edit> edits;
  edits.push_back({at(d, 9, 10, PANE_HEX, NIBBLE_LOW), data_of(b)});
  ASSERT_TRUE(b.setByte(edits.back().cursor, 10, uint8_t(~original[10]), true));
  edits.push_back({at(d, 9, 100, PANE_CHAR, NIBBLE_HIGH), data_of(b)});
  ASSERT_TRUE(
      b.setWord(edits.back().cursor, 100, uint16_t(~(uint8_t(original[100]) | uint8_t(original[101]) << 8)), true));
  edits.push_back({at(d, 9, 203, PANE_HEX, NIBBLE_HIGH), data_of(b)});
  const uint8_t five[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(b.setBytes(five, 5, edits.back().cursor, 200, true));
  EXPECT_EQ(b.undoCount(), 3u);
  EXPECT_NE(data_of(b), original);

  // The switcher's cursor, somewhere else in the same sector.
  disk_position cursor = at(d, 9, 400, PANE_CHAR, NIBBLE_LOW);
  for (size_t i = edits.size(); i-- > 0;) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(b.isModified());
    const disk_position before = cursor;
    ASSERT_TRUE(b.undoLast(cursor));
    EXPECT_EQ(data_of(b), edits[i].before);
    EXPECT_EQ(cursor.sector, 9u);
    EXPECT_EQ(cursor.offset, edits[i].cursor.offset);
    EXPECT_EQ(cursor.pane, edits[i].cursor.pane);
    EXPECT_EQ(cursor.nibble, edits[i].cursor.nibble);
    EXPECT_EQ(cursor.previousOffset, before.offset);
    EXPECT_EQ(cursor.previousPane, before.pane);
  }
  EXPECT_FALSE(b.isModified());
  EXPECT_EQ(data_of(b), original);
  EXPECT_FALSE(b.undoLast(cursor));
}

// Each width stores little-endian, refuses bytes past the sector end, and
// its record gives the old value back.
TEST(sector_buffer, TypedEditsStoreLittleEndianInsideTheSector) {
  image_drives drives({"disk.img"}, image_bytes);
  disk_w* d = drives.disk(1);
  struct width_case {
    unsigned width;
    uint32_t offset;
    uint64_t value;
    bool fits;
  };
  const width_case cases[] = {
      {1, 0, 0xA5, true},
      {1, S - 1, 0x5A, true},
      {2, 300, 0x1234, true},
      {2, S - 2, 0xBEEF, true},
      {2, S - 1, 0xBEEF, false},
      {4, 64, 0xDEADBEEF, true},
      {4, S - 3, 0xDEADBEEF, false},
      {8, 8, 0x0123456789ABCDEFull, true},
      {8, S - 8, 0xFEDCBA9876543210ull, true},
      {8, S - 7, 0xFEDCBA9876543210ull, false},
  };
  for (const width_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " bytes at " + std::to_string(c.offset));
    sector_buffer b(d, 12);
    const std::string original = data_of(b);
    const disk_position cursor = at(d, 12, c.offset);
    bool stored = false;
    switch (c.width) {
      case 1: stored = b.setByte(cursor, c.offset, uint8_t(c.value), true); break;
      case 2: stored = b.setWord(cursor, c.offset, uint16_t(c.value), true); break;
      case 4: stored = b.setDword(cursor, c.offset, uint32_t(c.value), true); break;
      case 8: stored = b.setQword(cursor, c.offset, uint32_t(c.value), uint32_t(c.value >> 32), true); break;
    }
    EXPECT_EQ(stored, c.fits);
    std::string want = original;
    if (c.fits)
      for (unsigned i = 0; i < c.width; ++i) want[c.offset + i] = char(c.value >> (8 * i));
    EXPECT_EQ(data_of(b), want);
    EXPECT_EQ(b.undoCount(), c.fits ? 1u : 0u);
    disk_position back = cursor;
    EXPECT_EQ(b.undoLast(back), c.fits);
    EXPECT_EQ(data_of(b), original);
  }
}

// The hex view types with force (a record even for the same byte); a field
// editor writes without (no record for an unchanged value).
TEST(sector_buffer, ForceRecordsAnUnchangedValueWithoutForceNothingIsRecorded) {
  image_drives drives({"disk.img"}, image_bytes);
  disk_w* d = drives.disk(1);
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "force" : "no force");
    sector_buffer b(d, 3);
    const std::string original = data_of(b);
    const uint8_t* now = b.data();
    const disk_position cursor = at(d, 3, 40);
    const uint8_t same[4] = {now[40], now[41], now[42], now[43]};
    const uint32_t dword = read_le32(same);
    const unsigned stored = unsigned(b.setByte(cursor, 40, same[0], force)) +
                            b.setWord(cursor, 40, uint16_t(dword), force) + b.setDword(cursor, 40, dword, force) +
                            b.setQword(cursor, 40, read_le32(now + 40), read_le32(now + 44), force) +
                            b.setBytes(same, 4, cursor, 40, force);
    EXPECT_EQ(stored, force ? 5u : 0u);
    EXPECT_EQ(b.undoCount(), force ? 5u : 0u);
    EXPECT_EQ(b.isModified(), force);
    EXPECT_EQ(data_of(b), original);
    EXPECT_FALSE(b.isByteModified(40));
  }
}

TEST(sector_buffer, SetBytesMayMoveBytesInsideItsOwnCopy) {
  image_drives drives({"disk.img"}, image_bytes);
  disk_w* d = drives.disk(1);
  sector_buffer b(d, 4);
  const std::string original = data_of(b);
  ASSERT_TRUE(b.beginEdit());
  // Overlapping ranges: bytes 10..29 move to 15..34.
  ASSERT_TRUE(b.setBytes(b.modifiedCopy() + 10, 20, at(d, 4, 15), 15, false));
  std::string want = original;
  want.replace(15, 20, original.substr(10, 20));
  EXPECT_EQ(data_of(b), want);
  disk_position cursor = at(d, 4, 0);
  ASSERT_TRUE(b.undoLast(cursor));
  EXPECT_EQ(data_of(b), original);
  EXPECT_EQ(cursor.offset, 15u);
}

TEST(sector_buffer, UndoAllFreesTheCopyAndShowsTheDiskDataAgain) {
  image_drives drives({"disk.img"}, image_bytes);
  disk_w* d = drives.disk(1);
  sector_buffer b(d, 6);
  const std::string original = drives.sector("disk.img", S, 6);
  for (uint32_t off : {1u, 2u, 300u}) b.setByte(at(d, 6, off), off, uint8_t(~original[off]), true);
  ASSERT_EQ(b.undoCount(), 3u);
  ASSERT_NE(b.modifiedCopy(), nullptr);
  b.revertAll();
  EXPECT_EQ(b.modifiedCopy(), nullptr);
  EXPECT_EQ(b.undoCount(), 0u);
  EXPECT_FALSE(b.isModified());
  EXPECT_EQ(data_of(b), original);
  EXPECT_EQ(d->sectors_read, 1u);  // the disk data stayed; nothing was read again
}

TEST(sector_buffer, RevertByteTakesTheDiskValueAndLeavesTheUndoRecords) {
  image_drives drives({"disk.img"}, image_bytes);
  disk_w* d = drives.disk(1);
  sector_buffer b(d, 6);
  const std::string original = data_of(b);
  for (uint32_t off : {7u, 8u, 9u}) b.setByte(at(d, 6, off), off, uint8_t(~original[off]), true);
  b.revertByte(8);
  EXPECT_EQ(b.undoCount(), 3u);
  EXPECT_EQ(b.data()[8], uint8_t(original[8]));
  EXPECT_TRUE(b.isByteModified(7));
  EXPECT_FALSE(b.isByteModified(8));
  EXPECT_TRUE(b.isByteModified(9));
  EXPECT_FALSE(b.isByteModified(10));
}

TEST(sector_buffer, CommitWritesOnlyItsSectorAndDropsTheCopy) {
  image_drives drives({"disk.img"}, image_bytes);
  disk_w* d = drives.disk(1);
  const std::string image = drives.path("disk.img");
  ASSERT_EQ(run_tool({"cp", image, image + ".before"}).exit_code, 0);
  sector_buffer b(d, 20);
  const std::string original = data_of(b);
  b.setByte(at(d, 20, 0), 0, uint8_t(~original[0]), true);
  b.setDword(at(d, 20, 508), 508, 0x11223344, true);
  const std::string edited = data_of(b);
  ASSERT_TRUE(b.commit());
  EXPECT_EQ(b.modifiedCopy(), nullptr);
  EXPECT_EQ(b.diskData(), nullptr);
  EXPECT_EQ(b.undoCount(), 0u);
  EXPECT_EQ(drives.sector("disk.img", S, 20), edited);
  // cmp -l lists every differing byte (1-based): only the edited ones.
  const tool_result diff = run_tool({"cmp", "-l", image + ".before", image});
  std::vector<uint64_t> changed;
  for (size_t pos = 0; pos < diff.out.size();) {
    changed.push_back(std::stoull(diff.out.substr(pos)));
    pos = diff.out.find('\n', pos);
    if (pos == std::string::npos) break;
    ++pos;
  }
  std::vector<uint64_t> expected;
  for (uint32_t off : {0u, 508u, 509u, 510u, 511u})
    if (edited[off] != original[off]) expected.push_back(20 * S + off + 1);
  EXPECT_EQ(changed, expected);
  // The next use reads the sector again, from the disk.
  const uint32_t reads = d->sectors_read;
  EXPECT_EQ(data_of(b), edited);
  EXPECT_EQ(d->sectors_read, reads + 1);
}

// A drive that reads but whose writes fail (opened read-only below the
// editor, whose access flag still says writable): the commit reports the
// failure and keeps the copy and every undo record.
TEST(sector_buffer, FailingCommitKeepsTheCopyAndItsUndoRecords) {
  image_drives drives({"disk.img?ro"}, image_bytes);
  disk_w* d = drives.disk(1);
  d->exclusive = 1;
  const std::string original = drives.sector("disk.img", S, 11);
  sector_buffer b(d, 11);
  ASSERT_TRUE(b.setByte(at(d, 11, 5), 5, uint8_t(~original[5]), true));
  ASSERT_TRUE(b.setWord(at(d, 11, 6), 6, 0x4242, true));
  const std::string edited = data_of(b);
  io_error_log errors;
  EXPECT_FALSE(b.commit());
  EXPECT_EQ(errors.asked, (std::vector<std::pair<int, uint32_t>>{{IO_WRITE, 11}}));
  EXPECT_EQ(b.undoCount(), 2u);
  ASSERT_NE(b.modifiedCopy(), nullptr);
  EXPECT_EQ(data_of(b), edited);
  EXPECT_TRUE(b.isByteModified(5));
  EXPECT_EQ(drives.sector("disk.img", S, 11), original);
  // Without the access flag nothing is written either, and nothing is lost.
  d->exclusive = 0;
  EXPECT_FALSE(b.commit());
  EXPECT_EQ(b.undoCount(), 2u);
  // The edits can still be taken back one by one.
  disk_position cursor = at(d, 11, 0);
  EXPECT_TRUE(b.undoLast(cursor));
  EXPECT_TRUE(b.undoLast(cursor));
  EXPECT_EQ(data_of(b), original);
}

// A save is done when the drive has the sector: the write is followed by
// one flush of the drive. A flush the drive fails, losing the write, is a
// failed save that keeps the copy and its undo records, and the next save
// tries again.
TEST(sector_buffer, CommitFlushesTheDriveAndAFailedFlushKeepsTheEdits) {
  image_drives drives({"disk.img"}, image_bytes);
  disk_w* d = drives.disk(1);
  sector_buffer b(d, 3);
  const std::string original = data_of(b);
  ASSERT_TRUE(b.setByte(at(d, 3, 0), 0, uint8_t(~original[0]), true));
  const std::string edited = data_of(b);
  const uint32_t flushes = fk_test_flush_count(d->drive_index);
  ASSERT_TRUE(fk_test_lose_unflushed_writes(d->drive_index, true));
  EXPECT_FALSE(b.commit());
  EXPECT_EQ(fk_test_flush_count(d->drive_index), flushes + 1);
  EXPECT_EQ(b.undoCount(), 1u);
  EXPECT_EQ(data_of(b), edited);
  EXPECT_TRUE(b.isByteModified(0));
  EXPECT_EQ(drives.sector("disk.img", S, 3), original);
  ASSERT_TRUE(fk_test_lose_unflushed_writes(d->drive_index, false));
  EXPECT_TRUE(b.commit());
  EXPECT_EQ(fk_test_flush_count(d->drive_index), flushes + 2);
  EXPECT_EQ(b.undoCount(), 0u);
  EXPECT_EQ(drives.sector("disk.img", S, 3), edited);
  // Nothing written since, nothing to flush.
  EXPECT_TRUE(b.commit());
  EXPECT_EQ(fk_test_flush_count(d->drive_index), flushes + 2);
}

// After a failed save the sector's disk bytes are what the device holds,
// read again: a device that lost the write, and one that took it though
// its flush failed, each holding other bytes than were read before (the
// image changed at bytes 5 and 10 under the buffer). The bytes typed stay;
// every other byte, in the copy and in what Undo gives back, is the
// device's, and the next save writes only the bytes typed.
TEST(sector_buffer, AFailedSaveKeepsTheTypedBytesOverWhatTheDeviceHolds) {
  struct device_case {
    const char* name;
    bool (*fail)(uint32_t drive, bool on);
    bool keeps_write;  // the device holds what was written
  };
  const device_case cases[] = {{"write-back lost", fk_test_lose_unflushed_writes, false},
                               {"flush failed after the write", fk_test_fail_flushes, true}};
  for (const device_case& c : cases) {
    SCOPED_TRACE(c.name);
    image_drives drives({"disk.img"}, image_bytes);
    disk_w* d = drives.disk(1);
    sector_buffer b(d, 3);
    const std::string read = data_of(b);
    const uint8_t typed = uint8_t(~read[0]);
    const uint16_t word = uint16_t(~(uint8_t(read[4]) | uint8_t(read[5]) << 8));
    ASSERT_TRUE(b.setByte(at(d, 3, 0), 0, typed, true));
    ASSERT_TRUE(b.setWord(at(d, 3, 4), 4, word, true));
    dd_write(drives.path("disk.img"), 1, 3 * S + 5, std::string(1, char(~read[5] ^ 0x0F)));
    dd_write(drives.path("disk.img"), 1, 3 * S + 10, std::string(1, char(~read[10])));
    auto withTyped = [&](std::string bytes) {
      bytes[0] = char(typed);
      bytes[4] = char(word & 0xFF);
      bytes[5] = char(word >> 8);
      return bytes;
    };
    const std::string held = drives.sector("disk.img", S, 3);

    ASSERT_TRUE(c.fail(1, true));
    EXPECT_FALSE(b.commit());
    ASSERT_TRUE(c.fail(1, false));
    const std::string device = drives.sector("disk.img", S, 3);
    EXPECT_EQ(device, c.keeps_write ? withTyped(read) : held);
    ASSERT_NE(b.diskData(), nullptr);
    EXPECT_EQ(bytes_of(b.diskData(), S), device) << "the disk data is the device's";
    EXPECT_EQ(data_of(b), withTyped(device));
    EXPECT_EQ(b.undoCount(), 2u);
    EXPECT_EQ(b.isByteModified(0), !c.keeps_write);
    EXPECT_EQ(b.isByteModified(5), !c.keeps_write);
    EXPECT_FALSE(b.isByteModified(10));

    disk_position cursor = at(d, 3, 0);
    ASSERT_TRUE(b.undoLast(cursor));
    ASSERT_TRUE(b.undoLast(cursor));
    EXPECT_EQ(data_of(b), device) << "what Undo gives back is the device's too";
    ASSERT_TRUE(b.setByte(at(d, 3, 0), 0, typed, true));
    EXPECT_TRUE(b.commit());
    std::string saved = device;
    saved[0] = char(typed);
    EXPECT_EQ(drives.sector("disk.img", S, 3), saved);
  }
}

// A loop device whose image has no room left: the write goes into the
// kernel's cache and succeeds, the write-back fails, and only the flush
// tells. The save is a failed one with the edits kept, and the image never
// got the byte. Undone and read again, the sector is what the device
// holds; once there is room, a save of another byte writes that byte
// alone, into its sector and the others of its page in the kernel's cache.
TEST(sector_buffer, ASaveWhoseWriteBackFailsIsAFailedSave) {
  tool_temp_dir dir;
  loop_device_out_of_room loop(dir.file("full"), 64 << 20);
  if (!loop.ok()) GTEST_SKIP() << "no loop device over a full tmpfs here: " << loop.why();
  std::string saved(S, '\0');
  saved[16] = '\x22';
  {
    local_drives drives(loop.path());
    ASSERT_EQ(drives.count(), 1u) << drives.scan_messages();
    disk_w* d = drives.disk(1);
    ASSERT_TRUE(d->exclusive);
    sector_buffer b(d, 1000);
    ASSERT_TRUE(b.setByte(at(d, 1000, 0), 0, 0x11, true));
    EXPECT_FALSE(b.commit());
    EXPECT_EQ(b.undoCount(), 1u);
    EXPECT_EQ(b.data()[0], 0x11);
    EXPECT_TRUE(b.isByteModified(0));
    disk_position cursor = at(d, 1000, 1);
    ASSERT_TRUE(b.undoLast(cursor));
    EXPECT_EQ(data_of(b), std::string(S, '\0'));

    sector_buffer again(d, 1000);
    EXPECT_EQ(data_of(again), std::string(S, '\0')) << "read again: the device's";
    ASSERT_TRUE(loop.make_room());
    ASSERT_TRUE(again.setByte(at(d, 1000, 16), 16, 0x22, true));
    EXPECT_TRUE(again.commit());
  }
  EXPECT_EQ(dd_read(loop.image(), S, 1000, 1), saved);
  EXPECT_EQ(dd_read(loop.image(), S, 1001, 7), std::string(7 * S, '\0'));
}

// Sectors saved together (before a block operation overwrites them, at the
// program's end) are written one by one and their drive flushed once. A
// failed flush keeps the edits of them all; a write that fails stops the
// save at its sector, after the ones before it were saved.
TEST(sector_buffer, SectorsSavedTogetherFlushTheirDriveOnce) {
  image_drives drives({"disk.img"}, image_bytes);
  disk_w* d = drives.disk(1);
  sector_buffer four(d, 4), eight(d, 8), ten(d, 10);
  const std::vector<sector_buffer*> three = {&four, &eight, &ten};
  for (sector_buffer* b : three) ASSERT_TRUE(b->setByte(at(d, b->sector(), 1), 1, uint8_t(b->sector()), true));
  const uint32_t flushes = fk_test_flush_count(1);
  ASSERT_TRUE(fk_test_fail_flushes(1, true));
  EXPECT_EQ(qv_commitBuffers(three), &four);
  EXPECT_EQ(fk_test_flush_count(1), flushes + 1);
  for (sector_buffer* b : three) EXPECT_TRUE(b->isModified()) << b->sector();
  ASSERT_TRUE(fk_test_fail_flushes(1, false));
  EXPECT_EQ(qv_commitBuffers(three), nullptr);
  EXPECT_EQ(fk_test_flush_count(1), flushes + 2);
  for (sector_buffer* b : three) {
    EXPECT_FALSE(b->isModified()) << b->sector();
    EXPECT_EQ(uint8_t(drives.sector("disk.img", S, b->sector())[1]), uint8_t(b->sector()));
  }

  const std::string tenSaved = drives.sector("disk.img", S, 10);
  // Sector 9 read, then gone bad.
  sector_buffer nine(d, 9);
  nine.data();
  ASSERT_TRUE(fk_test_add_bad_sectors(1, 9, 9));
  for (sector_buffer* b : {&four, &nine, &ten}) ASSERT_TRUE(b->setByte(at(d, b->sector(), 2), 2, 0x77, true));
  io_error_log errors;
  EXPECT_EQ(qv_commitBuffers({&four, &nine, &ten}), &nine);
  EXPECT_FALSE(four.isModified());
  EXPECT_EQ(drives.sector("disk.img", S, 4)[2], '\x77');
  EXPECT_TRUE(nine.isModified());
  EXPECT_TRUE(ten.isModified());
  EXPECT_EQ(drives.sector("disk.img", S, 10), tenSaved);
}

TEST(sector_buffer, UnreadableSectorShowsQuestionMarksAndRefusesEdits) {
  image_drives drives({"disk.img?bad=5,7-8"}, image_bytes);
  disk_w* d = drives.disk(1);
  io_error_log errors;
  for (uint32_t sector : {5u, 7u, 8u}) {
    SCOPED_TRACE(sector);
    sector_buffer b(d, sector);
    b.data();
    EXPECT_FALSE(b.readable());
    for (uint32_t off : {0u, 100u, S - 1}) {
      char16_t cell[3];
      b.hexCell(cell, off);
      EXPECT_EQ(std::u16string(cell), u"??");
      EXPECT_EQ(b.charCell(off, nullptr), UChar32(u'?'));
      EXPECT_FALSE(b.isByteModified(off));
    }
    const disk_position cursor = at(d, sector, 0);
    const uint8_t bytes[2] = {1, 2};
    EXPECT_FALSE(b.setByte(cursor, 0, 1, true));
    EXPECT_FALSE(b.setWord(cursor, 0, 1, true));
    EXPECT_FALSE(b.setDword(cursor, 0, 1, true));
    EXPECT_FALSE(b.setQword(cursor, 0, 1, 2, true));
    EXPECT_FALSE(b.setBytes(bytes, 2, cursor, 0, true));
    EXPECT_FALSE(b.beginEdit());
    EXPECT_EQ(b.modifiedCopy(), nullptr);
    EXPECT_EQ(b.undoCount(), 0u);
    // Discarding forgets the failure; the next use tries the disk again.
    b.discard();
    EXPECT_TRUE(b.readable());
    b.data();
    EXPECT_FALSE(b.readable());
  }
  // The read asked the I/O error callback once per try and gave up.
  EXPECT_EQ(errors.asked.size(), 6u);
  EXPECT_EQ(errors.asked.front(), (std::pair<int, uint32_t>{IO_READ, 5}));
  sector_buffer good(d, 6);
  EXPECT_EQ(data_of(good), drives.sector("disk.img", S, 6));
  EXPECT_TRUE(good.readable());
}

TEST(sector_buffer, ReadOnlyDriveRefusesEdits) {
  image_drives drives({"disk.img?ro"}, image_bytes);
  disk_w* d = drives.disk(1);
  ASSERT_EQ(d->exclusive, 0);
  sector_buffer b(d, 2);
  const std::string original = drives.sector("disk.img", S, 2);
  EXPECT_EQ(data_of(b), original);
  EXPECT_TRUE(b.readable());
  const disk_position cursor = at(d, 2, 0);
  const uint8_t bytes[2] = {uint8_t(~original[0]), 2};
  EXPECT_FALSE(b.setByte(cursor, 0, bytes[0], true));
  EXPECT_FALSE(b.setQword(cursor, 0, 1, 2, true));
  EXPECT_FALSE(b.setBytes(bytes, 2, cursor, 0, true));
  EXPECT_EQ(b.modifiedCopy(), nullptr);
  EXPECT_EQ(b.undoCount(), 0u);
  EXPECT_EQ(data_of(b), original);
}

// The root folder of a FAT16 image made by mkfs.fat and filled by mcopy:
// the label entry, the long-name entries and the short-name entries.
TEST(sector_buffer, ClassifiesTheEntriesOfARealFatFolder) {
  image_drives drives({"fat.img"}, 8 << 20, [](const tool_temp_dir& dir) {
    const std::string img = dir.file("fat.img");
    ASSERT_EQ(run_tool({"mkfs.fat", "-F", "16", "-s", "1", "-n", "EDITORTEST", img}).exit_code, 0);
    const std::string file = dir.file("A long file name.txt");
    ASSERT_EQ(run_tool({"cp", "/dev/null", file}).exit_code, 0);
    ASSERT_EQ(run_tool({"mcopy", "-i", img, file, "::"}).exit_code, 0);
    ASSERT_EQ(run_tool({"mcopy", "-i", img, file, "::SHORT.TXT"}).exit_code, 0);
  });
  disk_w* d = drives.disk(1);
  sector_buffer boot(d, 0);
  const uint8_t* bs = boot.data();
  const uint32_t root = uint32_t(read_le16(bs + 14)) + bs[16] * uint32_t(read_le16(bs + 22));
  sector_buffer folder(d, root);
  folder.classifyFatEntries();
  // "A long file name.txt" takes two long-name entries before its short one.
  const int want[16] = {FAT_ENTRY_VOLUME_LABEL, FAT_ENTRY_LONG_NAME, FAT_ENTRY_LONG_NAME};
  EXPECT_EQ(std::vector<int>(folder.viewState, folder.viewState + 16), std::vector<int>(want, want + 16));
  EXPECT_EQ(folder.data()[4 * 32], 'S');
  // Volume-label bit with other bits still makes a label; 0Fh only a long name.
  const disk_position cursor = at(d, root, 0);
  ASSERT_TRUE(folder.setByte(cursor, 3 * 32 + 11, 0x28, false));
  ASSERT_TRUE(folder.setByte(cursor, 4 * 32 + 11, 0x18, false));
  ASSERT_TRUE(folder.setByte(cursor, 1 * 32 + 11, 0x20, false));
  folder.classifyFatEntries();
  EXPECT_EQ(folder.viewState[1], FAT_ENTRY_SHORT_NAME);
  EXPECT_EQ(folder.viewState[3], FAT_ENTRY_VOLUME_LABEL);
  EXPECT_EQ(folder.viewState[4], FAT_ENTRY_VOLUME_LABEL);
}

}  // namespace
