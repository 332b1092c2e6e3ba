/*
 * Checks conversions between FXString and narrow byte text. assignNarrow and assignNarrowString
 * decode bytes through a named ICU code page. fxwidetonarrow, fxnarrowtowide and fxnarrowdup
 * convert in the code page given by the QV_ANSI_CODEPAGE environment variable, which the tests set
 * through ScopedEnv first. FXNarrowBuffer holds a copy in the default code page, and toFox and
 * fromFox pass text to and from the toolkit's FX::FXString through UTF-8.
 */
#include "platform/FXString.h"
#include "platform/fxstring_convert.h"
#include "support/text.h"

#include <cstring>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

namespace {

// One decoding case: the ICU converter name, the raw bytes as a std::string so embedded NULs are
// kept, and the expected UTF-16 text.
struct NarrowCase {
  const char* name;
  const char* codepage;
  std::string bytes;
  std::u16string expected;
};

void PrintTo(const NarrowCase& c, std::ostream* os) { *os << c.codepage; }

class AssignNarrow : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(AssignNarrow, DecodesWithTheNamedCodePage) {
  const NarrowCase& c = GetParam();
  // The string starts non-empty, so each case also shows that the old contents are replaced, even
  // by the empty result of an unknown code page.
  FXString s(u"previous");
  s.assignNarrow(c.bytes.data(), static_cast<FXint>(c.bytes.size()), c.codepage);
  // The expected text is wrapped in an ICU string with its explicit length, so embedded NULs take
  // part in the comparison.
  EXPECT_EQ(u8(s), u8(icu::UnicodeString(c.expected.data(), static_cast<int32_t>(c.expected.size())))) << c.codepage;
}

// An unknown converter name yields an empty string rather than an error. In the cp1252 case the
// NUL in the middle is kept because the byte count is passed, not found by scanning.
INSTANTIATE_TEST_SUITE_P(
    CodePages, AssignNarrow,
    ::testing::Values(NarrowCase{"Cp1252EuroAndAccent", "cp1252", "\x80 caf\xe9", u"\u20ac caf\u00e9"},
                      NarrowCase{"Latin1ControlAndAccent", "iso-8859-1", "\x80\xe9", u"\u0080\u00e9"},
                      NarrowCase{"Cp437BoxDrawing", "cp437", "\xb3\xc4\x82", u"\u2502\u2500\u00e9"},
                      NarrowCase{"Cp866Cyrillic", "cp866", "\x84\xa8\xe1\xaa", u"\u0414\u0438\u0441\u043a"},
                      NarrowCase{"Koi8rCyrillic", "koi8-r", "\xe4\xc9\xd3\xcb", u"\u0414\u0438\u0441\u043a"},
                      // "utf-16" is little-endian without a mark.
                      NarrowCase{"Utf16LittleEndianWithoutMark", "utf-16", std::string("A\0\x14\x04", 4), u"A\u0414"},
                      NarrowCase{"Utf16UpperCaseName", "UTF-16", std::string("\x14\x04", 2), u"\u0414"},
                      NarrowCase{"Utf8", "UTF-8", "\xd0\x94\xe2\x82\xac", u"\u0414\u20ac"},
                      NarrowCase{"UnknownCodePageGivesEmpty", "no-such-codepage", "abc", u""},
                      NarrowCase{"Cp1252EmbeddedNul", "cp1252", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssignNarrow, LengthsAndNullText) {
  FXString s;
  // The length limits decoding to the first 3 bytes.
  s.assignNarrow("abcdef", 3, "cp1252");
  EXPECT_EQ(u8(s), "abc");
  // A null pointer clears the string, even with a nonzero length.
  s.assignNarrow(nullptr, 3, "cp1252");
  EXPECT_TRUE(s.isEmpty());
  // The String variant takes NUL-terminated input and finds the length itself.
  s.assignNarrowString("caf\xe9", "cp1252");
  EXPECT_EQ(u8(s), "caf\u00e9");
  s.assignNarrowString(nullptr, "cp1252");
  EXPECT_TRUE(s.isEmpty());
  // A null name is ICU's default converter; ASCII reads the same in all of them.
  s.assignNarrowString("plain", nullptr);
  EXPECT_EQ(u8(s), "plain");
}

TEST(AnsiConversion, WideToNarrowInTheAnsiCodePage) {
  // Code page 1252 holds for this test only; every conversion below uses it.
  ScopedEnv cp("QV_ANSI_CODEPAGE", "1252");
  char out[16];
  // Filling with Z shows up any byte written past the converted text.
  std::memset(out, 'Z', sizeof out);
  const char16_t in[] = u"caf\u00e9\u20ac";
  EXPECT_EQ(fxwidetonarrow(out, sizeof out, in, 5), 5);  // no NUL within the size: none written
  EXPECT_EQ(std::string(out, 5), "caf\xe9\x80");
  EXPECT_EQ(out[5], 'Z');

  EXPECT_EQ(fxwidetonarrow(out, sizeof out, in, 6), 6);  // the NUL is converted too
  EXPECT_STREQ(out, "caf\xe9\x80");
  EXPECT_EQ(fxwidetonarrow(out, sizeof out, u"ab\0cd", 5), 3);  // stops after a NUL
  EXPECT_STREQ(out, "ab");
  // A length of -1 converts up to and including the terminator: 6 bytes for the five characters.
  EXPECT_EQ(fxwidetonarrow(out, sizeof out, in, -1), 6);

  EXPECT_EQ(fxwidetonarrow(nullptr, 0, in, 6), 6);  // size query
  EXPECT_EQ(fxwidetonarrow(out, 3, in, 6), 0);      // does not fit
  // A zero length or a null input gives 0 and writes nothing.
  EXPECT_EQ(fxwidetonarrow(out, sizeof out, in, 0), 0);
  EXPECT_EQ(fxwidetonarrow(out, sizeof out, nullptr, 3), 0);
  // A character the code page lacks is substituted, not dropped.
  EXPECT_EQ(fxwidetonarrow(out, sizeof out, u"\u0414", 2), 2);
  EXPECT_NE(out[0], 0);
}

TEST(AnsiConversion, NarrowToWideInTheAnsiCodePage) {
  ScopedEnv cp("QV_ANSI_CODEPAGE", "1251");
  char16_t out[16];
  // Four bytes plus their terminator, length 5, give four UTF-16 units plus a terminating zero,
  // reported as 5.
  EXPECT_EQ(fxnarrowtowide(out, 16, "\xc4\xe8\xf1\xea", 5), 5);
  EXPECT_EQ(std::u16string(out), u"\u0414\u0438\u0441\u043a");
  EXPECT_EQ(fxnarrowtowide(out, 16, "ab\0cd", 5), 3);
  EXPECT_EQ(std::u16string(out), u"ab");
  EXPECT_EQ(fxnarrowtowide(nullptr, 0, "abc", 4), 4);
  // An output of 2 units cannot hold the 4 needed, so the call gives 0.
  EXPECT_EQ(fxnarrowtowide(out, 2, "abc", 4), 0);
}

TEST(AnsiConversion, Utf8LocaleConvertsToUtf8) {
  // With code page 65001 the narrow side is UTF-8, so 3 units give 6 bytes: 2 for the Cyrillic
  // letter, 3 for the euro sign and 1 for the terminator.
  ScopedEnv cp("QV_ANSI_CODEPAGE", "65001");
  char out[16];
  EXPECT_EQ(fxwidetonarrow(out, sizeof out, u"\u0414\u20ac", 3), 6);
  EXPECT_STREQ(out, "\xd0\x94\xe2\x82\xac");
}

TEST(AnsiConversion, NarrowDupAllocatesAndConverts) {
  ScopedEnv cp("QV_ANSI_CODEPAGE", "1252");
  // The non-null starting value shows that null input sets the pointer to null instead of leaving
  // it unchanged.
  char* p = reinterpret_cast<char*>(1);
  fxnarrowdup(&p, nullptr);
  EXPECT_EQ(p, nullptr);
  fxnarrowdup(&p, u"caf\u00e9");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "caf\xe9");
  // The test frees the copy with delete[], so each successful call leaves the caller a buffer to
  // free.
  delete[] p;
  fxnarrowdup(&p, u"");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "");
  delete[] p;
}

TEST(NarrowBuffer, DefaultCodePageCopyOrNull) {
  // Built from an empty string, the buffer holds no text at all rather than an empty C string.
  FXNarrowBuffer empty{FXString()};
  EXPECT_EQ(empty.text(), nullptr);
  FXNarrowBuffer plain{FXString(u"sector 7")};
  ASSERT_NE(plain.text(), nullptr);
  EXPECT_STREQ(plain.text(), "sector 7");
  // Three bytes per unit is enough for any text in a UTF-8 default.
  if (std::strcmp(ucnv_getDefaultName(), "UTF-8") == 0) {
    FXNarrowBuffer wide{FXString(u"\u20ac\u20ac\U0001F4BE")};
    EXPECT_STREQ(wide.text(), "\xe2\x82\xac\xe2\x82\xac\xf0\x9f\x92\xbe");
  }
}

TEST(ToolkitStrings, RoundTripThroughUtf8) {
  FXString text(u"Disk \u0414 \U0001F4BE");
  // toFox produces UTF-8 bytes and fromFox reads them back; the round trip keeps even the
  // character outside the Basic Multilingual Plane.
  FX::FXString fox = toFox(text);
  EXPECT_EQ(std::string(fox.text(), fox.length()), "Disk \xd0\x94 \xf0\x9f\x92\xbe");
  EXPECT_EQ(fromFox(fox), text);
  EXPECT_EQ(u8(fromFox("plain")), "plain");
  EXPECT_TRUE(fromFox(static_cast<const FX::FXchar*>(nullptr)).isEmpty());
  // Broken input on either side turns into U+FFFD instead of vanishing.
  EXPECT_EQ(u8(fromFox(FX::FXString("a\xff"
                                    "b"))),
            "a\ufffd"
            "b");
  FXString lone(u"x");
  // A lone high surrogate is not valid UTF-16, and toFox writes the three-byte replacement
  // character in its place.
  lone.append(static_cast<char16_t>(0xD800));
  FX::FXString replaced = toFox(lone);
  EXPECT_EQ(std::string(replaced.text(), replaced.length()), "x\xef\xbf\xbd");
  // Embedded NULs survive.
  FX::FXString withNul("a\0b", 3);
  // A length of 3 shows that the NUL in the middle is converted rather than ending the text.
  EXPECT_EQ(fromFox(withNul).length(), 3);
}

}  // namespace
