// The label's text layout with a fake font: the single-line fit with and
// without the ellipsis, wrapping at ICU's line breaks, trailing blanks,
// hard line feeds, the hot key and its underline, placement of icon and
// text, and surrogate pairs, which no cut may split.
#include "platform/look/label_layout.h"

#include "../support/text.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utf16.h>

namespace {

// Widths per character: blank 3, '.' 2, any character outside the basic
// plane 11, everything else 7.  A length that ends inside a surrogate pair
// is recorded: no caller may ever ask for one.
class FakeFont : public FXZLabelMeasurer {
 public:
  using FXZLabelMeasurer::textWidth;
  // Sums a width for n UTF-16 units by walking them one at a time. A lead unit takes its trail
  // along and counts 11, so "a." is 9 and "a" plus one emoji is 18. A lead as the last unit, or a
  // trail met on its own, sets splitPair and adds 1000, so any fit test that measured such a
  // length would also fail by width.
  FXint textWidth(const char16_t* s, FXint n) const override {
    FXint w = 0;
    for (FXint i = 0; i < n; ++i) {
      if (U16_IS_LEAD(s[i])) {
        // The lead is the last unit asked for, so the measured length would stop between the two
        // halves of a pair.
        if (i + 1 >= n) {
          splitPair = true;
          return w + 1000;
        }
        w += 11;
        // Skips the trail just paired with its lead, so it is not seen again as a lone trail.
        ++i;
      } else if (U16_IS_TRAIL(s[i])) {
        // A trail reached here opens the measured range, which means the range starts inside a
        // pair.
        splitPair = true;
        w += 1000;
      } else if (s[i] == u' ') {
        w += 3;
      } else if (s[i] == u'.') {
        w += 2;
      } else {
        w += 7;
      }
    }
    return w;
  }
  // With height 13 and ascent 10 the tests below put each baseline at top + 10 and step lines by
  // 13.
  FXint fontHeight() const override { return 13; }
  FXint fontAscent() const override { return 10; }

  // It is mutable because textWidth is const. Tests assert it is still false after every call that
  // should respect pairs.
  mutable bool splitPair = false;
};

FXString u(const char16_t* s) { return FXString(s); }

// Builds one en_US ICU line-break iterator on first call; the function-local static makes that
// initialisation happen once. It yields null if ICU fails, which is why each wrapping test asserts
// non-null first.
icu::BreakIterator* lineBreaks() {
  static std::unique_ptr<icu::BreakIterator> it = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> b(icu::BreakIterator::createLineInstance(icu::Locale("en_US"), status));
    return U_SUCCESS(status) ? std::move(b) : nullptr;
  }();
  return it.get();
}

// font is declared before layout, so it is built first and destroyed last; the layout keeps a
// pointer to it.
struct Wrapped {
  FakeFont font;
  // The layout gets a callable rather than the iterator itself, so it can ask for one each time it
  // segments; the test at 248 relies on that.
  FXZLabelLayout layout{&font, [] { return lineBreaks(); }};
  explicit Wrapped(const char16_t* text) { layout.setText(u(text)); }
  // Breaks the current text at the given width and returns each line's [start, end) slice as
  // UTF-8, trailing blanks included.
  std::vector<std::string> linesAt(FXint width) {
    layout.breakLines(width);
    std::vector<std::string> out;
    for (const auto& l : layout.getLines()) out.push_back(u8(layout.getText().tempSubStringBetween(l.start, l.end)));
    return out;
  }
};

// ---------------------------------------------------------------------------
// Single line

TEST(LabelSingleLine, OnePixelTooNarrowShowsAShorterPrefixWithEllipsisInsideTheArea) {
  FakeFont font;
  const FXString text = u(u"Overview");  // 8 x 7 = 56
  // The ellipsis width is taken from the font rather than written in. With area 55, six characters
  // give 42 plus the ellipsis.
  const FXint ellipsis = font.textWidth(fxLabelEllipsis, 3);
  ASSERT_EQ(font.textWidth(text), 56);
  // 55 is one pixel under the full 56, the narrowest case that must cut.
  const FXZSingleLine fit = fxLayoutSingleLine(font, text, 55, LABEL_STYLE_ELLIPSIS);
  EXPECT_TRUE(fit.cut);
  EXPECT_LT(fit.visible, text.length());
  EXPECT_LT(fit.width, 55);
  EXPECT_EQ(fit.width, font.textWidth(text, 0, fit.visible) + ellipsis);
  // The longest prefix that leaves room: one more character would not fit.
  EXPECT_GE(font.textWidth(text, 0, fit.visible + 1) + ellipsis, 55);
  // Seven characters and "..." would fill the area exactly; a prefix must
  // be strictly narrower than what is left.
  EXPECT_EQ(fit.visible, 6);
}

