/*
 * Reads and writes the structure forms' field values straight in the sector buffer's bytes,
 * refusing any range past the buffer's end. Each write builds the whole span it touches (four CHS
 * bytes, both cluster words, all long-name pieces) in a local copy. It then hands that copy to the
 * buffer in one call, so one value becomes one edit. FAT dates and times go through the editor's
 * calendar and locale formats: formatted builds the shown text, and parseWhole with the two
 * parsers reads typed text back. Both clear the calendar first because it is shared.
 */
#include "editor/views/field_values.h"

#include "common/little_endian.h"
#include "editor/core/code_page_text.h"
#include "editor/core/disk_position.h"
#include "editor/core/fat_entry_fields.h"
#include "editor/core/qv_encodings.h"
#include "editor/core/sector_buffer.h"
#include "engine/ptable/chs.h"
#include "engine/ptable/mbr.h"
#include "engine/ptable/partition_types.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/utf16.h>

namespace {

// The low six bits of the packed sector byte, which also make 63 the largest sector number.
constexpr uint8_t chs_sector_mask = 0x3F;
constexpr uint32_t chs_small_head_max = 0x3F;
constexpr uint32_t chs_small_cylinder_max = 4095;
constexpr uint32_t chs_large_head_max = 0xFF;

// The years a FAT date's 7-bit year field holds.
constexpr int fat_first_year = 1980;
// Seven year bits above 1980 give 1980 + 127 = 2107, the last year a typed date may have.
constexpr int fat_last_year = fat_first_year + 127;

// The offsets of a FAT entry's first cluster: one edit spans both words.
constexpr uint32_t cluster_span_first = fat_cluster_high_offset;
// The span runs from the high word to the end of the low word. With the words at 20 and 26 it is
// 26 + 2 - 20 = 8 bytes, and the low word starts 6 bytes in.
constexpr uint32_t cluster_span_size = fat_cluster_low_offset + 2 - fat_cluster_high_offset;
constexpr uint32_t cluster_low_in_span = fat_cluster_low_offset - cluster_span_first;

// A long-name entry's characters: one edit spans bytes 1 .. 31.
constexpr uint32_t long_name_span_first = fat_long_name_piece_offsets[0];
// Runs from the first piece's offset to the entry's end at 32; with the first piece at 1 that is
// 31 bytes.
constexpr uint32_t long_name_span_size = 32 - long_name_span_first;
// Two bytes for each UTF-16 unit of the entry's characters.
constexpr uint32_t long_name_bytes = 2 * fat_long_name_chars;

// Adds in 64 bits so a large offset cannot wrap past the check; a null buffer never fits.
bool fits(sector_buffer* buffer, uint64_t offset, uint64_t bytes) { return buffer && offset + bytes <= buffer->size(); }

bool onlyBlanksFrom(const FXString& text, int32_t index) {
  for (int32_t i = index; i < text.length(); ++i)
    if (text.charAt(i) != u' ') return false;
  return true;
}

// Parses the whole text with the format into the editor's calendar, which
// is not lenient: a date or time that does not exist fails when the
// calendar's fields are read.
bool parseWhole(const FXString& text, icu::DateFormat* format, icu::Calendar* calendar) {
  if (!format || !calendar) return false;
  calendar->clear();
  icu::ParsePosition position(0);
  format->parse(text, *calendar, position);
  // Fails unless the parse used at least one character without error and only spaces follow it, so
  // "12:00  " is accepted but "12:00 x" is refused.
  return position.getErrorIndex() < 0 && position.getIndex() > 0 && onlyBlanksFrom(text, position.getIndex());
}

FXString formatted(icu::DateFormat* format, icu::Calendar* calendar, int year, int month, int day, int hours,
                   int minutes, int seconds) {
  FXString out;
  if (!format || !calendar) return out;
  // Cleared so that fields left from an earlier use of the shared calendar do not fill in.
  calendar->clear();
  calendar->set(year, month, day, hours, minutes, seconds);
  UErrorCode status = U_ZERO_ERROR;
  UDate when = calendar->getTime(status);
  // The calendar is not lenient, so an impossible packed value fails here. The fallback then
  // formats 1 January 1980 at midnight rather than returning nothing.
  if (U_FAILURE(status)) {
    calendar->clear();
    calendar->set(fat_first_year, UCAL_JANUARY, 1, 0, 0, 0);
    status = U_ZERO_ERROR;
    when = calendar->getTime(status);
    if (U_FAILURE(status)) return out;
  }
  format->format(when, out);
  return out;
}

}  // namespace

