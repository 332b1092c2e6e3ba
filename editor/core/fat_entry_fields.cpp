/*
 * Reads and packs the fields of 32-byte FAT folder entries at the offsets the header defines.
 * Names lose trailing blanks and zero bytes, the three long-name pieces join into 13 UTF-16
 * characters, and dates and times split into and rebuild from their bit fields by plain division
 * and multiplication.
 */
#include "editor/core/fat_entry_fields.h"

#include "common/little_endian.h"
#include "editor/core/fat_entry_kinds.h"

namespace {

constexpr int fat_epoch_year = 1980;

std::string cutTrailing(const uint8_t* bytes, uint32_t size) {
  uint32_t n = size;
  while (n > 0 && (bytes[n - 1] == ' ' || bytes[n - 1] == 0)) --n;
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

}  // namespace

std::string qv_fatShortName(const uint8_t* entry) { return cutTrailing(entry + fat_name_offset, fat_name_size); }

std::string qv_fatExtension(const uint8_t* entry) {
  return cutTrailing(entry + fat_extension_offset, fat_extension_size);
}

std::string qv_fatLabel(const uint8_t* entry) { return cutTrailing(entry + fat_name_offset, fat_label_size); }

std::u16string qv_fatLongNameChars(const uint8_t* entry) {
  std::u16string out;
  for (int piece = 0; piece < 3; ++piece)
    for (uint32_t i = 0; i < fat_long_name_piece_chars[piece]; ++i)
      out += char16_t(read_le16(entry + fat_long_name_piece_offsets[piece] + 2 * i));
  return out;
}

uint8_t qv_fatShortNameChecksum(const uint8_t* name11) {
  uint8_t sum = 0;
  // The sum stays 8 bits, so the addition wraps mod 256. Example: sum 1 rotates to 0x80; adding
  // 0x41 gives 0xC1.
  for (uint32_t i = 0; i < fat_label_size; ++i) sum = uint8_t(((sum & 1) << 7 | sum >> 1) + name11[i]);
  return sum;
}

bool qv_fatChainShortEntry(const uint8_t* sector, uint32_t size, uint32_t entry, uint32_t* shortEntry) {
  // Each step moves one entry on: the walk ends at the sector's end.
  for (uint64_t at = uint64_t(entry) + fat_entry_size; at + fat_entry_size <= size; at += fat_entry_size) {
    if (sector[at + fat_entry_attributes_offset] == fat_attribute_long_name) continue;
    *shortEntry = uint32_t(at);
    return true;
  }
  return false;
}

fat_date qv_fatDateUnpack(uint16_t date) {
  // Day in bits 0-4, month in bits 5-8 stored from 1, years since 1980 from bit 9. Example: 23073
  // gives day 1, month 0, year 2025.
  return fat_date{date % 32, (date / 32) % 16 - 1, date / 512 + fat_epoch_year};
}

uint16_t qv_fatDatePack(int day, int month, int year) {
  const int years = year < fat_epoch_year ? 0 : year - fat_epoch_year;
  return uint16_t(years * 512 + (month + 1) * 32 + day);
}

fat_time qv_fatTimeUnpack(uint16_t time) { return fat_time{(time / 2048) % 32, (time / 32) % 64, (time % 32) * 2}; }

uint16_t qv_fatTimePack(int hours, int minutes, int seconds) {
  // Seconds are kept in two-second steps, so odd seconds round down. Example: 14:30:20 packs to
  // 28672 + 960 + 10 = 29642.
  return uint16_t(hours * 2048 + minutes * 32 + seconds / 2);
}
