// Every sector of a partition marked with the partition's tag and the
// sector's place in it, for the tests of operations that move data or fail
// part-way: after the operation, where a partition's data is, and how much
// of it, is read off the image sector by sector (a copy shifted by a track
// shows as a wrong place, one that stopped early as sectors without their
// mark).
#pragma once

#include <cstdint>
#include <string>

// Writes the marks of tag over sectors first..first + count - 1 of the
// image: sector first + i holds the mark of (tag, i).
void mark_sectors(const std::string& path, uint64_t first, uint64_t count, uint32_t tag);

// What a region of the image holds of the data marked with tag.
struct marked_data {
  uint64_t in_place = 0;   // sectors holding the mark of (tag, their own offset)
  uint64_t misplaced = 0;  // holding a mark of tag for another offset
  uint64_t unmarked = 0;   // holding no mark of tag
  uint64_t first_bad = 0;  // the offset of the first sector not in place
  int64_t shift = 0;       // for that sector, its offset less the one it holds
  bool whole() const { return misplaced == 0 && unmarked == 0; }
};

// Reads sectors first..first + count - 1 and tells which hold the marks of
// tag at their offsets from first.
marked_data read_marks(const std::string& path, uint64_t first, uint64_t count, uint32_t tag);

// Whether sector first + offset of the image holds the mark of (tag, offset).
bool holds_mark(const std::string& path, uint64_t first, uint64_t offset, uint32_t tag);

// "4096 of 8192 sectors in place, from offset 2080 on shifted by -32" and
// the like, for a test's message.
std::string describe(const marked_data& data, uint64_t count);
