// Typed characters as code-page bytes: the first character of a key's UTF-8
// text, and a character's whole form in a code page, or a failure where the
// code page has none (never the converter's substitute byte).
#include "editor/core/key_char.h"

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

struct converter_closer {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

std::unique_ptr<UConverter, converter_closer> open(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* c = ucnv_open(name, &status);
  return std::unique_ptr<UConverter, converter_closer>(U_SUCCESS(status) ? c : nullptr);
}

std::optional<std::string> convert(UConverter* c, UChar32 ch, int32_t capacity = 16) {
  uint8_t out[16] = {};
  int32_t length = -1;
  if (!qv_convertKeyChar(c, out, capacity, ch, &length)) {
    EXPECT_EQ(length, 0);
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(length));
}

}  // namespace

TEST(KeyChar, FirstCharacterOfUtf8Text) {
  EXPECT_EQ(qv_firstKeyChar("a"), U'a');
  EXPECT_EQ(qv_firstKeyChar("\xC3\xA9t\xC3\xA9"), U'\u00E9');
  EXPECT_EQ(qv_firstKeyChar("\xE2\x82\xAC"), U'\u20AC');
  EXPECT_EQ(qv_firstKeyChar("\xF0\x9F\x98\x80"), U'\U0001F600');
  EXPECT_EQ(qv_firstKeyChar(""), 0);
  EXPECT_EQ(qv_firstKeyChar("\xC3"), 0);  // cut short
  EXPECT_EQ(qv_firstKeyChar("\xFF"
                            "a"),
            0);  // no UTF-8
}

TEST(KeyChar, CodePageFormsWholeOrNone) {
  struct Case {
    const char* converter;
    UChar32 c;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"cp437", 'A', "A"},
      {"cp437", U'\u00E9', "\x82"},
      {"cp437", U'\u20AC', std::nullopt},  // a substitute would be 0x1A
      {"cp866", U'\u0416', "\x86"},
      {"windows-1252", U'\u20AC', "\x80"},
      {"windows-1252", U'\u0416', std::nullopt},
      {"iso-8859-1", U'\u00FF', "\xFF"},
      {"utf-8", U'\u00E9', "\xC3\xA9"},
      {"utf-8", U'\U0001F600', "\xF0\x9F\x98\x80"},
      {"UTF-16LE", 'A', std::string("A\0", 2)},
      {"UTF-16LE", U'\U0001F600', std::string("\x3D\xD8\x00\xDE", 4)},
      {"utf-7", 'A', "A"},
  };
  for (const Case& c : cases) {
    auto converter = open(c.converter);
    ASSERT_TRUE(converter) << c.converter;
    EXPECT_EQ(convert(converter.get(), c.c), c.bytes) << c.converter << " U+" << std::hex << c.c;
  }
}

TEST(KeyChar, AFormThatDoesNotFitFailsAndTheConverterStaysUsable) {
  auto utf8 = open("utf-8");
  EXPECT_EQ(convert(utf8.get(), U'\u20AC', 2), std::nullopt);
  EXPECT_EQ(convert(utf8.get(), U'\u20AC', 3), std::string("\xE2\x82\xAC"));
  EXPECT_FALSE(qv_convertKeyChar(nullptr, nullptr, 4, 'A'));
  // The converter's own substitution comes back after a refused character.
  auto cp437 = open("cp437");
  EXPECT_EQ(convert(cp437.get(), U'\u20AC'), std::nullopt);
  UErrorCode status = U_ZERO_ERROR;
  char out[4] = {};
  const UChar euro[] = {0x20AC};
  const int32_t n = ucnv_fromUChars(cp437.get(), out, 4, euro, 1, &status);
  EXPECT_TRUE(U_SUCCESS(status));
  EXPECT_EQ(n, 1);
}

// The character one byte stands for, or nothing where the code page has
// none for the byte alone.
TEST(KeyChar, ByteToUnicode) {
  struct Case {
    const char* converter;
    uint8_t byte;
    UChar expected;  // 0: no character
  };
  const Case cases[] = {
      {"cp437", 0x82, u'\u00E9'}, {"cp437", 'A', u'A'}, {"windows-1252", 0x80, u'\u20AC'}, {"iso-8859-7", 0xAE, 0},
      {"utf-8", 'z', u'z'},       {"utf-8", 0xC3, 0},   {"koi8-r", 0xC1, u'\u0430'},       {"UTF-16LE", 'A', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.converter << " " << int(c.byte));
    auto converter = open(c.converter);
    ASSERT_NE(converter, nullptr);
    UChar out = 0;
    EXPECT_EQ(qv_byteToUnicode(converter.get(), &out, c.byte), c.expected != 0);
    if (c.expected) {
      EXPECT_EQ(out, c.expected);
    }
    // The converter's own substitution is back for its other users.
    UErrorCode status = U_ZERO_ERROR;
    UChar units[4];
    const char bytes[1] = {char(c.byte)};
    ucnv_toUChars(converter.get(), units, 4, bytes, 1, &status);
    EXPECT_TRUE(U_SUCCESS(status));
  }
  UChar out = 0;
  EXPECT_FALSE(qv_byteToUnicode(nullptr, &out, 'A'));
}
