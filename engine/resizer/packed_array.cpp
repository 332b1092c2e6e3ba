/*
 * Sizes, allocates and reads a packed array of fixed-width unsigned values. reset gets the size
 * from packed_array_bytes and zeroes the buffer, which a builder then fills through data(). get
 * reads an element back from one or two little-endian 32-bit words and masks it to the width.
 */
#include "engine/resizer/packed_array.h"

#include "engine/resizer/error.h"

#include <bit>
#include <cstring>
#include <new>

namespace resizer {

uint8_t bit_width(uint32_t value) {
  if (value < 2) return 0;
  return static_cast<uint8_t>(std::bit_width(value) - 1);
}

uint32_t packed_array_bytes(uint32_t count, uint32_t largest) {
  if (count == 0 || largest == 0) return 0;
  // Example: count 10 and largest 5 give a width of 3, so the last element starts at bit 27 and
  // bytes_before_last is 3. The result is (3 + 8) & ~3 = 8 bytes, so the word after the last
  // element's word is also whole.
  const uint64_t last_element_bit = uint64_t{bit_width(largest) + 1u} * (count - 1);
  const uint64_t bytes_before_last = last_element_bit / 8;
  if (bytes_before_last >= 0xFFFFFFF8u) throw Error(text_no_memory);
  return static_cast<uint32_t>((bytes_before_last + 8) & ~uint64_t{3});
}

void packed_array::reset(uint32_t count, uint32_t largest) {
  if (count == 0 || largest == 0) {
    data_.reset();
    byte_size_ = 0;
    mask_ = 0;
    width_ = 0;
    largest_ = 0;
    count_ = count;
    return;
  }
  if (count != count_ || largest != largest_ || !data_) {
    const uint32_t bytes = packed_array_bytes(count, largest);
    std::unique_ptr<uint32_t[]> fresh(new (std::nothrow) uint32_t[bytes / 4]);
    if (!fresh) throw Error(text_no_memory);
    data_ = std::move(fresh);
    byte_size_ = bytes;
    width_ = static_cast<uint8_t>(bit_width(largest) + 1);
    mask_ = static_cast<uint32_t>((uint64_t{1} << width_) - 1);
    largest_ = largest;
    count_ = count;
  }
  std::memset(data_.get(), 0, byte_size_);
}

uint32_t packed_array::word(uint64_t index) const {
  // The stream is little-endian whatever the host's byte order.
  const uint8_t* b = data() + index * 4;
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

uint32_t packed_array::get(uint32_t i) const {
  if (i >= count_) {
    throw Error(count_ == 0 ? text_get_from_empty_array : text_invalid_array_index);
  }
  if (width_ == 0) return 0;
  const uint64_t p = uint64_t{i} * width_;
  const uint32_t shift = static_cast<uint32_t>(p % 32);
  uint32_t value = word(p / 32) >> shift;
  // Example: i = 11 at width 3 gives p = 33, so the value is word 1 shifted right by 1 with word
  // 2's low bit added on top. When the shift is 0 the second word is skipped, since shifting it by
  // 32 is undefined.
  if (shift != 0) value |= word(p / 32 + 1) << (32 - shift);
  return value & mask_;
}

}  // namespace resizer
