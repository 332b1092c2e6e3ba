// Positions and blocks in an opened range, on image drives of two sector
// sizes: the steps that cross sector ends and the range's bounds, and the
// block sizes.
#include "editor/core/disk_position.h"

#include "editor/support/editor_fixture.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Offsets below zero count from the sector's end: -1 is its last byte.
struct spot {
  uint32_t sector;
  int64_t offset;
  // Pane and nibble default to the hex pane's high nibble, which every case that leaves them out
  // starts and ends on; make passes them to init unchanged.
  uint8_t pane = PANE_HEX;
  uint8_t nibble = NIBBLE_HIGH;
};

// Each kind maps to one disk_position call in the switch below: advance, next_byte and next_nibble
// are bounded by the range's last sector, retreat and prev_nibble by its first.
enum class step { advance, retreat, next_byte, next_nibble, prev_nibble };

struct step_case {
  const char* what;
  spot from;
  step op;
  // Resolved the same way as offsets, so -1 becomes 511 on 512-byte sectors and "advance to the
  // sector's last byte" moves from offset 0 to 511.
  int64_t n;  // bytes (below zero: from the sector size)
  bool moves;
  spot to;  // where the position ends; equal to from when refused
};

// The opened range is sectors 2..4.
constexpr uint32_t first = 2, last = 4;

// End-relative offsets let one table serve both sector sizes. For "advance over the end by more"
// at 512 bytes, 510 + 5 = 515, which is 3 past sector 3's end, so sector 4 offset 3. "advance from
// inside the last sector over its end" gives 509 + 3 = 512, beyond sector 4's last byte, and the
// whole step is refused rather than cut short.
const step_case step_cases[] = {
    {"advance inside a sector", {3, 0}, step::advance, 1, true, {3, 1}},
    {"advance to the sector's last byte", {3, 0}, step::advance, -1, true, {3, -1}},
    {"advance over the sector end", {3, -1}, step::advance, 1, true, {4, 0}},
    {"advance over the end by more", {3, -2}, step::advance, 5, true, {4, 3}},
    {"advance past the last byte of the range", {4, -1}, step::advance, 1, false, {4, -1}},
    {"advance from inside the last sector over its end", {4, -3}, step::advance, 3, false, {4, -3}},
    {"advance by nothing", {3, 7}, step::advance, 0, false, {3, 7}},
    {"retreat inside a sector", {3, 1}, step::retreat, 1, true, {3, 0}},
    {"retreat over the sector start", {3, 0}, step::retreat, 1, true, {2, -1}},
    {"retreat over the start by more", {3, 2}, step::retreat, 5, true, {2, -3}},
    {"retreat before the range", {2, 0}, step::retreat, 1, false, {2, 0}},
    {"retreat by nothing", {3, 7}, step::retreat, 0, false, {3, 7}},
    {"next byte over the sector end", {2, -1}, step::next_byte, 0, true, {3, 0}},
    {"next byte at the range's end", {4, -1}, step::next_byte, 0, false, {4, -1}},
    {"high nibble to low", {3, 5, PANE_HEX, NIBBLE_HIGH}, step::next_nibble, 0, true, {3, 5, PANE_HEX, NIBBLE_LOW}},
    {"low nibble to the next byte's high",
     {3, -1, PANE_HEX, NIBBLE_LOW},
     step::next_nibble,
     0,
     true,
     {4, 0, PANE_HEX, NIBBLE_HIGH}},
    {"low nibble of the range's last byte",
     {4, -1, PANE_HEX, NIBBLE_LOW},
     step::next_nibble,
     0,
     false,
     {4, -1, PANE_HEX, NIBBLE_LOW}},
    {"character pane steps whole bytes",
     {3, 5, PANE_CHAR, NIBBLE_LOW},
     step::next_nibble,
     0,
     true,
     {3, 6, PANE_CHAR, NIBBLE_LOW}},
    {"low nibble back to high",
     {3, 5, PANE_HEX, NIBBLE_LOW},
     step::prev_nibble,
     0,
     true,
     {3, 5, PANE_HEX, NIBBLE_HIGH}},
    {"high nibble back to the previous sector's last low",
     {3, 0, PANE_HEX, NIBBLE_HIGH},
     step::prev_nibble,
     0,
     true,
     {2, -1, PANE_HEX, NIBBLE_LOW}},
    {"high nibble of the range's first byte",
     {2, 0, PANE_HEX, NIBBLE_HIGH},
     step::prev_nibble,
     0,
     false,
     {2, 0, PANE_HEX, NIBBLE_HIGH}},
    {"character pane back over the sector start",
     {3, 0, PANE_CHAR, NIBBLE_HIGH},
     step::prev_nibble,
     0,
     true,
     {2, -1, PANE_CHAR, NIBBLE_HIGH}},
};

