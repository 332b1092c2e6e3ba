/*
 * Checks parseMarkup, which turns tagged UTF-16 text into plain text, a map of styles keyed by the
 * position where each starts, collected links and a hot key. It also checks escapeMarkupText,
 * which makes outside text inert. Table-driven suites compare the text with its marks spelled out,
 * masked flag bits at given positions, and one int field of the style in effect at a position.
 * Separate tests cover rejected input, initial styles, link indices, hot keys, the tag set and
 * escaping.
 */
#include "platform/textview/markup_parser.h"

#include "../support/text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The first value is what the cases expect as the view's text colour, and the second is the link
// colour. startJustified is false, so the first style has no alignment bits.
const FXZMarkupDefaults defaults{0x00123456, static_cast<FXint>(0xFFFF0000), false};

FXString w(const char16_t* s) { return FXString(s); }

// The plain text with its marks spelled out, so that failures read well.
std::string visible(const FXString& text) {
  // Line feed, tab and the column mark become two-character escapes. Example: the Table case's
  // text reads "k\3v\nz".
  std::string out;
  for (FXint i = 0; i < text.length(); ++i) {
    const char16_t c = text.charAt(i);
    if (c == textLineFeed)
      out += "\\n";
    else if (c == textTab)
      out += "\\t";
    else if (c == textColumnMark)
      out += "\\3";
    else
      out += u8(icu::UnicodeString(c));
  }
  return out;
}

// Only the bits in mask are compared. Example: {1, TEXTSTYLE_BOLD, TEXTSTYLE_BOLD} means bold is
// on at position 1, whatever the other flags are.
struct FlagsAt {
  FXint pos;
  FXuint mask;
  FXuint value;
};

struct MarkupCase {
  const char* name;
  const char16_t* markup;
  const char* text;  // with \n, \t and \3 spelled out
  std::vector<FlagsAt> flags;
};

class MarkupText : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupText, GivesTextAndStyles) {
  const MarkupCase& c = GetParam();
  FXZMarkup m;
  ASSERT_TRUE(parseMarkup(w(c.markup), defaults, m));
  EXPECT_EQ(visible(m.text), c.text);
  // Every parse is expected to give a style entry at position 0.
  ASSERT_TRUE(m.styles.count(0));
  for (const FlagsAt& f : c.flags) EXPECT_EQ(textStyleAt(m.styles, f.pos).flags & f.mask, f.value) << "at " << f.pos;
}

