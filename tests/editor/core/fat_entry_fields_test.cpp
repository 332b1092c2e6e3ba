// The fields of a FAT folder entry: names with their trailing blanks and
// zero bytes cut, the long-name characters in entry order, and the packed
// dates and times at their limits.
#include "editor/core/fat_entry_fields.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

struct entry_bytes {
  uint8_t b[32] = {};
  explicit entry_bytes(const char* name11) { std::memcpy(b, name11, 11); }
};

TEST(FatEntryFields, NamesLoseTheirTrailingBlanksAndZeros) {
  EXPECT_EQ(qv_fatShortName(entry_bytes("README  TXT").b), "README");
  EXPECT_EQ(qv_fatExtension(entry_bytes("README  TXT").b), "TXT");
  EXPECT_EQ(qv_fatShortName(entry_bytes("        TXT").b), "");
  EXPECT_EQ(qv_fatExtension(entry_bytes("README  \0\0\0").b), "");
  EXPECT_EQ(qv_fatLabel(entry_bytes("NO NAME    ").b), "NO NAME");
  // Blanks inside a name stay.
  EXPECT_EQ(qv_fatShortName(entry_bytes("A B\0    X  ").b), std::string("A B", 3));
}

TEST(FatEntryFields, LongNameCharactersComeFromThreePieces) {
  uint8_t entry[32];
  std::memset(entry, 0xEE, sizeof entry);
  const char16_t text[] = u"0123456789ABC";
  const uint32_t at[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  for (int i = 0; i < 13; ++i) {
    entry[at[i]] = uint8_t(text[i]);
    entry[at[i] + 1] = 0;
  }
  EXPECT_EQ(qv_fatLongNameChars(entry), std::u16string(text));
}

// A name in three pieces, stored last piece first, then its short entry;
// the chain of a name cut off by the sector's end has no short entry in it.
TEST(FatEntryFields, ALongNamePieceBelongsToTheShortEntryAfterItsChain) {
  uint8_t sector[4 * 32] = {};
  for (int piece = 0; piece < 3; ++piece) sector[piece * 32 + 11] = 0x0F;
  std::memcpy(sector + 3 * 32, "LONGNA~1TXT", 11);
  uint32_t at = 0;
  for (uint32_t piece = 0; piece < 3; ++piece) {
    ASSERT_TRUE(qv_fatChainShortEntry(sector, sizeof sector, piece * 32, &at)) << piece;
    EXPECT_EQ(at, 3u * 32) << piece;
  }
  // Without the short entry the chain runs to the sector's end.
  EXPECT_FALSE(qv_fatChainShortEntry(sector, 3 * 32, 0, &at));
  EXPECT_FALSE(qv_fatChainShortEntry(sector, sizeof sector, 3 * 32, &at));
}

struct date_case {
  uint16_t word;
  int day, month, year;
};

TEST(FatEntryFields, DatesPackAndUnpack) {
  const date_case cases[] = {
      {0, 0, -1, 1980},                               // month 0, day 0
      {uint16_t(37 * 512 + 1 * 32 + 1), 1, 0, 2017},  // 1 January 2017
      {0xFFFF, 31, 14, 2107},
  };
  for (const date_case& c : cases) {
    const fat_date d = qv_fatDateUnpack(c.word);
    EXPECT_EQ(d.day, c.day) << c.word;
    EXPECT_EQ(d.month, c.month) << c.word;
    EXPECT_EQ(d.year, c.year) << c.word;
  }
  EXPECT_EQ(qv_fatDatePack(1, 0, 2017), 37 * 512 + 32 + 1);
  // Before 1980 the year field is 0: 31 December 1979 is 019Fh.
  EXPECT_EQ(qv_fatDatePack(31, 11, 1979), 0x019F);
  EXPECT_EQ(qv_fatDatePack(31, 11, 1900), 0x019F);
}

TEST(FatEntryFields, TimesPackAndUnpackInTwoSecondSteps) {
  const fat_time last = qv_fatTimeUnpack(uint16_t(23 * 2048 + 59 * 32 + 29));
  EXPECT_EQ(last.hours, 23);
  EXPECT_EQ(last.minutes, 59);
  EXPECT_EQ(last.seconds, 58);
  const fat_time midnight = qv_fatTimeUnpack(0);
  EXPECT_EQ(midnight.hours + midnight.minutes + midnight.seconds, 0);
  EXPECT_EQ(qv_fatTimePack(23, 59, 59), 23 * 2048 + 59 * 32 + 29);
  EXPECT_EQ(qv_fatTimePack(13, 2, 4), 13 * 2048 + 2 * 32 + 2);
}

}  // namespace
