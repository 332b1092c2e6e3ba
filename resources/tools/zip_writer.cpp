/*
 * Builds a ZIP archive in memory from a list of members. For each member it writes a local header,
 * the name, the extra field, the payload (raw-deflated or stored) and an optional data descriptor,
 * and builds the matching central-directory record in a separate buffer. After the last member it
 * appends the directory, makes the record offsets absolute, then adds the end record with the
 * count, the directory's size and offset, and the archive comment. Sizes and counts are checked
 * against their 16- and 32-bit fields, so input that is too large throws std::runtime_error rather
 * than writing a cut-off value. A caller that passes a layout pointer gets the offset of every
 * header and record.
 */
#include "resources/tools/zip_writer.h"

#include <stdexcept>

#include <zlib.h>

namespace {

constexpr std::uint32_t local_signature = 0x04034B50;
constexpr std::uint32_t descriptor_signature = 0x08074B50;
constexpr std::uint32_t central_signature = 0x02014B50;
constexpr std::uint32_t end_signature = 0x06054B50;
constexpr std::uint32_t method_stored = 0;
constexpr std::uint32_t method_deflated = 8;
constexpr std::uint32_t flag_descriptor = 0x8;
constexpr std::uint32_t dos_time = 0;                        // 00:00:00
// Bits 9 and up hold years since 1980, bits 5 to 8 the month and bits 0 to 4 the day, so the
// fields 0, 1 and 1 give the value 33.
constexpr std::uint32_t dos_date = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr std::uint32_t version_needed = 20;
constexpr std::uint32_t version_made_by = (3 << 8) | 20;  // Unix
// A regular file that its owner may write and anyone may read; it is shifted into the upper half
// of the external attributes, where Unix readers look for it.
constexpr std::uint32_t unix_file_mode = 0100644;

// The all-ones values of the size and offset fields announce the 64-bit
// records this writer does not make.
std::uint32_t field16(std::size_t value, const std::string& what) {
  if (value > 0xFFFF) throw std::runtime_error(what + ": too long");
  return static_cast<std::uint32_t>(value);
}

std::uint32_t field32(std::size_t value, const std::string& what) {
  // Equal counts too: 0xFFFFFFFF is the all-ones marker, so the largest accepted value is
  // 0xFFFFFFFE.
  if (value >= 0xFFFFFFFFu) throw std::runtime_error(what + ": too large");
  return static_cast<std::uint32_t>(value);
}

// The low byte comes first because ZIP fields are little-endian, e.g. 0x0403 becomes the bytes 03
// 04.
void append16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void append32(std::string& out, std::uint32_t v) {
  append16(out, v & 0xFFFF);
  append16(out, v >> 16);
}

std::string deflate_raw(const std::string& data) {
  z_stream z{};
  // A windowBits of -15 asks zlib for raw deflate with a 32 KiB window and no zlib header or
  // Adler-32 trailer, which is the form ZIP method 8 expects.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflate cannot start");
  // deflateBound gives a size that the whole output fits in, so a single Z_FINISH call should
  // finish the stream.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  // The output is trimmed and the stream is freed before the result is checked, so deflateEnd runs
  // even when deflate failed.
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

}  // namespace

std::uint32_t crc32_of(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string write_zip(const std::vector<zip_member>& members, const std::string& comment, zip_layout* layout) {
  const std::uint32_t count = field16(members.size(), "member count");
  const std::uint32_t comment_length = field16(comment.size(), "archive comment");
  zip_layout where;
  std::string archive, directory;
  for (const zip_member& m : members) {
    const std::uint32_t size = field32(m.data.size(), m.name);
    const std::uint32_t name_length = field16(m.name.size(), m.name);
    const std::uint32_t extra_length = field16(m.extra.size(), m.name + " extra field");
    const std::uint32_t member_comment_length = field16(m.comment.size(), m.name + " comment");
    std::string packed = m.deflate ? deflate_raw(m.data) : m.data;
    bool deflated = m.deflate;
    // The member is stored instead when deflating saves nothing, e.g. a 100-byte member whose
    // deflated form takes 100 bytes or more.
    if (deflated && m.store_unless_smaller && packed.size() >= m.data.size()) {
      packed = m.data;
      deflated = false;
    }
    const std::uint32_t packed_size = field32(packed.size(), m.name);
    const std::uint32_t method = deflated ? method_deflated : method_stored;
    const std::uint32_t flags = m.data_descriptor ? flag_descriptor : 0;
    // The CRC is taken over the uncompressed data, whichever method is chosen.
    const std::uint32_t crc = crc32_of(m.data);
    const std::uint32_t local_offset = field32(archive.size(), "archive");
    where.local_headers.push_back(archive.size());

    append32(archive, local_signature);
    append16(archive, version_needed);
    append16(archive, flags);
    append16(archive, method);
    append16(archive, dos_time);
    append16(archive, dos_date);
    // With a data descriptor the local header carries zeros here, and the real CRC and sizes
    // follow the data.
    append32(archive, m.data_descriptor ? 0 : crc);
    append32(archive, m.data_descriptor ? 0 : packed_size);
    append32(archive, m.data_descriptor ? 0 : size);
    append16(archive, name_length);
    append16(archive, extra_length);
    archive += m.name;
    archive += m.extra;
    archive += packed;
    if (m.data_descriptor) {
      append32(archive, descriptor_signature);
      append32(archive, crc);
      append32(archive, packed_size);
      append32(archive, size);
    }

    where.central_records.push_back(directory.size());  // made absolute below
    append32(directory, central_signature);
    append16(directory, version_made_by);
    append16(directory, version_needed);
    append16(directory, flags);
    append16(directory, method);
    append16(directory, dos_time);
    append16(directory, dos_date);
    // A caller may give the directory a CRC that differs from the computed one; the local header
    // and descriptor keep the computed value.
    append32(directory, m.central_crc.value_or(crc));
    append32(directory, packed_size);
    append32(directory, size);
    append16(directory, name_length);
    append16(directory, extra_length);
    append16(directory, member_comment_length);
    append16(directory, 0);  // disk
    append16(directory, 0);  // internal attributes
    append32(directory, unix_file_mode << 16);
    append32(directory, local_offset);
    directory += m.name;
    directory += m.extra;
    directory += m.comment;
  }
  // The directory begins where the last member's data ends.
  const std::uint32_t directory_offset = field32(archive.size(), "archive");
  const std::uint32_t directory_size = field32(directory.size(), "central directory");
  where.central_directory = archive.size();
  // The offsets were taken within the directory buffer, so adding its start makes them archive
  // positions, e.g. 46 becomes 1046 after 1000 bytes of members.
  for (std::size_t& r : where.central_records) r += archive.size();
  archive += directory;
  where.end_record = archive.size();
  append32(archive, end_signature);
  append16(archive, 0);  // this disk
  append16(archive, 0);  // disk of the directory
  // The count on this disk and the total are the same because the archive spans one disk.
  append16(archive, count);
  append16(archive, count);
  append32(archive, directory_size);
  append32(archive, directory_offset);
  append16(archive, comment_length);
  archive += comment;
  if (layout) *layout = where;
  return archive;
}
