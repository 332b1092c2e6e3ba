// A sector device that keeps its sectors in memory, for tests of the data
// mover that need no image: it counts its transfers and can fail chosen
// sectors.
#pragma once

#include "engine/model/disk.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class memory_disk : public simpledisk {
 public:
  // sectors of sector_size bytes, each byte of sector i set to a pattern of
  // i so that misplaced data shows.
  explicit memory_disk(uint32_t sectors, uint32_t sector_size = 512);

  // Refuses ranges beyond the stored sectors (also when last_sector claims
  // more) and ranges that touch a bad sector.
  bool transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done) override;

  uint32_t sectors() const { return uint32_t(data.size() / sector_size); }
  uint8_t* sector(uint32_t i) { return data.data() + size_t(i) * sector_size; }
  std::string bytes(uint32_t first, uint32_t count) const;
  // The pattern byte the constructor put at offset of sector i.
  static uint8_t pattern(uint32_t i, uint32_t offset);

  std::vector<uint8_t> data;
  std::set<uint32_t> bad;
  std::atomic<uint32_t> reads{0};  // transfers of at least one sector
  std::atomic<uint32_t> writes{0};
};