// --- numbers ---

uint64_t qv_readValue(sector_buffer* buffer, uint32_t offset, unsigned bytes) {
  // A range outside the buffer reads as 0, the same as a stored zero.
  if (!fits(buffer, offset, bytes)) return 0;
  return read_le(buffer->data() + offset, bytes);
}

bool qv_writeValue(sector_buffer* buffer, const disk_position& cursor, uint32_t offset, unsigned bytes,
                   uint64_t value) {
  if (!fits(buffer, offset, bytes)) return false;
  // Only widths 1, 2, 4 and 8 are stored; the value is cut to the width before it is handed over.
  switch (bytes) {
    case 1: return buffer->setByte(cursor, offset, uint8_t(value), false);
    case 2: return buffer->setWord(cursor, offset, uint16_t(value), false);
    case 4: return buffer->setDword(cursor, offset, uint32_t(value), false);
    // The buffer takes a quadword as its low and high 32-bit halves.
    case 8: return buffer->setQword(cursor, offset, uint32_t(value), uint32_t(value >> 32), false);
    default: return false;
  }
}

// --- cylinder, head and sector ---

uint32_t qv_chsPartMaximum(chs_part part, bool largeHeads) {
  switch (part) {
    case chs_part::cylinder: return largeHeads ? chs_max_bios_cylinder : chs_small_cylinder_max;
    case chs_part::head: return largeHeads ? chs_large_head_max : chs_small_head_max;
    case chs_part::sector: return chs_sector_mask;
  }
  return 0;
}

uint32_t qv_chsRead(sector_buffer* buffer, uint32_t offset, chs_part part, bool largeHeads) {
  if (!fits(buffer, offset, chs_field_size)) return 0;
  chs address;
  // The packed address starts after the field's first byte.
  chs_unpack(address, buffer->data() + offset + 1, largeHeads);
  switch (part) {
    case chs_part::cylinder: return address.cylinder;
    case chs_part::head: return address.head;
    case chs_part::sector: return address.sector;
  }
  return 0;
}

bool qv_chsWrite(sector_buffer* buffer, const disk_position& cursor, uint32_t offset, chs_part part, uint32_t value,
                 bool largeHeads) {
  // A value too wide for the part under this head layout is refused rather than masked, so it
  // cannot spill into the next bits; with small heads, a head of 64 exceeds 63 and fails.
  if (!fits(buffer, offset, chs_field_size) || value > qv_chsPartMaximum(part, largeHeads)) return false;
  uint8_t field[chs_field_size];
  // Works on a copy so that the first byte and the other two parts go back unchanged in the four
  // bytes stored.
  std::memcpy(field, buffer->data() + offset, chs_field_size);
  chs address;
  chs_unpack(address, field + 1, largeHeads);
  switch (part) {
    case chs_part::cylinder:
      // An unchanged part returns before anything is packed or stored, so it adds no undo record.
      if (address.cylinder == value) return false;
      address.cylinder = value;
      break;
    case chs_part::head:
      if (address.head == value) return false;
      address.head = uint8_t(value);
      break;
    case chs_part::sector:
      if (address.sector == value) return false;
      address.sector = uint8_t(value);
      break;
  }
  chs_pack(field + 1, address);
  // All four bytes go back as one dword edit, the untouched first byte included.
  return buffer->setDword(cursor, offset, read_le32(field), false);
}

// --- FAT folder entries ---

uint32_t qv_fatClusterRead(sector_buffer* buffer, uint32_t entry) {
  // A missing buffer or a word past the end reads as 0 for that half.
  return uint32_t(qv_readValue(buffer, entry + fat_cluster_high_offset, 2)) << 16 |
         uint32_t(qv_readValue(buffer, entry + fat_cluster_low_offset, 2));
}

