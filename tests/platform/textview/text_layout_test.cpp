/*
 * Tests the text layout pipeline: markup is parsed into text and styles, cut into records at ICU
 * line breaks and at markup marks, measured, then laid out into lines that give each record its x.
 * Laid keeps every stage together because records index into the markup's text and layout lines
 * index into the records. lay runs the steps in the order each needs the one before: cut, measure,
 * lay out. FixedMeasurer makes widths exact (10 per unit, 12 in bold, margin 4), so every expected
 * position can be worked out by hand.
 */
#include "platform/textview/text_layout.h"

#include "../support/text.h"
#include "platform/textview/markup_parser.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/brkiter.h>

namespace {

// Every unit is 10 pixels wide, 12 in bold; "x" is 10.
class FixedMeasurer : public FXZTextMeasurer {
 public:
  // The characters are ignored and only the length counts, so "bold" in bold is 4 * 12 = 48, as
  // BlankWhereAStyleStartsIsARecordOfItsOwn expects.
  FXint textWidth(const char16_t*, FXint length, bool bold) override { return length * (bold ? 12 : 10); }
  // The unit for tab points, indents and pads; lay hands it to layoutTextRecords, so a tab point
  // of 8 means 80 pixels.
  FXint xWidth() override { return 10; }
};

// The left margin of the layout; every expected x is 4 plus a multiple of the widths above.
constexpr FXint margin = 4;

struct Laid {
  FXZMarkup markup;
  std::vector<FXZTextRecord> records;
  FXZTextLayout layout;
  // Set from cutTextIntoRecords' result; in these tests it counts the linefeed-separated lines, so
  // "a\n\nb<tab><tab>c" gives 3.
  FXint hardLines = 0;

  std::string recordText(const FXZTextRecord& r) const { return u8(markup.text.tempSubStringBetween(r.start, r.end)); }
  // The lines as their records' texts, records separated by "|".
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const FXZTextLine& l : layout.lines) {
      std::string s;
      // Records first to last inclusive; an empty record (between two tabs) adds only its
      // separator, which gives "b||c".
      for (FXint j = l.first; j <= l.last; ++j) s += (j > l.first ? "|" : "") + recordText(records[j]);
      out.push_back(s);
    }
    return out;
  }
  // The record that holds the first occurrence of `word`.
  const FXZTextRecord& record(const char* word) const {
    // A substring match, so tests pick words that no earlier record contains (a search for "b"
    // would also stop at "bb").
    for (const FXZTextRecord& r : records)
      if (recordText(r).find(word) != std::string::npos) return r;
    // ADD_FAILURE fails the test but lets it go on; returning the front record keeps callers from
    // reading past the vector, as long as there is at least one record.
    ADD_FAILURE() << "no record with " << word;
    return records.front();
  }
  FXint x(const char* word) const { return record(word).x; }
};

// Parses with default settings and cuts at an en_US line break iterator. A wrap of 0 keeps each
// hard line whole, as LayingOutAgainAtAnotherWidthStartsAfresh shows.
Laid lay(const char16_t* markup, FXint wrap) {
  Laid l;
  EXPECT_TRUE(parseMarkup(FXString(markup), FXZMarkupDefaults{}, l.markup));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createLineInstance(icu::Locale("en_US"), status));
  EXPECT_TRUE(U_SUCCESS(status));
  // Measuring needs the records' start and end, so the cut must come first; measuring then fills
  // width and visibleWidth, which the layout reads.
  l.hardLines = cutTextIntoRecords(l.markup.text, l.markup.styles, *breaks, l.records);
  FixedMeasurer m;
  measureTextRecords(l.markup.text, l.markup.styles, m, l.records);
  // The layout writes x and the broken flag into the records, which is why tests read positions
  // from l.records.
  l.layout = layoutTextRecords(l.markup.styles, l.records, wrap, margin, m.xWidth());
  return l;
}

