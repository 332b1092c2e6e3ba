// What the form fields store and show, on image drives: stores that add an
// undo record only when the bytes change, the packed cylinder/head/sector
// parts (checked against the addresses sfdisk writes), the FAT cluster and
// long name stored in two and three places as one undo step, FAT dates and
// times in the pinned en_US locale (checked against an entry mcopy wrote)
// and Gregorian in locales of other calendars, every FAT year read back as
// itself, names filled with blanks, the two checksums and the type names.
#include "editor/views/field_values.h"

#include "common/little_endian.h"
#include "editor/core/code_page_text.h"
#include "editor/core/fat_entry_fields.h"
#include "editor/core/qv_encodings.h"
#include "editor/core/undo_record.h"
#include "editor/support/editor_fixture.h"
#include "engine/ptable/chs.h"
#include "engine/ptable/mbr.h"
#include "platform/support/icu_locale.h"
#include "platform/support/text.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t S = 512;

class FieldValues : public editor_test {
 protected:
  // A drive of 64 random sectors, with test options after '?'.
  sector_buffer* sectorOf(const std::string& options = "", uint32_t sector = 3) {
    // One set of drives at a time: the disk-access layer is process-wide.
    drives.reset();
    drives = std::make_unique<image_drives>(std::vector<std::string>{"disk.img" + options}, 64 * S);
    cursor = at(drives->disk(1), sector, 0);
    return qv_bufferForPosition(cursor);
  }

  std::unique_ptr<image_drives> drives;
  disk_position cursor;
};

// --- numbers ---

TEST_F(FieldValues, AStoreAddsOneUndoRecordOnlyWhenTheBytesChange) {
  sector_buffer* b = sectorOf();
  const std::string before = bytes_of(b->data(), S);
  const uint64_t stored = qv_readValue(b, 100, 4);
  // The value already there: nothing changes, nothing is recorded.
  EXPECT_FALSE(qv_writeValue(b, cursor, 100, 4, stored));
  EXPECT_EQ(b->undoCount(), 0u);
  EXPECT_FALSE(b->isModified());

  cursor.offset = 100;
  ASSERT_TRUE(qv_writeValue(b, cursor, 100, 2, 300));
  EXPECT_EQ(read_le16(b->data() + 100), 300);
  EXPECT_EQ(b->undoCount(), 1u);
  EXPECT_EQ(b->lastUndo()->cursorOffset, 100u);
  ASSERT_TRUE(qv_writeValue(b, cursor, 200, 8, UINT64_MAX));
  EXPECT_EQ(read_le64(b->data() + 200), UINT64_MAX);
  EXPECT_EQ(b->undoCount(), 2u);
  // Beyond the sector: refused.
  EXPECT_FALSE(qv_writeValue(b, cursor, S - 1, 2, 1));

  ASSERT_TRUE(b->undoLast(cursor));
  ASSERT_TRUE(b->undoLast(cursor));
  EXPECT_EQ(bytes_of(b->data(), S), before);
}

// --- cylinder, head and sector ---

struct chs_case {
  const char* options;
  bool largeHeads;
  chs_part part;
  uint32_t value;
  bool taken;
};

// What the packed form holds decides: 6-bit sectors everywhere, 8-bit heads
// with 10-bit cylinders on 255-head disks, 6-bit heads with 12-bit cylinders
// on 16-head disks. A wider value would spill into the part beside it.
TEST_F(FieldValues, ChsPartsWiderThanThePackedFormAreRefused) {
  const chs_case cases[] = {
      {"", true, chs_part::head, 254, true},
      {"", true, chs_part::cylinder, 1023, true},
      {"", true, chs_part::cylinder, 1024, false},
      {"", true, chs_part::sector, 63, true},
      {"", true, chs_part::sector, 64, false},
      {"?heads=16", false, chs_part::head, 63, true},
      {"?heads=16", false, chs_part::head, 64, false},
      {"?heads=16", false, chs_part::cylinder, 4095, true},
      {"?heads=16", false, chs_part::cylinder, 4096, false},
  };
  for (const chs_case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + std::to_string(int(c.part)) + " " + std::to_string(c.value));
    sector_buffer* b = sectorOf(c.options);
    ASSERT_EQ(disk_has_large_heads(cursor.disk), c.largeHeads);
    const uint32_t field = 446;
    const std::string before = bytes_of(b->data(), S);
    const uint32_t others[3] = {qv_chsRead(b, field, chs_part::cylinder, c.largeHeads),
                                qv_chsRead(b, field, chs_part::head, c.largeHeads),
                                qv_chsRead(b, field, chs_part::sector, c.largeHeads)};
    const bool changes = qv_chsRead(b, field, c.part, c.largeHeads) != c.value;
    EXPECT_EQ(qv_chsWrite(b, cursor, field, c.part, c.value, c.largeHeads), c.taken && changes);
    if (!c.taken) {
      EXPECT_EQ(bytes_of(b->data(), S), before);
      continue;
    }
    EXPECT_EQ(qv_chsRead(b, field, c.part, c.largeHeads), c.value);
    for (chs_part p : {chs_part::cylinder, chs_part::head, chs_part::sector})
      if (p != c.part) {
        EXPECT_EQ(qv_chsRead(b, field, p, c.largeHeads), others[int(p)]);
      }
  }
}