bool qv_fatClusterWrite(sector_buffer* buffer, const disk_position& cursor, uint32_t entry, uint32_t cluster) {
  const uint32_t first = entry + cluster_span_first;
  if (!fits(buffer, first, cluster_span_size)) return false;
  uint8_t span[cluster_span_size];
  std::memcpy(span, buffer->data() + first, cluster_span_size);
  // The low word goes at its place in the span and the high word at the start; the bytes between
  // them stay as copied.
  write_le16(span + cluster_low_in_span, uint16_t(cluster));
  write_le16(span, uint16_t(cluster >> 16));
  return buffer->setBytes(span, cluster_span_size, cursor, first, false);
}

uint8_t qv_lfnChecksum(sector_buffer* buffer, uint32_t entry) {
  uint32_t name = 0;
  // Finds the short entry that closes the chain; when it cannot be found in this buffer the result
  // is 0.
  if (!buffer || !qv_fatChainShortEntry(buffer->data(), buffer->size(), entry, &name)) return 0;
  return qv_fatShortNameChecksum(buffer->data() + name);
}

FXString qv_fatDateText(uint16_t date) {
  const fat_date d = qv_fatDateUnpack(date);
  // A date has no time, so midnight is passed.
  return formatted(qv_dateFormat(), qv_calendar(), d.year, d.month, d.day, 0, 0, 0);
}

FXString qv_fatTimeText(uint16_t time) {
  const fat_time t = qv_fatTimeUnpack(time);
  // A time has no date, so it is placed on 1 January 1980.
  return formatted(qv_timeFormat(), qv_calendar(), fat_first_year, UCAL_JANUARY, 1, t.hours, t.minutes, t.seconds);
}

namespace {

// Two-digit years typed by the user are read in the hundred years from 1980
// on, the first that FAT dates hold: 70 is 2070, not 1970 (which the field
// cannot hold). Shown dates carry the whole year.
void readTwoDigitYearsFrom1980(icu::DateFormat* format, icu::Calendar* calendar) {
  // Only a SimpleDateFormat has a two-digit-year start; other formats keep their own rule.
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format);
  if (!simple || !calendar) return;
  calendar->clear();
  calendar->set(fat_first_year, UCAL_JANUARY, 1);
  UErrorCode status = U_ZERO_ERROR;
  const UDate start = calendar->getTime(status);
  // With the start at 1 January 1980, "80" reads as 1980, "70" as 2070 and "79" as 2079.
  if (U_SUCCESS(status)) simple->set2DigitYearStart(start, status);
}

}  // namespace

bool qv_parseFatDate(const FXString& text, uint16_t* date, bool* outsideYears) {
  if (outsideYears) *outsideYears = false;
  icu::Calendar* calendar = qv_calendar();
  // Set before each parse because the format is shared; parseWhole clears the calendar again
  // afterwards.
  readTwoDigitYearsFrom1980(qv_dateFormat(), calendar);
  if (!parseWhole(text, qv_dateFormat(), calendar)) return false;
  UErrorCode status = U_ZERO_ERROR;
  // The extended year has no era, so a date before year 1 comes out as zero or negative and fails
  // the range check.
  const int year = calendar->get(UCAL_EXTENDED_YEAR, status);
  const int month = calendar->get(UCAL_MONTH, status);
  const int day = calendar->get(UCAL_DATE, status);
  // Reading the fields is where the non-lenient calendar reports an impossible date such as 30
  // February.
  if (U_FAILURE(status)) return false;
  // A real date in 1979 or 2108 fails here with *outsideYears set, which tells it apart from text
  // that is no date at all.
  if (year < fat_first_year || year > fat_last_year) {
    if (outsideYears) *outsideYears = true;
    return false;
  }
  *date = qv_fatDatePack(day, month, year);
  return true;
}

bool qv_parseFatTime(const FXString& text, uint16_t* time) {
  icu::Calendar* calendar = qv_calendar();
  if (!parseWhole(text, qv_timeFormat(), calendar)) return false;
  UErrorCode status = U_ZERO_ERROR;
  // The hour of the day, 0 to 23, so no AM/PM part is involved.
  const int hours = calendar->get(UCAL_HOUR_OF_DAY, status);
  const int minutes = calendar->get(UCAL_MINUTE, status);
  const int seconds = calendar->get(UCAL_SECOND, status);
  if (U_FAILURE(status)) return false;
  *time = qv_fatTimePack(hours, minutes, seconds);
  return true;
}

