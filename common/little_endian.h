// Little-endian loads and stores of the multi-byte values in byte buffers:
// disk structures, archive records, the message catalog, sector edits.
// Header-only and free of any library, so that every layer includes it and
// the engine stays free of the platform and the toolkit.
#pragma once

#include <cstdint>

inline uint16_t read_le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

inline uint32_t read_le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t read_le64(const uint8_t* p) { return uint64_t(read_le32(p)) | (uint64_t(read_le32(p + 4)) << 32); }

// A value of 1 to 8 bytes.
inline uint64_t read_le(const uint8_t* p, unsigned bytes) {
  uint64_t v = 0;
  for (unsigned i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

inline void write_le16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

inline void write_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

inline void write_le64(uint8_t* p, uint64_t v) {
  write_le32(p, uint32_t(v));
  write_le32(p + 4, uint32_t(v >> 32));
}

// The low 1 to 8 bytes of a value.
inline void write_le(uint8_t* p, uint64_t v, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}
