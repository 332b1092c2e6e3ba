// The character pane's cells: where characters of the chosen code page
// start in a sector, rebuilt for another code page and after every change of
// the bytes.
#include "editor/core/sector_buffer.h"
#include "editor/support/editor_fixture.h"
#include "platform/FXString.h"

#include <string>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t S = 512;

// "A", "é" (2 bytes), "€" (3), U+1F600 (4), "b", a control byte, then 'x'.
const std::string utf8_text =
    "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
    "b\x01";

struct converter {
  explicit converter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    handle = fxOpenConverter(name, status);
    EXPECT_TRUE(U_SUCCESS(status)) << name;
  }
  ~converter() { ucnv_close(handle); }
  UConverter* handle = nullptr;
};

class char_cells : public editor_test {
 protected:
  char_cells()
      : drives({"disk.img"}, 16 * S, [](const tool_temp_dir& dir) {
          std::string sector = utf8_text;
          sector.resize(S, 'x');
          dd_write(dir.file("disk.img"), S, 3, sector);
        }) {}
  std::u32string cells(sector_buffer& b, UConverter* c, uint32_t n) {
    std::u32string out;
    for (uint32_t i = 0; i < n; ++i) out += char32_t(b.charCell(i, c));
    return out;
  }
  image_drives drives;
};

TEST_F(char_cells, ContinuationBytesOfAMultiByteCodePageAreBlanks) {
  converter utf8("utf-8");
  sector_buffer b(drives.disk(1), 3);
  EXPECT_EQ(cells(b, utf8.handle, 14), U"A\u00E9 \u20AC  \U0001F600   b.xx");
  EXPECT_EQ(b.charCell(S - 1, utf8.handle), UChar32('x'));
}

TEST_F(char_cells, AnotherCodePageRebuildsTheMap) {
  converter utf8("utf-8"), cp437("cp437"), utf16("utf-16");
  sector_buffer b(drives.disk(1), 3);
  EXPECT_EQ(b.charCell(2, utf8.handle), UChar32(' '));
  // One byte per character: every byte starts one (0xA9 is U+2310 there).
  EXPECT_EQ(b.charCell(2, cp437.handle), UChar32(0x2310));
  EXPECT_EQ(b.charCell(1, cp437.handle), UChar32(0x251C));
  // Two bytes per character, little-endian: 41 C3 is U+C341.
  EXPECT_EQ(b.charCell(0, utf16.handle), UChar32(0xC341));
  EXPECT_EQ(b.charCell(1, utf16.handle), UChar32(' '));
  EXPECT_EQ(b.charCell(3, utf16.handle), UChar32(' '));
  // And back.
  EXPECT_EQ(cells(b, utf8.handle, 4), U"A\u00E9 \u20AC");
}

TEST_F(char_cells, EditsAndUndosRebuildTheMap) {
  converter utf8("utf-8");
  disk_w* d = drives.disk(1);
  sector_buffer b(d, 3);
  ASSERT_EQ(b.charCell(2, utf8.handle), UChar32(' '));
  // Overwriting the lead byte of "é" leaves its continuation byte standing
  // alone: it starts a (broken) character of its own.
  ASSERT_TRUE(b.setByte(at(d, 3, 1), 1, 'Z', true));
  EXPECT_EQ(b.charCell(1, utf8.handle), UChar32('Z'));
  EXPECT_NE(b.charCell(2, utf8.handle), UChar32(' '));
  // A new sequence over "b" and the control byte: its second byte is blank.
  ASSERT_TRUE(b.setWord(at(d, 3, 10), 10, 0xA9C3, true));
  EXPECT_EQ(b.charCell(10, utf8.handle), UChar32(0xE9));
  EXPECT_EQ(b.charCell(11, utf8.handle), UChar32(' '));
  disk_position cursor = at(d, 3, 0);
  ASSERT_TRUE(b.undoLast(cursor));
  std::u32string now = cells(b, utf8.handle, 14);
  EXPECT_NE(now[2], U' ');  // the stray byte shows as what the converter makes of it
  now[2] = U'?';
  EXPECT_EQ(now, U"AZ?\u20AC  \U0001F600   b.xx");
  b.revertByte(1);
  EXPECT_EQ(cells(b, utf8.handle, 3), U"A\u00E9 ");
  ASSERT_TRUE(b.setByte(at(d, 3, 2), 2, 'Q', true));
  b.revertAll();
  EXPECT_EQ(cells(b, utf8.handle, 3), U"A\u00E9 ");
}

TEST_F(char_cells, NoConverterShowsDotsAndUnreadableQuestionMarks) {
  sector_buffer b(drives.disk(1), 3);
  EXPECT_EQ(cells(b, nullptr, 3), U"...");
  image_drives bad({"bad.img?bad=1"}, 4 * S);
  converter utf8("utf-8");
  sector_buffer unreadable(bad.disk(1), 1);
  EXPECT_EQ(cells(unreadable, utf8.handle, 3), U"???");
}

}  // namespace
