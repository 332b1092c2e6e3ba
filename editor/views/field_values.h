// What the field editors of the structure forms read, show and store, apart
// from their widgets: numbers in the sector, the components of a packed
// cylinder/head/sector address, the FAT cluster split over two words, FAT
// dates and times in the locale's formats, texts in a code page, the
// long-name characters, the two checksums and the partition type names.
// How numbers and code-page texts are shown and typed is the editor core's
// (field_numbers.h, code_page_text.h), which the dialogs share.
//
// Every store goes through the sector buffer as one undoable edit and only
// when the bytes change: a value stored in two places is still one edit,
// and a value equal to the stored one adds no undo record. A value wider
// than its packed field is refused, never cut into the field beside it.
#pragma once

#include "platform/FXString.h"

#include <cstdint>

#include <unicode/ucnv.h>

class sector_buffer;
struct disk_position;

// --- numbers ---

// The little-endian value of 1 to 8 bytes at offset (0 beyond the sector).
uint64_t qv_readValue(sector_buffer* buffer, uint32_t offset, unsigned bytes);
// Stores it as one edit; false when nothing was stored (unchanged value,
// unreadable sector, disk without the access flag).
bool qv_writeValue(sector_buffer* buffer, const disk_position& cursor, uint32_t offset, unsigned bytes, uint64_t value);

// --- cylinder, head and sector ---

// The four bytes of a CHS field: the byte before the packed address (boot
// flag or type) and the three packed bytes.
inline constexpr unsigned chs_field_size = 4;

enum class chs_part { cylinder, head, sector };

// The largest value of a part the packed form holds: on disks with large
// heads (64 or more) the head takes the whole byte and cylinders have 10
// bits, on the others heads have 6 bits and cylinders 12; sectors have 6.
uint32_t qv_chsPartMaximum(chs_part part, bool largeHeads);
// The part of the packed address of the field at offset.
uint32_t qv_chsRead(sector_buffer* buffer, uint32_t offset, chs_part part, bool largeHeads);
// Replaces that part, keeps the other two and the byte before them, and
// stores the four bytes as one 32-bit edit. false when the part already
// has that value (nothing is packed again), when the value does not fit the
// packed form, or when the buffer refuses the edit.
bool qv_chsWrite(sector_buffer* buffer, const disk_position& cursor, uint32_t offset, chs_part part, uint32_t value,
                 bool largeHeads);

// --- FAT folder entries ---

// The first cluster of the entry at `entry`: its high word at entry + 20,
// its low word at entry + 26.
uint32_t qv_fatClusterRead(sector_buffer* buffer, uint32_t entry);
// Stores both words as one edit over entry + 20 .. entry + 27.
bool qv_fatClusterWrite(sector_buffer* buffer, const disk_position& cursor, uint32_t entry, uint32_t cluster);

// The checksum of the short name that the long-name entry at `entry`
// belongs to: the entry after its chain's last piece, which is not always
// the next one; 0 when the chain runs past the sector's end.
uint8_t qv_lfnChecksum(sector_buffer* buffer, uint32_t entry);

// The date and time words as the locale shows them (short date with the
// whole Gregorian year, medium time); an impossible date shows as 1 January
// 1980, an impossible time as midnight. Empty before the editor's calendar
// and formats exist.
FXString qv_fatDateText(uint16_t date);
FXString qv_fatTimeText(uint16_t time);
// A typed date or time in those formats: the whole text (blanks after it
// aside) must be one, a real one (no 30 February, no minute 61), and a date
// in the years the field holds, 1980 to 2107: any other would be stored as
// another date. A year of two digits is one of 1980 to 2079. Every shown
// date reads back as itself. When a date is refused, *outsideYears (when
// given) tells whether it was a real date of another year.
bool qv_parseFatDate(const FXString& text, uint16_t* date, bool* outsideYears = nullptr);
bool qv_parseFatTime(const FXString& text, uint16_t* time);

// The characters of the long-name entry at `entry` up to the first zero.
FXString qv_longNameText(sector_buffer* buffer, uint32_t entry);
// Stores at most 13 characters, a zero character after them when there are
// fewer, and FFFFh in the positions left, as one edit over the entry's
// bytes 1 .. 31.
bool qv_writeLongName(sector_buffer* buffer, const disk_position& cursor, uint32_t entry, const FXString& text);

// --- texts in a code page ---

// Stores such n bytes at offset as one edit.
bool qv_writeCodePageText(sector_buffer* buffer, const disk_position& cursor, uint32_t offset, uint32_t n,
                          const FXString& text, UConverter* converter, uint8_t fill);

// --- the boot manager's record and partition types ---

// The record's checksum byte (offset 437) that makes the 14 bytes of the
// record (426 .. 439) sum to 0 modulo 256; 0 when the sector is shorter.
uint8_t qv_bootManagerChecksum(sector_buffer* buffer);
// The record's size as the boot manager writes it.
uint16_t qv_bootManagerRecordSize();

// The first type 0..255 whose engine name is exactly `name`, or -1.
int qv_partitionTypeByName(const char* name);
// The same with 0 for a name of no type.
uint8_t qv_findPartitionTypeByName(const char* name);