// A blank ends its record and flags it; a linefeed flags the record before it; tab and column
// marks start new records with their own flags.
TEST(TextRecords, CutAtBreaksAndMarks) {
  Laid l = lay(u"one two\nthree<tab>four<column>five", 0);
  ASSERT_EQ(l.records.size(), 5u);
  EXPECT_EQ(l.recordText(l.records[0]), "one ");
  EXPECT_EQ(l.records[0].flags, TEXTRECORD_BLANK);
  EXPECT_EQ(l.recordText(l.records[1]), "two");
  EXPECT_EQ(l.records[1].flags, TEXTRECORD_LINEFEED);
  EXPECT_EQ(l.recordText(l.records[2]), "three");
  EXPECT_EQ(l.recordText(l.records[3]), "four");
  EXPECT_EQ(l.records[3].flags, TEXTRECORD_AFTERTAB);
  EXPECT_EQ(l.recordText(l.records[4]), "five");
  EXPECT_EQ(l.records[4].flags, TEXTRECORD_AFTERCOLUMN);
  EXPECT_EQ(l.hardLines, 2);
}

TEST(TextRecords, EmptyLinesAndDoubleTabsKeepTheirRecords) {
  Laid l = lay(u"a\n\nb<tab><tab>c", 0);
  EXPECT_EQ(l.hardLines, 3);
  EXPECT_EQ(l.lines(), (std::vector<std::string>{"a", "", "b||c"}));
  // Two tab stops: 4 + 80 for the first, 4 + 160 for the second.
  EXPECT_EQ(l.x("c"), 164);
}

// The style change after "bold" makes the blank a record of its own, 10 wide but with no visible
// width.
TEST(TextRecords, BlankWhereAStyleStartsIsARecordOfItsOwn) {
  Laid l = lay(u"<b>bold</b> x", 0);
  ASSERT_EQ(l.records.size(), 3u);
  EXPECT_EQ(l.recordText(l.records[1]), " ");
  EXPECT_EQ(l.records[0].flags & TEXTRECORD_BLANK, TEXTRECORD_BLANK);
  // The bold word in bold widths, the blank in the normal one.
  EXPECT_EQ(l.records[0].width, 48);
  EXPECT_EQ(l.records[1].width, 10);
  EXPECT_EQ(l.records[1].visibleWidth, 0);
}

TEST(TextRecords, BoldAndNormalRunsAreMeasuredWithTheirFonts) {
  Laid l = lay(u"a<b>bb</b>c d", 0);
  // a 10 + bold bb 24 + c 10 + the trailing blank 10; visibleWidth leaves out the blank, giving
  // 44.
  EXPECT_EQ(l.records[0].width, 10 + 24 + 10 + 10);
  EXPECT_EQ(l.records[0].visibleWidth, 10 + 24 + 10);
}

struct PositionCase {
  const char* name;
  const char16_t* markup;
  FXint wrap;
  const char* word;
  FXint x;
};

class TextPositions : public ::testing::TestWithParam<PositionCase> {};

// lay places the word's record; e.g. "a<tab>b": a ends at 14, T = 80, so 4 + 80 * (floor(10 / 80)
// + 1) = 84.
TEST_P(TextPositions, PlaceTheWord) {
  const PositionCase& c = GetParam();
  EXPECT_EQ(lay(c.markup, c.wrap).x(c.word), c.x);
}

// T = tab point x 10; the next stop after x is 4 + T * (floor((x - 4) / T) + 1).
const PositionCase positionCases[] = {
    {"TabToTheFirstStop", u"a<tab>b", 0, "b", 84},
    {"TabFromAStopToTheNext", u"abcdefgh<tab>z", 0, "z", 164},
    {"TabPointOfTheRecord", u"a<tabpoint value=3><tab>b", 0, "b", 34},
    {"TabPointZeroDoesNotMove", u"a<tabpoint value=0><tab>b", 0, "b", 14},
    {"TabAtTheLineStart", u"<tab>b", 0, "b", 84},
    {"IndentOfFour", u"<indent>a", 0, "a", 44},
    {"IndentOfEight", u"<indent value=8>a", 0, "a", 84},
    {"IndentAppliesToWrappedLines", u"<indent value=1>aa bb", 40, "bb", 14},
    {"Centred", u"<c>ab</c>", 100, "ab", 4 + 40},
    {"Right", u"<r>ab</r>", 100, "ab", 4 + 80},
    {"RightIgnoresTrailingBlanks", u"<r>ab </r>", 100, "ab", 4 + 80},
    {"AlignedByTheStyleAtTheLineEnd", u"ab <r>cd</r>", 100, "ab", 4},
    {"FixedColumn", u"<table width=6 pad=1>a<column>v</column></table>", 0, "v", 4 + 70},
    {"FixedColumnAfterAWiderCell", u"<table width=2 pad=1>abcdef<column>v</column></table>", 0, "v", 64},
    {"ColumnOutsideATable", u"abc<column>v", 0, "v", 54},
};

