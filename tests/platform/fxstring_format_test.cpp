/*
 * Checks FXString::format, a printf-style formatter over UTF-16 that takes its arguments as typed
 * values. The fmt helper formats into a fresh FXString and returns it as UTF-8, so each assertion
 * is a single call. The tests cover the I64 size prefix, the C flag, width and precision rules,
 * star arguments, UTF-16 and 8-bit text, and reals. They also cover mismatched or missing
 * arguments, which write nothing, formatting a string into itself, and the FormatLimit cut-off.
 */
#include "platform/FXString.h"
#include "support/text.h"

#include <cstdint>
#include <ostream>

#include <gtest/gtest.h>

namespace {

// Formats into a fresh string so no earlier contents reach the result; the arguments are forwarded
// by const reference.
template <typename... Args>
std::string fmt(const char16_t* f, const Args&... args) {
  FXString s;
  s.format(f, args...);
  return u8(s);
}

TEST(Format, SectorNumbersInDecimalAndHex) {
  // 0x1ABCDEF0123 needs more than 32 bits, so the decimal and hex results show that the I64 prefix
  // keeps all 64.
  const uint64_t big = 0x1ABCDEF0123ull;
  EXPECT_EQ(fmt(u"%I64u", big), "1837406028067");
  EXPECT_EQ(fmt(u"0%I64Xh", big), "01ABCDEF0123h");
  EXPECT_EQ(fmt(u"%I64u", uint64_t(0xFFFFFFFFFFFFFFFFull)), "18446744073709551615");
  EXPECT_EQ(fmt(u"0%I64Xh", uint32_t(0)), "00h");
  // A 32-bit argument is widened by its own type, not by the format.
  EXPECT_EQ(fmt(u"%I64u", uint32_t(0xFFFFFFFFu)), "4294967295");
  // A negative 32-bit argument under %I64d keeps its sign: -2, not a large unsigned value.
  EXPECT_EQ(fmt(u"%I64d", int32_t(-2)), "-2");
  // The 0 flag with a width pads hex on the left: 0xA becomes 0A, while 0xBEEF already fills four
  // places.
  EXPECT_EQ(fmt(u"%02X %04X", 0xAu, 0xBEEFu), "0A BEEF");
  EXPECT_EQ(fmt(u"0%02xh", 0xABu), "0abh");
}

// One row of the integer table. Every value is passed as long long, so the conversion's size
// prefix, not the argument's type, decides how many bits are printed.
struct IntCase {
  const char* name;
  const char16_t* format;
  long long value;
  const char* expected;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << u8(c.format) << " " << c.value; }

class IntegerFormat : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntegerFormat, FollowsTheCRules) {
  const IntCase& c = GetParam();
  // The format string is streamed on failure so the failing row can be identified.
  EXPECT_EQ(fmt(c.format, c.value), c.expected) << u8(c.format);
}

