// Re-layout of a computer: after the tables are read and after every change,
// each present disk's region list is rebuilt from its table tree by a table
// walk, its partitions are numbered, its free regions computed and its
// summary flags set; then the computer's drive letters are computed under
// every letter scheme and the ordered holder list is rebuilt.
#pragma once

#include <cstdint>

class da_computer;
class stddisk;

// Mode bits (the walk's): 1 collapse empty EBRs, 2 write dirty tables, 8 read
// only. The write bit applies only to the given disk, the collapse bit to the
// given disk or, when none is given, to all; other disks get neither.
enum : uint32_t {
  RELAYOUT_COLLAPSE = 1,
  RELAYOUT_WRITE = 2,
  RELAYOUT_READ_ONLY = 8,
};

// Logical partitions are numbered from this under numbering scheme 0.
inline constexpr uint32_t first_logical_number = 5;

// False when the computer is absent or not live (only the ordered list is
// rebuilt then), or when a table write failed (the table then keeps its
// write-error flag and stays dirty).
bool relayout_disk(da_computer* computer, uint32_t mode, stddisk* disk);
// mode = (write ? 2 : 0) | (collapse ? 1 : 0).
bool relayout_with_flags(da_computer* computer, bool write, stddisk* disk, bool collapse);
// The whole computer, no disk, no write.
bool relayout_computer(da_computer* computer, bool collapse);