class disk_position_steps : public testing::TestWithParam<uint32_t> {
 protected:
  // The query sets the drive's sector size, checked below. 16 * 4096 bytes is 128 sectors of 512
  // or 16 of 4096, and either way sectors 2..4 lie inside.
  disk_position_steps() : drives({"disk.img?sector=" + std::to_string(GetParam())}, 16 * 4096) {}
  // A negative offset counts back from the parameter's sector size (-1 is 511 or 4095). Any other
  // offset is kept as it is.
  uint32_t resolve(int64_t offset) const { return uint32_t(offset < 0 ? int64_t(GetParam()) + offset : offset); }
  // Used both for the start and for the expected end, so both sides go through the same resolution
  // and the same init.
  disk_position make(const spot& s) {
    disk_position p;
    p.init(drives.disk(1), s.sector, resolve(s.offset), s.pane, s.nibble);
    return p;
  }
  image_drives drives;
};

TEST_P(disk_position_steps, StepsCrossSectorEndsButNeverLeaveTheRange) {
  ASSERT_EQ(drives.disk(1)->sector_size, GetParam());
  for (const step_case& c : step_cases) {
    SCOPED_TRACE(c.what);
    // A fresh position for each case keeps the cases independent of one another.
    disk_position p = make(c.from);
    const uint32_t n = resolve(c.n);
    bool moved = false;
    switch (c.op) {
      case step::advance: moved = p.advance(n, last); break;
      case step::retreat: moved = p.retreat(n, first); break;
      case step::next_byte: moved = p.nextByte(last); break;
      case step::next_nibble: moved = p.nextNibble(last); break;
      case step::prev_nibble: moved = p.prevNibble(first); break;
    }
    EXPECT_EQ(moved, c.moves);
    const disk_position want = make(c.to);
    EXPECT_EQ(p.sector, want.sector);
    EXPECT_EQ(p.offset, want.offset);
    EXPECT_EQ(p.pane, want.pane);
    EXPECT_EQ(p.nibble, want.nibble);
    // Every step remembers where it started, also a refused one.
    const disk_position start = make(c.from);
    EXPECT_EQ(p.previousSector, start.sector);
    EXPECT_EQ(p.previousOffset, start.offset);
    EXPECT_EQ(p.previousPane, start.pane);
    EXPECT_EQ(p.previousNibble, start.nibble);
  }
}

