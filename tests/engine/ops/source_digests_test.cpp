// The digests a move over its own sectors keeps of its source, from the
// data mover's read: a piece is found again whatever order the copy read it
// in, data found at another offset than its own or changed in one byte
// does not pass, a piece read in part is judged over the part read, a
// piece read otherwise than once a sector tells nothing, and the sectors
// the data mover refits count for nothing.
#include "engine/ops/source_digests.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t sector_bytes = 512;

// count sectors of distinct bytes, sector i first.
std::vector<uint8_t> sectors(uint32_t first, uint32_t count, uint32_t size = sector_bytes) {
  std::vector<uint8_t> bytes(size_t(count) * size);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i / size + first) * 131 + i * 7);
  return bytes;
}

TEST(source_digests, PiecesAreOfHalfAMebibyteAtLeastAndNoMoreThanSixtyFiveThousand) {
  const source_digests small(5000, sector_bytes, {});
  EXPECT_EQ(small.pieces(), 5u);
  EXPECT_EQ(small.piece_count(4), 5000u - 4 * 1024);
  const source_digests large(UINT32_MAX, sector_bytes, {});
  EXPECT_EQ(large.pieces(), 65536u);
  EXPECT_EQ(large.piece_first(1), 65536u);
  EXPECT_EQ(large.piece_count(65535), 65535u);
  const source_digests wide(5000, 4096, {});
  EXPECT_EQ(wide.pieces(), 40u);
}

TEST(source_digests, FindAPieceReadInAnyOrderAndNothingElse) {
  source_digests digests(3000, sector_bytes, {});
  const std::vector<uint8_t> data = sectors(0, 3000);
  // The copy reads from the end down, in runs that cross the pieces.
  digests.source_read(1500, 1500, data.data() + 1500 * sector_bytes);
  digests.source_read(0, 1500, data.data());
  for (uint32_t piece = 0; piece < digests.pieces(); ++piece) {
    uint32_t from = 0, to = 0;
    ASSERT_TRUE(digests.read_run(piece, from, to));
    EXPECT_EQ(from, digests.piece_first(piece));
    EXPECT_EQ(to - from, digests.piece_count(piece));
    const uint8_t* held = data.data() + size_t(from) * sector_bytes;
    EXPECT_TRUE(digests.holds(piece, held));
    // One byte changed, or the piece's data one sector on.
    std::vector<uint8_t> changed(held, held + size_t(to - from) * sector_bytes);
    changed[700] ^= 1;
    EXPECT_FALSE(digests.holds(piece, changed.data()));
    const std::vector<uint8_t> shifted = sectors(from + 1, to - from);
    EXPECT_FALSE(digests.holds(piece, shifted.data()));
  }
}

TEST(source_digests, JudgeAPieceReadInPartOverThePartRead) {
  source_digests digests(2048, sector_bytes, {});
  const std::vector<uint8_t> data = sectors(0, 2048);
  digests.source_read(1500, 548, data.data() + 1500 * sector_bytes);
  uint32_t from = 0, to = 0;
  ASSERT_TRUE(digests.read_run(0, from, to));
  EXPECT_EQ(from, to);
  ASSERT_TRUE(digests.read_run(1, from, to));
  EXPECT_EQ(from, 1500u);
  EXPECT_EQ(to, 2048u);
  EXPECT_TRUE(digests.holds(1, data.data() + 1500 * sector_bytes));
  EXPECT_FALSE(digests.holds(1, data.data() + 1024 * sector_bytes));
}

TEST(source_digests, TellNothingOfAPieceReadTwice) {
  source_digests digests(1024, sector_bytes, {});
  const std::vector<uint8_t> data = sectors(0, 1024);
  digests.source_read(0, 1024, data.data());
  digests.source_read(10, 1, data.data() + 10 * sector_bytes);
  uint32_t from = 0, to = 0;
  EXPECT_FALSE(digests.read_run(0, from, to));
  EXPECT_FALSE(digests.holds(0, data.data()));
}

TEST(source_digests, CountTheSectorsLeftOutForNothing) {
  source_digests digests(1024, sector_bytes, {0, 63});
  const std::vector<uint8_t> data = sectors(0, 1024);
  digests.source_read(0, 1024, data.data());
  std::vector<uint8_t> refitted = data;
  refitted[3] ^= 0xFF;
  refitted[63 * sector_bytes + 28] ^= 0xFF;
  EXPECT_TRUE(digests.holds(0, refitted.data()));
  refitted[64 * sector_bytes] ^= 0xFF;
  EXPECT_FALSE(digests.holds(0, refitted.data()));
  EXPECT_TRUE(digests.left_out(63));
  EXPECT_FALSE(digests.left_out(64));
}

}  // namespace
