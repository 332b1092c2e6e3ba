// A small ZIP writer for tests: builds well-formed archives over zlib, and
// tells where each record landed so that a test can damage exactly one field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct zip_member {
  zip_member(std::string member_name, std::string member_data, bool deflated = true)
      : name(std::move(member_name)), data(std::move(member_data)), deflate(deflated) {}

  std::string name;
  std::string data;
  bool deflate = true;
  // Flag bit 3: the local header's CRC and sizes are zero and a data
  // descriptor with the real values follows the data.
  bool data_descriptor = false;
  // Stored in the central record instead of the data's real CRC-32.
  std::optional<std::uint32_t> central_crc;
  std::string extra;    // extra field, in both headers
  std::string comment;  // comment of the central record
};

// Positions of the records inside the bytes write_zip returned.
struct zip_layout {
  std::vector<std::size_t> local_headers;
  std::vector<std::size_t> central_records;
  std::size_t central_directory = 0;
  std::size_t end_record = 0;
};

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

// The archive's bytes: local headers and data in member order, then the
// central directory, then the end record with the comment.
std::string write_zip(const std::vector<zip_member>& members, const std::string& comment = {},
                      zip_layout* layout = nullptr);

void put_le16(std::string& bytes, std::size_t at, std::uint16_t value);
void put_le32(std::string& bytes, std::size_t at, std::uint32_t value);
std::uint32_t get_le32(const std::string& bytes, std::size_t at);

std::uint32_t crc32_of(const std::string& data);

// Writes bytes to a file, replacing it; false when that fails.
bool write_bytes(const std::string& path, const std::string& bytes);
