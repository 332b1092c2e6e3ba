// The fields of a 32-byte FAT folder entry as the editor's forms show them:
// the short name, extension and volume label, the 13 characters of a
// long-name entry, and the packed dates and times.
#pragma once

#include <cstdint>
#include <string>

// Offsets within an entry.
inline constexpr uint32_t fat_name_offset = 0;
inline constexpr uint32_t fat_name_size = 8;
inline constexpr uint32_t fat_extension_offset = 8;
inline constexpr uint32_t fat_extension_size = 3;
inline constexpr uint32_t fat_label_size = fat_name_size + fat_extension_size;  // at the name
inline constexpr uint32_t fat_creation_tenths_offset = 13;
inline constexpr uint32_t fat_creation_time_offset = 14;
inline constexpr uint32_t fat_creation_date_offset = 16;
inline constexpr uint32_t fat_access_date_offset = 18;
inline constexpr uint32_t fat_cluster_high_offset = 20;
inline constexpr uint32_t fat_write_time_offset = 22;
inline constexpr uint32_t fat_write_date_offset = 24;
inline constexpr uint32_t fat_cluster_low_offset = 26;
inline constexpr uint32_t fat_file_size_offset = 28;

// A long-name entry: its characters in three pieces, the checksum of the
// short name it belongs to.
inline constexpr uint32_t fat_long_name_chars = 13;
inline constexpr uint32_t fat_long_name_piece_offsets[3] = {1, 14, 28};
inline constexpr uint32_t fat_long_name_piece_chars[3] = {5, 6, 2};
inline constexpr uint32_t fat_long_name_checksum_offset = 13;

// The name bytes (8 at the entry), the extension (3 at entry + 8) or the
// volume label (11 at the entry) with trailing blanks and zero bytes cut.
std::string qv_fatShortName(const uint8_t* entry);
std::string qv_fatExtension(const uint8_t* entry);
std::string qv_fatLabel(const uint8_t* entry);

// The 13 characters of a long-name entry, in entry order.
std::u16string qv_fatLongNameChars(const uint8_t* entry);

// The checksum a long-name entry keeps of the 11 name bytes of its short
// entry: each step rotates the sum right by one bit and adds the next byte.
uint8_t qv_fatShortNameChecksum(const uint8_t* name11);

// The offset of the short entry that the long-name entry at `entry` of a
// sector of `size` bytes belongs to: the first entry after it that is no
// long-name entry (a name's pieces are stored last piece first, its short
// entry after them). false when the chain runs past the sector's end.
bool qv_fatChainShortEntry(const uint8_t* sector, uint32_t size, uint32_t entry, uint32_t* shortEntry);

struct fat_date {
  int day;    // 1..31 when valid
  int month;  // 0 = January
  int year;
};
struct fat_time {
  int hours;
  int minutes;
  int seconds;  // even
};

fat_date qv_fatDateUnpack(uint16_t date);
// Years before 1980 give the year field 0.
uint16_t qv_fatDatePack(int day, int month, int year);
fat_time qv_fatTimeUnpack(uint16_t time);
uint16_t qv_fatTimePack(int hours, int minutes, int seconds);
