// Build tool: packs the resource archive and appends it to a program.
//
//   qv_pack_zip <archive> <file>...        a ZIP archive of the files, each
//                                          stored under its own file name
//   qv_pack_zip --append <program> <archive>
//                                          the archive's bytes added to the
//                                          end of the program file
//
// Members are deflated (raw deflate through zlib) unless that does not make
// them smaller, in which case they are stored.  Every member carries the
// same fixed time stamp so that the archive depends only on its contents.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

struct pack_error {
  std::string text;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw pack_error{path + ": cannot open"};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw pack_error{path + ": cannot read"};
  return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw pack_error{temp + ": cannot write"};
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) throw pack_error{path + ": cannot write"};
}

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::string deflate_raw(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw pack_error{"deflate cannot start"};
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw pack_error{"deflate failed"};
  return out;
}

std::string base_name(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr std::uint32_t local_signature = 0x04034B50;
constexpr std::uint32_t central_signature = 0x02014B50;
constexpr std::uint32_t end_signature = 0x06054B50;
constexpr std::uint32_t dos_time = 0;                         // 00:00:00
constexpr std::uint32_t dos_date = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr std::uint32_t version_needed = 20;
constexpr std::uint32_t version_made_by = (3 << 8) | 20;  // Unix
constexpr std::uint32_t unix_file_mode = 0100644;

std::string pack(const std::vector<std::string>& files) {
  std::string archive, directory;
  std::set<std::string> names;
  for (const std::string& path : files) {
    std::string name = base_name(path);
    if (!names.insert(name).second) throw pack_error{name + ": two members of that name"};
    if (name.size() > 0xFFFF) throw pack_error{name + ": name too long"};
    std::string data = read_file(path);
    if (data.size() >= 0xFFFFFFFFu) throw pack_error{path + ": too large"};
    std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                         static_cast<uInt>(data.size())));
    std::string packed = deflate_raw(data);
    std::uint32_t method = 8;
    if (packed.size() >= data.size()) {
      packed = data;
      method = 0;
    }
    if (archive.size() > 0xFFFFFFFFu - 30 - name.size() - packed.size())
      throw pack_error{"archive too large"};
    std::uint32_t local_offset = static_cast<std::uint32_t>(archive.size());

    put32(archive, local_signature);
    put16(archive, version_needed);
    put16(archive, 0);  // flags
    put16(archive, method);
    put16(archive, dos_time);
    put16(archive, dos_date);
    put32(archive, crc);
    put32(archive, static_cast<std::uint32_t>(packed.size()));
    put32(archive, static_cast<std::uint32_t>(data.size()));
    put16(archive, static_cast<std::uint32_t>(name.size()));
    put16(archive, 0);  // extra field
    archive += name;
    archive += packed;

    put32(directory, central_signature);
    put16(directory, version_made_by);
    put16(directory, version_needed);
    put16(directory, 0);  // flags
    put16(directory, method);
    put16(directory, dos_time);
    put16(directory, dos_date);
    put32(directory, crc);
    put32(directory, static_cast<std::uint32_t>(packed.size()));
    put32(directory, static_cast<std::uint32_t>(data.size()));
    put16(directory, static_cast<std::uint32_t>(name.size()));
    put16(directory, 0);  // extra field
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, unix_file_mode << 16);
    put32(directory, local_offset);
    directory += name;
  }
  if (files.size() > 0xFFFF) throw pack_error{"too many members"};
  std::uint32_t directory_offset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  put32(archive, end_signature);
  put16(archive, 0);  // this disk
  put16(archive, 0);  // disk of the directory
  put16(archive, static_cast<std::uint32_t>(files.size()));
  put16(archive, static_cast<std::uint32_t>(files.size()));
  put32(archive, static_cast<std::uint32_t>(directory.size()));
  put32(archive, directory_offset);
  put16(archive, 0);  // comment
  return archive;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "--append") {
      std::ofstream out(args[1], std::ios::binary | std::ios::app);
      if (!out) throw pack_error{args[1] + ": cannot open"};
      std::string archive = read_file(args[2]);
      out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
      if (!out.flush()) throw pack_error{args[1] + ": cannot write"};
      return 0;
    }
    if (args.size() >= 2 && args[0] != "--append") {
      write_file(args[0], pack(std::vector<std::string>(args.begin() + 1, args.end())));
      return 0;
    }
  } catch (const pack_error& e) {
    std::cerr << "qv_pack_zip: " << e.text << "\n";
    return 1;
  }
  std::cerr << "usage: qv_pack_zip <archive> <file>...\n"
               "       qv_pack_zip --append <program> <archive>\n";
  return 2;
}
