#include "engine/resizer/bit_array.h"

#include "engine/resizer/error.h"

#include <cstring>
#include <new>

namespace resizer {

namespace {

uint64_t words_for_bits(uint32_t n) { return (uint64_t{n} + 31) / 32; }

}  // namespace

void bit_array::resize(uint32_t n) {
  if (n == 0) {
    data_.reset();
    count_ = 0;
    return;
  }
  const uint64_t words = words_for_bits(n);
  if (n != count_ || !data_) {
    std::unique_ptr<uint32_t[]> fresh(new (std::nothrow) uint32_t[words]);
    if (!fresh) throw Error(text_no_memory);
    data_ = std::move(fresh);
  }
  std::memset(data_.get(), 0, words * sizeof(uint32_t));
  count_ = n;
}

void bit_array::set_bit(uint32_t i, bool value) {
  if (i >= count_) throw Error(text_invalid_bitmap_index);
  uint8_t& byte = byte_data()[i / 8];
  const uint8_t bit = static_cast<uint8_t>(1u << (i % 8));
  byte = value ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

void bit_array::set_range(uint32_t first, uint32_t last, uint32_t value) {
  if (first >= last) return;
  if (last > count_) throw Error(text_invalid_bitmap_index);
  const bool on = value != 0;

  // Unaligned head, bit by bit up to the next byte boundary.
  while (first % 8 != 0 && first < last) {
    set_bit(first, on);
    ++first;
  }

  // Whole bytes in between: whole words and then the remaining bytes, which
  // together are (last - first) / 8 bytes from byte first / 8.
  const uint32_t span = last - first;
  if (span > 7) {
    const uint32_t whole_bytes = span / 8;
    std::memset(byte_data() + first / 8, on ? 0xFF : 0x00, whole_bytes);
    first += whole_bytes * 8;
  }

  // Tail.
  while (first < last) {
    set_bit(first, on);
    ++first;
  }
}

bool bit_array::test(uint32_t i) const {
  if (i >= count_) throw Error(text_invalid_bitmap_index);
  return (bytes()[i / 8] >> (i % 8)) & 1u;
}

}  // namespace resizer
