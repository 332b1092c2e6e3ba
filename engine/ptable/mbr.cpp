/*
 * Recognises and rebuilds the boot-manager record in a table sector's code area.
 * read_pathvane_record tests forms A, B and C in that order over the raw bytes and copies the
 * fields of the first match; if none matches, it returns form none with zeroed fields.
 * write_pathvane_record always builds form A, so a later read takes it as form A.
 */
#include "engine/ptable/mbr.h"

namespace {

// Sums modulo 256, so a region whose checksum byte balances the rest comes out 0.
uint8_t byte_sum(const uint8_t* p, size_t n) {
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = uint8_t(sum + p[i]);
  return sum;
}

bool is_form_a(const uint8_t* s) {
  return read_le16(s + pathvane_size_field_offset) == pathvane_record_size &&
         byte_sum(s + pathvane_record_offset, pathvane_record_size) == 0;
}

bool is_form_b(const uint8_t* s) {
  return read_le16(s + pathvane_size_field_offset) == pathvane_b_size &&
         byte_sum(s + pathvane_b_offset, pathvane_b_size) == 0;
}

bool is_form_c(const uint8_t* s) {
  return read_le16(s + pathvane_c_marker_offset) == pathvane_c_marker &&
         (s[pathvane_c_flags_offset] & pathvane_installed) != 0;
}

}  // namespace

pathvane_fields read_pathvane_record(const table_sector& sector) {
  const uint8_t* s = sector.bytes();
  pathvane_fields f;
  if (is_form_a(s)) {
    const pathvane_record& r = sector.record;
    f.form = pathvane_form::a;
    f.start_sector = read_le32(r.start_sector_le);
    std::memcpy(f.saved_types, r.saved_types, sizeof f.saved_types);
    f.flags = r.flags;
    f.patch[0] = r.patch[0];
    f.patch[1] = r.patch[1];
  } else if (is_form_b(s)) {
    f.form = pathvane_form::b;
    std::memcpy(f.saved_types, s + pathvane_b_types_offset, sizeof f.saved_types);
    f.flags = s[pathvane_b_flags_offset];
    f.start_sector = read_le32(s + pathvane_b_start_offset);
  } else if (is_form_c(s)) {
    f.form = pathvane_form::c;
    f.flags = s[pathvane_c_flags_offset];
    std::memcpy(f.start_chs, s + pathvane_c_start_chs_offset, sizeof f.start_chs);
  }
  return f;
}

void write_pathvane_record(table_sector& sector, uint32_t start_sector, uint8_t flags, const uint8_t patch[2],
                           const uint8_t saved_types[4]) {
  pathvane_record& r = sector.record;
  write_le32(r.start_sector_le, start_sector);
  std::memcpy(r.saved_types, saved_types, sizeof r.saved_types);
  r.flags = flags;
  r.patch[0] = patch[0];
  r.patch[1] = patch[1];
  // The checksum is zeroed and the size written before summing because both lie inside the 14
  // summed bytes. The negated sum then brings the total to 0: if the other bytes sum to 0x37, the
  // checksum is 0xC9.
  r.checksum = 0;
  write_le16(r.size_le, pathvane_record_size);
  r.checksum = uint8_t(-byte_sum(reinterpret_cast<const uint8_t*>(&r), sizeof r));
}
