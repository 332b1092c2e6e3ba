#include "platform/support/zip_writer.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace {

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
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace

std::uint32_t crc32_of(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string write_zip(const std::vector<zip_member>& members, const std::string& comment,
                      zip_layout* layout) {
  zip_layout where;
  std::string archive, directory;
  for (const zip_member& m : members) {
    const std::string packed = m.deflate ? deflate_raw(m.data) : m.data;
    const std::uint32_t method = m.deflate ? 8 : 0;
    const std::uint32_t flags = m.data_descriptor ? 0x8 : 0;
    const std::uint32_t crc = crc32_of(m.data);
    const std::uint32_t local_offset = static_cast<std::uint32_t>(archive.size());
    where.local_headers.push_back(archive.size());

    append32(archive, 0x04034B50);
    append16(archive, 20);
    append16(archive, flags);
    append16(archive, method);
    append16(archive, 0);
    append16(archive, 0x21);
    append32(archive, m.data_descriptor ? 0 : crc);
    append32(archive, m.data_descriptor ? 0 : static_cast<std::uint32_t>(packed.size()));
    append32(archive, m.data_descriptor ? 0 : static_cast<std::uint32_t>(m.data.size()));
    append16(archive, static_cast<std::uint32_t>(m.name.size()));
    append16(archive, static_cast<std::uint32_t>(m.extra.size()));
    archive += m.name;
    archive += m.extra;
    archive += packed;
    if (m.data_descriptor) {
      append32(archive, 0x08074B50);
      append32(archive, crc);
      append32(archive, static_cast<std::uint32_t>(packed.size()));
      append32(archive, static_cast<std::uint32_t>(m.data.size()));
    }

    where.central_records.push_back(directory.size());  // made absolute below
    append32(directory, 0x02014B50);
    append16(directory, (3 << 8) | 20);
    append16(directory, 20);
    append16(directory, flags);
    append16(directory, method);
    append16(directory, 0);
    append16(directory, 0x21);
    append32(directory, m.central_crc.value_or(crc));
    append32(directory, static_cast<std::uint32_t>(packed.size()));
    append32(directory, static_cast<std::uint32_t>(m.data.size()));
    append16(directory, static_cast<std::uint32_t>(m.name.size()));
    append16(directory, static_cast<std::uint32_t>(m.extra.size()));
    append16(directory, static_cast<std::uint32_t>(m.comment.size()));
    append16(directory, 0);
    append16(directory, 0);
    append32(directory, 0100644u << 16);
    append32(directory, local_offset);
    directory += m.name;
    directory += m.extra;
    directory += m.comment;
  }
  where.central_directory = archive.size();
  for (std::size_t& r : where.central_records) r += archive.size();
  archive += directory;
  where.end_record = archive.size();
  append32(archive, 0x06054B50);
  append16(archive, 0);
  append16(archive, 0);
  append16(archive, static_cast<std::uint32_t>(members.size()));
  append16(archive, static_cast<std::uint32_t>(members.size()));
  append32(archive, static_cast<std::uint32_t>(directory.size()));
  append32(archive, static_cast<std::uint32_t>(where.central_directory));
  append16(archive, static_cast<std::uint32_t>(comment.size()));
  archive += comment;
  if (layout) *layout = where;
  return archive;
}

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
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + k));
  return v;
}

bool write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}
