/*
 * Works out, for a write on one disk, which other disks of the same computer show those bytes and
 * where. A reader's shared_with entry for the writer gives a byte offset, used to map sector
 * numbers across both sector sizes. A reader that only names the writer through same_as_disk gets
 * its whole extent. Readers are visited in the computer's disk order, with at most one span each.
 */
#include "engine/model/other_names.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"

#include <algorithm>

namespace {

// The sectors of reader that hold bytes of the writer's sectors first..,
// reader's first byte lying at byte offset of the writer; false when none
// does.
bool span_on_reader(const stddisk* reader, const stddisk* writer, int64_t offset, uint32_t first, uint32_t count,
                    sectors_under_other_name& span) {
  // Byte positions relative to the reader's first byte. Example: writer sectors of 512, first 8,
  // count 4, offset 1024 gives begin 3072 and end 5120; with reader sectors of 4096 that is
  // first_sector 0, end_sector 2, so count 2.
  const int64_t begin = int64_t(first) * writer->sector_size - offset;
  const int64_t end = (int64_t(first) + count) * writer->sector_size - offset;
  const int64_t size = reader->sector_size;
  const int64_t sectors = int64_t(reader->last_sector) + 1;
  // The written bytes all lie before the reader's start.
  if (end <= 0) return false;
  const int64_t first_sector = std::max<int64_t>(begin, 0) / size;
  // Rounding up makes a partly written sector count; the cap keeps the span inside the reader's
  // last_sector.
  const int64_t end_sector = std::min((end + size - 1) / size, sectors);
  // The written range starts past the reader's last sector.
  if (first_sector >= end_sector) return false;
  span.first = uint32_t(first_sector);
  span.count = uint64_t(end_sector - first_sector);
  return true;
}

}  // namespace

std::vector<sectors_under_other_name> other_names_written(const stddisk* writer, uint32_t first, uint32_t count) {
  std::vector<sectors_under_other_name> out;
  if (!writer || !writer->computer || count == 0) return out;
  for (stddisk* reader = writer->computer->first_disk; reader; reader = reader->next_disk) {
    if (reader == writer) continue;
    sectors_under_other_name span{reader};
    bool told_where = false;
    bool shows = false;
    // Only the first entry naming the writer is used, even when its span is empty.
    for (const stddisk::shared_bytes& shared : reader->shared_with) {
      if (shared.disk_id != writer->id) continue;
      told_where = true;
      shows = span_on_reader(reader, writer, shared.offset, first, count, span);
      break;
    }
    // same_as_disk applies only when shared_with had no entry for the writer; 0 means none.
    if (!told_where && reader->same_as_disk != 0 && reader->same_as_disk == writer->id) {
      span.count = uint64_t(reader->last_sector) + 1;
      shows = true;
    }
    if (shows) out.push_back(span);
  }
  return out;
}
