// The hex view's keys without a display, over an image drive: the cursor's
// row steps across sector ends (also with rows of more than half a sector),
// the range's bounds, page moves, Tab, typing hex digits and characters of
// one and of several bytes in a code page, and BackSpace.
#include "editor/views/hex_editing.h"

#include "editor/core/qv_encodings.h"
#include "editor/support/editor_fixture.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t sector_bytes = 512;
constexpr uint32_t sectors = 16;
constexpr FXint W = 8, H = 16;

class HexEditing : public editor_test {
 protected:
  void SetUp() override {
    drives = std::make_unique<image_drives>(
        std::vector<std::string>{"disk.img"}, sectors * sector_bytes,
        [](const tool_temp_dir& dir) { dd_write(dir.file("disk.img"), 1, 4, std::string("\x4A")); });
    disk = drives->disk(1);
    ASSERT_NE(disk, nullptr);
    host.cursor = at(disk, 0, 0);
    view = std::make_unique<fake_view>(host, disk, 0, sectors);
    view->show();
    qv_startEncodings();
    codePage("cp437");
  }
  void TearDown() override {
    view.reset();
    qv_stopEncodings();
    editor_test::TearDown();
  }

  void codePage(const char* charset) {
    host.code_page = qv_encodingConverter(qv_findCharsetByName(charset));
    ASSERT_NE(host.code_page, nullptr) << charset;
  }

  hex_editing editing(uint32_t bytesPerRow = 24) {
    layout.cellWidth = W;
    layout.rowHeight = H;
    layout.sectorSize = sector_bytes;
    layout.bytesPerRow = bytesPerRow;
    layout.firstSector = 0;
    layout.lastSector = sectors - 1;
    return hex_editing(*view, layout, host.code_page);
  }

  void place(uint32_t sector, uint32_t offset, uint8_t pane = PANE_HEX, uint8_t nibble = NIBBLE_HIGH) {
    host.cursor = at(disk, sector, offset, pane, nibble);
    view->log.clear();
  }

  std::string diskBytes(uint32_t sector, uint32_t offset, uint32_t count) {
    return drives->sector("disk.img", sector_bytes, sector).substr(offset, count);
  }
  std::string shownBytes(uint32_t sector, uint32_t offset, uint32_t count) {
    sector_buffer* buffer = qv_bufferForPosition(at(disk, sector, 0));
    return bytes_of(buffer->data() + offset, count);
  }
  sector_buffer* bufferOf(uint32_t sector) { return qv_bufferForPosition(at(disk, sector, 0)); }

  void expectCursor(uint32_t sector, uint32_t offset, uint8_t pane, uint8_t nibble) {
    EXPECT_EQ(host.cursor.sector, sector);
    EXPECT_EQ(host.cursor.offset, offset);
    EXPECT_EQ(host.cursor.pane, pane);
    EXPECT_EQ(host.cursor.nibble, nibble);
  }

  std::unique_ptr<image_drives> drives;
  disk_w* disk = nullptr;
  fake_host host;
  std::unique_ptr<fake_view> view;
  hex_layout layout;
};

}  // namespace

TEST_F(HexEditing, RowStepsCrossSectorEndsInTheSameColumn) {
  struct Step {
    uint32_t sector, offset;
    bool down;
    uint32_t toSector, toOffset;
  };
  // 24 bytes a row: 21 full rows and a short row of 8.
  const Step steps[] = {
      {2, 490, true, 3, 10},   // past the short row
      {2, 485, true, 2, 509},  // into the short row
      {2, 509, true, 3, 5},    // from the short row
      {3, 3, false, 2, 507},   // into the previous sector's short row
      {3, 10, false, 2, 490},  // past it, to the last full row
  };
  for (const Step& s : steps) {
    place(s.sector, s.offset, PANE_HEX, NIBBLE_LOW);
    EXPECT_TRUE(s.down ? editing().cursorDown() : editing().cursorUp());
    expectCursor(s.toSector, s.toOffset, PANE_HEX, NIBBLE_LOW);
    EXPECT_EQ(host.cursor.previousSector, s.sector);
    EXPECT_EQ(host.cursor.previousOffset, s.offset);
  }
}

TEST_F(HexEditing, RowsOfMoreThanHalfASectorStepWholeSectors) {
  // 300 bytes a row: one full row, then a short row of 212.
  place(2, 250);
  EXPECT_TRUE(editing(300).cursorDown());
  expectCursor(3, 250, PANE_HEX, NIBBLE_HIGH);
  EXPECT_TRUE(editing(300).cursorUp());
  expectCursor(2, 250, PANE_HEX, NIBBLE_HIGH);
  place(2, 10);
  EXPECT_TRUE(editing(300).cursorDown());
  expectCursor(2, 310, PANE_HEX, NIBBLE_HIGH);
  EXPECT_TRUE(editing(300).cursorDown());
  expectCursor(3, 10, PANE_HEX, NIBBLE_HIGH);
  // The last sector has no sector below: refused.
  place(15, 250);
  EXPECT_FALSE(editing(300).cursorDown());
  expectCursor(15, 250, PANE_HEX, NIBBLE_HIGH);
}