// More traces: a tab point of 3 gives T = 30 and 4 + 30 * 1 = 34; a right-aligned ab of 20 in 100
// sits at 4 + 80; abcdef ends at 64, past the fixed column at 34, so v follows at 64; outside a
// table v goes 20 after abc's end, 34 + 20 = 54.
INSTANTIATE_TEST_SUITE_P(Cases, TextPositions, ::testing::ValuesIn(positionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextJustify, GapsBelowTheLimitSpreadTheLine) {
  // "aa " "bb " fit 60 pixels (right edge 64); "cc" moves on.  The line's
  // visible end is 54, so its one gap grows by 10.
  Laid l = lay(u"<w>aa bb cc", 60);
  ASSERT_EQ(l.lines(), (std::vector<std::string>{"aa |bb ", "cc"}));
  EXPECT_EQ(l.x("aa"), 4);
  EXPECT_EQ(l.x("bb"), 44);
  // The last record of a line that wrapped carries the broken flag; a later layout clears it
  // again.
  EXPECT_TRUE(l.record("bb").flags & TEXTRECORD_BROKEN);
}

TEST(TextJustify, SeveralGapsShareTheSpace) {
  // "a " "b " "c " fit 70 (edge 74, line end 54): 20 over two gaps.
  Laid l = lay(u"<w>a b c dddd", 70);
  ASSERT_EQ(l.lines(), (std::vector<std::string>{"a |b |c ", "dddd"}));
  // Without justifying b would sit at 24; the 20 spare pixels split 10 per gap, so b moves by 10
  // and c by 20.
  EXPECT_EQ(l.x("b"), 24 + 10);
  EXPECT_EQ(l.x("c"), 44 + 20);
}

// Spreading stops once a gap would grow by 20 pixels or more; the line then stays at its natural
// positions.
TEST(TextJustify, GapsOfTheLimitOrMoreStayLeft) {
  // Edge 79: 25 pixels for one gap.
  Laid l = lay(u"<w>aa bb cc", 75);
  ASSERT_EQ(l.lines(), (std::vector<std::string>{"aa |bb ", "cc"}));
  EXPECT_EQ(l.x("bb"), 34);
  // Exactly 20 per gap is too much as well (edge 74, end 54).
  EXPECT_EQ(lay(u"<w>aa bb cc", 70).x("bb"), 34);
  // 19 is not.
  EXPECT_EQ(lay(u"<w>aa bb cc", 69).x("bb"), 34 + 19);
}

// There is room to spread, but a line ended by a linefeed is never justified.
TEST(TextJustify, LineEndingWithALineFeedStaysLeft) {
  Laid l = lay(u"<w>aa bb\ncc", 100);
  EXPECT_EQ(l.x("bb"), 34);
}

// The column is the same in every row: it follows the widest first cell of the table, not each
// row's own first cell.
TEST(TextTable, AutomaticColumnStartsAfterTheWidestFirstCell) {
  Laid l = lay(u"<table>a<column>x</column>\nbbbb<column>y</column>\ncc<column>z</column></table>after", 0);
  EXPECT_EQ(l.lines(), (std::vector<std::string>{"a|x", "bbbb|y", "cc|z", "after"}));
  // The widest first cell ends at 44; the pad is 2 widths of "x".
  EXPECT_EQ(l.x("x"), 64);
  EXPECT_EQ(l.x("y"), 64);
  EXPECT_EQ(l.x("z"), 64);
  // The table has ended, so the next text starts at the margin again.
  EXPECT_EQ(l.x("after"), 4);
}

// key ends at 34 and the column is at 54; the wrapped line starts at the column, not at the
// margin.
TEST(TextTable, WrappedSecondCellContinuesAtTheColumn) {
  Laid l = lay(u"<table>key<column>one two three</column></table>", 120);
  ASSERT_EQ(l.lines(), (std::vector<std::string>{"key|one |two ", "three"}));
  EXPECT_EQ(l.x("one"), 54);
  EXPECT_EQ(l.x("three"), 54);
}

// A linefeed ends the row even when no column tag was closed, so three hard lines give three
// lines.
TEST(TextTable, RowsThatLeaveTheColumnOpenStillEnd) {
  Laid l = lay(u"<table>a<column>b\nc<column>d\ne<column>f", 0);
  EXPECT_EQ(l.lines().size(), 3u);
}

TEST(TextNoWrap, RunMovesToTheNextLineTogether) {
  // Without the run "bb " stays on the first line.
  EXPECT_EQ(lay(u"aa bb cc d", 70).lines(), (std::vector<std::string>{"aa |bb ", "cc |d"}));
  // aa and the run together need 30 + 50 = 80 pixels, more than 70, so the whole run moves; the
  // blank after the run is its own record because the style ends there.
  EXPECT_EQ(lay(u"aa <nowrap>bb cc</nowrap> d", 70).lines(), (std::vector<std::string>{"aa ", "bb |cc| |d"}));
}

// A run wider than the whole line cannot move as one piece, so it wraps like plain text.
TEST(TextNoWrap, RunWiderThanTheLineBreaksInsideIt) {
  EXPECT_EQ(lay(u"<nowrap>aa bb cc</nowrap>", 50).lines(), (std::vector<std::string>{"aa |bb ", "cc"}));
}

TEST(TextLayout, ContentWidthIsTheWidestLineWithoutTrailingBlanks) {
  // aaa 30 + blank 10 + bb 20 = 60; the trailing blank is not counted.
  EXPECT_EQ(lay(u"aaa bb \nc", 0).layout.contentWidth, 60);
  EXPECT_EQ(lay(u"aaa bb \nc", 0).lines().size(), 2u);
  EXPECT_EQ(lay(u"aaa bb cccc", 60).layout.contentWidth, 60);
}

TEST(TextLayout, FirstRecordOfALineNeverBreaks) {
  // The 110-pixel first record goes past a 30-pixel wrap but stays, since moving it would only
  // leave an empty line.
  Laid l = lay(u"aaaaaaaaaa b", 30);
  EXPECT_EQ(l.lines(), (std::vector<std::string>{"aaaaaaaaaa ", "b"}));
}

// Attributes far beyond any view once overflowed the layout's sums (the
// sanitizer build traps signed overflow); clamped, they place the text at
// the limit and the alignment after them still works.
TEST(TextLayout, HugeAttributesLayOutAtTheirLimit) {
  Laid l =
      lay(u"<indent value=400000000>indented</indent>\n"
          u"<tabpoint value=4294967306>a<tab>tabbed</tabpoint>\n"
          u"<table width=2147483647 pad=2147483647>c<column>fixed</column></table>between"
          u"<table pad=0xFFFFFFFFF>f<column>automatic</column></table>"
          u"<right>zz",
          300);
  // textStyleWidthLimit is in widths of "x", 10 pixels each.
  const FXint limit = textStyleWidthLimit * 10;
  EXPECT_EQ(l.x("indented"), margin + limit);
  EXPECT_EQ(l.x("tabbed"), margin + limit);
  // Both the fixed width and the pad hit the limit, so the column lies two limits past the margin.
  EXPECT_EQ(l.x("fixed"), margin + 2 * limit);
  // f ends 10 past the margin, and the clamped pad adds one limit.
  EXPECT_EQ(l.x("automatic"), margin + 10 + limit);
  // Right-aligned in a 300-pixel line: zz (20) ends at the right edge.
  EXPECT_EQ(l.x("zz"), margin + 300 - 20);
  for (const FXZTextRecord& r : l.records) {
    EXPECT_GE(r.x, margin);
    EXPECT_LE(r.x + r.width, margin + 2 * limit + 100);
  }
  EXPECT_LE(l.layout.contentWidth, 2 * limit + 100);
}

TEST(TextLayout, LayingOutAgainAtAnotherWidthStartsAfresh) {
  Laid l = lay(u"aa bb cc", 40);
  ASSERT_EQ(l.lines().size(), 3u);
  // A new layout at wrap 0 over the same records: every record returns to one line and earlier
  // broken flags are cleared.
  l.layout = layoutTextRecords(l.markup.styles, l.records, 0, margin, 10);
  EXPECT_EQ(l.lines(), (std::vector<std::string>{"aa |bb |cc"}));
  for (const FXZTextRecord& r : l.records) EXPECT_FALSE(r.flags & TEXTRECORD_BROKEN);
}

}  // namespace