TEST(LabelSingleLine, WithoutTheEllipsisStyleTheTextIsCutWithoutDots) {
  FakeFont font;
  const FXString text = u(u"Overview");
  // Without the ellipsis style, cut stays false even though the text is shortened. The prefix is
  // just the longest one strictly narrower than the area: 4 x 7 = 28 fits, while 35 would not.
  const FXZSingleLine fit = fxLayoutSingleLine(font, text, 30, LABEL_STYLE_SINGLELINE);
  EXPECT_FALSE(fit.cut);
  EXPECT_EQ(fit.visible, 4);  // 28 < 30, 35 is not
  EXPECT_EQ(fit.width, 28);
  // hotoff -1 means no hot key. The plan then draws the four visible units as one run, and no
  // ellipsis is added since cut is false.
  const FXZLabelTextPlan plan = fxPlanLabelText(font, text, -1, FXZLabelRect{0, 0, fit.width, 13}, false, nullptr,
                                                fit.visible, fit.cut, 100, true);
  EXPECT_FALSE(plan.ellipsis);
  ASSERT_EQ(plan.runs.size(), 1u);
  EXPECT_EQ(plan.runs[0].length, 4);
}

TEST(LabelSingleLine, FittingTextIsShownWhole) {
  FakeFont font;
  const FXString text = u(u"Overview");
  // 56 equals the full width and is still shown whole. Unlike the prefix rule at 125, the whole
  // text needs only to not exceed the area.
  for (const FXint area : {56, 57, 500}) {
    const FXZSingleLine fit = fxLayoutSingleLine(font, text, area, LABEL_STYLE_ELLIPSIS);
    EXPECT_FALSE(fit.cut) << area;
    EXPECT_EQ(fit.visible, 8) << area;
    EXPECT_EQ(fit.width, 56) << area;
  }
}

TEST(LabelSingleLine, PrefixExactlyAsWideAsTheSpaceIsNotTaken) {
  FakeFont font;
  const FXString text = u(u"abcdef");  // 42
  FXint width = 42;
  // width goes in holding the full width and comes back holding the prefix width. With room 21,
  // three characters are 21, which is not strictly less, so only two (14) are kept.
  EXPECT_EQ(fitTextLength(font, text.getBuffer(), text.length(), &width, 21, false), 2);
  EXPECT_EQ(width, 14);
  width = 42;
  EXPECT_EQ(fitTextLength(font, text.getBuffer(), text.length(), &width, 22, false), 3);
  EXPECT_EQ(width, 21);
  width = 42;
  // Room 3 is less than one character, so the result is 0 with width 0, not an empty cut that
  // still reports a width.
  EXPECT_EQ(fitTextLength(font, text.getBuffer(), text.length(), &width, 3, false), 0);
  EXPECT_EQ(width, 0);
}