// Setting the head of an entry's first sector rewrites the four bytes
// e..e+3 as one 32-bit undo record and keeps the boot flag; the same head
// again writes nothing, even where packing anew would change the bytes.
TEST_F(FieldValues, AChsHeadEditIsOneUndoRecordAndAnUnchangedOneNone) {
  sector_buffer* b = sectorOf();
  const uint32_t e = 446;
  cursor.offset = e;
  // Head byte FEh on a 255-head disk: the whole byte is the head.
  ASSERT_TRUE(b->setBytes(reinterpret_cast<const uint8_t*>("\x80\xFE\xFF\xFF"), 4, cursor, e, false));
  const size_t records = b->undoCount();
  EXPECT_EQ(qv_chsRead(b, e, chs_part::head, true), 254u);
  EXPECT_EQ(qv_chsRead(b, e, chs_part::cylinder, true), 1023u);
  EXPECT_EQ(qv_chsRead(b, e, chs_part::sector, true), 63u);
  EXPECT_FALSE(qv_chsWrite(b, cursor, e, chs_part::head, 254, true));
  EXPECT_FALSE(qv_chsWrite(b, cursor, e, chs_part::cylinder, 1023, true));
  EXPECT_EQ(b->undoCount(), records);

  ASSERT_TRUE(qv_chsWrite(b, cursor, e, chs_part::head, 7, true));
  EXPECT_EQ(b->undoCount(), records + 1);
  EXPECT_NE(dynamic_cast<const undo_dword*>(b->lastUndo()), nullptr);
  EXPECT_EQ(bytes_of(b->data() + e, 4), std::string("\x80\x07\xFF\xFF", 4));
  ASSERT_TRUE(b->undoLast(cursor));
  EXPECT_EQ(bytes_of(b->data() + e, 4), std::string("\x80\xFE\xFF\xFF", 4));
}

// The parts read from an MBR sfdisk wrote are the addresses of the entries'
// first and last sectors under the drive's geometry.
TEST_F(FieldValues, ChsPartsReadAsSfdiskWroteThem) {
  drives = std::make_unique<image_drives>(std::vector<std::string>{"mbr.img"}, 64 << 20, [](const tool_temp_dir& dir) {
    const tool_result r = run_tool({"sfdisk", "--no-reread", "--no-tell-kernel", dir.file("mbr.img")},
                                   "label: dos\nstart=63, size=20000, type=83\nstart=40000, size=60000, type=c\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
  });
  stddisk* d = drives->disk(1);
  cursor = at(d, 0, 0);
  sector_buffer* b = qv_bufferForPosition(cursor);
  const table_sector table = load_table_sector(b->data());
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const partition_entry& entry = table.entries[i];
    const uint32_t e = uint32_t(partition_entries_offset + i * partition_entry_size);
    chs first, last;
    lba_to_chs(first, entry.relative_start(), d->geometry);
    lba_to_chs(last, entry.relative_start() + entry.sector_count() - 1, d->geometry);
    EXPECT_EQ(qv_chsRead(b, e, chs_part::cylinder, true), first.cylinder);
    EXPECT_EQ(qv_chsRead(b, e, chs_part::head, true), first.head);
    EXPECT_EQ(qv_chsRead(b, e, chs_part::sector, true), first.sector);
    EXPECT_EQ(qv_chsRead(b, e + 4, chs_part::cylinder, true), last.cylinder);
    EXPECT_EQ(qv_chsRead(b, e + 4, chs_part::head, true), last.head);
    EXPECT_EQ(qv_chsRead(b, e + 4, chs_part::sector, true), last.sector);
  }
}

