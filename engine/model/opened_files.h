// The open files on a volume, as the disk-access layer lists them and the
// lock question hands them to the user interface. The bytes are the layer's
// record: a u32 process count, then per process a u32 process id followed by
// the names of its open files, each a UTF-16 string ended by a zero unit, the
// names ended by an empty string. The record comes from outside the engine:
// readers check every offset against size().
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct opened_files_list {
  std::vector<uint8_t> bytes;

  const uint8_t* data() const { return bytes.data(); }
  std::size_t size() const { return bytes.size(); }
};
