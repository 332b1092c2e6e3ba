// What the build tools that compile data into the program share: bytes as
// a C++ array definition, and a source file written whole or not at all,
// and only when its content changes.
#pragma once

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

// "const unsigned char <name>[] = {...};" over `bytes`, twenty a line.
inline std::string byteArraySource(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::string source = "const unsigned char " + name + "[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 20 == 0) source += "\n   ";
    source += " " + std::to_string(bytes[i]) + ",";
  }
  return source + "\n};\n";
}

// "const FX::FXColor <name>[] = {...};" over `words`, in hexadecimal, eight
// a line.
inline std::string colourArraySource(const std::string& name, const std::vector<unsigned>& words) {
  std::string source = "const FX::FXColor " + name + "[] = {";
  char word[16];
  for (size_t i = 0; i < words.size(); ++i) {
    if (i % 8 == 0) source += "\n   ";
    std::snprintf(word, sizeof word, " 0x%08x,", words[i]);
    source += word;
  }
  return source + "\n};\n";
}

// Whether the file at `path` holds exactly `content`.
inline bool fileHolds(const std::string& path, const std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string present((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !in.bad() && present == content;
}

// Writes `source` to `path` through a temporary file beside it, so that an
// interrupted build leaves no half file behind; false, with a message
// naming `tool`, when it cannot.  A file that already holds `source` is
// left alone: its time stays, so that what depends on it is not built
// again (the build's generated sources are restat).
inline bool writeSourceFile(const char* tool, const std::string& path, const std::string& source) {
  if (fileHolds(path, source)) return true;
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << source;
    if (!out) {
      std::cerr << tool << ": cannot write " << temporary << "\n";
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::cerr << tool << ": cannot write " << path << "\n";
    return false;
  }
  return true;
}