// --- FAT entries ---

TEST_F(FieldValues, TheFirstClusterIsOneEditOverBothWords) {
  sector_buffer* b = sectorOf();
  const uint32_t entry = 2 * 32;
  const std::string between = bytes_of(b->data() + entry + 22, 4);  // write time and date
  cursor.offset = entry + 20;
  ASSERT_TRUE(qv_fatClusterWrite(b, cursor, entry, 0x12345678));
  EXPECT_EQ(b->undoCount(), 1u);
  EXPECT_EQ(read_le16(b->data() + entry + 20), 0x1234);
  EXPECT_EQ(read_le16(b->data() + entry + 26), 0x5678);
  EXPECT_EQ(bytes_of(b->data() + entry + 22, 4), between);
  EXPECT_EQ(qv_fatClusterRead(b, entry), 0x12345678u);
  EXPECT_FALSE(qv_fatClusterWrite(b, cursor, entry, 0x12345678));
  EXPECT_EQ(b->undoCount(), 1u);
  ASSERT_TRUE(b->undoLast(cursor));
  EXPECT_FALSE(b->isModified());
  EXPECT_NE(qv_fatClusterRead(b, entry), 0x12345678u);
}

// Five characters: the characters, a zero character, then FFFFh in the
// seven positions left, all in one undo record; the entry's other bytes
// (sequence, attributes, type, checksum, cluster) stay.
TEST_F(FieldValues, ALongNameIsOneEditOverItsThreePieces) {
  sector_buffer* b = sectorOf();
  const uint32_t entry = 5 * 32;
  const uint8_t kept[] = {b->data()[entry],      b->data()[entry + 11], b->data()[entry + 12],
                          b->data()[entry + 13], b->data()[entry + 26], b->data()[entry + 27]};
  ASSERT_TRUE(qv_writeLongName(b, cursor, entry, FXString(u"hello")));
  EXPECT_EQ(b->undoCount(), 1u);
  const std::u16string chars = qv_fatLongNameChars(b->data() + entry);
  EXPECT_EQ(chars, std::u16string(u"hello") + u'\0' + std::u16string(7, u'\xFFFF'));
  EXPECT_EQ(qv_longNameText(b, entry), FXString(u"hello"));
  const uint8_t now[] = {b->data()[entry],      b->data()[entry + 11], b->data()[entry + 12],
                         b->data()[entry + 13], b->data()[entry + 26], b->data()[entry + 27]};
  EXPECT_EQ(std::memcmp(kept, now, sizeof kept), 0);

  // Thirteen characters fill every position, without a zero; more are cut.
  ASSERT_TRUE(qv_writeLongName(b, cursor, entry, FXString(u"0123456789ABCDEF")));
  EXPECT_EQ(qv_fatLongNameChars(b->data() + entry), std::u16string(u"0123456789ABC"));
  EXPECT_EQ(b->undoCount(), 2u);
  EXPECT_FALSE(qv_writeLongName(b, cursor, entry, FXString(u"0123456789ABC")));
  ASSERT_TRUE(b->undoLast(cursor));
  ASSERT_TRUE(b->undoLast(cursor));
  EXPECT_FALSE(b->isModified());
}

