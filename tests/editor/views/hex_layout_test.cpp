// The hex view's geometry without a display: bytes per row and rows per
// sector, the row steps of the cursor (also with rows of more than half a
// sector, and of a whole sector or more), the position under a point on
// every kind of cell, pointOf as its inverse, scrolling the cursor into
// view, and typed hex digits.
#include "editor/views/hex_layout.h"

#include "editor/core/disk_position.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr FXint W = 8, H = 16;

hex_layout layoutOf(uint32_t bytesPerRow, uint32_t sectorSize = 512, uint32_t first = 0, uint32_t last = 9) {
  hex_layout l;
  l.cellWidth = W;
  l.rowHeight = H;
  l.sectorSize = sectorSize;
  l.bytesPerRow = bytesPerRow;
  l.firstSector = first;
  l.lastSector = last;
  return l;
}

template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace

TEST(HexLayout, BytesPerRowAndRowsFollowTheViewportWidth) {
  // A window 72 cells wide shows 16 bytes a row; a 512-byte sector is then
  // a header and 32 byte rows.
  EXPECT_EQ(hex_layout::bytesPerRowFor(72 * W, W), 16u);
  EXPECT_EQ(layoutOf(16).rowsPerSector(), 33u);
  EXPECT_EQ(layoutOf(16).shortRowBytes(), 0u);
  // Cells left over do not make another byte.
  EXPECT_EQ(hex_layout::bytesPerRowFor(75 * W + 7, W), 16u);
  EXPECT_EQ(hex_layout::bytesPerRowFor(76 * W, W), 17u);
  // 24 bytes: 21 full rows and a short row of 8.
  EXPECT_EQ(hex_layout::bytesPerRowFor(104 * W, W), 24u);
  EXPECT_EQ(layoutOf(24).rowsPerSector(), 23u);
  EXPECT_EQ(layoutOf(24).shortRowBytes(), 8u);
  // Never less than one byte, however narrow.
  EXPECT_EQ(hex_layout::bytesPerRowFor(3 * W, W), 1u);
  EXPECT_EQ(hex_layout::bytesPerRowFor(0, W), 1u);
  EXPECT_EQ(layoutOf(1).rowsPerSector(), 513u);
  // The content is exactly as wide as its rows.
  EXPECT_EQ(layoutOf(16).contentWidth(), 72 * W);
  EXPECT_EQ(layoutOf(24).contentWidth(), 104 * W);
}

TEST(HexLayout, ContentHeightOfAWholeDiskNeedsMoreThan32Bits) {
  const hex_layout l = layoutOf(16, 512, 1, 0xFFFFFFFFu);
  EXPECT_EQ(l.sectorCount(), 0xFFFFFFFFull);
  EXPECT_EQ(l.contentHeight(), FXlong(33) * 0xFFFFFFFFll * H);
  EXPECT_GT(l.contentHeight(), FXlong(1) << 32);
  // The last sector's last row, in 64 bits.
  disk_position last;
  last.init(nullptr, 0xFFFFFFFFu, 511, PANE_CHAR, NIBBLE_HIGH);
  FXint x = 0;
  FXlong y = 0;
  l.pointOf(last, &x, &y);
  EXPECT_EQ(y, l.contentHeight() - H);
  const hex_hit hit = l.positionAt(x, y, PANE_HEX, NIBBLE_HIGH);
  EXPECT_EQ(hit.sector, 0xFFFFFFFFull);
  EXPECT_EQ(hit.offset, 511u);
  EXPECT_EQ(hit.pane, PANE_CHAR);
}

// ---------------------------------------------------------------------------
// Row steps

struct StepCase {
  const char* name;
  friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
  uint32_t bytesPerRow;
  uint32_t sectorSize;
  uint32_t from;
  hex_row_step down;
  hex_row_step up;
};

class HexRowSteps : public testing::TestWithParam<StepCase> {};