TEST_P(disk_position_steps, BlockSizesAndTheSectorAfter) {
  const uint64_t S = GetParam();
  struct block_case {
    spot from, to;
    uint64_t bytes;
  };
  // byteCount counts inclusively from the remembered position to the current one. For {2,10} to
  // {4,9} that is (S - 10) + S + 10 = 2S.
  const block_case blocks[] = {
      {{3, 5}, {3, 5}, 1},
      {{3, 0}, {3, -1}, S},
      {{2, -1}, {3, 0}, 2},
      {{2, 0}, {4, -1}, 3 * S},
      {{2, 10}, {4, 9}, 2 * S},
      // Previous after current: no bytes, never a wrapped count.
      {{3, 6}, {3, 5}, 0},
      {{3, -1}, {3, 0}, 0},
      {{4, 0}, {2, -1}, 0},
  };
  for (const block_case& b : blocks) {
    disk_position block = make(b.from);
    block.moveTo(make(b.to));
    EXPECT_EQ(block.byteCount(), b.bytes) << b.from.sector << ":" << b.from.offset;
  }
  struct after_case {
    spot at;
    uint64_t n;
    uint64_t sector;
  };
  // The expected sector is sector + (offset + n - 1) / S, with the current byte counted as the
  // first. For {3,1} and n = 3S, (1 + 3S - 1) / S = 3 gives sector 6. For {0xFFFFFFFF,-1} and n =
  // 2, (S - 1 + 1) / S = 1 reaches 0x100000000, which does not fit in 32 bits.
  const after_case afters[] = {
      {{3, 0}, 1, 3},
      {{3, -1}, 1, 3},
      {{3, -1}, 2, 4},
      {{3, 0}, S, 3},
      {{3, 0}, S + 1, 4},
      {{3, 1}, 3 * S, 6},
      // Computed in 64 bits: the byte after the last 32-bit sector.
      {{0xFFFFFFFFu, -1}, 2, 0x100000000ull},
      {{0xFFFFFFF0u, 0}, uint64_t(1) << 40, 0xFFFFFFF0ull + (uint64_t(1) << 40) / S - 1},
  };
  for (const after_case& a : afters)
    EXPECT_EQ(make(a.at).sectorAfter(a.n), a.sector) << a.at.sector << ":" << a.at.offset << "+" << a.n;
}

// Each TEST_P of the suite runs once per sector size.
INSTANTIATE_TEST_SUITE_P(sector_sizes, disk_position_steps, testing::Values(512u, 4096u));

TEST(disk_position, MovesRememberTheOldValuesAndSwapExchangesThem) {
  // With a null disk, this test checks only moveTo, swap and togglePane, none of which need the
  // drive's sector size.
  disk_position p;
  p.init(nullptr, 7, 20, PANE_CHAR, NIBBLE_LOW);
  disk_position target;
  target.init(nullptr, 9, 3, PANE_HEX, NIBBLE_HIGH);
  p.moveTo(target);
  EXPECT_EQ(p.sector, 9u);
  EXPECT_EQ(p.offset, 3u);
  EXPECT_EQ(p.pane, PANE_HEX);
  EXPECT_EQ(p.nibble, NIBBLE_HIGH);
  EXPECT_EQ(p.previousSector, 7u);
  EXPECT_EQ(p.previousOffset, 20u);
  EXPECT_EQ(p.previousPane, PANE_CHAR);
  EXPECT_EQ(p.previousNibble, NIBBLE_LOW);
  // swap exchanges the current and remembered places whole, pane and nibble included.
  p.swap();
  EXPECT_EQ(p.sector, 7u);
  EXPECT_EQ(p.offset, 20u);
  EXPECT_EQ(p.pane, PANE_CHAR);
  EXPECT_EQ(p.nibble, NIBBLE_LOW);
  EXPECT_EQ(p.previousSector, 9u);
  EXPECT_EQ(p.previousOffset, 3u);
  // togglePane first stores the current place as previous, so previousSector goes from 9 back to
  // 7. Only the pane changes, and the nibble stays low.
  p.togglePane();
  EXPECT_EQ(p.pane, PANE_HEX);
  EXPECT_EQ(p.nibble, NIBBLE_LOW);
  EXPECT_EQ(p.previousPane, PANE_CHAR);
  EXPECT_EQ(p.previousSector, 7u);
  // Moving to itself keeps the place and remembers it.
  p.moveTo(p);
  EXPECT_EQ(p.sector, 7u);
  EXPECT_EQ(p.previousSector, 7u);
  EXPECT_EQ(p.previousPane, PANE_HEX);
}

}  // namespace
