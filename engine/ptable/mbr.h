// The on-disk partition table sector (MBR and EBR) and its 16-byte entries.
// Every multi-byte field is little-endian and read or written through the
// helpers of common/little_endian.h; code never reaches into a table sector
// by a bare offset.
// Sectors larger than 512 bytes carry the same layout in their first 512.
#pragma once

#include "common/little_endian.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// --- table sector layout ---
inline constexpr size_t table_sector_size = 512;
inline constexpr size_t mbr_boot_code_offset = 0x000;
inline constexpr size_t mbr_boot_code_size = 426;
inline constexpr size_t pathvane_record_offset = 0x1AA;  // form A
inline constexpr size_t pathvane_record_size = 14;
inline constexpr size_t mbr_disk_signature_offset = 0x1B8;
inline constexpr size_t mbr_reserved_offset = 0x1BC;  // 2 bytes the engine never changes
inline constexpr size_t partition_entries_offset = 0x1BE;
inline constexpr size_t partition_entry_size = 16;
inline constexpr size_t partition_entry_count = 4;
inline constexpr size_t table_signature_offset = 0x1FE;
inline constexpr uint16_t table_signature = 0xAA55;
// The whole code area before the entries: boot program, record, signature.
inline constexpr size_t mbr_code_area_size = partition_entries_offset;

// Older boot-manager record forms, read only.
inline constexpr size_t pathvane_b_offset = 0x1A8;  // 16 bytes summing to 0
inline constexpr size_t pathvane_b_size = 16;
inline constexpr size_t pathvane_b_types_offset = 0x1A8;
inline constexpr size_t pathvane_b_flags_offset = 0x1AC;
inline constexpr size_t pathvane_b_start_offset = 0x1AD;     // unaligned 32-bit
inline constexpr size_t pathvane_size_field_offset = 0x1B6;  // forms A and B
inline constexpr size_t pathvane_c_marker_offset = 0x1AC;
inline constexpr uint16_t pathvane_c_marker = 0x5678;
inline constexpr size_t pathvane_c_flags_offset = 0x1AE;
inline constexpr size_t pathvane_c_start_chs_offset = 0x1AF;  // packed CHS
// Flag byte bit: the boot manager is installed.
inline constexpr uint8_t pathvane_installed = 0x80;

inline constexpr uint8_t boot_flag_active = 0x80;
// Type bit that hides a FAT or NTFS partition by type change.
inline constexpr uint8_t hidden_type_bit = 0x10;
// The type under which any partition is hidden when the real type lives in
// the record's saved-type byte.
inline constexpr uint8_t pathvane_hidden_type = 0xBB;

// One 16-byte partition entry as it sits in the sector.
struct partition_entry {
  uint8_t boot_flag;
  uint8_t start_chs[3];
  uint8_t type;
  uint8_t end_chs[3];
  uint8_t relative_start_le[4];
  uint8_t sector_count_le[4];

  uint32_t relative_start() const { return read_le32(relative_start_le); }
  void set_relative_start(uint32_t v) { write_le32(relative_start_le, v); }
  uint32_t sector_count() const { return read_le32(sector_count_le); }
  void set_sector_count(uint32_t v) { write_le32(sector_count_le, v); }

  // The 4-byte fields the CHS helpers take: byte 0 (boot flag, type) is kept
  // and bytes 1..3 are the packed start or end.
  uint8_t* start_field() { return reinterpret_cast<uint8_t*>(this); }
  uint8_t* end_field() { return reinterpret_cast<uint8_t*>(this) + 4; }

  bool start_chs_zero() const { return !start_chs[0] && !start_chs[1] && !start_chs[2]; }
  bool end_chs_zero() const { return !end_chs[0] && !end_chs[1] && !end_chs[2]; }

  void clear() { std::memset(this, 0, sizeof *this); }
  friend bool operator==(const partition_entry& a, const partition_entry& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
};
static_assert(sizeof(partition_entry) == partition_entry_size);

// The boot-manager record, form A: the one the engine writes.
struct pathvane_record {
  uint8_t start_sector_le[4];
  uint8_t saved_types[4];  // real types of hidden entries, one per slot
  uint8_t flags;
  uint8_t patch[2];    // read by the boot program
  uint8_t checksum;    // makes the 14 bytes sum to 0
  uint8_t size_le[2];  // 14
};
static_assert(sizeof(pathvane_record) == pathvane_record_size);

// The first 512 bytes of a table sector.
struct table_sector {
  uint8_t boot_code[mbr_boot_code_size];
  pathvane_record record;
  uint8_t disk_signature_le[4];
  uint8_t reserved[2];
  partition_entry entries[partition_entry_count];
  uint8_t signature_le[2];

  bool has_signature() const { return read_le16(signature_le) == table_signature; }
  void set_signature() { write_le16(signature_le, table_signature); }
  uint32_t disk_signature() const { return read_le32(disk_signature_le); }

  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this); }
};
static_assert(sizeof(table_sector) == table_sector_size);
static_assert(offsetof(table_sector, record) == pathvane_record_offset);
static_assert(offsetof(table_sector, disk_signature_le) == mbr_disk_signature_offset);
static_assert(offsetof(table_sector, reserved) == mbr_reserved_offset);
static_assert(offsetof(table_sector, entries) == partition_entries_offset);
static_assert(offsetof(table_sector, signature_le) == table_signature_offset);

// Copies between a sector buffer and the struct (no aliasing through casts).
inline table_sector load_table_sector(const uint8_t* sector) {
  table_sector t;
  std::memcpy(&t, sector, sizeof t);
  return t;
}
inline void store_table_sector(uint8_t* sector, const table_sector& t) { std::memcpy(sector, &t, sizeof t); }

// The boot-manager record as found in a table sector, whatever its form.
enum class pathvane_form { none, a, b, c };

struct pathvane_fields {
  pathvane_form form = pathvane_form::none;
  uint32_t start_sector = 0;         // forms A and B
  uint8_t start_chs[3] = {0, 0, 0};  // form C: the start as a packed CHS
  uint8_t flags = 0;
  uint8_t patch[2] = {0, 0};              // form A only
  uint8_t saved_types[4] = {0, 0, 0, 0};  // forms A and B
  bool has_saved_types() const { return form == pathvane_form::a || form == pathvane_form::b; }
};

// Recognises form A, else B, else C.
pathvane_fields read_pathvane_record(const table_sector& sector);

// Rebuilds the form-A record: the given fields, size 14, checksum set.
void write_pathvane_record(table_sector& sector, uint32_t start_sector, uint8_t flags, const uint8_t patch[2],
                           const uint8_t saved_types[4]);