// The root folder of a FAT16 image that mcopy filled: the long name and
// its checksum, the short name and extension, and the write date and time
// of a file whose time was set before it was copied.
TEST_F(FieldValues, ReadAFolderAsMcopyWroteIt) {
  qv_startEncodings();
  drives = std::make_unique<image_drives>(std::vector<std::string>{"fat.img"}, 8 << 20, [](const tool_temp_dir& dir) {
    const std::string img = dir.file("fat.img");
    ASSERT_EQ(run_tool({"mkfs.fat", "-F", "16", "-s", "1", "-n", "FIELDS", img}).exit_code, 0);
    const std::string file = dir.file("A long file name.txt");
    ASSERT_EQ(run_tool({"cp", "/dev/null", file}).exit_code, 0);
    ASSERT_EQ(run_tool({"touch", "-d", "2017-01-01 13:02:04", file}).exit_code, 0);
    ASSERT_EQ(run_tool({"mcopy", "-m", "-i", img, file, "::"}).exit_code, 0);
  });
  stddisk* d = drives->disk(1);
  sector_buffer* boot = qv_bufferForPosition(at(d, 0, 0));
  const uint8_t* bs = boot->data();
  const uint32_t root = uint32_t(read_le16(bs + 14)) + bs[16] * uint32_t(read_le16(bs + 22));
  cursor = at(d, root, 0);
  sector_buffer* b = qv_bufferForPosition(cursor);
  // Entry 0 is the label, 1 and 2 the long name (last piece first), 3 the
  // short name.
  EXPECT_EQ(qv_fatLabel(b->data()), "FIELDS");
  EXPECT_EQ(qv_longNameText(b, 2 * 32), FXString(u"A long file n"));
  EXPECT_EQ(qv_longNameText(b, 1 * 32), FXString(u"ame.txt"));
  EXPECT_EQ(qv_lfnChecksum(b, 2 * 32), b->data()[2 * 32 + fat_long_name_checksum_offset]);
  // The name's first piece is two entries before its short entry: its
  // checksum is of that entry too, not of the piece after it.
  EXPECT_EQ(qv_lfnChecksum(b, 1 * 32), b->data()[1 * 32 + fat_long_name_checksum_offset]);
  EXPECT_EQ(qv_fatShortName(b->data() + 3 * 32), "ALONGF~1");
  EXPECT_EQ(qv_fatExtension(b->data() + 3 * 32), "TXT");
  // mcopy writes the local time; the test runs with TZ unset or UTC alike.
  EXPECT_EQ(qv_fatDateText(read_le16(b->data() + 3 * 32 + fat_write_date_offset)), FXString(u"1/1/2017"));
  EXPECT_EQ(qv_fatTimeText(read_le16(b->data() + 3 * 32 + fat_write_time_offset)), FXString(u"1:02:04\u202FPM"));
  // The last entry of the sector has no entry after it.
  EXPECT_EQ(qv_lfnChecksum(b, 15 * 32), 0);
  qv_stopEncodings();
}

struct date_text_case {
  uint16_t word;
  const char16_t* text;
};

struct date_parse_case {
  const char16_t* text;
  bool taken;
  uint16_t word;
};

class FatStamps : public testing::Test {
 protected:
  void SetUp() override { qv_startEncodings(); }
  void TearDown() override { qv_stopEncodings(); }
};

// In the pinned en_US locale: short dates M/d/y with the whole year shown,
// medium times h:mm:ss a.
TEST_F(FatStamps, DatesShowAndParseInTheLocalesShortFormat) {
  const date_text_case shown[] = {
      {0, u"1/1/1980"},  // month 0, day 0: 1 January 1980
      {uint16_t(37 * 512 + 1 * 32 + 1), u"1/1/2017"},
      {uint16_t(40 * 512 + 2 * 32 + 30), u"1/1/1980"},  // 30 February
      {uint16_t(100 * 512 + 1 * 32 + 1), u"1/1/2080"},  // not the same text as 1980
      {uint16_t(119 * 512 + 12 * 32 + 31), u"12/31/2099"},
      {uint16_t(127 * 512 + 12 * 32 + 31), u"12/31/2107"},  // the last a FAT date holds
  };
  for (const date_text_case& c : shown) EXPECT_EQ(qv_fatDateText(c.word), FXString(c.text)) << c.word;

  const date_parse_case parsed[] = {
      {u"1/1/17", true, uint16_t(37 * 512 + 32 + 1)},
      {u"6/7/70", true, uint16_t(90 * 512 + 6 * 32 + 7)},  // two digits: 1980 to 2079
      {u"12/31/79", true, uint16_t(99 * 512 + 12 * 32 + 31)},
      {u"1/1/80", true, uint16_t(32 + 1)},
      {u"1/1/2017", true, uint16_t(37 * 512 + 32 + 1)},
      {u"12/31/1979", false, 0},  // before 1980: the word holds no such year
      {u"2/29/2020", true, uint16_t(40 * 512 + 2 * 32 + 29)},
      {u"1/1/2080", true, uint16_t(100 * 512 + 32 + 1)},
      {u"12/31/2099", true, uint16_t(119 * 512 + 12 * 32 + 31)},
      {u"1/1/2100", true, uint16_t(120 * 512 + 32 + 1)},
      {u"12/31/2107", true, uint16_t(127 * 512 + 12 * 32 + 31)},
      {u"1/1/2108", false, 0},  // past what the year field holds
      {u"2/30/2020", false, 0},
      {u"13/1/20", false, 0},
      {u"1/1/80xyz", false, 0},
      {u"1/1/80  ", true, uint16_t(32 + 1)},
      {u"", false, 0},
  };
  for (const date_parse_case& c : parsed) {
    SCOPED_TRACE(FXNarrowBuffer(FXString(c.text)).text());
    uint16_t word = 0xBEEF;
    EXPECT_EQ(qv_parseFatDate(FXString(c.text), &word), c.taken);
    if (c.taken) {
      EXPECT_EQ(word, c.word);
    }
  }
}

