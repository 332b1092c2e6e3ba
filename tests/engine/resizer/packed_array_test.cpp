/*
 * Tests packed_array, which holds count values of one bit width back to back in a byte buffer, and
 * the helpers that pick that width and size the buffer. Elements are written through put_element,
 * a bit-by-bit little-endian reference, straight into data() and read back with get. This checks
 * get's word arithmetic against an independent layout.
 */
#include "engine/resizer/packed_array.h"

#include "engine/resizer/error.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using resizer::bit_width;
using resizer::packed_array;
using resizer::packed_array_bytes;

// Yields the text of a resizer::Error thrown by f, or a marker when nothing was thrown; other
// exception types pass through.
std::string thrown_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const resizer::Error& e) {
    return e.text();
  }
  return "nothing thrown";
}

// Writes value as element i of a little-endian bit stream, one bit at a time:
// a reference independent of the array's word arithmetic.
void put_element(uint8_t* data, uint32_t i, uint32_t width, uint32_t value) {
  for (uint32_t b = 0; b < width; ++b) {
    // Stream bit of element i: with width 9, element 1, bit 0 is stream bit 9, stored in byte 1
    // under mask 2.
    const uint64_t bit = uint64_t{i} * width + b;
    const uint8_t m = static_cast<uint8_t>(1u << (bit % 8));
    if ((value >> b) & 1u) {
      data[bit / 8] |= m;
    } else {
      data[bit / 8] &= static_cast<uint8_t>(~m);
    }
  }
}

// 0 and 1 both give 0. The array's width is one more than this for a nonzero largest: 255 gives 7
// here and 8 bits in the array, 256 gives 8 and 9 bits.
TEST(BitWidth, IsTheFloorOfTheBinaryLogarithm) {
  const std::vector<std::pair<uint32_t, uint8_t>> cases = {
      {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {255, 7}, {256, 8}, {0x80000000u, 31}, {0xFFFFFFFFu, 31},
  };
  for (const auto& [value, width] : cases) EXPECT_EQ(bit_width(value), width) << value;
}

TEST(PackedArrayBytes, SizesTheDataForTwoWordReadsOfTheLastElement) {
  struct c {
    uint32_t count, largest, bytes;
  };
  // Each size is the bytes before the last element plus 8, taken down to a multiple of 4. For
  // example, 33 one-bit elements leave 32 bits, so 4 + 8 = 12. 0xFFFFFFFF one-bit elements leave
  // 536870911 bytes, + 8 = 536870919, down to 536870916. A zero count or a zero largest needs no
  // bytes.
  const std::vector<c> cases = {
      {1, 1, 8},
      {0, 5, 0},
      {5, 0, 0},
      {2, 1, 8},
      {33, 1, 12},                   // 32 bits before the last element
      {9, 255, 16},                  // 8-bit elements: 64 bits before the last
      {9, 256, 16},                  // 9-bit elements: 72 bits -> 9 + 8 = 17 -> 16
      {0xFFFFFFFFu, 1, 536870916u},  // the largest count at one bit per element
      {0xFFFFFFF8u, 255, 0xFFFFFFFCu},
  };
  for (const c& k : cases) {
    EXPECT_EQ(packed_array_bytes(k.count, k.largest), k.bytes) << k.count << ", " << k.largest;
  }
}

TEST(PackedArrayBytes, DataBeyondThirtyTwoBitsIsOutOfMemory) {
  // 0xFFFFFFF9 eight-bit elements leave 0xFFFFFFF8 bytes before the last one, and adding 8 reaches
  // 2^32, past what 32 bits hold.
  EXPECT_EQ(thrown_text([] { packed_array_bytes(0xFFFFFFF9u, 255); }), resizer::text_no_memory);
  EXPECT_EQ(thrown_text([] { packed_array_bytes(0xFFFFFFFFu, 0xFFFFFFFFu); }), resizer::text_no_memory);
}

class PackedArrayWidth : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PackedArrayWidth, ElementsReadBackAcrossWordBoundaries) {
  const uint32_t width = GetParam();
  const uint32_t largest = width == 1 ? 1 : 1u << (width - 1);
  constexpr uint32_t count = 97;  // many straddles for every width that does not divide 32

  packed_array a;
  a.reset(count, largest);
  ASSERT_EQ(a.width(), width);
  // Width 32 is handled apart because 1u << 32 is undefined.
  ASSERT_EQ(a.mask(), width == 32 ? 0xFFFFFFFFu : (1u << width) - 1);
  ASSERT_EQ(a.byte_size(), packed_array_bytes(count, largest));

  std::vector<uint32_t> values(count);
  uint32_t seed = 0x9E3779B9u * width;
  for (uint32_t i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Every seventh element is all ones and every eleventh is zero, so both extremes land at many
    // bit offsets.
    values[i] = (i % 7 == 0) ? a.mask() : (i % 11 == 0) ? 0 : (seed & a.mask());
    put_element(a.data(), i, width, values[i]);
  }
  for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(a.get(i), values[i]) << "element " << i;

  // The same pair again clears the data in place.
  a.reset(count, largest);
  for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(a.get(i), 0u) << "element " << i;
}

// Range excludes its end, which gives widths 1 to 32.
INSTANTIATE_TEST_SUITE_P(Widths1To32, PackedArrayWidth, ::testing::Range(1u, 33u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return "width" + std::to_string(info.param);
                         });

TEST(PackedArray, ValuesUpTo255Take8BitsAndUpTo256Take9) {
  packed_array a;
  a.reset(10, 255);
  EXPECT_EQ(a.width(), 8);
  a.reset(10, 256);
  EXPECT_EQ(a.width(), 9);
  EXPECT_EQ(a.largest(), 256u);
}

TEST(PackedArray, LargestZeroReadsZeroForEveryIndexBelowTheCount) {
  packed_array a;
  a.reset(4, 100);
  put_element(a.data(), 1, a.width(), 77);
  // Largest 0 frees the buffer, yet get still checks the index against the count of 7.
  a.reset(7, 0);
  EXPECT_EQ(a.size(), 7u);
  EXPECT_EQ(a.width(), 0);
  EXPECT_EQ(a.mask(), 0u);
  EXPECT_EQ(a.data(), nullptr);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(a.get(i), 0u);
  EXPECT_EQ(thrown_text([&] { a.get(7); }), resizer::text_invalid_array_index);
}

TEST(PackedArray, OutOfRangeGetsNameTheEmptyArrayOrTheIndex) {
  packed_array a;
  EXPECT_EQ(thrown_text([&] { a.get(0); }), resizer::text_get_from_empty_array);
  a.reset(3, 9);
  EXPECT_EQ(thrown_text([&] { a.get(3); }), resizer::text_invalid_array_index);
  EXPECT_EQ(thrown_text([&] { a.get(0xFFFFFFFFu); }), resizer::text_invalid_array_index);
  a.reset(0, 9);
  EXPECT_EQ(thrown_text([&] { a.get(0); }), resizer::text_get_from_empty_array);
}

TEST(PackedArray, AResetThatCannotBeSizedLeavesTheArrayAsItWas) {
  packed_array a;
  a.reset(5, 1000);
  // 1000 needs 10 bits; 999 in the last element shows whether the failed reset touched the buffer.
  put_element(a.data(), 4, a.width(), 999);
  EXPECT_EQ(thrown_text([&] { a.reset(0xFFFFFFFFu, 0xFFFFFFFFu); }), resizer::text_no_memory);
  EXPECT_EQ(a.size(), 5u);
  EXPECT_EQ(a.largest(), 1000u);
  EXPECT_EQ(a.get(4), 999u);
}

}  // namespace
