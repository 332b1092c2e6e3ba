/*
 * Checks the number-to-text and text-to-number helpers around FXString. FXStringValUnsigned and
 * FXStringValInt write digits in a base, with locale grouping in base 10, and FXStringValReal
 * picks one of realFormats by style. FXIntVal and FXUIntVal parse in a base, set an ok flag and
 * saturate at 32 bits, while FXIntValLocale and FXDoubleVal parse through the locale. Each
 * table-driven suite pairs a case struct with a PrintTo so failures are readable.
 */
#include "platform/FXString.h"
#include "support/text.h"

#include <climits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// A value and base to write, with the expected text; in base 10 the expected text carries grouping
// separators.
struct UnsignedCase {
  FXuint value;
  FXuint base;
  const char* expected;
};

void PrintTo(const UnsignedCase& c, std::ostream* os) { *os << c.value << " base " << c.base; }

class UnsignedToText : public ::testing::TestWithParam<UnsignedCase> {};

TEST_P(UnsignedToText, WritesDigitsInTheBase) {
  const UnsignedCase& c = GetParam();
  EXPECT_EQ(u8(FXStringValUnsigned(c.value, c.base)), c.expected);
}

// Bases 2, 3, 8 and 16 give plain digits; for example 35 in base 3 is 1022, that is 27 + 2*3 + 2.
// Base 10 groups thousands, and bases 0, 1 and 17 fall back to decimal.
INSTANTIATE_TEST_SUITE_P(Bases, UnsignedToText,
                         ::testing::Values(UnsignedCase{255, 16, "FF"}, UnsignedCase{0, 2, "0"},
                                           UnsignedCase{0, 16, "0"}, UnsignedCase{5, 2, "101"},
                                           UnsignedCase{8, 8, "10"}, UnsignedCase{35, 3, "1022"},
                                           UnsignedCase{4294967295u, 2, "11111111111111111111111111111111"},
                                           UnsignedCase{4294967295u, 16, "FFFFFFFF"},
                                           UnsignedCase{4294967295u, 8, "37777777777"}, UnsignedCase{1000, 10, "1,000"},
                                           UnsignedCase{4294967295u, 10, "4,294,967,295"},  // never a minus sign
                                           UnsignedCase{2147483648u, 10, "2,147,483,648"}, UnsignedCase{0, 10, "0"},
                                           // Bases no caller uses must still end: decimal digits.
                                           UnsignedCase{12, 0, "12"}, UnsignedCase{12, 1, "12"},
                                           UnsignedCase{12, 17, "12"}),
                         [](const testing::TestParamInfo<UnsignedCase>& info) {
                           // The case has no name field, so names are built from the value and
                           // base, and each pair must be unique.
                           return std::to_string(info.param.value) + "_base" + std::to_string(info.param.base);
                         });

TEST(SignedToText, LocaleMinusAndTwoComplementInOtherBases) {
  // Outside base 10 a negative value is written as its 32-bit two's complement, so -1 is eight Fs
  // and -2 in base 2 ends in 0.
  EXPECT_EQ(u8(FXStringValInt(-1, 16)), "FFFFFFFF");
  EXPECT_EQ(u8(FXStringValInt(-5, 10)), "-5");
  // INT_MIN is the edge case whose magnitude does not fit in a signed 32-bit int; it still prints
  // with its sign and grouping.
  EXPECT_EQ(u8(FXStringValInt(INT_MIN, 10)), "-2,147,483,648");
  EXPECT_EQ(u8(FXStringValInt(1234567, 10)), "1,234,567");
  EXPECT_EQ(u8(FXStringValInt(-2, 2)), "11111111111111111111111111111110");
}

TEST(RealToText, ThreeStyles) {
  // The third argument is the style (0 fixed, 1 G-style, 2 exponent), and the second is the
  // precision fed to the star in realFormats.
  EXPECT_EQ(u8(FXStringValReal(3.14159, 2, 0)), "3.14");
  EXPECT_EQ(u8(FXStringValReal(1234567.0, 3, 1)), "1.23E+06");
  // %.3G drops trailing zeros, so 0.5 stays 0.5 instead of 0.500.
  EXPECT_EQ(u8(FXStringValReal(0.5, 3, 1)), "0.5");
  EXPECT_EQ(u8(FXStringValReal(1234.5, 2, 2)), "1.23E+03");
  EXPECT_EQ(u8(FXStringValReal(2.5, 1, 9)), "2.5");  // an unknown style is fixed notation
  // The format table the styles index into, in style order.
  EXPECT_EQ(u8(realFormats[0]), "%.*f");
  EXPECT_EQ(u8(realFormats[1]), "%.*G");
  EXPECT_EQ(u8(realFormats[2]), "%.*E");
}

