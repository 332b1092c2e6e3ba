// The editor's code pages: the comma lists they are read from, the table of
// 23 encodings with every converter open ("utf-16" little-endian without a
// mark), the look-ups by name, the place of an entry among those with a
// converter, the default by the OEM code page, and the calendar and
// formats.
#include "editor/core/comma_list.h"
#include "editor/core/qv_encodings.h"
#include "engine/support/image_files.h"

#include <string>

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>

TEST(CommaList, SplitsAtEveryCommaWithACharacterAfterIt) {
  comma_list8 empty("");
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(empty.item(0), nullptr);
  comma_list8 none(nullptr);
  EXPECT_EQ(none.count(), 0);

  comma_list8 list("cp437,utf-8,,koi8-r,");
  ASSERT_EQ(list.count(), 4);
  EXPECT_STREQ(list.item(0), "cp437");
  EXPECT_STREQ(list.item(1), "utf-8");
  EXPECT_STREQ(list.item(2), "");
  EXPECT_STREQ(list.item(3), "koi8-r,");  // the comma at the end stays
  EXPECT_EQ(list.item(-1), nullptr);
  EXPECT_EQ(list.item(4), nullptr);

  comma_list16 wide(u"Baltic (ISO),Unicode (UTF-16)");
  ASSERT_EQ(wide.count(), 2);
  EXPECT_EQ(std::u16string(wide.item(1)), u"Unicode (UTF-16)");
}

class Encodings : public testing::Test {
 protected:
  void SetUp() override {
    // The formats are made for ICU's default locale.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    qv_startEncodings();
  }
  void TearDown() override { qv_stopEncodings(); }
};

TEST_F(Encodings, TheTableHas23EntriesAndEveryConverterOpens) {
  ASSERT_EQ(qv_encodingCount(), 23);
  EXPECT_EQ(std::u16string(qv_encodingName(0)), u"Baltic (ISO)");
  EXPECT_STREQ(qv_charsetName(0), "iso-8859-4");
  EXPECT_EQ(std::u16string(qv_encodingName(22)), u"Western (Windows)");
  EXPECT_STREQ(qv_charsetName(22), "windows-1252");
  for (int i = 0; i < 23; ++i) EXPECT_NE(qv_encodingConverter(i), nullptr) << qv_charsetName(i);
  EXPECT_EQ(qv_encodingName(23), nullptr);
  EXPECT_EQ(qv_charsetName(-1), nullptr);
  EXPECT_EQ(qv_encodingConverter(23), nullptr);
  // Each entry's converter is the one its name says.
  UConverter* koi8 = qv_encodingConverter(qv_findCharsetByName("koi8-r"));
  UChar out[2] = {};
  UErrorCode status = U_ZERO_ERROR;
  ucnv_toUChars(koi8, out, 2, "\xE1", 1, &status);
  EXPECT_EQ(out[0], 0x0410);  // А
}

TEST_F(Encodings, Utf16ReadsLittleEndianTextWithoutAMark) {
  const int i = qv_findEncodingByName(FXString(u"Unicode (UTF-16)"));
  ASSERT_EQ(i, 18);
  EXPECT_STREQ(qv_charsetName(i), "utf-16");
  UConverter* c = qv_encodingConverter(i);
  ASSERT_NE(c, nullptr);
  UChar out[4] = {};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(c, out, 4, "A\0\x16\x04", 4, &status);
  ASSERT_TRUE(U_SUCCESS(status));
  ASSERT_EQ(n, 2);
  EXPECT_EQ(out[0], u'A');
  EXPECT_EQ(out[1], u'\u0416');
  // Writing adds no byte-order mark either.
  char bytes[8] = {};
  status = U_ZERO_ERROR;
  const UChar a[] = {u'A'};
  EXPECT_EQ(ucnv_fromUChars(c, bytes, 8, a, 1, &status), 2);
  EXPECT_EQ(std::string(bytes, 2), std::string("A\0", 2));
}

