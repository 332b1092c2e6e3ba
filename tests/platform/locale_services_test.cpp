/*
 * Checks the locale services. initLocaleServices builds number formats for a code page and a
 * locale, where null means the default. getDigitsFormat hands out a format for each fraction-digit
 * count from 0 to 3, formatSize and formatNumber write through them, getAnsiConverter opens the
 * converter for QV_ANSI_CODEPAGE, and releaseLocaleServices frees them all. The fixture saves the
 * code-page variable and ICU's default locale, forces en_US, and after releasing the services
 * restores both, so no test leaks state into the next.
 */
#include "platform/locale_services.h"

#include "platform/number_text.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace {

// toUTF8String appends to out and returns it, so a single return gives the converted text.
std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  return s.toUTF8String(out);
}

class LocaleServices : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* cp = std::getenv("QV_ANSI_CODEPAGE");
    if (cp) savedCodePage = cp;
    // The locale is saved before en_US is forced, so TearDown can put back whatever the process
    // had.
    savedLocale = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  void TearDown() override {
    // The services are released before the locale is restored, so nothing built for the test
    // locale outlives it.
    releaseLocaleServices();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(savedLocale, status);
    if (savedCodePage)
      ::setenv("QV_ANSI_CODEPAGE", savedCodePage->c_str(), 1);
    else
      ::unsetenv("QV_ANSI_CODEPAGE");
  }
  // Empty when the variable was unset, which TearDown turns into unsetenv.
  std::optional<std::string> savedCodePage;
  icu::Locale savedLocale;
};

TEST_F(LocaleServices, DigitFormatsLimitTheFractionDigits) {
  ASSERT_TRUE(initLocaleServices("cp850", "en_US"));
  // Format i keeps at most i fraction digits: 1234.5678 rounds to 1,235 at 0 and to 1,234.568 at
  // 3.
  const char* expected[] = {"1,235", "1,234.6", "1,234.57", "1,234.568"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(getDigitsFormat(i), nullptr) << i;
    EXPECT_EQ(utf8(formatNumber(getDigitsFormat(i), 1234.5678)), expected[i]) << i;
    EXPECT_EQ(utf8(formatNumber(getDigitsFormat(i), 2.0)), "2") << i;  // no trailing zeros
  }
  // Indexes outside 0 to 3 give null rather than a format.
  EXPECT_EQ(getDigitsFormat(-1), nullptr);
  EXPECT_EQ(getDigitsFormat(4), nullptr);
}

TEST_F(LocaleServices, FollowTheDefaultLocale) {
  UErrorCode status = U_ZERO_ERROR;
  // The default is changed before init with null arguments, so the services pick up de_DE: a comma
  // for decimals and dots for grouping.
  icu::Locale::setDefault(icu::Locale("de_DE"), status);
  ASSERT_TRUE(initLocaleServices(nullptr, nullptr));
  EXPECT_EQ(utf8(formatSize(1536, sizeUnitAuto, -1)), "1,5 KB");
  EXPECT_EQ(utf8(formatNumber(getDigitsFormat(0), 1234567)), "1.234.567");
}

TEST_F(LocaleServices, SecondInitStartsAfreshAndReleaseIsIdempotent) {
  ASSERT_TRUE(initLocaleServices(nullptr, nullptr));
  // A second init without a release between must still succeed and leave working formats.
  ASSERT_TRUE(initLocaleServices(nullptr, nullptr));
  EXPECT_NE(getDigitsFormat(3), nullptr);
  releaseLocaleServices();
  // After release every format is null; the second release then runs on already-released state.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(getDigitsFormat(i), nullptr);
  releaseLocaleServices();
}

// One byte of the code page through the ANSI converter.
std::u16string convertByte(UConverter* converter, const char* bytes) {
  // Length -1 converts up to the NUL, and a failure comes back as a marker string so the
  // comparison shows it.
  char16_t out[8] = {};
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(converter, out, 8, bytes, -1, &status);
  if (U_FAILURE(status)) return u"<failed>";
  return std::u16string(out, n);
}

TEST_F(LocaleServices, AnsiConverterFollowsTheCodePage) {
  struct Case {
    const char* codepage;
    const char* bytes;
    const char16_t* text;
  } cases[] = {
      {"1250", "\xA3", u"\u0141"},                                    // Central European: L with stroke
      {"1251", "\xE1", u"\u0410"},                                    // Cyrillic, KOI8-R: capital A
      {"1252", "\xE9", u"\u00E9"},                                    // Western: e acute
      {"1253", "\xC1", u"\u0391"},                                    // Greek: capital alpha
      {"1254", "\xD0", u"\u011E"},                                    // Turkish: G with breve
      {"1257", "\xA1", u"\u0104"},                                    // Baltic, ISO 8859-4: A with ogonek
      {"1255", "\xE9", u"\u00E9"},                                    // no converter of its own: the fallback
      {"932", "\xE9", u"\u00E9"},  {"65001", "\xC3\xA9", u"\u00E9"},  // a UTF-8 locale
  };
  // Each code page is set, the services are initialised, the converter is checked and everything
  // is released, so the next pass opens a converter for its own code page.
  for (const Case& c : cases) {
    ::setenv("QV_ANSI_CODEPAGE", c.codepage, 1);
    ASSERT_TRUE(initLocaleServices(nullptr, nullptr));
    UConverter* converter = getAnsiConverter();
    ASSERT_NE(converter, nullptr) << c.codepage;
    // A second call must return the same converter, so it is kept until release.
    EXPECT_EQ(getAnsiConverter(), converter) << "opened once";
    EXPECT_EQ(convertByte(converter, c.bytes), c.text) << c.codepage;
    releaseLocaleServices();
  }
}

}  // namespace
