#include "engine/support/sector_marks.h"

#include "common/little_endian.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t sector_bytes = 512;
// The mark stands twice in its sector: at its start and again after the
// bytes a boot sector's repair rewrites (heads, sectors per track, hidden
// sectors at 24..31), so that a repaired first sector still shows it.
constexpr size_t mark_at[] = {0, 32};
constexpr char magic[4] = {'D', 'A', 'T', 'A'};
// Sectors moved per read or write.
constexpr uint64_t sectors_per_transfer = 2048;

// The buffer of the thread's transfers, kept from one call to the next: a
// property test checks thousands of partitions, and a buffer of a megabyte
// made anew for each came from the system, zeroed, every time (under the
// sanitizers above all). It holds no more than a call needs at first, so
// that a check of one sector stays cheap.
uint8_t* transfer_buffer(uint64_t sectors) {
  thread_local std::vector<uint8_t> buffer;
  const size_t bytes = size_t(std::min(sectors, sectors_per_transfer) * sector_bytes);
  if (buffer.size() < bytes) buffer.resize(bytes);
  return buffer.data();
}

uint32_t check_word(uint32_t tag, uint32_t offset) { return ~(tag * 0x9E3779B9u ^ offset); }

void put_mark(uint8_t* sector, uint32_t tag, uint32_t offset) {
  std::memset(sector, 0, sector_bytes);
  for (size_t at : mark_at) {
    std::memcpy(sector + at, magic, sizeof magic);
    write_le32(sector + at + 4, tag);
    write_le32(sector + at + 8, offset);
    write_le32(sector + at + 12, check_word(tag, offset));
  }
}

// The offset the sector's mark of tag names, or false when it holds none.
bool mark_of(const uint8_t* sector, uint32_t tag, uint32_t& offset) {
  for (size_t at : mark_at) {
    const uint8_t* m = sector + at;
    if (std::memcmp(m, magic, sizeof magic) != 0 || read_le32(m + 4) != tag) return false;
    const uint32_t o = read_le32(m + 8);
    if (read_le32(m + 12) != check_word(tag, o)) return false;
    if (at != mark_at[0] && o != offset) return false;
    offset = o;
  }
  return true;
}

}  // namespace

void mark_sectors(const std::string& path, uint64_t first, uint64_t count, uint32_t tag) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << path;
  uint8_t* buffer = transfer_buffer(count);
  for (uint64_t done = 0; done < count;) {
    const uint64_t n = std::min(sectors_per_transfer, count - done);
    for (uint64_t i = 0; i < n; ++i) put_mark(buffer + i * sector_bytes, tag, uint32_t(done + i));
    const ssize_t put = ::pwrite(fd, buffer, n * sector_bytes, off_t((first + done) * sector_bytes));
    ASSERT_EQ(put, ssize_t(n * sector_bytes)) << path;
    done += n;
  }
  ::close(fd);
}

// The image's sectors are looked at where the kernel's cache holds them,
// through a mapping: a check reads the marks of each sector, a cache line of
// it, where a read would copy all of it (a property test checks every
// partition of its image after each of thousands of commits).
marked_data read_marks(const std::string& path, uint64_t first, uint64_t count, uint32_t tag) {
  marked_data data;
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    ADD_FAILURE() << path;
    if (fd >= 0) ::close(fd);
    return data;
  }
  // Sectors past the image's end hold no mark.
  const uint64_t image_sectors = uint64_t(st.st_size) / sector_bytes;
  const uint64_t readable = first < image_sectors ? std::min(count, image_sectors - first) : 0;
  const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
  const uint64_t from = first * sector_bytes, map_from = from / page * page;
  const size_t map_bytes = size_t(from - map_from + readable * sector_bytes);
  void* mapped = readable ? ::mmap(nullptr, map_bytes, PROT_READ, MAP_SHARED, fd, off_t(map_from)) : nullptr;
  ::close(fd);
  if (mapped == MAP_FAILED) {
    ADD_FAILURE() << path << ": cannot be mapped";
    return data;
  }
  const uint8_t* sectors = static_cast<const uint8_t*>(mapped) + (from - map_from);
  bool bad_seen = false;
  for (uint64_t offset = 0; offset < count; ++offset) {
    uint32_t held = 0;
    const bool marked = offset < readable && mark_of(sectors + offset * sector_bytes, tag, held);
    if (marked && held == offset) {
      ++data.in_place;
      continue;
    }
    ++(marked ? data.misplaced : data.unmarked);
    if (!bad_seen) {
      bad_seen = true;
      data.first_bad = offset;
      data.shift = marked ? int64_t(offset) - int64_t(held) : 0;
    }
  }
  if (mapped) ::munmap(mapped, map_bytes);
  return data;
}

bool holds_mark(const std::string& path, uint64_t first, uint64_t offset, uint32_t tag) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    ADD_FAILURE() << path;
    return false;
  }
  uint8_t* buffer = transfer_buffer(1);
  const bool read = ::pread(fd, buffer, sector_bytes, off_t((first + offset) * sector_bytes)) == ssize_t(sector_bytes);
  ::close(fd);
  uint32_t held = 0;
  return read && mark_of(buffer, tag, held) && held == offset;
}

std::string describe(const marked_data& data, uint64_t count) {
  std::string text = std::to_string(data.in_place) + " of " + std::to_string(count) + " sectors in place";
  if (data.whole()) return text;
  text += ", " + std::to_string(data.misplaced) + " misplaced, " + std::to_string(data.unmarked) +
          " without the mark; the first wrong at offset " + std::to_string(data.first_bad);
  if (data.shift != 0) text += ", shifted by " + std::to_string(data.shift);
  return text;
}
