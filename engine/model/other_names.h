// One disk under several names in one copy of the program: an image and a
// link to it, a loop device over it (with an offset, maybe), a partition's
// node and its whole disk's. One name of each sector is writable; the
// others are read-only and know which disks write their sectors and where
// (stddisk::shared_with). A write through the writable name changes what
// the others read, at sector numbers of their own.
#pragma once

#include <cstdint>
#include <vector>

class stddisk;

// Sectors of a read-only name that a write went over.
struct sectors_under_other_name {
  stddisk* reader = nullptr;
  uint32_t first = 0;
  uint64_t count = 0;
};

// Every disk of the writer's computer that reads some of the count sectors
// from first just written on writer, with the span of its own sectors
// that holds them (a sector of it that holds any written byte counts). A
// disk that names the writer as the one it is the same as
// (stddisk::same_as_disk) without saying where its sectors lie on it has
// every sector in the span.
std::vector<sectors_under_other_name> other_names_written(const stddisk* writer, uint32_t first, uint32_t count);
