/*
 * Checks FXString's field and substring helpers: extract picks the Nth tab-separated field, and
 * extractStripped also drops a marker character. left and right take units from either end, and
 * text, the constructors and operator+ are run on empty, null and shared input. The parameterised
 * ExtractTest sends each ExtractCase through a single assertion, with PrintTo and the name lambda
 * keeping failures readable. The copy tests change the source after slicing it, which shows that
 * each piece owns its storage.
 */
#include "platform/FXString.h"
#include "support/text.h"

#include <ostream>

#include <gtest/gtest.h>

namespace {

// One row of the extract table: the test name, the source text, the zero-based field index and the
// expected field.
struct ExtractCase {
  const char* name;
  const char16_t* text;
  FXint field;
  const char* expected;
};

// gtest calls this to describe a failing case; tabs are printed as a backslash and t so the field
// boundaries stay visible in the log.
void PrintTo(const ExtractCase& c, std::ostream* os) {
  for (char ch : u8(c.text)) *os << (ch == '\t' ? std::string("\\t") : std::string(1, ch));
  *os << " field " << c.field;
}

class ExtractTest : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractTest, PicksTheFieldBetweenTabs) {
  const ExtractCase& c = GetParam();
  // Tab is the separator; an index past the last tab or below zero gives an empty string rather
  // than failing, as the table below shows.
  EXPECT_EQ(u8(FXString(c.text).extract(c.field, u'\t')), c.expected);
}

// The lambda turns each case name into the test suffix, so names must be unique identifiers. For
// u"\t\tx" fields 0 and 1 are empty and field 2 is x; "only\t" has an empty field 1 after its tab.
INSTANTIATE_TEST_SUITE_P(Fields, ExtractTest,
                         ::testing::Values(ExtractCase{"NoDelimiterField0", u"label", 0, "label"},  // no delimiter
                                           ExtractCase{"NoDelimiterField1", u"label", 1, ""},  // too few delimiters
                                           ExtractCase{"ThreeFieldsField0", u"a\tbb\tccc", 0, "a"},
                                           ExtractCase{"ThreeFieldsField1", u"a\tbb\tccc", 1, "bb"},
                                           ExtractCase{"ThreeFieldsField2", u"a\tbb\tccc", 2, "ccc"},
                                           ExtractCase{"ThreeFieldsField3", u"a\tbb\tccc", 3, ""},
                                           ExtractCase{"EndsWithItsTabField1", u"only\t", 1, ""},  // ends with its tab
                                           ExtractCase{"LeadingTabsField1", u"\t\tx", 1, ""},      // empty inner field
                                           ExtractCase{"LeadingTabsField2", u"\t\tx", 2, "x"},
                                           ExtractCase{"EmptyTextField0", u"", 0, ""},
                                           ExtractCase{"NegativeField", u"a\tb", -1, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A menu-style label: field 0 is the label with its & marker removed, and the other fields are the
// hint texts.
TEST(ExtractStripped, DropsTheHotKeyMarkerFromTheLabel) {
  FXString text(u"&Open...\tOpen a disk\tOpens a disk or a partition");
  EXPECT_EQ(u8(text.extractStripped(0, u'\t', u'&')), "Open...");
  // Each & is dropped, including both of a doubled &&, so two spaces are left between Save and
  // Quit.
  EXPECT_EQ(u8(FXString(u"Save && &Quit").extractStripped(0, u'\t', u'&')), "Save  Quit");
  EXPECT_EQ(u8(text.extractStripped(1, u'\t', u'&')), "Open a disk");
}

TEST(LeftRight, TakeUnitsFromEachEnd) {
  FXString s(u"abcdef");
  EXPECT_EQ(u8(s.left(2)), "ab");
  EXPECT_EQ(u8(s.right(2)), "ef");
  // Counts beyond the length clamp to the whole string; zero or negative counts give an empty
  // string.
  EXPECT_EQ(u8(s.left(10)), "abcdef");
  EXPECT_EQ(u8(s.right(10)), "abcdef");
  EXPECT_EQ(u8(s.left(0)), "");
  EXPECT_EQ(u8(s.right(-3)), "");
}

TEST(LeftRight, PiecesAreCopiesNotViewsOfTheSource) {
  FXString source(u"hello\tworld");
  // All three pieces are taken before the source changes. setCharAt at 0 and 10 touches the first
  // and last units, both inside the pieces' ranges, so shared storage would show a J or a D.
  FXString l = source.left(5), r = source.right(5), field = source.extract(1, u'\t');
  source.setCharAt(0, u'J');
  source.setCharAt(10, u'D');
  EXPECT_EQ(u8(l), "hello");
  EXPECT_EQ(u8(r), "world");
  EXPECT_EQ(u8(field), "world");
}

// text() must return a terminated buffer even for a default-constructed string, without counting
// the terminator in length().
TEST(Text, TerminatesWithoutChangingTheLength) {
  FXString empty;
  const char16_t* p = empty.text();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(empty.length(), 0);

  // A copy shares storage; terminating one must not disturb the other.
  FXString a(u"abc");
  // b starts as a copy of a; appending to b must leave a's text and length at abc.
  FXString b(a);
  b.append(u'd');
  EXPECT_EQ(std::u16string(a.text()), u"abc");
  EXPECT_EQ(a.length(), 3);
  EXPECT_EQ(std::u16string(b.text()), u"abcd");

  // A left() slice of a temporary still ends at its own length of 5.
  FXString sub(FXString(u"hello world").left(5));
  EXPECT_EQ(std::u16string(sub.text()), u"hello");
}

TEST(Construction, FromPointersUnitsAndCounts) {
  // A null pointer builds an empty string, and so does a count of 0 even when text is given.
  EXPECT_EQ(FXString(static_cast<const char16_t*>(nullptr)).length(), 0);
  EXPECT_EQ(u8(FXString(u'x')), "x");
  EXPECT_EQ(u8(FXString(u"abcdef", 3)), "abc");
  EXPECT_EQ(FXString(u"abc", 0).length(), 0);
  FXString s;
  s = u"set";
  EXPECT_EQ(u8(s), "set");
  // Assigning null empties the string rather than keeping "set".
  s = static_cast<const char16_t*>(nullptr);
  EXPECT_TRUE(s.isEmpty());
  // FXString reports its own class ID, which differs from the ICU string class's ID.
  EXPECT_EQ(s.getDynamicClassID(), FXString::getStaticClassID());
  EXPECT_NE(FXString::getStaticClassID(), icu::UnicodeString::getStaticClassID());
}

TEST(Concatenation, MakesNewStrings) {
  FXString a(u"disk ");
  FXString b(u"2");
  // operator+ returns a new string and leaves the left operand as it was; a null right operand
  // adds nothing.
  FXString c = a + b;
  EXPECT_EQ(u8(c), "disk 2");
  EXPECT_EQ(u8(a), "disk ");
  EXPECT_EQ(u8(a + u"of 3"), "disk of 3");
  EXPECT_EQ(u8(a + static_cast<const char16_t*>(nullptr)), "disk ");
}

}  // namespace
