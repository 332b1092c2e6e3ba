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

// A read of many mebibytes is digested in parts on threads of its own: each
// piece comes out as it does read a sector at a time, from the end down,
// whichever part its sectors fell in, and still fails on one byte changed
// at either end of it.
TEST(source_digests, DigestALongReadAsOneSectorAtATime) {
  constexpr uint32_t count = 40000;  // 39 whole pieces and one of 64 sectors
  const std::vector<uint8_t> data = sectors(0, count);
  source_digests long_reads(count, sector_bytes, {0, 5000});
  long_reads.source_read(700, count - 700, data.data() + 700 * sector_bytes);
  long_reads.source_read(0, 700, data.data());
  source_digests one_by_one(count, sector_bytes, {0, 5000});
  for (uint32_t at = count; at-- > 0;) one_by_one.source_read(at, 1, data.data() + size_t(at) * sector_bytes);
  ASSERT_EQ(long_reads.pieces(), 40u);
  for (uint32_t piece = 0; piece < long_reads.pieces(); ++piece) {
    SCOPED_TRACE(piece);
    uint32_t from = 0, to = 0, single_from = 0, single_to = 0;
    ASSERT_TRUE(long_reads.read_run(piece, from, to));
    ASSERT_TRUE(one_by_one.read_run(piece, single_from, single_to));
    EXPECT_EQ(from, long_reads.piece_first(piece));
    EXPECT_EQ(to - from, long_reads.piece_count(piece));
    EXPECT_EQ(from, single_from);
    EXPECT_EQ(to, single_to);
    const uint8_t* held = data.data() + size_t(from) * sector_bytes;
    EXPECT_TRUE(long_reads.holds(piece, held));
    EXPECT_TRUE(one_by_one.holds(piece, held));
    std::vector<uint8_t> changed(held, held + size_t(to - from) * sector_bytes);
    changed[sector_bytes + 1] ^= 1;
    EXPECT_FALSE(long_reads.holds(piece, changed.data()));
    changed[sector_bytes + 1] ^= 1;
    changed.back() ^= 1;
    EXPECT_FALSE(long_reads.holds(piece, changed.data()));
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