TEST_F(HexEditing, MovesPastTheRangeAreRefusedAndChangeNothing) {
  place(15, 500);
  EXPECT_FALSE(editing().cursorDown());
  place(0, 3);
  EXPECT_FALSE(editing().cursorUp());
  place(0, 0);
  EXPECT_FALSE(editing().sectorStart());
  EXPECT_FALSE(editing().cursorLeft());
  place(15, 511, PANE_HEX, NIBBLE_LOW);
  EXPECT_FALSE(editing().cursorRight());
  EXPECT_FALSE(editing().sectorEnd());
  expectCursor(15, 511, PANE_HEX, NIBBLE_LOW);
  EXPECT_TRUE(view->log.empty()) << "a refused move told the view";
}

TEST_F(HexEditing, RangeAndSectorEndsKeepPaneAndNibble) {
  place(7, 100, PANE_CHAR, NIBBLE_LOW);
  editing().rangeStart();  // Ctrl+Home, Ctrl+Page Up
  expectCursor(0, 0, PANE_CHAR, NIBBLE_LOW);
  editing().rangeEnd();  // Ctrl+End, Ctrl+Page Down
  expectCursor(15, 511, PANE_CHAR, NIBBLE_LOW);
  EXPECT_TRUE(editing().sectorStart());
  expectCursor(15, 0, PANE_CHAR, NIBBLE_LOW);
  EXPECT_TRUE(editing().sectorEnd());
  expectCursor(15, 511, PANE_CHAR, NIBBLE_LOW);
}

TEST_F(HexEditing, PagesMoveToTheNearestRowWithAByteInTheColumn) {
  // 16 bytes a row, 33 rows a sector, a viewport of 10 rows: down by 9 rows,
  // up by 8.
  const FXint view10 = 10 * H;
  place(0, 0);
  EXPECT_TRUE(editing(16).pageDown(view10));
  expectCursor(0, 144, PANE_HEX, NIBBLE_HIGH);
  place(0, 432, PANE_CHAR);  // row 28: nine rows down is row 4 of sector 1
  EXPECT_TRUE(editing(16).pageDown(view10));
  expectCursor(1, 48, PANE_CHAR, NIBBLE_HIGH);
  EXPECT_TRUE(editing(16).pageUp(view10));
  expectCursor(0, 448, PANE_CHAR, NIBBLE_HIGH);
  // Eight rows up from row 7 of sector 1 is its header: one row less.
  place(1, 112, PANE_HEX, NIBBLE_LOW);
  EXPECT_TRUE(editing(16).pageUp(view10));
  expectCursor(1, 0, PANE_HEX, NIBBLE_LOW);
  // Nothing below the last sector, nothing above the first.
  place(15, 500);
  EXPECT_FALSE(editing(16).pageDown(view10));
  place(0, 4);
  EXPECT_FALSE(editing(16).pageUp(view10));
  // A viewport of one row has no page.
  place(3, 20);
  EXPECT_FALSE(editing(16).pageDown(H));
  expectCursor(3, 20, PANE_HEX, NIBBLE_HIGH);
}

TEST_F(HexEditing, TabSwitchesThePaneAndRepaintsOnlyTheCursor) {
  place(2, 40, PANE_HEX, NIBBLE_LOW);
  editing().switchPane();
  expectCursor(2, 40, PANE_CHAR, NIBBLE_LOW);
  EXPECT_EQ(view->log, (std::vector<std::string>{"redrawCursor previous", "redrawCursor current"}));
}

TEST_F(HexEditing, ExtendingABlockStepsWholeBytesInTheHexPane) {
  place(0, 10);
  view->markingStarted = true;
  EXPECT_TRUE(editing().cursorRight());
  expectCursor(0, 11, PANE_HEX, NIBBLE_HIGH);
  EXPECT_EQ(host.cursor.previousOffset, 10u);
  EXPECT_TRUE(editing().cursorLeft());
  expectCursor(0, 10, PANE_HEX, NIBBLE_HIGH);
  view->markingStarted = false;
  EXPECT_TRUE(editing().cursorRight());
  expectCursor(0, 10, PANE_HEX, NIBBLE_LOW);
}

TEST_F(HexEditing, AHexDigitReplacesTheNibbleUnderTheCursorAndMovesOn) {
  ASSERT_EQ(shownBytes(0, 4, 1), "\x4A");
  place(0, 4, PANE_HEX, NIBBLE_LOW);
  EXPECT_TRUE(editing().typeKeyChar('7'));
  EXPECT_EQ(shownBytes(0, 4, 1), "\x47");
  expectCursor(0, 5, PANE_HEX, NIBBLE_HIGH);
  EXPECT_EQ(bufferOf(0)->undoCount(), 1u);
  // A letter that is no hex digit does nothing.
  place(0, 4, PANE_HEX, NIBBLE_HIGH);
  EXPECT_TRUE(editing().typeKeyChar('g'));
  EXPECT_EQ(shownBytes(0, 4, 1), "\x47");
  expectCursor(0, 4, PANE_HEX, NIBBLE_HIGH);
  EXPECT_EQ(bufferOf(0)->undoCount(), 1u);
  // The digit already there is an edit too.
  EXPECT_TRUE(editing().typeKeyChar('4'));
  EXPECT_EQ(shownBytes(0, 4, 1), "\x47");
  EXPECT_EQ(bufferOf(0)->undoCount(), 2u);
  expectCursor(0, 4, PANE_HEX, NIBBLE_LOW);
  // Nothing reached the disk.
  EXPECT_EQ(diskBytes(0, 4, 1), "\x4A");
}