// One parse case: the text and base, the values FXIntVal and FXUIntVal should return, and whether
// ok should be set.
struct ParseCase {
  const char* name;
  const char16_t* text;
  FXint base;
  long long signedValue;             // FXIntVal
  unsigned long long unsignedValue;  // FXUIntVal
  bool ok;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << "\"" << u8(c.text) << "\" base " << c.base; }

class ParseInteger : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseInteger, ValueAndOkFlag) {
  const ParseCase& c = GetParam();
  FXString text(c.text);
  // ok starts at 2, neither 0 nor 1, so the test sees the parser set it whichever way the parse
  // goes.
  FXbool ok = 2;
  EXPECT_EQ(FXIntVal(text, c.base, &ok), c.signedValue);
  EXPECT_EQ(ok != 0, c.ok);
  ok = 2;
  EXPECT_EQ(FXUIntVal(text, c.base, &ok), c.unsignedValue);
  EXPECT_EQ(ok != 0, c.ok);
  // The ok pointer is optional.
  EXPECT_EQ(FXIntVal(text, c.base, nullptr), c.signedValue);
}

// A value is returned even when ok is false: a blank, trailing letters or a unit above 255 still
// give the digits read. Base 0 takes the base from the prefix: 0x1F is 31 and 017 is 15. Unsigned
// parsing of -5 gives 2^32 - 5 = 4294967291. Out-of-range text saturates signed results at INT_MAX
// or INT_MIN and unsigned ones at 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseInteger,
    ::testing::Values(
        ParseCase{"Decimal", u"12", 10, 12, 12, true}, ParseCase{"LeadingBlank", u" 12", 10, 12, 12, false},
        ParseCase{"TrailingBlank", u"12 ", 10, 12, 12, false},
        ParseCase{"InnerBlank", u"1 2", 10, 12, 12, false},  // inner blanks skipped
        ParseCase{"HexPrefixInBaseZero", u"0x1F", 0, 31, 31, true},
        ParseCase{"OctalPrefixInBaseZero", u"017", 0, 15, 15, true},
        ParseCase{"HexDigitsInBase16", u"ff", 16, 255, 255, true}, ParseCase{"Empty", u"", 10, 0, 0, false},
        ParseCase{"UnitAbove255", u"12\u0100", 10, 0, 0, false},  // a unit above 255
        ParseCase{"TrailingLetters", u"12abc", 10, 12, 12, false}, ParseCase{"NoDigits", u"abc", 10, 0, 0, false},
        ParseCase{"Negative", u"-5", 10, -5, 4294967291ull, true}, ParseCase{"PlusSign", u"+7", 10, 7, 7, true},
        ParseCase{"TwoSigns", u"+-5", 10, 0, 0, false},
        // Saturation at 32 bits, as a 32-bit C library parses.
        ParseCase{"IntMax", u"2147483647", 10, INT_MAX, 2147483647ull, true},
        ParseCase{"IntMaxPlusOne", u"2147483648", 10, INT_MAX, 2147483648ull, true},
        ParseCase{"UintMax", u"4294967295", 10, INT_MAX, 4294967295ull, true},
        ParseCase{"UintMaxPlusOne", u"4294967296", 10, INT_MAX, 4294967295ull, true},
        ParseCase{"FarAboveUintMax", u"99999999999999999999999", 10, INT_MAX, 4294967295ull, true},
        ParseCase{"BelowIntMin", u"-2147483649", 10, INT_MIN, 2147483647ull, true},
        ParseCase{"MinusTwoToThe32", u"-4294967296", 10, INT_MIN, 4294967295ull, true},
        ParseCase{"BaseOne", u"12", 1, 0, 0, false}),  // no such base
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseLocale, GroupingDecimalsAndClearedStatus) {
  // Locale parsing accepts grouping commas and stops at the first character it cannot use, keeping
  // what it has read.
  EXPECT_EQ(FXIntValLocale(FXString(u"1,234")), 1234);
  EXPECT_EQ(FXIntValLocale(FXString(u"-7.9")), -7);  // cut towards zero
  EXPECT_EQ(FXIntValLocale(FXString(u"42 sectors")), 42);
  // 1e20 is far above the int range, so the result saturates at INT_MAX.
  EXPECT_EQ(FXIntValLocale(FXString(u"1e20")), INT_MAX);
  EXPECT_EQ(FXIntValLocale(FXString(u"sectors")), 0);
  // A failed parse does not spoil the next one.
  EXPECT_EQ(FXIntValLocale(FXString(u"42")), 42);
  EXPECT_DOUBLE_EQ(FXDoubleVal(FXString(u"1,234.5")), 1234.5);
  // Empty text parses as 0.0.
  EXPECT_DOUBLE_EQ(FXDoubleVal(FXString(u"")), 0.0);
  EXPECT_DOUBLE_EQ(FXDoubleVal(FXString(u"0.25")), 0.25);
}

}  // namespace
