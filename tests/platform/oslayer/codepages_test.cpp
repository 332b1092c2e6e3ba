/*
 * Checks how the process's code page numbers and ICU converter names follow the environment.
 * Parameterized cases set LC_ALL to one locale and clear the QV_ANSI_CODEPAGE and QV_OEM_CODEPAGE
 * overrides, then compare osAnsiCodePage and osOemCodePage with a table. Further tests check the
 * order of LC_ALL, LC_CTYPE and LANG, the numeric overrides, and that every name
 * osConverterNameFor gives opens in ICU. ScopedEnv settings, with nullptr clearing a variable,
 * stay in force to the end of their scope, so they stack.
 */
#include "platform/oslayer/codepages.h"

#include "../support/text.h"

#include <cctype>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

namespace {

// One row of the locale table: the LC_ALL value and the ANSI and OEM code pages expected for it.
struct LocaleCase {
  const char* locale;
  FXuint ansi;
  FXuint oem;
};

// Names a failing case by its locale rather than by the struct's raw bytes.
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.locale; }

class CodePagesFromLocale : public ::testing::TestWithParam<LocaleCase> {};

// The overrides are cleared so that only the locale decides, e.g. "ru_RU.UTF-8" expects ANSI 65001
// from its UTF-8 charset yet OEM 866 from its ru language.
TEST_P(CodePagesFromLocale, FollowTheEnvironment) {
  const LocaleCase& c = GetParam();
  ScopedEnv all("LC_ALL", c.locale);
  ScopedEnv ansi("QV_ANSI_CODEPAGE", nullptr);
  ScopedEnv oem("QV_OEM_CODEPAGE", nullptr);
  EXPECT_EQ(osAnsiCodePage(), c.ansi) << c.locale;
  EXPECT_EQ(osOemCodePage(), c.oem) << c.locale;
}

// A named charset decides the ANSI page, while language and territory decide the OEM page: en_US
// gives 437 but en_GB gives 850, and "C" and "POSIX" give 1252 and 437.
INSTANTIATE_TEST_SUITE_P(
    Locales, CodePagesFromLocale,
    ::testing::Values(LocaleCase{"en_US.UTF-8", 65001, 437}, LocaleCase{"C.UTF-8", 65001, 437},
                      LocaleCase{"C", 1252, 437}, LocaleCase{"POSIX", 1252, 437},
                      LocaleCase{"de_DE.ISO-8859-1", 1252, 850}, LocaleCase{"de_DE@euro", 1252, 850},
                      LocaleCase{"fr_FR.iso885915@euro", 1252, 850}, LocaleCase{"en_GB.UTF-8", 65001, 850},
                      LocaleCase{"ru_RU.KOI8-R", 1251, 866}, LocaleCase{"ru_RU.UTF-8", 65001, 866},
                      LocaleCase{"pl_PL.ISO-8859-2", 1250, 852}, LocaleCase{"el_GR.ISO-8859-7", 1253, 737},
                      LocaleCase{"tr_TR.ISO-8859-9", 1254, 857}, LocaleCase{"lt_LT.ISO-8859-13", 1257, 775}),
    [](const testing::TestParamInfo<LocaleCase>& info) {
      // "de_DE@euro" becomes "de_DE_euro".
      std::string name = info.param.locale;
      // Test names may hold only letters, digits and '_', so '.', '-' and '@' are all replaced.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// LANG alone gives 1251, a later LC_CTYPE overrides it to 1250, and LC_ALL then overrides both to
// 65001, because every ScopedEnv here stays in force to the end of the test.
TEST(CodePages, LcAllWinsOverLang) {
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv ctype("LC_CTYPE", nullptr);
  ScopedEnv lang("LANG", "ru_RU.KOI8-R");
  ScopedEnv ansi("QV_ANSI_CODEPAGE", nullptr);
  EXPECT_EQ(osAnsiCodePage(), 1251u);
  ScopedEnv ctype2("LC_CTYPE", "pl_PL.ISO-8859-2");
  EXPECT_EQ(osAnsiCodePage(), 1250u);
  ScopedEnv all2("LC_ALL", "en_US.UTF-8");
  EXPECT_EQ(osAnsiCodePage(), 65001u);
}

// The inner overrides end at the closing brace, leaving only LC_ALL; osAnsiConverterName follows
// the override, so 1251 gives "cp1251".
TEST(CodePages, OverridesForTests) {
  ScopedEnv all("LC_ALL", "en_US.UTF-8");
  {
    ScopedEnv ansi("QV_ANSI_CODEPAGE", "1251");
    ScopedEnv oem("QV_OEM_CODEPAGE", "866");
    EXPECT_EQ(osAnsiCodePage(), 1251u);
    EXPECT_EQ(osOemCodePage(), 866u);
    EXPECT_EQ(osAnsiConverterName(), "cp1251");
  }
  // Not a number: the locale decides.
  ScopedEnv bad("QV_ANSI_CODEPAGE", "12x");
  // A partly numeric value is refused as a whole rather than read as 12.
  EXPECT_EQ(osAnsiCodePage(), 65001u);
}

// Every number the table and overrides can produce, plus 28591 and 20866, must map to a name
// ucnv_open accepts; the converter is closed at once because only the status matters.
TEST(CodePages, ConverterNamesOpenInIcu) {
  for (FXuint cp : {65001u, 1250u, 1251u, 1252u, 1253u, 1254u, 1257u, 437u, 850u, 866u, 28591u, 20866u}) {
    std::string name = osConverterNameFor(cp);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(name.c_str(), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << cp << " " << name;
    if (cnv) ucnv_close(cnv);
  }
  EXPECT_EQ(osConverterNameFor(65001), "UTF-8");
  EXPECT_EQ(osConverterNameFor(28592), "iso-8859-2");
}

}  // namespace
