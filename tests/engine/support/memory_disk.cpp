/*
 * Keeps every sector in one byte vector: the constructor fills it with a pattern per sector and
 * byte, and transfer copies a whole run of sectors into or out of the caller's buffer after
 * checking the range and the bad set, counting each read or write.
 */
#include "engine/support/memory_disk.h"

#include "engine/model/callbacks.h"

#include <cstring>

memory_disk::memory_disk(uint32_t sectors, uint32_t size) : data(size_t(sectors) * size) {
  sector_size = size;
  last_sector = sectors - 1;
  for (uint32_t i = 0; i < sectors; ++i)
    for (uint32_t b = 0; b < size; ++b) data[size_t(i) * size + b] = pattern(i, b);
}

uint8_t memory_disk::pattern(uint32_t i, uint32_t offset) { return uint8_t(i * 7 + (i >> 8) * 13 + offset * 31 + 1); }

std::string memory_disk::bytes(uint32_t first, uint32_t count) const {
  return std::string(reinterpret_cast<const char*>(data.data()) + size_t(first) * sector_size,
                     size_t(count) * sector_size);
}

bool memory_disk::transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done) {
  if (done) *done = 0;
  // Summed in 64 bits so that first + count cannot wrap, and bounded by the stored sectors rather
  // than by last_sector.
  if (uint64_t(first) + count > sectors()) return false;
  for (uint32_t s : bad)
    if (s >= first && s < uint64_t(first) + count) return false;
  // A zero-length range inside the disk succeeds without counting as a read or a write.
  if (count == 0) return true;
  uint8_t* at = sector(first);
  const size_t bytes = size_t(count) * sector_size;
  if (operation == IO_READ) {
    std::memcpy(buffer, at, bytes);
    ++reads;
  } else if (operation == IO_WRITE) {
    std::memcpy(at, buffer, bytes);
    ++writes;
  } else {
    return false;
  }
  if (done) *done = count;
  return true;
}