// Examples: [%05d] with -42 puts the sign before the zeros, giving -0042 in five places. %hx of
// 0x12345 keeps the low 16 bits, 2345, and %hhu of 0x1FF keeps the low 8, 255. %#x of 0 adds no
// prefix.
INSTANTIATE_TEST_SUITE_P(
    Flags, IntegerFormat,
    ::testing::Values(IntCase{"DecimalNegative", u"%d", -42, "-42"}, IntCase{"Width", u"[%5d]", 42, "[   42]"},
                      IntCase{"LeftAligned", u"[%-5d]", 42, "[42   ]"},
                      IntCase{"ZeroPaddedNegative", u"[%05d]", -42, "[-0042]"}, IntCase{"PlusFlag", u"%+d", 7, "+7"},
                      IntCase{"SpaceFlag", u"% d", 7, " 7"}, IntCase{"PlusFlagUnsigned", u"%+u", 7, "7"},
                      IntCase{"Precision", u"%.3d", 5, "005"}, IntCase{"ZeroPrecisionOfZero", u"[%.0d]", 0, "[]"},
                      // '0' is ignored with a precision.
                      IntCase{"ZeroFlagIgnoredWithPrecision", u"[%06.3d]", 5, "[   005]"},
                      IntCase{"HexIs32Bits", u"%x", -1, "ffffffff"},  // no size: 32 bits
                      IntCase{"Hex64Bits", u"%I64x", -1, "ffffffffffffffff"},
                      IntCase{"ShortHex", u"%hx", 0x12345, "2345"}, IntCase{"CharSizedUnsigned", u"%hhu", 0x1FF, "255"},
                      IntCase{"AlternateHex", u"%#x", 255, "0xff"}, IntCase{"AlternateUpperHex", u"%#X", 255, "0XFF"},
                      IntCase{"AlternateHexOfZero", u"%#x", 0, "0"}, IntCase{"AlternateOctal", u"%#o", 8, "010"},
                      IntCase{"Octal", u"%o", 8, "10"}, IntCase{"UnsignedOfMinusOne", u"%u", -1, "4294967295"},
                      IntCase{"DecimalIs32Bits", u"%d", 0x100000000ll, "0"},  // %d is 32 bits wide
                      IntCase{"LongLong", u"%lld", 0x100000000ll, "4294967296"},
                      IntCase{"IntegerConversionI", u"%i", 12, "12"}, IntCase{"Character", u"%c", 'A', "A"},
                      IntCase{"CharacterWidth", u"[%3c]", 'z', "[  z]"}, IntCase{"PercentEscape", u"%%d", 1, "%d"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Format, StarTakesWidthAndPrecisionFromTheArguments) {
  // A star takes an int argument ahead of the value: 6 gives a width of 6, so 42 gets four leading
  // spaces.
  EXPECT_EQ(fmt(u"[%*d]", 6, 42), "[    42]");
  EXPECT_EQ(fmt(u"[%*d]", -6, 42), "[42    ]");  // a negative width means '-'
  EXPECT_EQ(fmt(u"[%.*s]", 2, FXString(u"abcdef")), "[ab]");
  EXPECT_EQ(fmt(u"[%.*s]", -1, FXString(u"abc")), "[abc]");  // a negative precision is none
  EXPECT_EQ(fmt(u"%.*f", 2, 3.14159), "3.14");
  // Both stars are taken in order, width 8 and then precision 1, and the value prints as 2.2
  // padded to eight places.
  EXPECT_EQ(fmt(u"[%*.*f]", 8, 1, 2.25), "[     2.2]");
}

TEST(Format, Utf16TextWithWidthAndPrecision) {
  FXString name(u"Caf\u00e9 \u0414\u0438\u0441\u043a");  // non-Latin text is copied unit by unit
  EXPECT_EQ(fmt(u"%s", name), "Caf\u00e9 \u0414\u0438\u0441\u043a");
  // Precision counts UTF-16 units: .4 keeps C, a, f and the accented e.
  EXPECT_EQ(fmt(u"%.4s|", name), "Caf\u00e9|");
  EXPECT_EQ(fmt(u"[%6s]", u"ab"), "[    ab]");
  EXPECT_EQ(fmt(u"[%-6s]", u"ab"), "[ab    ]");
  // A null UTF-16 pointer prints as (null) instead of failing.
  EXPECT_EQ(fmt(u"%s", static_cast<const char16_t*>(nullptr)), "(null)");
  // %hs takes 8-bit text and %s UTF-16 text in the same call; a precision cuts 8-bit text as well.
  EXPECT_EQ(fmt(u"%hs and %s", "8-bit", u"wide"), "8-bit and wide");
  EXPECT_EQ(fmt(u"%.2hs", "abc"), "ab");
  EXPECT_EQ(fmt(u"%ls", u"w"), "w");
}

TEST(Format, RealNumbers) {
  EXPECT_EQ(fmt(u"%f", 1.5), "1.500000");
  EXPECT_EQ(fmt(u"%.3E", 12345.678), "1.235E+04");
  EXPECT_EQ(fmt(u"%G", 0.0001), "0.0001");
  EXPECT_EQ(fmt(u"%G", 1e-10), "1E-10");
  // Zero padding with a negative real puts the sign first, then zeros up to eight places.
  EXPECT_EQ(fmt(u"[%08.2f]", -3.5), "[-0003.50]");
  EXPECT_EQ(fmt(u"%+.1f", 2.0), "+2.0");
  EXPECT_EQ(fmt(u"%.1f", 3), "3.0");  // an integer argument is taken as a real one
}

TEST(Format, WrongOrMissingArgumentsWriteNothing) {
  // A conversion whose argument has the wrong kind writes nothing for itself, and formatting goes
  // on with the rest of the string; a conversion with no argument left behaves the same.
  EXPECT_EQ(fmt(u"[%d]", u"text"), "[]");
  EXPECT_EQ(fmt(u"[%s]", 12), "[]");
  EXPECT_EQ(fmt(u"[%d][%d]", 1), "[1][]");
  EXPECT_EQ(fmt(u"[%f]", u"x"), "[]");
  int counter = 5;
  EXPECT_EQ(fmt(u"a%nb", &counter), "ab");  // never writes through a pointer
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(fmt(u"%y and %"), "%y and %");  // unknown or unfinished: copied as written
  EXPECT_EQ(fmt(u"100%"), "100%");
}

TEST(Format, ReplacesTheContentsAndMayUseThemAsAnArgument) {
  FXString s(u"abc");
  // The string is both the target and both arguments; abc-abc shows that the arguments are read
  // from the old contents before they are replaced.
  s.format(u"%s-%s", s, s);
  EXPECT_EQ(u8(s), "abc-abc");
  s.format(u"plain");
  EXPECT_EQ(u8(s), "plain");
  FXString none;
  // A null format leaves the string empty.
  none.format(static_cast<const char16_t*>(nullptr));
  EXPECT_TRUE(none.isEmpty());
}

TEST(Format, CutsTheResultAtTheLimit) {
  FXString big;
  // Width 40000 goes past FormatLimit, so the result is cut at the limit and its first unit is
  // still padding.
  big.format(u"%40000d", 1);
  EXPECT_EQ(big.length(), FXString::FormatLimit);
  EXPECT_EQ(big.charAt(0), u' ');

  FXString text;
  text.format(u"%s", FXString(std::u16string(40000, u'x').c_str()));
  EXPECT_EQ(text.length(), FXString::FormatLimit);

  FXString tail;
  // Width FormatLimit - 1 makes the number end one unit before the limit, so only the first unit
  // of abc fits and the last two positions hold 7 and a.
  tail.format(u"%*d%s", FXString::FormatLimit - 1, 7, u"abc");
  EXPECT_EQ(tail.length(), FXString::FormatLimit);
  EXPECT_EQ(tail.charAt(FXString::FormatLimit - 2), u'7');
  EXPECT_EQ(tail.charAt(FXString::FormatLimit - 1), u'a');
}

}  // namespace
