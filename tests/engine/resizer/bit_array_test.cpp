/*
 * Tests resizer::bit_array: resizing, the byte layout of bits, setting half-open ranges and range
 * checks. Results are compared bit by bit against a std::vector<bool> built alongside the array,
 * over a repeatable mixed pattern so that both setting and clearing show. Out-of-range calls must
 * throw a resizer::Error with text_invalid_bitmap_index and leave the bits as they were.
 */
#include "engine/resizer/bit_array.h"

#include "engine/resizer/error.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using resizer::bit_array;

std::vector<bool> bits_of(const bit_array& a) {
  std::vector<bool> out(a.size());
  for (uint32_t i = 0; i < a.size(); ++i) out[i] = a.test(i);
  return out;
}

// A repeatable mix of set and clear bits, so that both directions show.
void fill_pattern(bit_array& a, std::vector<bool>& expected) {
  expected.assign(a.size(), false);
  for (uint32_t i = 0; i < a.size(); ++i) {
    // For example, bits 0, 3 and 5 come out set, since 0, 21 and 36 are multiples of 3, while bits
    // 1 and 2 stay clear.
    const bool on = (i * 7 + i / 5) % 3 == 0;
    // Each bit goes in as a one-bit range, so the background never depends on the multi-word paths
    // under test.
    a.set_range(i, i + 1, on);
    expected[i] = on;
  }
}

// Only resizer::Error is caught; any other exception leaves the test, and no throw yields the text
// "nothing thrown".
std::string thrown_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const resizer::Error& e) {
    return e.text();
  }
  return "nothing thrown";
}

TEST(BitArray, ResizeToThirtyThreeClearsBothWords) {
  bit_array a;
  a.resize(33);
  a.set_range(0, 33, 1);
  a.resize(33);  // same size: the words are cleared, not kept
  ASSERT_EQ(a.size(), 33u);
  ASSERT_NE(a.bytes(), nullptr);
  // 33 bits take two 32-bit words, so all 8 bytes must read back as zero.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.bytes()[i], 0) << "byte " << i;

  a.resize(64);
  EXPECT_EQ(a.size(), 64u);
  EXPECT_FALSE(a.test(63));
  // An array resized to zero hands back a null byte pointer.
  a.resize(0);
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(a.bytes(), nullptr);
}

TEST(BitArray, BitIOfTheArrayIsBitIMod8OfByteIDiv8) {
  bit_array a;
  a.resize(40);
  // Bit 9 lands in byte 1 as 0x02; bits 31 and 32 land as 0x80 in byte 3 and 0x01 in byte 4.
  a.set_range(9, 10, 1);
  a.set_range(31, 33, 1);
  EXPECT_EQ(a.bytes()[0], 0x00);
  EXPECT_EQ(a.bytes()[1], 0x02);
  EXPECT_EQ(a.bytes()[3], 0x80);
  EXPECT_EQ(a.bytes()[4], 0x01);
}

struct range_case {
  uint32_t first, last, value;
  std::vector<int> bytes_touched;  // bytes that may change; all others must not
};

TEST(BitArray, SetRangeChangesOnlyTheBitsOfTheRange) {
  const std::vector<range_case> cases = {
      {0, 0, 1, {}},
      {5, 13, 1, {0, 1}},
      {0, 8, 1, {0}},
      {7, 9, 1, {0, 1}},
      {8, 72, 1, {1, 2, 3, 4, 5, 6, 7, 8}},  // whole words and bytes in between
      {3, 99, 2, {}},                        // any non-zero value sets
      {13, 5, 1, {}},                        // reversed range: nothing
  };
  for (const range_case& c : cases) {
    bit_array a;
    a.resize(100);
    a.set_range(c.first, c.last, c.value);
    for (uint32_t i = 0; i < 100; ++i) {
      // Ranges are half-open, so bit c.last itself is never set.
      const bool inside = i >= c.first && i < c.last;
      EXPECT_EQ(a.test(i), inside) << c.first << ".." << c.last << " bit " << i;
    }
    // An empty list skips the byte check; the 13 bytes scanned hold all 100 bits.
    if (!c.bytes_touched.empty()) {
      for (int b = 0; b < 13; ++b) {
        bool may = false;
        for (int t : c.bytes_touched) may = may || t == b;
        if (!may) {
          EXPECT_EQ(a.bytes()[b], 0) << c.first << ".." << c.last << " byte " << b;
        }
      }
    }
  }
}

TEST(BitArray, EveryRangeOfASeventyBitArrayMatchesBitByBitSetting) {
  // Exhausts head, middle and tail splits over word and byte boundaries, in
  // both directions, over a background of mixed bits.
  constexpr uint32_t n = 70;
  for (uint32_t value = 0; value < 2; ++value) {
    for (uint32_t first = 0; first <= n; ++first) {
      // 2556 ranges for each value, empty ones included.
      for (uint32_t last = first; last <= n; ++last) {
        bit_array a;
        a.resize(n);
        std::vector<bool> expected;
        fill_pattern(a, expected);
        a.set_range(first, last, value);
        for (uint32_t i = first; i < last; ++i) expected[i] = value != 0;
        ASSERT_EQ(bits_of(a), expected) << "range " << first << ".." << last << " value " << value;
      }
    }
  }
}

TEST(BitArray, RangePastTheEndFailsBeforeChangingAnything) {
  bit_array a;
  a.resize(50);
  std::vector<bool> before;
  fill_pattern(a, before);
  EXPECT_EQ(thrown_text([&] { a.set_range(3, 51, 1); }), resizer::text_invalid_bitmap_index);
  EXPECT_EQ(thrown_text([&] { a.set_range(0, 51, 0); }), resizer::text_invalid_bitmap_index);
  // The failed calls must have left the earlier pattern intact.
  EXPECT_EQ(bits_of(a), before);
  // A 50-bit array has valid indices 0 to 49.
  EXPECT_EQ(thrown_text([&] { a.test(50); }), resizer::text_invalid_bitmap_index);
  EXPECT_EQ(resizer::error_code_of(resizer::text_invalid_bitmap_index), ERR_INTERNAL);

  bit_array empty;
  EXPECT_EQ(thrown_text([&] { empty.set_range(0, 1, 1); }), resizer::text_invalid_bitmap_index);
  empty.set_range(0, 0, 1);  // an empty range is fine even on an empty array
}

}  // namespace