TEST_F(HexEditing, TheCharacterPaneStoresTheCodePagesByte) {
  place(0, 8, PANE_CHAR);
  EXPECT_TRUE(editing().typeKeyChar(U'\u00E9'));  // é is 0x82 in cp437
  EXPECT_EQ(shownBytes(0, 8, 1), "\x82");
  expectCursor(0, 9, PANE_CHAR, NIBBLE_HIGH);
  EXPECT_TRUE(editing().typeKeyChar('A'));
  EXPECT_EQ(shownBytes(0, 9, 1), "A");
}

TEST_F(HexEditing, ACharacterTheCodePageLacksIsRefusedNotSubstituted) {
  const std::string before = shownBytes(0, 8, 4);
  place(0, 8, PANE_CHAR);
  EXPECT_FALSE(editing().typeKeyChar(U'\u20AC'));  // no euro sign in cp437
  EXPECT_FALSE(editing().typeKeyChar(U'\u4E2D'));
  EXPECT_FALSE(editing().typeKeyChar('\r'));  // a control character
  EXPECT_EQ(shownBytes(0, 8, 4), before);
  expectCursor(0, 8, PANE_CHAR, NIBBLE_HIGH);
  EXPECT_EQ(bufferOf(0)->undoCount(), 0u);
}

TEST_F(HexEditing, ACharacterOfSeveralBytesIsStoredWholeOrNotAtAll) {
  struct Case {
    const char* charset;
    UChar32 c;
    std::string bytes;
  };
  const Case cases[] = {
      {"utf-8", U'\u00E9', "\xC3\xA9"},
      {"utf-8", U'\U0001F600', "\xF0\x9F\x98\x80"},
      {"utf-16", 'A', std::string("A\0", 2)},
      {"utf-16", U'\u20AC', "\xAC\x20"},
  };
  uint32_t offset = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    codePage(c.charset);
    const uint32_t n = static_cast<uint32_t>(c.bytes.size());
    const std::size_t undo = bufferOf(0)->undoCount();
    place(0, offset, PANE_CHAR);
    EXPECT_TRUE(editing().typeKeyChar(c.c));
    EXPECT_EQ(shownBytes(0, offset, n), c.bytes);
    EXPECT_EQ(bufferOf(0)->undoCount(), undo + 1) << "one character, one undo record";
    expectCursor(0, offset + n, PANE_CHAR, NIBBLE_HIGH);
    offset += 20;
  }
  // Undo takes the whole character back.
  disk_position cursor = host.cursor;
  ASSERT_TRUE(bufferOf(0)->undoLast(cursor));
  EXPECT_EQ(shownBytes(0, 160, 2), diskBytes(0, 160, 2));

  // At the sector's last byte the two bytes of é do not fit: nothing is
  // stored, neither the first byte nor anything else.
  codePage("utf-8");
  const std::string last = shownBytes(0, 511, 1);
  const std::size_t undo = bufferOf(0)->undoCount();
  place(0, 511, PANE_CHAR);
  EXPECT_TRUE(editing().typeKeyChar(U'\u00E9'));
  EXPECT_EQ(shownBytes(0, 511, 1), last);
  EXPECT_EQ(bufferOf(0)->undoCount(), undo);
  expectCursor(0, 511, PANE_CHAR, NIBBLE_HIGH);
}

TEST_F(HexEditing, HexDigitsWorkInEveryCodePage) {
  for (const char* charset : {"utf-16", "utf-7", "utf-8", "koi8-r"}) {
    SCOPED_TRACE(charset);
    codePage(charset);
    place(0, 20, PANE_HEX, NIBBLE_HIGH);
    EXPECT_TRUE(editing().typeKeyChar('B'));
    EXPECT_TRUE(editing().typeKeyChar('7'));
    EXPECT_EQ(shownBytes(0, 20, 1), "\xB7");
    expectCursor(0, 21, PANE_HEX, NIBBLE_HIGH);
  }
}

TEST_F(HexEditing, BackSpaceStepsBackAndRestoresTheByteFromTheDisk) {
  place(0, 4);
  ASSERT_TRUE(bufferOf(0)->setByte(host.cursor, 4, 0x00, true));
  place(0, 5, PANE_HEX, NIBBLE_HIGH);
  editing().revertCursorByte();
  expectCursor(0, 4, PANE_HEX, NIBBLE_LOW);
  EXPECT_EQ(shownBytes(0, 4, 1), "\x4A");
  // The undo records are left alone.
  EXPECT_EQ(bufferOf(0)->undoCount(), 1u);
}
