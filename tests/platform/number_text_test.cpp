/*
 * Tests how byte counts and numbers become text and how typed text becomes a number. formatSize
 * picks a unit from bytes to TB and a number of decimals, checked also through its parts
 * sizeUnitFor and sizeDecimals, and writes digits through the locale services, so those tests run
 * under an en_US default locale with the services set up and released around each test. The digit
 * writers put the decimal digits of a byte or a 32-bit word into a UTF-16 buffer. parseNumber
 * reads plain digits, h-suffixed hex or 0x-prefixed hex with blanks around them.
 */
#include "platform/number_text.h"

#include "platform/locale_services.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace {

// Appends the text as UTF-8 to a fresh string and returns it, so results compare with plain
// literals and print in failure messages.
std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  return s.toUTF8String(out);
}

// Size text is for an English locale here; the services are made afresh for
// each test and released after it.
class SizeText : public ::testing::Test {
 protected:
  // en_US is made the default before the services are made, so digits group with commas and the
  // decimal point is a dot, as the expected texts assume; TearDown releases the services before
  // putting the saved locale back.
  void SetUp() override {
    savedLocale = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    ASSERT_TRUE(initLocaleServices(nullptr, nullptr));
  }
  void TearDown() override {
    releaseLocaleServices();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(savedLocale, status);
  }
  icu::Locale savedLocale;
};

// Units are binary: 1 KB is 1024 bytes and each larger unit 1024 of the one below.
constexpr double KB = 1024.0, MB = KB * KB, GB = MB * KB, TB = GB * KB;

// Worked through: 1000 bytes is 1000 / 1024 = 0.9765625 KB, shown with three decimals as 0.977;
// 1e15 bytes over 1024⁴ = 1099511627776 is about 909.49, shown as 909.5 TB; 1234567 bytes is about
// 1.177 MB, shown with two decimals as 1.18.
TEST_F(SizeText, FormatSizeTable) {
  struct Case {
    double bytes;
    int unit, decimals;
    const char* text;
  } cases[] = {
      // Unit and decimals chosen from the count.
      {0, sizeUnitAuto, -1, "0 bytes"},
      {999, sizeUnitAuto, -1, "999 bytes"},
      {1000, sizeUnitAuto, -1, "0.977 KB"},  // above 999 bytes, below 10 KB: three decimals
      {1023, sizeUnitAuto, -1, "0.999 KB"},
      {1536, sizeUnitAuto, -1, "1.5 KB"},  // no trailing zeros
      {10 * KB, sizeUnitAuto, -1, "10 KB"},
      {123.46 * KB, sizeUnitAuto, -1, "123.5 KB"},
      {999 * KB, sizeUnitAuto, -1, "999 KB"},
      {1000 * KB, sizeUnitAuto, -1, "0.977 MB"},
      {1610612736, sizeUnitAuto, -1, "1.5 GB"},
      {5 * TB, sizeUnitAuto, -1, "5 TB"},
      {1e15, sizeUnitAuto, -1, "909.5 TB"},
      {2500 * TB, sizeUnitAuto, -1, "2,500 TB"},  // TB is the largest unit: grouped digits
      // Unit or decimals given by the caller.
      {1234567, sizeUnitKB, 0, "1,206 KB"},
      {1234567, sizeUnitMB, 2, "1.18 MB"},
      {1234567, sizeUnitBytes, -1, "1,234,567 bytes"},
      {1234567, sizeUnitAuto, 0, "1 MB"},
      {1536, sizeUnitKB, 3, "1.5 KB"},
      {5 * GB, sizeUnitMB, -1, "5,120 MB"},
  };
  // Each row prints its inputs on failure, so a failing row can be found by its numbers.
  for (const Case& c : cases)
    EXPECT_EQ(utf8(formatSize(c.bytes, c.unit, c.decimals)), c.text)
        << c.bytes << " unit " << c.unit << " decimals " << c.decimals;
}

// A unit is kept while the count in it is at most 999, so 999 bytes stays bytes but 999.5 moves to
// KB; TB takes everything past that, even 1e300, and lowest sets the smallest unit allowed, so 500
// bytes with MB as lowest stays MB.
TEST_F(SizeText, UnitForCount) {
  struct Case {
    double bytes;
    int lowest, unit;
  } cases[] = {
      {0, 0, sizeUnitBytes},
      {999, 0, sizeUnitBytes},
      {999.5, 0, sizeUnitKB},
      {999 * KB, 0, sizeUnitKB},
      {999 * KB + 1, 0, sizeUnitMB},
      {999 * GB, 0, sizeUnitGB},
      {999 * GB + 1, 0, sizeUnitTB},
      {1e15, 0, sizeUnitTB},
      {1e300, 0, sizeUnitTB},
      {500, sizeUnitMB, sizeUnitMB},
      {5 * GB, sizeUnitMB, sizeUnitGB},
  };
  for (const Case& c : cases) EXPECT_EQ(sizeUnitFor(c.bytes, c.lowest), c.unit) << c.bytes << " lowest " << c.lowest;
}