// Every date a FAT date holds (years 1980 to 2107) shows as a text that
// reads back as the same word: in the pinned locale, and in locales whose
// own calendar is not the Gregorian one (Buddhist in Thai, solar Hijri in
// Persian, Umm al-Qura in Saudi Arabic), which FAT dates never follow.
TEST(FatStampLocales, EveryShownDateReadsBackUnchanged) {
  for (const char* locale : {"en_US", "th_TH", "fa_IR", "ar_SA", "de_DE"}) {
    SCOPED_TRACE(locale);
    ScopedIcuLocale pinned(locale);
    qv_startEncodings();
    for (int year = 0; year < 128; ++year) {
      for (const int monthDay : {1 * 32 + 1, 7 * 32 + 15, 12 * 32 + 31}) {
        const uint16_t word = uint16_t(year * 512 + monthDay);
        const FXString shown = qv_fatDateText(word);
        uint16_t back = 0;
        ASSERT_TRUE(qv_parseFatDate(shown, &back)) << 1980 + year << " " << u8(shown);
        EXPECT_EQ(back, word) << 1980 + year << " " << u8(shown);
      }
    }
    qv_stopEncodings();
  }
}

// A real date before 1980 is refused in the locale's own format, as one
// after 2107 is, and said to be outside the years rather than no date: the
// word would store another year. The first and last days the word holds
// are taken; a day that does not exist is no date at all.
TEST(FatStampLocales, DatesOutsideTheYearsAFatDateHoldsAreRefused) {
  struct Case {
    const char* locale;
    const char16_t* text;
    bool outsideYears;  // refused for its year (else taken, or no date)
    int taken;          // the word when taken, else -1
  };
  const Case cases[] = {
      {"en_US", u"3/3/1900", true, -1},
      {"en_US", u"6/15/1975", true, -1},
      {"en_US", u"12/31/1979", true, -1},
      {"en_US", u"1/1/2108", true, -1},
      {"en_US", u"1/1/1980", false, 1 * 32 + 1},
      {"en_US", u"12/31/2107", false, 127 * 512 + 12 * 32 + 31},
      {"en_US", u"2/30/1975", false, -1},
      {"de_DE", u"03.03.1900", true, -1},
      {"de_DE", u"15.06.1975", true, -1},
      {"de_DE", u"31.12.1979", true, -1},
      {"de_DE", u"01.01.2108", true, -1},
      {"de_DE", u"01.01.1980", false, 1 * 32 + 1},
      {"de_DE", u"31.12.2107", false, 127 * 512 + 12 * 32 + 31},
      {"th_TH", u"3/3/1900", true, -1},
      {"th_TH", u"15/6/1975", true, -1},
      {"th_TH", u"31/12/1979", true, -1},
      {"th_TH", u"1/1/2108", true, -1},
      {"th_TH", u"1/1/1980", false, 1 * 32 + 1},
      {"th_TH", u"31/12/2107", false, 127 * 512 + 12 * 32 + 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + u8(FXString(c.text)));
    ScopedIcuLocale pinned(c.locale);
    qv_startEncodings();
    uint16_t word = 0xBEEF;
    bool outsideYears = !c.outsideYears;
    EXPECT_EQ(qv_parseFatDate(FXString(c.text), &word, &outsideYears), c.taken >= 0);
    EXPECT_EQ(outsideYears, c.outsideYears);
    EXPECT_EQ(word, c.taken >= 0 ? uint16_t(c.taken) : uint16_t(0xBEEF)) << "a refused date leaves the word";
    qv_stopEncodings();
  }
}

