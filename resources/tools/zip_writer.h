// A small ZIP writer over zlib: the build packs the resource archive with it,
// and the tests build their archives with it, well-formed or with one field
// they chose to make wrong.  It tells where each record landed so that a
// test can damage exactly one field afterwards.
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
  // With deflate: stored after all when deflating does not make the data
  // smaller.
  bool store_unless_smaller = false;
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

// The archive's bytes: local headers and data in member order, then the
// central directory, then the end record with the comment.  Every member
// carries the same fixed time stamp, so the bytes depend only on the
// members.  Throws std::runtime_error when zlib fails or when a name, a
// field, a size or an offset does not fit its field.
std::string write_zip(const std::vector<zip_member>& members, const std::string& comment = {},
                      zip_layout* layout = nullptr);

std::uint32_t crc32_of(const std::string& data);
