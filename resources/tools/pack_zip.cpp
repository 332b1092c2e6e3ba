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
#include "resources/tools/zip_writer.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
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

std::string base_name(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string pack(const std::vector<std::string>& files) {
  std::vector<zip_member> members;
  std::set<std::string> names;
  for (const std::string& path : files) {
    std::string name = base_name(path);
    if (!names.insert(name).second) throw pack_error{name + ": two members of that name"};
    zip_member member(name, read_file(path));
    member.store_unless_smaller = true;
    members.push_back(std::move(member));
  }
  try {
    return write_zip(members);
  } catch (const std::runtime_error& e) {
    throw pack_error{e.what()};
  }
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