// In Thai and Persian the fields keep the locale's order of day, month and
// year and its digits, but the year is the Gregorian one: 1 January 2017 is
// neither the Buddhist year 2560 nor the Hijri year 1395, and the year typed
// in the locale's order is stored as that year.
TEST(FatStampLocales, DatesAreGregorianInEveryLocale) {
  struct Case {
    const char* locale;
    const char16_t* shown;  // 1 January 2017, 13:02:04
    const char16_t* time;
    const char16_t* typed;  // 15 July 2090, in ASCII digits
  };
  const Case cases[] = {
      {"th_TH", u"1/1/2017", u"13:02:04", u"15/7/2090"},
      {"fa_IR", u"\u06F2\u06F0\u06F1\u06F7/\u06F1/\u06F1", u"\u06F1\u06F3:\u06F0\u06F2:\u06F0\u06F4", u"2090/7/15"},
  };
  const uint16_t date = uint16_t(37 * 512 + 1 * 32 + 1);
  const uint16_t time = uint16_t(13 * 2048 + 2 * 32 + 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ScopedIcuLocale pinned(c.locale);
    qv_startEncodings();
    EXPECT_EQ(u8(qv_fatDateText(date)), u8(c.shown));
    EXPECT_EQ(u8(qv_fatTimeText(time)), u8(c.time));
    uint16_t word = 0;
    ASSERT_TRUE(qv_parseFatDate(FXString(c.shown), &word));
    EXPECT_EQ(word, date);
    ASSERT_TRUE(qv_parseFatDate(FXString(c.typed), &word));
    EXPECT_EQ(word, uint16_t(110 * 512 + 7 * 32 + 15));
    ASSERT_TRUE(qv_parseFatTime(FXString(c.time), &word));
    EXPECT_EQ(word, time);
    qv_stopEncodings();
  }
}

TEST_F(FatStamps, TimesShowAndParseInTheLocalesMediumFormat) {
  const date_text_case shown[] = {
      {0, u"12:00:00\u202FAM"},
      {uint16_t(23 * 2048 + 59 * 32 + 29), u"11:59:58\u202FPM"},
      {uint16_t(24 * 2048), u"12:00:00\u202FAM"},  // hour 24 does not exist
      {uint16_t(13 * 2048 + 2 * 32 + 2), u"1:02:04\u202FPM"},
  };
  for (const date_text_case& c : shown) EXPECT_EQ(qv_fatTimeText(c.word), FXString(c.text)) << c.word;

  const date_parse_case parsed[] = {
      {u"1:02:04 PM", true, uint16_t(13 * 2048 + 2 * 32 + 2)},  // a plain blank before PM too
      {u"1:02:04\u202FPM", true, uint16_t(13 * 2048 + 2 * 32 + 2)},
      {u"11:59:59 PM", true, uint16_t(23 * 2048 + 59 * 32 + 29)},  // odd seconds round down
      {u"12:00:00 AM", true, 0},
      {u"13:02:03 PM", false, 0},
      {u"1:62:03 PM", false, 0},
      {u"1:02 PM", false, 0},
  };
  for (const date_parse_case& c : parsed) {
    SCOPED_TRACE(FXNarrowBuffer(FXString(c.text)).text());
    uint16_t word = 0xBEEF;
    EXPECT_EQ(qv_parseFatTime(FXString(c.text), &word), c.taken);
    if (c.taken) {
      EXPECT_EQ(word, c.word);
    }
  }
}

// --- texts ---