// A text of characters outside the basic plane mixed with plain ones, cut at
// every width from nothing to all of it: no prefix ends inside a pair, and
// each prefix is the longest that fits.
TEST(LabelSingleLine, SurrogatePairIsNeverCut) {
  FakeFont font;
  // The units weigh 7, 11, 11, 7, 11, 11, 11, 7, 7, 11, for 94 in all. Area 20 without reserve
  // keeps "a" plus the first pair (18), since 29 would reach 20.
  const FXString text = u(u"a\U0001F600\U0001F601b\U0001F602\U0001F603\U0001F604cd\U0001F605");
  const FXint full = font.textWidth(text);
  // This first checks that measuring the whole text does not itself trip the pair flag.
  ASSERT_FALSE(font.splitPair);
  for (const bool reserve : {false, true}) {
    // The loop runs to full + 1, so it covers the exact-fit area and one beyond it, where the
    // whole text must come back.
    for (FXint area = 0; area <= full + 1; ++area) {
      FXint width = full;
      const FXint n = fitTextLength(font, text.getBuffer(), text.length(), &width, area, reserve);
      ASSERT_FALSE(font.splitPair) << area;
      // A returned length whose next unit is a trail would end between the halves of a pair.
      ASSERT_FALSE(n > 0 && n < text.length() && U16_IS_TRAIL(text.charAt(n))) << area << " cut at " << n;
      if (area >= full) {
        EXPECT_EQ(n, text.length());
        continue;
      }
      // With reserve set, the tests expect 6 pixels of room to be taken away before the prefix is
      // fitted.
      const FXint room = area - (reserve ? 6 : 0);
      EXPECT_EQ(width, font.textWidth(text, 0, n));
      if (n > 0) {
        EXPECT_LT(width, room) << area;
      }
      // fxCharLength is 2 at a lead, so next is the prefix plus one whole character. Its width
      // must reach the room, which shows the prefix is the longest one.
      const FXint next = n + fxCharLength(text, n);
      if (n < text.length()) {
        EXPECT_GE(font.textWidth(text, 0, next), room) << area;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Wrapping

TEST(LabelWrap, SingleLineStylesWrapTextWithALineFeed) {
  // The wrap style always wraps. The single-line styles wrap only when the text holds a line feed,
  // as the next four checks show.
  EXPECT_TRUE(fxLabelWraps(u(u"one line"), LABEL_STYLE_WRAP));
  EXPECT_FALSE(fxLabelWraps(u(u"one line"), LABEL_STYLE_SINGLELINE));
  EXPECT_FALSE(fxLabelWraps(u(u"one line"), LABEL_STYLE_ELLIPSIS));
  EXPECT_TRUE(fxLabelWraps(u(u"two\nlines"), LABEL_STYLE_SINGLELINE));
  EXPECT_TRUE(fxLabelWraps(u(u"two\nlines"), LABEL_STYLE_ELLIPSIS));
  ASSERT_NE(lineBreaks(), nullptr);
  Wrapped w(u"two\nlines");
  // The line feed itself shows in neither line, and both lines count as hard lines.
  EXPECT_EQ(w.linesAt(1000), (std::vector<std::string>{"two", "lines"}));
  EXPECT_EQ(w.layout.getHardLines(), 2);
}

TEST(LabelWrap, WordWiderThanTheLabelStaysWholeOnItsOwnLine) {
  ASSERT_NE(lineBreaks(), nullptr);
  Wrapped w(u"go unbreakable now");
  // At width 30, "unbreakable" (77) cannot be split, so it takes a line of its own. Its trailing
  // blank stays with it but is left out of the line width.
  EXPECT_EQ(w.linesAt(30), (std::vector<std::string>{"go ", "unbreakable ", "now"}));
  EXPECT_EQ(w.layout.getLines()[1].width, 77);
  // Three lines of font height 13 give 39.
  EXPECT_EQ(w.layout.getHeightForWidth(30), 3 * 13);
}

TEST(LabelWrap, TrailingBlanksCountNeitherForWidthNorForAlignment) {
  ASSERT_NE(lineBreaks(), nullptr);
  // Segmenting happens in setText, with no width given. The three blanks end the first segment, so
  // its trailing width is 9 and it carries the blank flag.
  Wrapped w(u"ab   cd");  // "ab   " is 14 + 9, "cd" 14
  ASSERT_EQ(w.layout.getSegments().size(), 2u);
  EXPECT_EQ(w.layout.getSegments()[0].trailing, 9);
  EXPECT_EQ(w.layout.getSegments()[0].flags & FXZLabelLayout::SEGMENT_BLANK, FXZLabelLayout::SEGMENT_BLANK);
  EXPECT_EQ(w.linesAt(30), (std::vector<std::string>{"ab   ", "cd"}));
  EXPECT_EQ(w.layout.getLines()[0].width, 14);
  // Alignment uses the width without the blanks: centre is (30 - 14) / 2 = 8, right is 30 - 14 =
  // 16, and flags 0 leave x at 0.
  w.layout.align(30, FXZLabelLayout::ALIGN_CENTER);
  EXPECT_EQ(w.layout.getLines()[0].x, 8);
  w.layout.align(30, FXZLabelLayout::ALIGN_RIGHT);
  EXPECT_EQ(w.layout.getLines()[0].x, 16);
  w.layout.align(30, 0);
  EXPECT_EQ(w.layout.getLines()[0].x, 0);
  // At 37 the full width of "ab   cd" fits, so no break is made.
  EXPECT_EQ(w.linesAt(14 + 9 + 14), (std::vector<std::string>{"ab   cd"}));
  // A word that fits only without its own trailing blank stays on the line.
  Wrapped hanging(u"ab cd ");
  // "ab " is 17 and "cd" is 14. At 31 "cd" fits once its trailing blank is ignored, so the line
  // stays whole and its width is 31. One pixel less forces the break.
  EXPECT_EQ(hanging.linesAt(17 + 14), (std::vector<std::string>{"ab cd "}));
  EXPECT_EQ(hanging.layout.getLines()[0].width, 31);
  EXPECT_EQ(hanging.linesAt(17 + 13), (std::vector<std::string>{"ab ", "cd "}));
}

TEST(LabelWrap, TextEndingWithALineFeedGetsAnEmptyLastLineThatTheHeightCounts) {
  ASSERT_NE(lineBreaks(), nullptr);
  Wrapped w(u"last\n");
  // The final line feed makes a second line that is empty, running from 5 to 5. It still counts as
  // a hard line and adds 13 to the height.
  EXPECT_EQ(w.linesAt(1000), (std::vector<std::string>{"last", ""}));
  EXPECT_EQ(w.layout.getHardLines(), 2);
  EXPECT_EQ(w.layout.getHeight(), 26);
  EXPECT_EQ(w.layout.getHeightForWidth(1000), 26);
  const auto& last = w.layout.getLines().back();
  EXPECT_EQ(last.start, 5);
  EXPECT_EQ(last.end, 5);
}

TEST(LabelWrap, WidestHardLineAndHeightForWidthLeaveTheLinesAlone) {
  ASSERT_NE(lineBreaks(), nullptr);
  Wrapped w(u"aa bb\nccc");
  // getWidth is the widest hard line: "aa bb" gives 14 + 3 + 14 = 31, against 21 for "ccc".
  EXPECT_EQ(w.layout.getWidth(), 14 + 3 + 14);
  EXPECT_EQ(w.linesAt(1000).size(), 2u);
  // At 20 the text would break into "aa ", "bb" and "ccc", which is 39 high. The lines from the
  // earlier breakLines(1000) are still there afterwards.
  EXPECT_EQ(w.layout.getHeightForWidth(20), 3 * 13);
  EXPECT_EQ(w.layout.getLines().size(), 2u);
}

TEST(LabelWrap, SegmentsAreMeasuredAgainWhenTheFontChanges) {
  ASSERT_NE(lineBreaks(), nullptr);
  struct Wide : FakeFont {
    using FakeFont::textWidth;
    // The using-declaration keeps the base's other textWidth overloads visible next to this
    // override.
    FXint textWidth(const char16_t* s, FXint n) const override { return 2 * FakeFont::textWidth(s, n); }
  } wide;
  Wrapped w(u"aa bb");
  const FXint before = w.layout.getWidth();
  // Swapping the measurer measures the segments again, so the widest hard line doubles as well.
  w.layout.setMeasurer(&wide);
  EXPECT_EQ(w.layout.getWidth(), 2 * before);
}

TEST(LabelWrap, WithoutALineBreakIteratorTheOldSegmentsStay) {
  FakeFont font;
  icu::BreakIterator* source = lineBreaks();
  ASSERT_NE(source, nullptr);
  // The callable captures source by reference, so setting source to null below makes the next
  // setText find no iterator.
  FXZLabelLayout layout(&font, [&] { return source; });
  layout.setText(u(u"aa bb"));
  source = nullptr;
  // With no iterator, setText keeps the previous text and segments rather than holding text that
  // has no segments.
  layout.setText(u(u"cc dd ee"));
  EXPECT_EQ(u8(layout.getText()), "aa bb");
  EXPECT_EQ(layout.getSegments().size(), 2u);
}

TEST(LabelWrap, SurrogatePairsStayWholeInSegmentsAndLines) {
  ASSERT_NE(lineBreaks(), nullptr);
  Wrapped w(u"\U0001F600\U0001F601 \U0001F602 x\U0001F603");
  // Widths 0 to 79 include every point where a line could break. The font flag catches any
  // measured range that cuts a pair.
  for (FXint width = 0; width < 80; ++width) w.linesAt(width);
  EXPECT_FALSE(w.font.splitPair);
  for (const auto& s : w.layout.getSegments()) {
    EXPECT_FALSE(s.start > 0 && U16_IS_TRAIL(w.layout.getText().charAt(s.start)));
  }
}

// ---------------------------------------------------------------------------
// Hot key

TEST(LabelHotKey, MarkersAreTakenOutAndTheFirstNamesTheKey) {
  struct Case {
    const char16_t* given;
    const char* shown;
    FXint hotoff;
    UChar32 hotChar;
  };
  // Each case gives the shown label, hotoff in UTF-16 units of that label, and the key's code
  // point. "&&" gives a literal '&' and no key, a trailing '&' is dropped with no key, and every
  // '&' after the first is removed. A key that is a pair yields the whole code point. Text after
  // the first tab is not part of the label.
  const Case cases[] = {
      {u"&File", "File", 0, u'F'},
      {u"Save &As...", "Save As...", 5, u'A'},
      {u"Fish && Chips", "Fish & Chips", -1, 0},
      {u"&One &Two", "One Two", 0, u'O'},
      {u"Dangling&", "Dangling", -1, 0},
      {u"Go &\U0001F600 now", "Go \xF0\x9F\x98\x80 now", 3, 0x1F600},
      {u"&Label\tThe tip\tThe help", "Label", 0, u'L'},
  };
  for (const Case& c : cases) {
    const FXZHotKeyText h = fxParseHotKeyText(u(c.given));
    EXPECT_EQ(u8(h.label), c.shown) << u8(c.given);
    EXPECT_EQ(h.hotoff, c.hotoff) << u8(c.given);
    EXPECT_EQ(h.hotChar, c.hotChar) << u8(c.given);
  }
  // Sections are split at tabs. Index 1 and 2 pick the second and third parts.
  EXPECT_EQ(u8(fxLabelSection(u(u"&Label\tThe tip\tThe help"), 1)), "The tip");
  EXPECT_EQ(u8(fxLabelSection(u(u"&Label\tThe tip\tThe help"), 2)), "The help");
}

struct UnderlineCase {
  const char* name;
  const char16_t* text;
  FXint hotoff;
  FXuint style;
  FXint areaWidth;
  bool underlined;
  // This is the underline rectangle expected when underlined is true; otherwise it is left empty
  // and not compared.
  FXZLabelRect rect;  // in a text rectangle at (5, 2)
};

// Test names and failure messages show the case's name (not its bytes).
void PrintTo(const UnderlineCase& c, std::ostream* os) { *os << c.name; }

class LabelHotKeyUnderline : public ::testing::TestWithParam<UnderlineCase> {};

TEST_P(LabelHotKeyUnderline, IsDrawnOnlyWhenTheCharacterIsVisible) {
  const UnderlineCase& c = GetParam();
  FakeFont font;
  const FXString text = u(c.text);
  FXZLabelTextPlan plan;
  // Wrapping cases plan from a layout broken at the area width in a 100-high rectangle. The others
  // plan from the single-line fit, sized to fit.width by 13.
  if (fxLabelWraps(text, c.style)) {
    ASSERT_NE(lineBreaks(), nullptr);
    FXZLabelLayout layout(&font, [] { return lineBreaks(); });
    layout.setText(text);
    layout.breakLines(c.areaWidth);
    plan = fxPlanLabelText(font, text, c.hotoff, FXZLabelRect{5, 2, c.areaWidth, 100}, true, &layout, 0, false, 1000,
                           true);
  } else {
    const FXZSingleLine fit = fxLayoutSingleLine(font, text, c.areaWidth, c.style);
    plan = fxPlanLabelText(font, text, c.hotoff, FXZLabelRect{5, 2, fit.width, 13}, false, nullptr, fit.visible,
                           fit.cut, 1000, true);
  }
  EXPECT_EQ(plan.underline, c.underlined);
  if (c.underlined) {
    EXPECT_EQ(plan.underlineRect, c.rect);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelHotKeyUnderline,
    ::testing::Values(
        // "Save As": 'A' starts at 4 x 7 + 3 = 31; baseline 2 + 10, underline one below.
        UnderlineCase{"single_visible", u"Save As", 5, LABEL_STYLE_ELLIPSIS, 1000, true, {5 + 31, 13, 7, 1}},
        UnderlineCase{"single_cut_beyond_visible", u"Save As", 5, LABEL_STYLE_ELLIPSIS, 30, false, {}},
        UnderlineCase{"single_cut_before_key", u"Save As", 1, LABEL_STYLE_SINGLELINE, 30, true, {5 + 7, 13, 7, 1}},
        // Second line "As" at baseline 2 + 10 + 13.
        UnderlineCase{"wrapped_second_line", u"Save As", 5, LABEL_STYLE_WRAP, 30, true, {5, 26, 7, 1}},
        UnderlineCase{"wrapped_pair_key", u"Go \U0001F600", 3, LABEL_STYLE_WRAP, 1000, true, {5 + 17, 13, 11, 1}},
        UnderlineCase{"none", u"Save As", -1, LABEL_STYLE_WRAP, 1000, false, {}}),
    [](const ::testing::TestParamInfo<UnderlineCase>& info) { return std::string(info.param.name); });

TEST(LabelText, OpaqueWrappedLinesFillBesideTheirText) {
  ASSERT_NE(lineBreaks(), nullptr);
  FakeFont font;
  FXZLabelLayout layout(&font, [] { return lineBreaks(); });
  // "aaaa bb" at 30 gives 28 + 3 = 31, which is too wide, so it breaks into "aaaa " and "bb".
  // Centring in 28 puts the second line at (28 - 14) / 2 = 7.
  layout.setText(u(u"aaaa bb"));  // "aaaa " 28 + 3, "bb" 14
  layout.breakLines(30);
  layout.align(28, FXZLabelLayout::ALIGN_CENTER);
  const FXZLabelRect rect{10, 4, 28, 26};
  // With the last argument false the plan carries fill rectangles. The first line fills the whole
  // 28, so only the second line gets fills: 7 on its left and 7 on its right, at y 4 + 13 = 17.
  const FXZLabelTextPlan plan = fxPlanLabelText(font, layout.getText(), -1, rect, true, &layout, 0, false, 1000, false);
  ASSERT_EQ(plan.runs.size(), 2u);
  EXPECT_EQ(plan.runs[0].length, 4);  // the blank is not drawn
  EXPECT_EQ(plan.runs[1].x, 10 + 7);
  EXPECT_EQ(plan.runs[1].baseline, 4 + 10 + 13);
  EXPECT_EQ(plan.fills, (std::vector<FXZLabelRect>{{10, 17, 7, 13}, {10 + 7 + 14, 17, 7, 13}}));
  // Lines starting below the clip are left out.
  const FXZLabelTextPlan clipped = fxPlanLabelText(font, layout.getText(), -1, rect, true, &layout, 0, false, 17, true);
  EXPECT_EQ(clipped.runs.size(), 1u);
  EXPECT_TRUE(clipped.fills.empty());
}

TEST(LabelText, EllipsisEndsAtTheTextRectanglesRightEdge) {
  FakeFont font;
  const FXString text = u(u"Overview");
  // At 40 a prefix must be narrower than 40 minus the ellipsis, so "Over" (28) is kept. fit.width
  // is then 28 plus the ellipsis.
  const FXZSingleLine fit = fxLayoutSingleLine(font, text, 40, LABEL_STYLE_ELLIPSIS);
  const FXZLabelTextPlan plan = fxPlanLabelText(font, text, -1, FXZLabelRect{3, 0, fit.width, 13}, false, nullptr,
                                                fit.visible, fit.cut, 1000, true);
  ASSERT_TRUE(plan.ellipsis);
  // The ellipsis starts right after the drawn prefix, at 3 + 28. It ends where the rectangle ends,
  // which these checks take to be 6 pixels later.
  EXPECT_EQ(plan.ellipsisX + 6, 3 + fit.width);
  EXPECT_EQ(plan.ellipsisX, 3 + font.textWidth(text, 0, fit.visible));
}

// ---------------------------------------------------------------------------
// Placement and size

struct PlacementCase {
  const char* name;
  FXuint options;
  FXZLabelRect icon;
  FXZLabelRect text;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class LabelPlacement : public ::testing::TestWithParam<PlacementCase> {};

// A 100 x 50 label, border 1, paddings 2/3/4/5: inner edges x 3..96, y 5..44;
// icon 10 x 8, text 20 x 13.
TEST_P(LabelPlacement, FollowsTheToolkitsJustification) {
  const PlacementCase& c = GetParam();
  FXZLabelBox box;
  box.options = c.options;
  box.width = 100;
  box.height = 50;
  box.border = 1;
  box.padLeft = 2;
  box.padRight = 3;
  box.padTop = 4;
  box.padBottom = 5;
  FXZLabelRect icon, text;
  // Icon and text rectangles are written through the two out-parameters.
  fxPlaceLabelContents(box, 10, 8, 20, 13, icon, text);
  EXPECT_EQ(icon, c.icon);
  EXPECT_EQ(text, c.text);
}

// These are the option bits the cases below set in box.options.
constexpr FXuint Left = 0x8000, Right = 0x10000, Top = 0x20000, Bottom = 0x40000;
constexpr FXuint After = 0x80000, Before = 0x100000, Above = 0x200000, Below = 0x400000;

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelPlacement,
    ::testing::Values(
        // Centred pair: (93 - 34) / 2 = 29 from x 3; y centred on each other.
        PlacementCase{"centre_icon_before", Before, {32, 20, 10, 8}, {46, 18, 20, 13}},
        PlacementCase{"centre_icon_after", After, {56, 20, 10, 8}, {32, 18, 20, 13}},
        PlacementCase{"centre_over_each_other", 0, {44, 20, 10, 8}, {39, 18, 20, 13}},
        PlacementCase{"left_icon_before", Left | Before, {3, 20, 10, 8}, {17, 18, 20, 13}},
        PlacementCase{"left_icon_after", Left | After, {27, 20, 10, 8}, {3, 18, 20, 13}},
        PlacementCase{"right_icon_before", Right | Before, {62, 20, 10, 8}, {76, 18, 20, 13}},
        PlacementCase{"right_icon_after", Right | After, {86, 20, 10, 8}, {62, 18, 20, 13}},
        PlacementCase{"apart_icon_before", Left | Right | Before, {3, 20, 10, 8}, {76, 18, 20, 13}},
        PlacementCase{"apart_icon_after", Left | Right | After, {86, 20, 10, 8}, {3, 18, 20, 13}},
        PlacementCase{"top_icon_above", Top | Above, {44, 5, 10, 8}, {39, 13, 20, 13}},
        PlacementCase{"bottom_icon_below", Bottom | Below, {44, 36, 10, 8}, {39, 23, 20, 13}},
        PlacementCase{"centre_icon_above", Above, {44, 14, 10, 8}, {39, 22, 20, 13}},
        PlacementCase{"top_bottom_apart", Top | Bottom | Above, {44, 5, 10, 8}, {39, 31, 20, 13}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(LabelSize, DefaultSizeAddsTheGapOnlyBetweenAnIconAndText) {
  FXZLabelBox box;
  box.border = 2;
  box.padLeft = 1;
  box.padRight = 3;
  box.padTop = 4;
  box.padBottom = 6;
  box.options = Before;
  // The horizontal frame is 2 x 2 + 1 + 3 = 8, and the 4 gap is added only when both icon and text
  // are present. The fourth argument caps the result, as the 50 shows.
  EXPECT_EQ(fxLabelDefaultWidth(box, 16, 40, 1 << 30), 16 + 4 + 40 + 4 + 4);
  EXPECT_EQ(fxLabelDefaultWidth(box, 0, 40, 1 << 30), 40 + 8);
  EXPECT_EQ(fxLabelDefaultWidth(box, 16, 0, 1 << 30), 16 + 8);
  EXPECT_EQ(fxLabelDefaultWidth(box, 16, 40, 50), 50);
  // The vertical frame is 2 x 2 + 4 + 6 = 14. Side by side, the taller part sets the height: 16 +
  // 14 = 30.
  EXPECT_EQ(fxLabelDefaultHeight(box, 16, 13), 16 + 14);
  box.options = Above;
  EXPECT_EQ(fxLabelDefaultWidth(box, 16, 40, 1 << 30), 40 + 8);
  // Stacked, the heights add with no gap, 16 + 13 + 14 = 43, and the width is the wider part.
  EXPECT_EQ(fxLabelDefaultHeight(box, 16, 13), 29 + 14);
  box.options = Before;
  // An icon beside the text takes its own width plus the gap from the text area, 100 - 8 - 20 =
  // 72. An icon above takes nothing.
  EXPECT_EQ(fxLabelTextAreaWidth(box, 100, 16), 100 - 4 - 4 - 20);
  EXPECT_EQ(fxLabelTextAreaWidth(box, 100, 0), 100 - 8);
  box.options = Above;
  EXPECT_EQ(fxLabelTextAreaWidth(box, 100, 16), 100 - 8);
}

}  // namespace
