// A packed array of the data mover: unsigned values of one fixed bit width
// stored back to back (a map from blocks to positions, for instance). Element
// i occupies bits i x width .. i x width + width - 1 of the data read as a
// little-endian bit stream, so an element may straddle a word boundary.
#pragma once

#include <cstdint>
#include <memory>

namespace resizer {

// floor(log2(value)) for value 2 or more; 0 for 0 and 1. An array for values
// up to v stores bit_width(v) + 1 bits per element.
uint8_t bit_width(uint32_t value);

// Bytes of the data of an array of count elements up to largest; 0 when
// either is 0. Eight spare bytes let every element be read with two whole
// 32-bit words. Throws "Not enough memory" when the size does not fit 32 bits.
uint32_t packed_array_bytes(uint32_t count, uint32_t largest);

class packed_array {
 public:
  packed_array() = default;
  packed_array(const packed_array&) = delete;
  packed_array& operator=(const packed_array&) = delete;

  // Makes room for count elements up to largest, all 0. With either argument
  // 0 the data is freed and every element below count reads as 0. Throws
  // "Not enough memory" (array unchanged) when the data cannot be had.
  void reset(uint32_t count, uint32_t largest);

  // Element i; i must be below the count.
  uint32_t get(uint32_t i) const;

  uint32_t size() const { return count_; }
  uint8_t width() const { return width_; }
  uint32_t mask() const { return mask_; }
  uint32_t largest() const { return largest_; }

  // The packed data (byte_size() bytes; null when the width is 0), written by
  // whoever builds the map.
  uint8_t* data() { return reinterpret_cast<uint8_t*>(data_.get()); }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(data_.get()); }
  uint32_t byte_size() const { return byte_size_; }

 private:
  uint32_t word(uint64_t index) const;

  uint32_t count_ = 0;
  uint8_t width_ = 0;
  uint32_t mask_ = 0;
  uint32_t largest_ = 0;
  uint32_t byte_size_ = 0;
  std::unique_ptr<uint32_t[]> data_;
};

}  // namespace resizer
