// A bit array of the data mover, one bit per block (a used-block map, for
// instance). Bit i is bit (i mod 8), least significant first, of byte i / 8.
#pragma once

#include <cstdint>
#include <memory>

namespace resizer {

class bit_array {
 public:
  bit_array() = default;
  bit_array(const bit_array&) = delete;
  bit_array& operator=(const bit_array&) = delete;

  // Sizes the array to n bits, all cleared; n = 0 frees the data. Throws
  // "Not enough memory" (array unchanged) when the words cannot be had.
  void resize(uint32_t n);

  // Sets bits first .. last - 1 to (value != 0). A range that reaches past the
  // bit count fails before any bit changes.
  void set_range(uint32_t first, uint32_t last, uint32_t value);

  // Bit i; i must be below the bit count.
  bool test(uint32_t i) const;

  uint32_t size() const { return count_; }
  // The data: ceil(size / 32) 32-bit words; null when empty.
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(data_.get()); }

 private:
  uint8_t* byte_data() { return reinterpret_cast<uint8_t*>(data_.get()); }
  void set_bit(uint32_t i, bool value);

  uint32_t count_ = 0;
  std::unique_ptr<uint32_t[]> data_;
};

}  // namespace resizer