FXString qv_longNameText(sector_buffer* buffer, uint32_t entry) {
  FXString out;
  if (!fits(buffer, entry, 32)) return out;
  const std::u16string chars = qv_fatLongNameChars(buffer->data() + entry);
  // With no zero character, find gives npos and substr keeps all the characters.
  const std::size_t end = chars.find(u'\0');
  const std::u16string shown = chars.substr(0, end);
  out.setTo(shown.data(), int32_t(shown.size()));
  return out;
}

bool qv_writeLongName(sector_buffer* buffer, const disk_position& cursor, uint32_t entry, const FXString& text) {
  const uint32_t first = entry + long_name_span_first;
  if (!fits(buffer, first, long_name_span_size)) return false;
  uint8_t chars[long_name_bytes];
  // Every position after the terminating zero keeps FFFFh.
  std::memset(chars, 0xFF, sizeof chars);
  int32_t n = std::min<int32_t>(text.length(), fat_long_name_chars);
  // A character outside the 16-bit range is kept whole or left out.
  if (n > 0 && n < text.length() && U16_IS_LEAD(text.charAt(n - 1)) && U16_IS_TRAIL(text.charAt(n))) --n;
  for (int32_t i = 0; i < n; ++i) write_le16(chars + 2 * i, text.charAt(i));
  // A name of 13 units fills every position and gets no zero. A name of 5 gets a zero at position
  // 5 and FFFFh in the seven after it. With 14 units split mid-pair, n drops to 12 and the zero
  // takes position 12.
  if (uint32_t(n) < fat_long_name_chars) write_le16(chars + 2 * n, 0);
  uint8_t span[long_name_span_size];
  std::memcpy(span, buffer->data() + first, long_name_span_size);
  const uint8_t* from = chars;
  // The 26 name bytes are spread over the three pieces at their offsets; the bytes between the
  // pieces stay as copied.
  for (int piece = 0; piece < 3; ++piece) {
    const uint32_t bytes = 2 * fat_long_name_piece_chars[piece];
    std::memcpy(span + fat_long_name_piece_offsets[piece] - long_name_span_first, from, bytes);
    from += bytes;
  }
  return buffer->setBytes(span, long_name_span_size, cursor, first, false);
}

// --- texts in a code page ---

bool qv_writeCodePageText(sector_buffer* buffer, const disk_position& cursor, uint32_t offset, uint32_t n,
                          const FXString& text, UConverter* converter, uint8_t fill) {
  if (!fits(buffer, offset, n)) return false;
  std::vector<uint8_t> bytes(n);
  // A text the converter cannot produce stores nothing.
  if (!qv_codePageBytes(text, converter, fill, bytes.data(), n)) return false;
  return buffer->setBytes(bytes.data(), n, cursor, offset, false);
}

// --- the boot manager's record and partition types ---

uint8_t qv_bootManagerChecksum(sector_buffer* buffer) {
  if (!fits(buffer, pathvane_record_offset, pathvane_record_size)) return 0;
  const uint8_t* record = buffer->data() + pathvane_record_offset;
  uint8_t sum = 0;
  // Sums every record byte modulo 256, the stored checksum byte included.
  for (size_t i = 0; i < pathvane_record_size; ++i) sum = uint8_t(sum + record[i]);
  // Subtracting that sum from the stored checksum leaves minus the sum of the other bytes. That is
  // the byte that makes the record sum to 0: other bytes summing to 10h give F0h, whatever is
  // stored now.
  return uint8_t(record[offsetof(pathvane_record, checksum)] - sum);
}

uint16_t qv_bootManagerRecordSize() { return uint16_t(pathvane_record_size); }

int qv_partitionTypeByName(const char* name) {
  if (!name) return -1;
  // Scans all 256 types in order, so when two types share a name the lower one wins.
  for (int type = 0; type <= 0xFF; ++type) {
    const char* known = partition_type_name(uint8_t(type));
    if (known && std::strcmp(known, name) == 0) return type;
  }
  return -1;
}

uint8_t qv_findPartitionTypeByName(const char* name) {
  const int type = qv_partitionTypeByName(name);
  // An unknown name maps to 0, which a caller cannot tell apart from a match of type 0.
  return type < 0 ? 0 : uint8_t(type);
}