TEST_F(FieldValues, NamesAreFilledWithBlanksAndCutAtWholeCharacters) {
  qv_startEncodings();
  UConverter* cp437 = qv_encodingConverter(qv_findCharsetByName("cp437"));
  UConverter* utf8 = qv_encodingConverter(qv_findCharsetByName("utf-8"));
  ASSERT_NE(cp437, nullptr);
  ASSERT_NE(utf8, nullptr);
  sector_buffer* b = sectorOf();
  cursor.offset = 3;
  uint8_t out[4];
  // An OEM name of eight bytes typed as three letters.
  ASSERT_TRUE(qv_writeCodePageText(b, cursor, 3, 8, FXString(u"ABC"), cp437, ' '));
  EXPECT_EQ(bytes_of(b->data() + 3, 8), "ABC     ");
  EXPECT_EQ(b->undoCount(), 1u);
  EXPECT_EQ(qv_codePageText(b->data() + 3, 8, cp437), FXString(u"ABC     "));
  EXPECT_FALSE(qv_writeCodePageText(b, cursor, 3, 8, FXString(u"ABC"), cp437, ' '));
  // A character cp437 has no byte for writes nothing.
  EXPECT_FALSE(qv_writeCodePageText(b, cursor, 3, 8, FXString(u"A\u20AC"), cp437, ' '));
  EXPECT_EQ(bytes_of(b->data() + 3, 8), "ABC     ");
  // cp437's box drawing and accents in both directions.
  ASSERT_TRUE(qv_writeCodePageText(b, cursor, 3, 8, FXString(u"\u00E9\u2554"), cp437, ' '));
  EXPECT_EQ(bytes_of(b->data() + 3, 8), "\x82\xC9      ");
  EXPECT_EQ(qv_codePageText(b->data() + 3, 2, cp437), FXString(u"\u00E9\u2554"));
  // An emptied field stores the fill alone, in one more undo record.
  ASSERT_TRUE(qv_writeCodePageText(b, cursor, 3, 8, FXString(), cp437, ' '));
  EXPECT_EQ(bytes_of(b->data() + 3, 8), "        ");
  EXPECT_EQ(b->undoCount(), 3u);
  ASSERT_TRUE(qv_codePageBytes(FXString(), utf8, 0, out, 4));
  EXPECT_EQ(bytes_of(out, 4), std::string(4, '\0'));

  // UTF-8 text longer than the field keeps its whole characters only.
  ASSERT_TRUE(qv_codePageBytes(FXString(u"a\u00E9\u00E9"), utf8, ' ', out, 4));
  EXPECT_EQ(bytes_of(out, 4), "a\xC3\xA9 ");
  // Without a converter each byte is the character of its value.
  ASSERT_TRUE(qv_codePageBytes(FXString(u"\u00FFz"), nullptr, 0, out, 4));
  EXPECT_EQ(bytes_of(out, 4), std::string("\xFFz\0\0", 4));
  EXPECT_FALSE(qv_codePageBytes(FXString(u"\u0100"), nullptr, 0, out, 4));
  qv_stopEncodings();
}

// --- the boot manager's record and the type names ---

TEST_F(FieldValues, TheBootManagerChecksumMakesTheRecordSumToZero) {
  sector_buffer* b = sectorOf();
  uint8_t record[pathvane_record_size] = {};
  // The 13 bytes other than the checksum sum to 10h.
  record[0] = 0x08;
  record[6] = 0x04;
  record[13] = 0x04;
  record[offsetof(pathvane_record, checksum)] = 0x55;
  ASSERT_TRUE(b->setBytes(record, sizeof record, cursor, pathvane_record_offset, false));
  EXPECT_EQ(qv_bootManagerChecksum(b), 0xF0);
  // Storing it makes the record sum to zero, and it then asks for itself.
  ASSERT_TRUE(qv_writeValue(b, cursor, pathvane_record_offset + offsetof(pathvane_record, checksum), 1, 0xF0));
  uint8_t sum = 0;
  for (size_t i = 0; i < pathvane_record_size; ++i) sum = uint8_t(sum + b->data()[pathvane_record_offset + i]);
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(qv_bootManagerChecksum(b), 0xF0);
  EXPECT_EQ(qv_bootManagerRecordSize(), 14);
}

TEST(PartitionTypeNames, AreFoundByTheirExactName) {
  EXPECT_EQ(qv_partitionTypeByName("Linux native"), 0x83);
  EXPECT_EQ(qv_partitionTypeByName("Unused"), 0x00);
  EXPECT_EQ(qv_partitionTypeByName("ShagOS swap"), 0xAF);
  EXPECT_EQ(qv_partitionTypeByName("Xenix BBT"), 0xFF);
  EXPECT_EQ(qv_partitionTypeByName("linux native"), -1);
  EXPECT_EQ(qv_partitionTypeByName(""), -1);
  EXPECT_EQ(qv_partitionTypeByName(nullptr), -1);
  EXPECT_EQ(qv_findPartitionTypeByName("no such type"), 0);
  EXPECT_EQ(qv_findPartitionTypeByName("FAT32 LBA"), 0x0C);
}

}  // namespace