// Decimals shrink as the whole part grows, capped by most: 5 MB gets 3, 10 MB 2, 100 MB 1, and
// 1000 MB 0 even with most 9; 5 MB counted in KB is 5120 and gets 0.
TEST_F(SizeText, DecimalsForCount) {
  struct Case {
    double bytes;
    int unit;
    unsigned most, decimals;
  } cases[] = {
      {123.4 * KB, sizeUnitKB, 1, 1}, {5 * MB, sizeUnitMB, 2, 2},      {5 * MB, sizeUnitMB, 1000, 3},
      {10 * MB, sizeUnitMB, 1000, 2}, {100 * MB, sizeUnitMB, 1000, 1}, {1000 * MB, sizeUnitMB, 9, 0},
      {5 * MB, sizeUnitKB, 1000, 0},  {1536, sizeUnitAuto, 1000, 3},   {1536, sizeUnitAuto, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sizeDecimals(c.bytes, c.unit, c.most), c.decimals) << c.bytes << " unit " << c.unit << " most " << c.most;
}

// Released early, the services give no digits format; formatSize then writes only the space and
// the unit, and formatNumber with a null format writes nothing.
TEST_F(SizeText, BeforeTheServicesOnlyTheUnitIsShown) {
  releaseLocaleServices();
  EXPECT_EQ(getDigitsFormat(1), nullptr);
  EXPECT_EQ(utf8(formatSize(1536, sizeUnitAuto, -1)), " KB");
  EXPECT_EQ(utf8(formatNumber(nullptr, 12.5)), "");
}

// byteToDigits uses only the low 8 bits, so 300 becomes 300 − 256 = 44; with digitsTerminate a
// terminator follows the digits, and the returned count leaves it out.
TEST(Digits, DecimalDigitsOfBytesAndWords) {
  struct Case {
    bool byte;
    FXuint value;
    const char16_t* digits;
  } cases[] = {
      {false, 0, u"0"},
      {false, 7, u"7"},
      {false, 10, u"10"},
      {false, 4294967295u, u"4294967295"},
      {false, 1000000, u"1000000"},
      {true, 0, u"0"},
      {true, 255, u"255"},
      {true, 300, u"44"},  // low 8 bits
      {true, 256, u"0"},
  };
  for (const Case& c : cases) {
    // Twelve places hold the ten digits of 4294967295 and the terminator; the # fill shows up any
    // place written where it should not be.
    char16_t buffer[12];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    FXint n = c.byte ? byteToDigits(buffer, c.value, digitsTerminate) : uintToDigits(buffer, c.value, digitsTerminate);
    EXPECT_EQ(std::u16string(buffer), c.digits) << c.value;
    EXPECT_EQ(n, static_cast<FXint>(std::u16string(c.digits).size())) << c.value;
  }
  // Without the flag nothing is written after the digits.
  char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
  // With flags 0 only the two digits of 42 are written, and the # after them stay.
  EXPECT_EQ(byteToDigits(buffer, 42, 0), 2);
  EXPECT_EQ(std::u16string(buffer, 4), u"42##");
}

// The text decides the form: a trailing h or H means hex, as does a 0x or 0X prefix while the
// value is still 0, so "12h " is 0x12 = 18 and "00x10" is 16; base applies to plain digits, so
// "101" in base 2 is 5.
TEST(ParseNumber, Table) {
  constexpr FXulong max = std::numeric_limits<FXulong>::max();
  struct Case {
    const char16_t* text;
    FXuint base;
    bool ok;
    FXulong value;
  } cases[] = {
      {u"123", 10, true, 123},
      {u"7Fh", 10, true, 127},
      {u"7fH", 10, true, 127},
      {u"0x1f", 10, true, 31},
      {u"0X1F", 10, true, 31},
      {u"00x10", 10, true, 16},
      {u"12 ", 10, true, 12},
      {u"12h ", 10, true, 0x12},
      {u"0x1f ", 10, true, 31},
      {u"  42   ", 10, true, 42},
      {u"ffh", 10, true, 255},
      {u"0", 10, true, 0},
      {u"101", 2, true, 5},
      {u"18446744073709551615", 10, true, max},
      {u"FFFFFFFFFFFFFFFFh", 10, true, max},
      {u"0xFFFFFFFFFFFFFFFF", 10, true, max},
      {u"1 2", 10, false, 0},
      {u"x1", 10, false, 0},
      {u"", 10, false, 0},
      {u"   ", 10, false, 0},
      {u"  0X1Fh", 10, false, 0},  // "h" after "x"
      {u"0x", 10, false, 0},       // "x" needs a digit after it
      {u"0x ", 10, false, 0},      // also when a blank ends the text
      {u"0X  ", 10, false, 0},
      {u"0x0x1", 10, false, 0},
      {u"10x5", 10, false, 0},  // "x" only while the value is 0
      // No digit at all: nothing typed is no number, not 0.
      {u"h", 10, false, 0},
      {u"h ", 10, false, 0},
      {u" h ", 10, false, 0},
      {u"H  ", 10, false, 0},
      {u"xh ", 10, false, 0},
      {u"1h2", 10, false, 0},
      {u"1hh", 10, false, 0},
      // Digits outside the base.
      {u"12A", 10, false, 0},
      {u"1Gh", 10, false, 0},
      {u"0x1G", 10, false, 0},
      {u"102", 2, false, 0},
      {u"8", 8, false, 0},
      {u"-5", 10, false, 0},
      {u"+5", 10, false, 0},
      {u"1.5", 10, false, 0},
      {u"1,000", 10, false, 0},
      {u"\uFF11", 10, false, 0},  // a full-width digit
      // Values beyond 64 bits.
      {u"18446744073709551616", 10, false, 0},
      {u"99999999999999999999", 10, false, 0},
      {u"10000000000000000h", 10, false, 0},
      {u"0x10000000000000000", 10, false, 0},
  };
  for (const Case& c : cases) {
    // The value starts at 12345 and is checked only when parsing succeeds.
    FXulong value = 12345;
    bool ok = parseNumber(value, icu::UnicodeString(c.text), c.base);
    EXPECT_EQ(ok, c.ok) << utf8(icu::UnicodeString(c.text)) << " base " << c.base;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << utf8(icu::UnicodeString(c.text));
    }
  }
}

}  // namespace
