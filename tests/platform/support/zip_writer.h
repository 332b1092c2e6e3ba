// The ZIP writer of the build for tests, with the field offsets and the
// byte access a test needs to damage exactly one field of what it wrote.
#pragma once

#include "resources/tools/zip_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Field offsets inside the records, for tests that damage them.
namespace zip_field {
inline constexpr std::size_t end_this_disk = 4;
inline constexpr std::size_t end_directory_disk = 6;
inline constexpr std::size_t end_entries_on_disk = 8;
inline constexpr std::size_t end_total_entries = 10;
inline constexpr std::size_t end_directory_size = 12;
inline constexpr std::size_t end_directory_offset = 16;
inline constexpr std::size_t end_comment_length = 20;

inline constexpr std::size_t central_method = 10;
inline constexpr std::size_t central_crc = 16;
inline constexpr std::size_t central_packed_size = 20;
inline constexpr std::size_t central_size = 24;
inline constexpr std::size_t central_name_length = 28;
inline constexpr std::size_t central_extra_length = 30;
inline constexpr std::size_t central_comment_length = 32;
inline constexpr std::size_t central_local_offset = 42;

inline constexpr std::size_t local_signature = 0;
inline constexpr std::size_t local_flags = 6;
inline constexpr std::size_t local_method = 8;
inline constexpr std::size_t local_crc = 14;
inline constexpr std::size_t local_packed_size = 18;
inline constexpr std::size_t local_size = 22;
inline constexpr std::size_t local_name_length = 26;
inline constexpr std::size_t local_extra_length = 28;
}  // namespace zip_field

void put_le16(std::string& bytes, std::size_t at, std::uint16_t value);
void put_le32(std::string& bytes, std::size_t at, std::uint32_t value);
std::uint32_t get_le32(const std::string& bytes, std::size_t at);

// Writes bytes to a file, replacing it; false when that fails.
bool write_bytes(const std::string& path, const std::string& bytes);