// Positions count the written line feeds. In EachLineTag the text is x, LF, LF, a, LF, b, so 'a'
// is at 3 and 'b' at 5. In Table, k 0, mark 1, v 2, LF 3, z 4.
const MarkupCase markupCases[] = {
    {"BoldInsideAWord",
     u"a<b>b</b>c",
     "abc",
     {{0, TEXTSTYLE_BOLD, 0}, {1, TEXTSTYLE_BOLD, TEXTSTYLE_BOLD}, {2, TEXTSTYLE_BOLD, 0}}},
    {"LongTagNames", u"a<bold>b</bold>c", "abc", {{1, TEXTSTYLE_BOLD, TEXTSTYLE_BOLD}, {2, TEXTSTYLE_BOLD, 0}}},
    {"CentreAfterText", u"x<c>y", "x\\ny", {{0, TEXTSTYLE_ALIGNMENT, 0}, {2, TEXTSTYLE_ALIGNMENT, TEXTSTYLE_CENTER}}},
    {"CentreAfterLineFeed", u"x\n<center>y", "x\\ny", {{2, TEXTSTYLE_ALIGNMENT, TEXTSTYLE_CENTER}}},
    {"CentreAtTheStart", u"<c>y</c>", "y\\n", {{0, TEXTSTYLE_CENTER, TEXTSTYLE_CENTER}, {1, TEXTSTYLE_CENTER, 0}}},
    {"RightAndJustify",
     u"<r>a</r><w>b</w>",
     "a\\n\\nb\\n",
     {{0, TEXTSTYLE_ALIGNMENT, TEXTSTYLE_RIGHT}, {3, TEXTSTYLE_ALIGNMENT, TEXTSTYLE_JUSTIFY}}},
    {"EachLineTagAfterATagWritesALineFeed",
     u"x<c><r>a<l>b",
     "x\\n\\na\\nb",
     {{3, TEXTSTYLE_ALIGNMENT, TEXTSTYLE_CENTER | TEXTSTYLE_RIGHT}, {5, TEXTSTYLE_ALIGNMENT, 0}}},
    {"UnknownNameIsText", u"<foo>bar<b>x", "<foo>barx", {{8, TEXTSTYLE_BOLD, TEXTSTYLE_BOLD}}},
    {"UpperCaseIsText", u"<B>x</B>", "<B>x</B>", {{1, TEXTSTYLE_BOLD, 0}}},
    {"SlashAfterNameIsText", u"<b/>x", "<b/>x", {{4, TEXTSTYLE_BOLD, 0}}},
    {"LessThanBeforeBlank", u"a < b", "a < b", {}},
    {"LessThanAtTheEnd", u"a<", "a<", {}},
    {"LessThanBeforeDigit", u"1<2>3", "1<2>3", {}},
    {"TagWithAttributesIsNamedByItsFirstWord", u"<b x=1>y", "y", {{0, TEXTSTYLE_BOLD, TEXTSTYLE_BOLD}}},
    {"Tab", u"a<tab>b", "a\\tb", {}},
    {"Table",
     u"<table>k<column>v</column></table>z",
     "k\\3v\\nz",
     {{0, TEXTSTYLE_TABLE | TEXTSTYLE_COLUMN, TEXTSTYLE_TABLE},
      {2, TEXTSTYLE_TABLE | TEXTSTYLE_COLUMN, TEXTSTYLE_TABLE | TEXTSTYLE_COLUMN},
      {4, TEXTSTYLE_TABLE | TEXTSTYLE_COLUMN, 0}}},
    {"Link",
     u"<link url=http://a.b/>go</link> x",
     "go x",
     {{0, TEXTSTYLE_LINK | TEXTSTYLE_UNDERLINE, TEXTSTYLE_LINK | TEXTSTYLE_UNDERLINE},
      {2, TEXTSTYLE_LINK | TEXTSTYLE_UNDERLINE, 0}}},
    {"NoWrap",
     u"a <nowrap>b c</nowrap> d",
     "a b c d",
     {{1, TEXTSTYLE_NOWRAP, 0}, {2, TEXTSTYLE_NOWRAP, TEXTSTYLE_NOWRAP}, {5, TEXTSTYLE_NOWRAP, 0}}},
    {"HotKeyUnderlines",
     u"<hotkey>Save</hotkey> it",
     "Save it",
     {{0, TEXTSTYLE_UNDERLINE, TEXTSTYLE_UNDERLINE}, {4, TEXTSTYLE_UNDERLINE, 0}}},
    {"IndentOnAndOff",
     u"<indent>a</indent>b",
     "ab",
     {{0, TEXTSTYLE_INDENT, TEXTSTYLE_INDENT}, {1, TEXTSTYLE_INDENT, 0}}},
    {"LiteralMarksAreKept",
     u"a\tb\x03"
     u"c\nd",
     "a\\tb\\3c\\nd",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MarkupText, ::testing::ValuesIn(markupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed parse must leave m as it was, so the third call still sees "kept" from the first.
TEST(Markup, UnterminatedTagIsRejectedAndKeepsThePreviousResult) {
  FXZMarkup m;
  ASSERT_TRUE(parseMarkup(w(u"<b>kept"), defaults, m));
  EXPECT_FALSE(parseMarkup(w(u"x<b"), defaults, m));
  EXPECT_FALSE(parseMarkup(w(u"<link url=http://x"), defaults, m));
  EXPECT_EQ(u8(m.text), "kept");
  EXPECT_EQ(m.styles.at(0).flags & TEXTSTYLE_BOLD, TEXTSTYLE_BOLD);
}

TEST(Markup, InitialStyle) {
  FXZMarkup m;
  ASSERT_TRUE(parseMarkup(w(u"x"), defaults, m));
  const FXZTextStyle& s = m.styles.at(0);
  EXPECT_EQ(s.flags, 0u);
  // -1 is also what a closed link leaves, as the LinkClosedColour case expects.
  EXPECT_EQ(s.textColor, -1);
  EXPECT_EQ(s.backColor, -1);
  EXPECT_EQ(s.indent, 4);
  EXPECT_EQ(s.tabPoint, 8);
  EXPECT_EQ(s.columnWidth, 0);
  EXPECT_EQ(s.pad, 2);
  FXZMarkupDefaults justified = defaults;
  justified.startJustified = true;
  ASSERT_TRUE(parseMarkup(w(u"x"), justified, m));
  EXPECT_EQ(m.styles.at(0).flags, TEXTSTYLE_JUSTIFY);
}

// A field of the style in effect at a position.
struct FieldCase {
  const char* name;
  const char16_t* markup;
  FXint pos;
  // A pointer to member picks the compared field, so one table covers indent, tabPoint, textColor,
  // link, columnWidth and pad.
  FXint FXZTextStyle::*field;
  FXint expected;
};

class MarkupAttributes : public ::testing::TestWithParam<FieldCase> {};

TEST_P(MarkupAttributes, SetStyleFields) {
  const FieldCase& c = GetParam();
  FXZMarkup m;
  ASSERT_TRUE(parseMarkup(w(c.markup), defaults, m));
  EXPECT_EQ(textStyleAt(m.styles, c.pos).*(c.field), c.expected);
}

// Numbers are read as hexadecimal after 0x and as octal after a leading 0, so 014 is 12. A tag
// with no attributes keeps the last value. With attributes but no value, indent and textcolor
// reset to their defaults, while tabpoint stays unchanged. 4294967306 and 0x10000000A are both
// 2^32 + 10, and 037777777777 is 2^32 - 1. A width of 1000 already reaches the limit.
const FieldCase fieldCases[] = {
    {"IndentWithoutAttributesKeepsFour", u"<indent>a", 0, &FXZTextStyle::indent, 4},
    {"IndentValue", u"<indent value=8>a", 0, &FXZTextStyle::indent, 8},
    {"IndentWithoutAttributesKeepsTheLastValue", u"<indent value=8>a<indent>b", 1, &FXZTextStyle::indent, 8},
    {"IndentWithoutValueIsFour", u"<indent value=8>a<indent other=1>b", 1, &FXZTextStyle::indent, 4},
    {"IndentEmptyValueIsFour", u"<indent value=8>a<indent value=>b", 1, &FXZTextStyle::indent, 4},
    {"TabPointHexadecimal", u"<tabpoint value=0x10>a", 0, &FXZTextStyle::tabPoint, 16},
    {"TabPointOctal", u"<tabpoint value=010>a", 0, &FXZTextStyle::tabPoint, 8},
    {"TabPointOctalTwelve", u"<tabpoint value=014>a", 0, &FXZTextStyle::tabPoint, 12},
    {"TabPointWithoutValueUnchanged", u"<tabpoint value=12>a<tabpoint x=1>b", 1, &FXZTextStyle::tabPoint, 12},
    {"TabPointClosed", u"<tabpoint value=12>a</tabpoint>b", 1, &FXZTextStyle::tabPoint, 8},
    {"TextColour", u"<textcolor value=0xFF00FF00>a", 0, &FXZTextStyle::textColor, static_cast<FXint>(0xFF00FF00)},
    {"TextColourWithoutValueIsTheViewsColour", u"<textcolor value=5>a<textcolor x>b", 1, &FXZTextStyle::textColor,
     0x00123456},
    {"TextColourWithoutAttributesUnchanged", u"<textcolor value=5>a<textcolor>b", 1, &FXZTextStyle::textColor, 5},
    {"TextColourClosedIsTheViewsColour", u"<textcolor value=5>a</textcolor>b", 1, &FXZTextStyle::textColor, 0x00123456},
    {"LinkColour", u"<link url=http://x/>a</link>b", 0, &FXZTextStyle::textColor, static_cast<FXint>(0xFFFF0000)},
    {"LinkClosedColour", u"<link url=http://x/>a</link>b", 1, &FXZTextStyle::textColor, -1},
    {"SecondLinkIndex", u"<link url=a>a</link><link url=b>b</link>", 1, &FXZTextStyle::link, 1},
    {"TableWidth", u"<table width=10 pad=3>a", 0, &FXZTextStyle::columnWidth, 10},
    {"TablePad", u"<table width=10 pad=3>a", 0, &FXZTextStyle::pad, 3},
    {"TablePadOnly", u"<table pad=5>a", 0, &FXZTextStyle::columnWidth, 0},
    {"TableClosedWidth", u"<table width=10 pad=3>a</table>b", 2, &FXZTextStyle::columnWidth, 0},
    {"TableClosedPad", u"<table width=10 pad=3>a</table>b", 2, &FXZTextStyle::pad, 2},
    // Widths are clamped, and numbers beyond 32 bits no longer wrap round
    // (2^32 + 10 once read as 10).
    {"IndentAtTheLimit", u"<indent value=1000>a", 0, &FXZTextStyle::indent, textStyleWidthLimit},
    {"IndentHugeIsClamped", u"<indent value=400000000>a", 0, &FXZTextStyle::indent, textStyleWidthLimit},
    {"IndentBeyond32BitsIsClamped", u"<indent value=4294967306>a", 0, &FXZTextStyle::indent, textStyleWidthLimit},
    {"TabPointBeyond32BitsIsClamped", u"<tabpoint value=0x10000000A>a", 0, &FXZTextStyle::tabPoint,
     textStyleWidthLimit},
    {"TableWidthHugeIsClamped", u"<table width=2147483647 pad=037777777777>a", 0, &FXZTextStyle::columnWidth,
     textStyleWidthLimit},
    {"TablePadHugeIsClamped", u"<table width=2147483647 pad=037777777777>a", 0, &FXZTextStyle::pad,
     textStyleWidthLimit},
    {"TextColourBeyond32BitsIsTheLargest", u"<textcolor value=0x1FF00FF00>a", 0, &FXZTextStyle::textColor,
     static_cast<FXint>(0xFFFFFFFF)},
};

INSTANTIATE_TEST_SUITE_P(Cases, MarkupAttributes, ::testing::ValuesIn(fieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Markup, LinksAreCollectedByIndex) {
  FXZMarkup m;
  // The second link has no url, yet still gets an index and an empty entry. Position 4 is the 't'
  // of "two", after "one" and a blank.
  ASSERT_TRUE(parseMarkup(w(u"<link url=http://a/?q=1 x=2>one</link> <link>two</link>"), defaults, m));
  ASSERT_EQ(m.links.size(), 2u);
  EXPECT_EQ(u8(m.links[0]), "http://a/?q=1");
  EXPECT_EQ(u8(m.links[1]), "");
  EXPECT_EQ(textStyleAt(m.styles, 4).link, 1);
}

TEST(Markup, HotKeyIsTheCharacterAfterTheTag) {
  FXZMarkup m;
  ASSERT_TRUE(parseMarkup(w(u"Press <hotkey>Q</hotkey> to quit"), defaults, m));
  EXPECT_EQ(m.hotKey, u'Q');
  // A new parse replaces the earlier hot key rather than keeping it.
  ASSERT_TRUE(parseMarkup(w(u"no key"), defaults, m));
  EXPECT_EQ(m.hotKey, 0);
}

TEST(Markup, LaterTagAtTheSamePositionReplacesTheEntry) {
  FXZMarkup m;
  // All three tags sit at position 1, so they share one map entry, next to the one at 0.
  ASSERT_TRUE(parseMarkup(w(u"a<b></b><b>c"), defaults, m));
  EXPECT_EQ(m.styles.size(), 2u);
  EXPECT_EQ(m.styles.at(1).flags & TEXTSTYLE_BOLD, TEXTSTYLE_BOLD);
}

TEST(Markup, TagSetHasTheThirtySevenNames) {
  // The count includes the closing names such as "/width".
  EXPECT_EQ(markupTagSet().size(), 37u);
  for (const char* name : {"l", "/width", "tab", "/textcolor", "column", "/hotkey"})
    EXPECT_TRUE(markupTagSet().count(name)) << name;
}

// Text from outside the program, escaped, shows exactly as it was (control
// characters as "?") and brings in no style, link or mark.
TEST(MarkupEscape, UntrustedTextCannotInjectMarkup) {
  const char16_t* hostile[] = {
      u"<link url=http://evil/>click</link>",
      u"<b>bold<c>centred",
      u"disk<",
      u"</table><column>",
      u"a\tb\nc\x03"
      u"d\re",
      u"<hotkey>X",
  };
  for (const char16_t* h : hostile) {
    // The appended "b> end" would complete a tag such as "<b>" if an unescaped "<" were left at
    // the end, as in "disk<".
    FXString spliced = w(u"Name: ") + escapeMarkupText(w(h)) + w(u"b> end");
    FXZMarkup m;
    ASSERT_TRUE(parseMarkup(spliced, defaults, m)) << u8(h);
    // One entry means only the initial style at position 0.
    EXPECT_EQ(m.styles.size(), 1u) << u8(h);
    EXPECT_TRUE(m.links.empty()) << u8(h);
    EXPECT_EQ(m.hotKey, 0) << u8(h);
    FXString shown = m.text;
    // The escaped text may contain U+2060 (word joiner), so it is removed before the comparison.
    // Tab, line feed, the column mark and carriage return are expected to show as "?".
    shown.findAndReplace(FXString(char16_t(0x2060)), FXString());
    FXString expected = w(h);
    for (char16_t c : {u'\t', u'\n', u'\x03', u'\r'}) expected.findAndReplace(FXString(c), FXString(u"?"));
    EXPECT_EQ(u8(shown), "Name: " + u8(expected) + "b> end");
  }
}

TEST(MarkupEscape, PlainTextIsUnchanged) {
  // Text without markup characters passes through unchanged, including a non-ASCII letter.
  EXPECT_EQ(u8(escapeMarkupText(w(u"Samsung SSD 860 (sda) \u00e9"))), "Samsung SSD 860 (sda) \u00e9");
}

}  // namespace