TEST_P(HexRowSteps, KeepTheColumnAndSkipTheCellsAShortRowLacks) {
  const StepCase& c = GetParam();
  const hex_layout l = layoutOf(c.bytesPerRow, c.sectorSize);
  EXPECT_EQ(l.rowDown(c.from), c.down);
  EXPECT_EQ(l.rowUp(c.from), c.up);
  // Whatever the step, the cursor stays in its column and inside a sector.
  for (const hex_row_step& s : {l.rowDown(c.from), l.rowUp(c.from)}) {
    EXPECT_LT(s.offset, c.sectorSize);
    EXPECT_EQ(s.offset % c.bytesPerRow, c.from % c.bytesPerRow);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HexRowSteps,
                         testing::Values(
                             // 16 bytes a row: every row full.
                             StepCase{"Full_FirstRow", 16, 512, 3, {0, 19}, {-1, 499}},
                             StepCase{"Full_LastRow", 16, 512, 509, {1, 13}, {0, 493}},
                             // 24 bytes: 21 full rows and a short row of 8.
                             StepCase{"Short_LastFullRowColumn10", 24, 512, 490, {1, 10}, {0, 466}},
                             StepCase{"Short_LastFullRowColumn5", 24, 512, 485, {0, 509}, {0, 461}},
                             StepCase{"Short_ShortRow", 24, 512, 509, {1, 5}, {0, 485}},
                             StepCase{"Short_FirstRowColumn3", 24, 512, 3, {0, 27}, {-1, 507}},
                             StepCase{"Short_FirstRowColumn10", 24, 512, 10, {0, 34}, {-1, 490}},
                             // 300 bytes, more than half a sector: one full row, a short row of
                             // 212. The column past the short row steps a whole sector.
                             StepCase{"Wide_ColumnAboveShortRow", 300, 512, 10, {0, 310}, {-1, 310}},
                             StepCase{"Wide_ColumnPastShortRow", 300, 512, 250, {1, 250}, {-1, 250}},
                             StepCase{"Wide_ShortRow", 300, 512, 310, {1, 10}, {0, 10}},
                             StepCase{"Wide_LastByte", 300, 512, 511, {1, 211}, {0, 211}},
                             // A row of exactly a sector, and wider than a sector.
                             StepCase{"WholeSector", 512, 512, 100, {1, 100}, {-1, 100}},
                             StepCase{"WiderThanSector", 600, 512, 511, {1, 511}, {-1, 511}}),
                         caseName<StepCase>);

// ---------------------------------------------------------------------------
// The position under a point

struct HitCase {
  const char* name;
  friend void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
  FXint x;
  FXlong y;
  uint64_t sector;
  uint32_t offset;
  uint8_t pane;
  uint8_t nibble;
  bool header;
};

class HexPositionAt : public testing::TestWithParam<HitCase> {};

// B = 24, S = 512: hex pane cells 7..78, blanks at 78 and 79, characters
// from cell 80; rows 0 (header), 1..22 of sector 0, row 23 is sector 1's
// header. The caller's pane and nibble are the character pane, low nibble.
TEST_P(HexPositionAt, FindsTheCellUnderThePoint) {
  const HitCase& c = GetParam();
  const hex_hit hit = layoutOf(24).positionAt(c.x, c.y, PANE_CHAR, NIBBLE_LOW);
  EXPECT_EQ(hit.sector, c.sector);
  EXPECT_EQ(hit.offset, c.offset);
  EXPECT_EQ(hit.pane, c.pane);
  EXPECT_EQ(hit.nibble, c.nibble);
  EXPECT_EQ(hit.header, c.header);
}

constexpr FXint cell(FXint n) { return n * W; }
constexpr FXlong row(FXlong n) { return n * H; }

INSTANTIATE_TEST_SUITE_P(
    Table, HexPositionAt,
    testing::Values(HitCase{"HeaderRow", cell(40), row(0) + 5, 0, 0, PANE_HEX, NIBBLE_HIGH, true},
                    HitCase{"NextSectorsHeader", cell(90), row(23), 1, 0, PANE_CHAR, NIBBLE_HIGH, true},
                    // The offset column keeps the caller's pane and nibble.
                    HitCase{"OffsetColumn", cell(2), row(2), 0, 24, PANE_CHAR, NIBBLE_LOW, false},
                    HitCase{"BlankBeforeHexPane", cell(6) + 7, row(1), 0, 0, PANE_CHAR, NIBBLE_LOW, false},
                    HitCase{"HighDigit", cell(7 + 3 * 5), row(1), 0, 5, PANE_HEX, NIBBLE_HIGH, false},
                    HitCase{"LowDigit", cell(8 + 3 * 5) + 7, row(1), 0, 5, PANE_HEX, NIBBLE_LOW, false},
                    // The blank after a byte: left half its low digit, right half the
                    // next byte's high digit.
                    HitCase{"BlankLeftHalf", cell(9 + 3 * 5) + 3, row(1), 0, 5, PANE_HEX, NIBBLE_LOW, false},
                    HitCase{"BlankRightHalf", cell(9 + 3 * 5) + 4, row(1), 0, 6, PANE_HEX, NIBBLE_HIGH, false},
                    // The two blanks between the panes.
                    HitCase{"FirstBlankBetweenPanes", cell(78) + 7, row(3), 0, 71, PANE_HEX, NIBBLE_LOW, false},
                    HitCase{"SecondBlankBetweenPanes", cell(79), row(3), 0, 48, PANE_CHAR, NIBBLE_LOW, false},
                    HitCase{"FirstCharacter", cell(80), row(3), 0, 48, PANE_CHAR, NIBBLE_LOW, false},
                    HitCase{"LastCharacter", cell(103), row(3), 0, 71, PANE_CHAR, NIBBLE_LOW, false},
                    HitCase{"RightOfTheRow", cell(200), row(3), 0, 71, PANE_CHAR, NIBBLE_LOW, false},
                    // The short row (8 bytes) has nothing past offset 511.
                    HitCase{"ShortRowByte", cell(7 + 3 * 7), row(22), 0, 511, PANE_HEX, NIBBLE_HIGH, false},
                    HitCase{"ShortRowPastItsEnd", cell(7 + 3 * 9), row(22), 0, 511, PANE_HEX, NIBBLE_LOW, false},
                    HitCase{"ShortRowPastItsCharacters", cell(95), row(22), 0, 511, PANE_CHAR, NIBBLE_LOW, false},
                    HitCase{"SecondSector", cell(7), row(24) + 15, 1, 0, PANE_HEX, NIBBLE_HIGH, false}),
    caseName<HitCase>);

TEST(HexLayout, PointOfIsTheCellPositionAtFinds) {
  for (uint32_t b : {1u, 16u, 24u, 300u}) {
    const hex_layout l = layoutOf(b, 512, 7, 9);
    for (uint32_t sector = 7; sector <= 9; ++sector) {
      for (uint32_t offset = 0; offset < 512; ++offset) {
        for (uint8_t pane : {PANE_HEX, PANE_CHAR}) {
          for (uint8_t nibble : {NIBBLE_HIGH, NIBBLE_LOW}) {
            if (pane == PANE_CHAR && nibble == NIBBLE_LOW) continue;
            disk_position p;
            p.init(nullptr, sector, offset, pane, nibble);
            FXint x = 0;
            FXlong y = 0;
            l.pointOf(p, &x, &y);
            const hex_hit hit = l.positionAt(x, y, PANE_HEX, NIBBLE_HIGH);
            ASSERT_FALSE(hit.header);
            ASSERT_EQ(hit.sector, sector) << "B " << b << " offset " << offset;
            ASSERT_EQ(hit.offset, offset) << "B " << b;
            ASSERT_EQ(hit.pane, pane) << "B " << b << " offset " << offset;
            ASSERT_EQ(hit.nibble, nibble) << "B " << b << " offset " << offset;
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Scrolling the cursor into view

TEST(HexLayout, VisibleTopShowsTheCursorRowAndItsHeader) {
  const hex_layout l = layoutOf(16, 512, 0, 9);  // 33 rows a sector
  const FXint view = 10 * H;
  // A row inside the view leaves it where it is.
  EXPECT_EQ(l.visibleTop(row(40), view, row(45), 200, 1), row(40));
  // Below the view: the row becomes the last one shown.
  EXPECT_EQ(l.visibleTop(row(40), view, row(60), 400, 1), row(51));
  // Above it: the row becomes the first one shown.
  EXPECT_EQ(l.visibleTop(row(40), view, row(38), 100, 1), row(38));
  // A first byte row brings its header along.
  EXPECT_EQ(l.visibleTop(row(40), view, row(34), 5, 1), row(33));
  // Never above the document's start.
  EXPECT_EQ(l.visibleTop(row(5), view, row(1), 0, 0), 0);
}

TEST(HexLayout, VisibleTopShowsTheDocumentEndBesideWhatTheShortRowLacks) {
  const hex_layout l = layoutOf(24, 512, 0, 9);  // 23 rows a sector, short row of 8
  const FXint view = 10 * H;
  const FXlong end = l.contentHeight() - view;
  // The last full row of the last sector, in a column with no byte below:
  // the view goes to the end so that the short row shows too.
  EXPECT_EQ(l.visibleTop(row(200), view, row(9 * 23 + 21), 495, 9), end);
  // In a column the short row has, nothing more than making the row visible.
  EXPECT_EQ(l.visibleTop(row(200), view, row(9 * 23 + 21), 485, 9), row(9 * 23 + 21) + H - view);
  // In another sector, neither.
  EXPECT_EQ(l.visibleTop(row(100), view, row(8 * 23 + 21), 495, 8), row(8 * 23 + 21) + H - view);
}

TEST(HexLayout, TypedDigitsReplaceTheNibbleUnderTheCursor) {
  uint8_t out = 0;
  ASSERT_TRUE(qv_typedNibble(0x4A, '7', true, &out));
  EXPECT_EQ(out, 0x47);
  ASSERT_TRUE(qv_typedNibble(0x4A, 'c', false, &out));
  EXPECT_EQ(out, 0xCA);
  ASSERT_TRUE(qv_typedNibble(0x4A, 'F', true, &out));
  EXPECT_EQ(out, 0x4F);
  for (uint8_t bad : {uint8_t('g'), uint8_t('G'), uint8_t(' '), uint8_t('/'), uint8_t(':'), uint8_t(0x82)})
    EXPECT_FALSE(qv_typedNibble(0x4A, bad, false, &out)) << int(bad);
}
