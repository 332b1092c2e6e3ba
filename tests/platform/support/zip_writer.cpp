/*
 * Little-endian byte access for tests that damage single fields of a written archive. Access goes
 * through at(), so an offset past the end throws std::out_of_range instead of growing the string.
 * Example: put_le32(b, 16, 0x12345678) writes 78 56 34 12 at offsets 16 to 19.
 */
#include "platform/support/zip_writer.h"

#include <fstream>

void put_le16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes.at(at) = static_cast<char>(value & 0xFF);
  bytes.at(at + 1) = static_cast<char>(value >> 8);
}

void put_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
  put_le16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
  put_le16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t get_le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  // Builds the value from the highest byte down, so bytes 78 56 34 12 give 0x12345678.
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + k));
  return v;
}

bool write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The result is the stream state after the flush, so a failed open or write gives false.
  return static_cast<bool>(out.flush());
}
