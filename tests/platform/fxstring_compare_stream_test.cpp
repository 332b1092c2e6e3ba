/*
 * Tests FXString ordering and its stream format. A table of cases checks caseless and exact
 * comparisons, both whole and limited to the first n units, by the sign of the result, including
 * null inputs and non-ASCII letters. Strings are then saved to a memory stream and loaded back.
 * Each string is stored as a 32-bit count followed by 16-bit units. Loading appends to the target,
 * and a count larger than the data ends with a failed status.
 */
#include "platform/FXString.h"
#include "support/text.h"

#include <ostream>

#include <fx.h>
#include <gtest/gtest.h>

namespace {

// Reduces a comparison to -1, 0 or 1, so the table fixes only the order and not the magnitude.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

struct CompareCase {
  const char* name;
  const char16_t* a;
  const char16_t* b;
  FXint n;  // for the N variants
  // Expected signs: caseless for the whole strings, caselessN and exactN for only the first n
  // units.
  int caseless, caselessN, exactN;
};

// Lets gtest print a failing case as its two texts in UTF-8.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << u8(c.a) << " vs " << u8(c.b); }

class Compare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(Compare, OrderAndEquality) {
  const CompareCase& c = GetParam();
  FXString a(c.a), b(c.b);
  EXPECT_EQ(sign(comparecase(a, b)), c.caseless);
  EXPECT_EQ(sign(comparecaseChars(c.a, c.b)), c.caseless);
  EXPECT_EQ(sign(comparecaseN(a, b, c.n)), c.caselessN);
  EXPECT_EQ(sign(compareN(a, b, c.n)), c.exactN);
}

// Example, SamePrefixInOtherCase: caseless, 'd' sorts before 'x', giving -1; the first 3 units
// match ignoring case, giving 0; exactly, 'a' (0x61) is above 'A' (0x41), giving 1.
INSTANTIATE_TEST_SUITE_P(Texts, Compare,
                         ::testing::Values(CompareCase{"CaseOnly", u"ABC", u"abc", 3, 0, 0, -1},
                                           CompareCase{"SamePrefixInOtherCase", u"abcdef", u"ABCxyz", 3, -1, 0, 1},
                                           CompareCase{"DifferAfterN", u"abc", u"abd", 2, -1, 0, 0},
                                           CompareCase{"LetterOrderIgnoresCase", u"b", u"A", 1, 1, 1, 1},
                                           CompareCase{"PrefixIsSmaller", u"ab", u"abc", 5, -1, -1, -1},
                                           CompareCase{"BothEmpty", u"", u"", 0, 0, 0, 0},
                                           // Beyond ASCII.
                                           CompareCase{"LatinAccentsCaseOnly", u"\u00c9T\u00c9", u"\u00e9t\u00e9", 3, 0,
                                                       0, -1},
                                           CompareCase{"CyrillicCaseOnly", u"\u0414\u0418\u0421\u041a",
                                                       u"\u0434\u0438\u0441\u043a", 4, 0, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Compare, NullCountsAsEmpty) {
  EXPECT_EQ(comparecaseChars(nullptr, nullptr), 0);
  EXPECT_EQ(comparecaseChars(nullptr, u""), 0);
  EXPECT_LT(comparecaseChars(nullptr, u"a"), 0);
  EXPECT_GT(comparecaseChars(u"a", nullptr), 0);
}

TEST(Stream, CountThenUnitsAndBack) {
  FX::FXMemoryStream out;
  out.open(FX::FXStreamSave, nullptr);
  FXString text(u"Disk \u0414 \U0001F4BE");
  out << text << FXString() << FXString(u"x");
  FX::FXuval size = out.position();
  // 4-byte count + two bytes per unit, and an empty string is its count only.
  EXPECT_EQ(size, FX::FXuval(4 + 2 * text.length() + 4 + 4 + 2));
  FX::FXuchar* data = nullptr;
  FX::FXuval dataSize = 0;
  out.takeBuffer(data, dataSize);
  out.close();
  // Only the low byte of the count is checked, which works because the text is 9 units long (the
  // emoji takes two).
  EXPECT_EQ(data[0], text.length());  // little-endian count first
  // The first unit 'D' is stored low byte first, so its high byte follows as 0.
  EXPECT_EQ(data[4], 'D');
  EXPECT_EQ(data[5], 0);

  FX::FXMemoryStream in;
  in.open(FX::FXStreamLoad, size, data);
  FXString a, b, c;
  in >> a >> b >> c;
  EXPECT_EQ(in.status(), FX::FXStreamOK);
  EXPECT_EQ(a, text);
  EXPECT_TRUE(b.isEmpty());
  EXPECT_EQ(u8(c), "x");
  in.close();

  // Loading appends to what the string holds.
  FX::FXMemoryStream again;
  again.open(FX::FXStreamLoad, size, data);
  FXString prefixed(u">");
  again >> prefixed;
  EXPECT_EQ(u8(prefixed), ">" + u8(text));
  again.close();
  // takeBuffer handed the buffer to the test, so both loads read it and it is freed only here.
  FXFREE(&data);
}

TEST(Stream, ADamagedCountStopsAtTheEndOfTheData) {
  // A count of 0x7FFFFFF0 units followed by only three units.
  FX::FXuchar bytes[] = {0xF0, 0xFF, 0xFF, 0x7F, 'a', 0, 'b', 0, 'c', 0};
  FX::FXMemoryStream in;
  in.open(FX::FXStreamLoad, sizeof bytes, bytes);
  FXString s;
  in >> s;
  EXPECT_NE(in.status(), FX::FXStreamOK);
  // The string may hold no more than the three units that are actually present.
  EXPECT_LE(s.length(), 3);
  in.close();
}

}  // namespace