TEST_F(Encodings, LookUpsByNameAreExact) {
  EXPECT_EQ(qv_findEncodingByName(FXString(u"Cyrillic (DOS-866)")), 6);
  EXPECT_EQ(qv_findEncodingByName(FXString(u"Cyrillic")), -1);
  EXPECT_EQ(qv_findEncodingByName(FXString(u"cyrillic (dos-866)")), -1);
  EXPECT_EQ(qv_findEncodingByName(FXString()), -1);
  EXPECT_EQ(qv_findCharsetByName("cp866"), 6);
  EXPECT_EQ(qv_findCharsetByName("CP866"), -1);  // case counts
  EXPECT_EQ(qv_findCharsetByName("ibm-866"), -1);
  EXPECT_EQ(qv_findCharsetByName(nullptr), -1);
}

TEST_F(Encodings, CountConvertersIsThePlaceAmongTheListedEntries) {
  EXPECT_EQ(qv_countConverters(0), 0);
  EXPECT_EQ(qv_countConverters(-3), 0);
  EXPECT_EQ(qv_countConverters(18), 18);
  EXPECT_EQ(qv_countConverters(23), 23);
  // An entry ICU could not open is left out of the count.
  qv_closeConverters();
  EXPECT_EQ(qv_countConverters(23), 0);
}

TEST_F(Encodings, DefaultEncodingFollowsTheOemCodePage) {
  struct Case {
    const char* oem;
    const char16_t* shown;
  };
  const Case cases[] = {
      {"866", u"Cyrillic (DOS-866)"}, {"1252", u"Western (DOS)"},     {"437", u"US (DOS)"},
      {"737", u"Greek (DOS)"},        {"869", u"Greek (DOS)"},        {"852", u"Central European (DOS)"},
      {"857", u"Turkish (DOS)"},      {"855", u"Cyrillic (DOS-855)"},
  };
  for (const Case& c : cases) {
    scoped_env oem("QV_OEM_CODEPAGE", c.oem);
    const int i = qv_findCharsetByName(qv_defaultEncoding());
    ASSERT_GE(i, 0) << c.oem;
    EXPECT_EQ(std::u16string(qv_encodingName(i)), std::u16string(c.shown)) << c.oem;
  }
}

TEST_F(Encodings, CalendarAndFormatsLiveBetweenStartAndStop) {
  ASSERT_NE(qv_calendar(), nullptr);
  EXPECT_FALSE(qv_calendar()->isLenient());
  ASSERT_NE(qv_dateFormat(), nullptr);
  ASSERT_NE(qv_timeFormat(), nullptr);
  // A FAT date and time: 2 January 1998, 13:45:30.
  icu::Calendar* cal = qv_calendar();
  cal->clear();
  cal->set(1998, UCAL_JANUARY, 2, 13, 45, 30);
  UErrorCode status = U_ZERO_ERROR;
  const UDate when = cal->getTime(status);
  ASSERT_TRUE(U_SUCCESS(status));
  icu::UnicodeString date, time;
  qv_dateFormat()->format(when, date);
  qv_timeFormat()->format(when, time);
  std::string d, t;
  date.toUTF8String(d);
  time.toUTF8String(t);
  EXPECT_EQ(d, "1/2/1998");  // the whole year: two digits would be those of 2098 too
  EXPECT_EQ(t.substr(0, 7), "1:45:30");
  // Not lenient: 30 February is refused, not moved into March.
  cal->clear();
  cal->set(1998, UCAL_FEBRUARY, 30);
  status = U_ZERO_ERROR;
  cal->getTime(status);
  EXPECT_TRUE(U_FAILURE(status));
  qv_stopEncodings();
  EXPECT_EQ(qv_calendar(), nullptr);
  EXPECT_EQ(qv_dateFormat(), nullptr);
  EXPECT_EQ(qv_encodingConverter(0), nullptr);
}
