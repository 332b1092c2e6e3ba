/*
 * Tests the CHS helpers: conversion between sector numbers and cylinder/head/sector positions, the
 * 3-byte packed form used in partition entries, per-disk limits with clamped packing, lba_step's
 * moves, and ranges_overlap. A chs value also serves as a geometry, with sector holding sectors
 * per track and head and cylinder holding the highest head and cylinder, as geometry_of and
 * position spell out. to_lba, to_chs and packed wrap the out-parameter calls so results compare
 * directly, and geometry_disk supplies a stddisk for the disk-based helpers. The last test
 * partitions a real image with sfdisk and checks its entry CHS bytes against these helpers.
 */
#include "engine/ptable/chs.h"

#include "engine/model/disk.h"
#include "engine/support/tool_run.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr chs geometry_of(uint8_t sectors_per_track, uint8_t highest_head, uint32_t highest_cylinder) {
  return chs{sectors_per_track, highest_head, highest_cylinder};
}

// Takes cylinder, head, sector in reading order and stores them in chs's sector, head, cylinder
// field order.
constexpr chs position(uint32_t cylinder, uint8_t head, uint8_t sector) { return chs{sector, head, cylinder}; }

// A geometry as a test name: sectors per track, highest head, highest cylinder.
std::string geometry_name(const chs& g) {
  return "spt" + std::to_string(g.sector) + "_heads0to" + std::to_string(g.head) + "_cyls0to" +
         std::to_string(g.cylinder);
}

// A position as part of a test name.
std::string position_name(const chs& c) {
  return "C" + std::to_string(c.cylinder) + "H" + std::to_string(c.head) + "S" + std::to_string(c.sector);
}

std::string describe(const chs& c) {
  return "C" + std::to_string(c.cylinder) + "/H" + std::to_string(c.head) + "/S" + std::to_string(c.sector);
}

uint32_t to_lba(const chs& pos, const chs& geometry) {
  // Prefilled with a sentinel so that a conversion which leaves out unwritten still shows up as a
  // mismatch.
  uint32_t out = 0xDEADBEEF;
  chs_to_lba(out, pos, geometry);
  return out;
}

chs to_chs(uint32_t lba, const chs& geometry) {
  // Prefilled with 0xAA bytes for the same reason; ZeroSectorsPerTrack expects the call to
  // overwrite them with zeros.
  chs out{0xAA, 0xAA, 0xAAAAAAAA};
  lba_to_chs(out, lba, geometry);
  return out;
}

std::array<uint8_t, 3> packed(const chs& pos) {
  std::array<uint8_t, 3> bytes{};
  chs_pack(bytes.data(), pos);
  return bytes;
}

// A disk with only a geometry and a size; its sectors are never read.
class geometry_disk : public stddisk {
 public:
  geometry_disk(uint8_t sectors_per_track, uint8_t highest_head, uint32_t highest_cylinder, uint32_t last) {
    geometry = chs{sectors_per_track, highest_head, highest_cylinder};
    last_sector = last;
  }
  // Every sector read fails, so these disks can only answer questions about geometry and size.
  bool raw_transfer(int, uint32_t, void*, uint32_t, uint32_t&) override { return false; }
};

// ---------------------------------------------------------------------------
// Conversions

TEST(ChsConversion, SecondTrackOfStandardGeometryStartsAtHeadOne) {
  // 63 sectors on 255 heads make 16065 sectors per cylinder, so LBA 63 is the first sector of head
  // 1 and 16064 the last sector of cylinder 0.
  const chs g = geometry_of(63, 254, 1023);
  EXPECT_EQ(to_chs(63, g), position(0, 1, 1));
  EXPECT_EQ(to_lba(position(0, 1, 1), g), 63u);
  EXPECT_EQ(to_chs(0, g), position(0, 0, 1));
  EXPECT_EQ(to_chs(16065, g), position(1, 0, 1));
  EXPECT_EQ(to_chs(16064, g), position(0, 254, 63));
}

class ChsRoundTrip : public ::testing::TestWithParam<chs> {};

TEST_P(ChsRoundTrip, EveryPositionOfTheFirstAndLastCylindersRoundTrips) {
  const chs g = GetParam();
  const uint64_t per_cylinder = uint64_t(g.sector) * (g.head + 1);
  // Cylinder 1 also covers the carry from cylinder 0's last head; every head and sector of each
  // listed cylinder is tried.
  for (uint32_t cylinder : {0u, 1u, g.cylinder}) {
    for (unsigned head = 0; head <= g.head; ++head) {
      for (unsigned sector = 1; sector <= g.sector; ++sector) {
        const chs pos = position(cylinder, uint8_t(head), uint8_t(sector));
        ASSERT_TRUE(chs_fits(pos, g)) << describe(pos);
        const uint32_t lba = to_lba(pos, g);
        // Computed in 64 bits: on 63/254/267349 the last cylinder starts at 267349 * 16065 =
        // 4294961685 and ends past 2^32, so lba is compared with the truncated value and converted
        // back only where exact fits in 32 bits.
        const uint64_t exact = cylinder * per_cylinder + head * g.sector + sector - 1;
        ASSERT_EQ(lba, uint32_t(exact)) << describe(pos);
        if (exact <= UINT32_MAX) {
          ASSERT_EQ(to_chs(lba, g), pos) << describe(pos);
        }
      }
    }
  }
}

TEST_P(ChsRoundTrip, SampledSectorNumbersRoundTrip) {
  const chs g = GetParam();
  const uint64_t per_cylinder = uint64_t(g.sector) * (g.head + 1);
  // Last sector of the geometry, capped at UINT32_MAX when the geometry holds more than 2^32
  // sectors.
  const uint64_t last = std::min<uint64_t>(per_cylinder * (uint64_t(g.cylinder) + 1) - 1, UINT32_MAX);
  // The step gives about 5000 samples whatever the size; for 17/3/977 the geometry has 68 * 978 =
  // 66504 sectors, so last is 66503 and the step is 1 + 13 = 14.
  for (uint64_t lba = 0; lba <= last; lba += 1 + last / 5003) {
    const chs pos = to_chs(uint32_t(lba), g);
    ASSERT_TRUE(chs_fits(pos, g)) << lba << " -> " << describe(pos);
    ASSERT_EQ(to_lba(pos, g), uint32_t(lba)) << describe(pos);
  }
  // The stride seldom lands on last itself, so the final sector gets its own check.
  const chs pos = to_chs(uint32_t(last), g);
  EXPECT_EQ(to_lba(pos, g), uint32_t(last));
}

// Ranges from one sector on one head up to 255 sectors on 256 heads; 63/254/267349 holds more
// sectors than 32 bits can number.
INSTANTIATE_TEST_SUITE_P(Geometries, ChsRoundTrip,
                         ::testing::Values(geometry_of(63, 254, 1023), geometry_of(63, 15, 4095),
                                           geometry_of(32, 63, 2000), geometry_of(1, 0, 70000), geometry_of(17, 3, 977),
                                           geometry_of(255, 255, 65000), geometry_of(63, 254, 267349)),
                         [](const testing::TestParamInfo<chs>& info) { return geometry_name(info.param); });

// The all-zero result has sector 0, which fits no geometry, so chs_fits exposes the failed
// conversion.
TEST(ChsConversion, ZeroSectorsPerTrackGivesAPositionThatFitsNothing) {
  const chs out = to_chs(1234, geometry_of(0, 254, 1023));
  EXPECT_EQ(out, chs{});
  EXPECT_FALSE(chs_fits(out, geometry_of(63, 254, 1023)));
}

TEST(ChsConversion, ToLbaKeepsThirtyTwoBitsOfLargeResults) {
  const chs g = geometry_of(63, 254, 0xFFFFFFFF);
  struct row {
    chs pos;
    uint32_t expected;
  };
  // The last row lands exactly on the largest 32-bit sector: 267349 * 16065 + 89 * 63 + 4 - 1 =
  // 4294967295.
  const row rows[] = {
      // 300000 * 16065 = 4819500000, one turn of 2^32 above 524532704.
      {position(300000, 0, 1), 524532704u},
      {position(0xFFFFFFFF, 254, 63), uint32_t(0xFFFFFFFFull * 16065 + 16064)},
      // Sector 0 is not a position, but must not go through signed arithmetic.
      {position(0, 0, 0), 0xFFFFFFFFu},
      {position(267349, 89, 4), 0xFFFFFFFFu},
  };
  for (const row& r : rows) EXPECT_EQ(to_lba(r.pos, g), r.expected) << describe(r.pos);
}

TEST(ChsFits, EachFieldIsCheckedAgainstItsLimit) {
  // Valid fields here are sector 1..63, head 0..15 and cylinder 0..500; each failing row breaks
  // exactly one of them.
  const chs g = geometry_of(63, 15, 500);
  struct row {
    chs pos;
    bool fits;
  };
  const row rows[] = {
      {position(0, 0, 1), true},   {position(500, 15, 63), true}, {position(0, 0, 0), false},
      {position(0, 0, 64), false}, {position(0, 16, 1), false},   {position(501, 0, 1), false},
  };
  for (const row& r : rows) EXPECT_EQ(chs_fits(r.pos, g), r.fits) << describe(r.pos);
}

// ---------------------------------------------------------------------------
// Packed form

TEST(ChsPack, TwelveBitCylinderOnSixteenHeads) {
  // 2000 is 0x7D0: cylinder bits 10-11 (01) sit above the head in the first byte, bits 8-9 (11)
  // above the sector in the second, and the low eight bits 0xD0 fill the third; unpacking without
  // large heads reads the 12-bit cylinder back.
  const auto bytes = packed(position(2000, 5, 17));
  EXPECT_EQ(bytes[0] >> 6, 0b01);
  EXPECT_EQ(bytes[0] & 0x3F, 5);
  EXPECT_EQ(bytes[1] >> 6, 0b11);
  EXPECT_EQ(bytes[1] & 0x3F, 17);
  EXPECT_EQ(bytes[2], 0xD0);
  chs back;
  chs_unpack(back, bytes.data(), false);
  EXPECT_EQ(back, position(2000, 5, 17));
}

TEST(ChsPack, LargeHeadIsWrittenWholeAndUnpacksAsTenBitCylinder) {
  // Head 254 occupies the whole first byte, leaving 10 cylinder bits: 1000 = 0x3E8 gives 0xC0 | 63
  // = 0xFF and then 0xE8.
  const auto bytes = packed(position(1000, 254, 63));
  EXPECT_EQ(bytes, (std::array<uint8_t, 3>{0xFE, 0xFF, 0xE8}));
  chs back;
  chs_unpack(back, bytes.data(), true);
  EXPECT_EQ(back, position(1000, 254, 63));
}

TEST(ChsPack, LargeHeadIsNotCorruptedByCylinderBitsItCannotHold) {
  // Cylinder 1500 has bit 10 set; on a 255-head disk that bit has no room,
  // and OR-ing it into the head byte would turn head 128 into 192.
  const auto bytes = packed(position(1500, 128, 9));
  EXPECT_EQ(bytes[0], 128);
  chs back;
  chs_unpack(back, bytes.data(), true);
  EXPECT_EQ(back.head, 128);
  EXPECT_EQ(back.sector, 9);
  // Only the low 10 bits survive: 1500 & 0x3FF = 476.
  EXPECT_EQ(back.cylinder, 1500u & 0x3FF);
}

TEST(ChsPack, SectorAboveSixBitsDoesNotLeakIntoCylinder) {
  // The second byte's top two bits belong to cylinder bits 8-9, zero here, so only the sector's
  // low six bits may land there.
  const auto bytes = packed(position(0, 0, 0xFF));
  EXPECT_EQ(bytes[1] >> 6, 0);
}

TEST(ChsPack, UnpackThenPackGivesTheSameBytesForEveryValue) {
  for (bool large_heads : {false, true}) {
    uint32_t mismatches = 0, first_bad = 0;
    // Tries all 2^24 byte triples in both modes: unpacking must keep every bit so that packing
    // rebuilds the same bytes. Only a count and the first failing value are reported, which avoids
    // millions of messages.
    for (uint32_t value = 0; value < (1u << 24); ++value) {
      const uint8_t in[3] = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
      chs pos;
      chs_unpack(pos, in, large_heads);
      uint8_t out[3];
      chs_pack(out, pos);
      if (out[0] != in[0] || out[1] != in[1] || out[2] != in[2]) {
        if (mismatches++ == 0) first_bad = value;
      }
    }
    EXPECT_EQ(mismatches, 0u) << "large heads " << large_heads << ", first bad value 0x" << std::hex << first_bad;
  }
}

// ---------------------------------------------------------------------------
// Disk limits and clamped packing

TEST(ChsDiskLimits, LargeHeadsAndCylinderLimit) {
  struct row {
    uint8_t highest_head;
    uint32_t highest_cylinder;
    bool large;
    uint32_t limit;
  };
  // The rows show large heads from highest head 64 upward; the cylinder limit is then 1023,
  // otherwise 4095, and never above the disk's own highest cylinder.
  const row rows[] = {
      {15, 5000, false, 4095}, {15, 300, false, 300}, {63, 9000, false, 4095}, {64, 9000, true, 1023},
      {254, 5000, true, 1023}, {254, 500, true, 500}, {255, 1023, true, 1023},
  };
  for (const row& r : rows) {
    const geometry_disk disk(63, r.highest_head, r.highest_cylinder, 0xFFFFFFFF);
    EXPECT_EQ(disk_has_large_heads(&disk), r.large) << int(r.highest_head);
    EXPECT_EQ(chs_cylinder_limit(&disk), r.limit) << int(r.highest_head) << "/" << r.highest_cylinder;
  }
  EXPECT_FALSE(disk_has_large_heads(nullptr));
  EXPECT_EQ(chs_cylinder_limit(nullptr), 0u);
}

TEST(ChsDiskLimits, SectorLimit) {
  struct row {
    chs geometry;
    uint32_t last_sector;
    uint32_t limit;
  };
  // The limit is the end of cylinder 1023 or the disk's last sector, whichever is lower; the
  // 16-head disk also stops at 1024 * 1008 - 1 although its cylinder limit is 4095, and zero
  // sectors per track gives 0.
  const row rows[] = {
      {geometry_of(63, 254, 60000), 963900000, 1024u * 16065 - 1},  // large disk: cylinder 1023's end
      {geometry_of(63, 254, 62), 1000000, 1000000},                 // small disk: its own last sector
      {geometry_of(63, 15, 3000), 3001u * 1008 - 1, 1024u * 1008 - 1},
      {geometry_of(63, 254, 1023), 1024u * 16065 - 1, 1024u * 16065 - 1},
      {geometry_of(0, 254, 1023), 5000, 0},
  };
  for (const row& r : rows) {
    const geometry_disk disk(r.geometry.sector, r.geometry.head, r.geometry.cylinder, r.last_sector);
    EXPECT_EQ(chs_sector_limit_of(&disk), r.limit) << describe(r.geometry);
  }
  EXPECT_EQ(chs_sector_limit_of(nullptr), 0u);
}

TEST(ChsPackClamped, PositionsBeyondTheBiosLimitBecomeCylinder1023) {
  // large packs cylinders up to 1023 under its 255 heads; small, with 16 heads, packs 12-bit
  // cylinders up to 4095.
  const geometry_disk large(63, 254, 5000, 0xFFFFFFFF);
  const geometry_disk small(63, 15, 5000, 0xFFFFFFFF);
  struct row {
    const stddisk* disk;
    chs pos;
    chs written;
  };
  // A position beyond the disk's cylinder limit or outside its geometry is written as cylinder
  // 1023 with its own head and sector, so 4096 on the small disk is clamped while 2000 is kept.
  const row rows[] = {
      {&large, position(1500, 7, 9), position(1023, 7, 9)},
      {&large, position(1023, 254, 63), position(1023, 254, 63)},
      {&large, position(40, 3, 2), position(40, 3, 2)},
      {&small, position(2000, 5, 17), position(2000, 5, 17)},  // 12-bit cylinders below 64 heads
      {&small, position(4096, 5, 17), position(1023, 5, 17)},
      {&small, position(10, 16, 1), position(1023, 16, 1)},  // head beyond the geometry
      {&small, position(10, 3, 0), position(1023, 3, 0)},    // sector 0 fits no geometry
  };
  for (const row& r : rows) {
    std::array<uint8_t, 3> bytes{};
    chs_pack_clamped(bytes.data(), r.pos, r.disk);
    EXPECT_EQ(bytes, packed(r.written)) << describe(r.pos);
  }
}

TEST(ChsPackClamped, EntryFieldKeepsItsFirstByteAndReportsChange) {
  const geometry_disk disk(63, 254, 5000, 0xFFFFFFFF);
  // Byte 0 stands for the entry byte before the CHS bytes and must stay untouched; the call writes
  // bytes 1-3 and returns whether they changed.
  uint8_t field[4] = {0x80, 0, 0, 0};
  // 2048 / 63 = 32 remainder 32, so cylinder 0, head 32 (0x20), sector 33 (0x21).
  EXPECT_TRUE(lba_to_entry_chs(field, 2048, &disk));
  EXPECT_EQ(field[0], 0x80);
  EXPECT_EQ(std::vector<uint8_t>(field + 1, field + 4), (std::vector<uint8_t>{0x20, 0x21, 0x00}));
  EXPECT_FALSE(lba_to_entry_chs(field, 2048, &disk));
  // Beyond cylinder 1023: the usual 1023/254/63 marker for a large disk's far end.
  EXPECT_TRUE(lba_to_entry_chs(field, 1024u * 16065 - 1 + 16065 * 7, &disk));
  EXPECT_EQ(std::vector<uint8_t>(field + 1, field + 4), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF}));
  EXPECT_EQ(field[0], 0x80);
  // Without a disk nothing is written and false is returned, as the unchanged 0xFE shows.
  EXPECT_FALSE(lba_to_entry_chs(field, 0, nullptr));
  EXPECT_EQ(field[1], 0xFE);
}

// ---------------------------------------------------------------------------
// Stepping

struct step_case {
  // lba_step mode number; the table also passes 12 and -1, which must fail.
  int mode;
  chs from;
  bool ok;
  chs to;  // only when ok
};

class LbaStepModes : public ::testing::TestWithParam<step_case> {};

// Small geometry so that every boundary is near: 4 sectors, 3 heads, cylinders 0..5.
constexpr chs step_geometry = geometry_of(4, 2, 5);

TEST_P(LbaStepModes, StepsFromPositionToExpected) {
  const step_case& c = GetParam();
  // step_geometry has 12 sectors per cylinder, so C1/H1/S3 starts at 12 + 4 + 2 = 18.
  const uint32_t start = to_lba(c.from, step_geometry);
  uint32_t sector = start;
  const bool ok = lba_step(c.mode, sector, step_geometry);
  ASSERT_EQ(ok, c.ok) << "mode " << c.mode << " from " << describe(c.from);
  if (ok) {
    EXPECT_EQ(to_chs(sector, step_geometry), c.to) << "mode " << c.mode << " from " << describe(c.from);
  } else {
    EXPECT_EQ(sector, start) << "a failed step must leave the sector alone";
  }
}

constexpr step_case fails(int mode, chs from) { return {mode, from, false, {}}; }
constexpr step_case goes(int mode, chs from, chs to) { return {mode, from, true, to}; }

// Each mode gets moves from inside and at boundaries, plus a case that fails at the edge of the
// geometry; for example mode 0 takes C1/H1/S3 to C2/H0/S1 and fails on the last cylinder, and mode
// 8 keeps head and sector while moving one cylinder up.
INSTANTIATE_TEST_SUITE_P(
    Table, LbaStepModes,
    ::testing::Values(goes(0, position(1, 1, 3), position(2, 0, 1)), goes(0, position(1, 0, 1), position(2, 0, 1)),
                      fails(0, position(5, 0, 1)), goes(1, position(3, 2, 4), position(3, 0, 1)),
                      goes(1, position(0, 0, 1), position(0, 0, 1)), goes(1, position(5, 2, 4), position(5, 0, 1)),
                      goes(2, position(1, 0, 1), position(1, 0, 1)), goes(2, position(1, 0, 2), position(2, 0, 1)),
                      goes(2, position(1, 2, 1), position(2, 0, 1)), fails(2, position(5, 1, 1)),
                      goes(3, position(2, 2, 4), position(2, 2, 4)), goes(3, position(2, 1, 4), position(1, 2, 4)),
                      goes(3, position(0, 2, 4), position(0, 2, 4)), fails(3, position(0, 1, 1)),
                      goes(4, position(1, 0, 3), position(1, 1, 1)), goes(4, position(1, 2, 3), position(2, 0, 1)),
                      goes(4, position(1, 0, 1), position(1, 1, 1)), fails(4, position(5, 2, 1)),
                      goes(5, position(3, 0, 1), position(3, 0, 1)), goes(5, position(3, 1, 1), position(3, 2, 1)),
                      goes(5, position(3, 0, 2), position(3, 1, 1)), goes(5, position(3, 2, 1), position(4, 0, 1)),
                      fails(5, position(5, 2, 2)), goes(6, position(2, 0, 1), position(2, 2, 4)),
                      goes(6, position(5, 2, 4), position(5, 2, 4)), goes(7, position(2, 1, 3), position(1, 1, 3)),
                      fails(7, position(0, 1, 3)), goes(8, position(2, 1, 3), position(3, 1, 3)),
                      fails(8, position(5, 1, 3)), goes(9, position(2, 1, 3), position(2, 2, 3)),
                      goes(9, position(2, 2, 3), position(3, 0, 3)), fails(9, position(5, 2, 3)),
                      goes(10, position(2, 1, 3), position(2, 1, 4)), goes(10, position(2, 1, 4), position(2, 2, 1)),
                      goes(10, position(2, 2, 4), position(3, 0, 1)), fails(10, position(5, 2, 4)),
                      goes(11, position(2, 0, 1), position(1, 0, 1)), goes(11, position(2, 1, 3), position(2, 0, 1)),
                      goes(11, position(0, 0, 2), position(0, 0, 1)), fails(11, position(0, 0, 1)),
                      fails(12, position(2, 1, 3)), fails(-1, position(2, 1, 3))),
    [](const testing::TestParamInfo<step_case>& info) {
      const step_case& c = info.param;
      // Generated test names may only hold letters, digits and underscores, so a negative mode is
      // spelled Minus.
      const std::string mode = c.mode < 0 ? "Minus" + std::to_string(-c.mode) : std::to_string(c.mode);
      return "mode" + mode + "_" + position_name(c.from) +
             (c.ok ? "_to_" + position_name(c.to) : std::string("_fails"));
    });

TEST(LbaStep, NextHeadFromSectorOneOnStandardGeometry) {
  const chs g = geometry_of(63, 254, 1023);
  // From C3/H1/S1 the step moves on to head 2, while C3/H0/S1, the first sector of its cylinder,
  // stays where it is.
  uint32_t sector = to_lba(position(3, 1, 1), g);
  ASSERT_TRUE(lba_step(LBA_STEP_ROUND_UP_HEAD, sector, g));
  EXPECT_EQ(to_chs(sector, g), position(3, 2, 1));
  sector = to_lba(position(3, 0, 1), g);
  const uint32_t before = sector;
  ASSERT_TRUE(lba_step(LBA_STEP_ROUND_UP_HEAD, sector, g));
  EXPECT_EQ(sector, before);
}

TEST(LbaStep, StepBeyondThirtyTwoBitSectorsFailsInsteadOfWrapping) {
  // On a 2 TiB geometry the last cylinder runs past sector 0xFFFFFFFF.
  const chs g = geometry_of(63, 254, 267349);
  uint32_t sector = 0xFFFFFFFF;
  EXPECT_FALSE(lba_step(LBA_STEP_CYLINDER_END, sector, g));
  EXPECT_EQ(sector, 0xFFFFFFFFu);
  EXPECT_FALSE(lba_step(LBA_STEP_NEXT_SECTOR, sector, g));
  EXPECT_TRUE(lba_step(LBA_STEP_CYLINDER_START, sector, g));
  // The last cylinder starts at 267349 * 16065 = 4294961685, within 32 bits, so stepping back to
  // it succeeds even though its end cannot be reached.
  EXPECT_EQ(sector, 267349u * 16065u);
}

TEST(LbaStep, EmptyGeometryFails) {
  uint32_t sector = 100;
  // Zero sectors per track fails without touching the sector.
  EXPECT_FALSE(lba_step(LBA_STEP_CYLINDER_START, sector, geometry_of(0, 15, 10)));
  EXPECT_EQ(sector, 100u);
}

// ---------------------------------------------------------------------------
// Overlap

TEST(RangesOverlap, Table) {
  struct row {
    uint32_t first1, count1, first2, count2;
    bool overlap;
  };
  // Each range is first plus count sectors with the end excluded; the rows check that ends past
  // 2^32 do not wrap and that an empty range overlaps nothing.
  const row rows[] = {
      {0, 10, 10, 10, false},    // adjacent
      {0, 11, 10, 10, true},     // one shared sector
      {10, 10, 0, 11, true},     // same, swapped
      {5, 1, 5, 1, true},        // same single sector
      {0, 100, 20, 5, true},     // contained
      {100, 0, 100, 50, false},  // empty range at the other's first sector
      {100, 50, 100, 0, false},
      {100, 0, 150, 10, false},                 // empty range before the other
      {0, 0, 0, 0xFFFFFFFF, false},             // empty at sector 0: 32-bit ends would wrap to "everything"
      {0xFFFFFFF0, 0x10, 0, 1, false},          // ends exactly at the last sector
      {0xFFFFFFF0, 0x10, 0xFFFFFFFF, 1, true},  // shares the last sector
      {0xFFFFFFF0, 0x20, 0xFFFFFFF8, 1, true},  // an end past 2^32 must not wrap below the other
      {0xFFFFFFF8, 1, 0xFFFFFFF0, 0x20, true},
      {0xFFFFFFF0, 0x20, 5, 10, false},
  };
  for (const row& r : rows) {
    EXPECT_EQ(ranges_overlap(r.first1, r.count1, r.first2, r.count2), r.overlap)
        << r.first1 << "+" << r.count1 << " vs " << r.first2 << "+" << r.count2;
  }
}

// ---------------------------------------------------------------------------
// Against the partitioning tool: the CHS bytes it writes on a 255-head,
// 63-sector image are the ones our conversion and packing give.

struct raw_entry {
  // The fields of a 16-byte entry after its first byte: start CHS at 1-3, type at 4, end CHS at
  // 5-7, then start and count as little-endian 32-bit values at 8 and 12.
  uint8_t start_chs[3];
  uint8_t type;
  uint8_t end_chs[3];
  uint32_t relative_start;
  uint32_t count;
};

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::vector<raw_entry> read_table(const std::string& image, uint64_t sector) {
  std::ifstream in(image, std::ios::binary);
  // 446 is 0x1BE, where the four 16-byte entries begin.
  in.seekg(std::streamoff(sector * 512 + 446));
  uint8_t table[64];
  in.read(reinterpret_cast<char*>(table), sizeof table);
  EXPECT_TRUE(in.good()) << "reading sector " << sector;
  std::vector<raw_entry> entries;
  for (int i = 0; i < 4; ++i) {
    const uint8_t* e = table + 16 * i;
    raw_entry r{};
    std::copy(e + 1, e + 4, r.start_chs);
    r.type = e[4];
    std::copy(e + 5, e + 8, r.end_chs);
    r.relative_start = le32(e + 8);
    r.count = le32(e + 12);
    entries.push_back(r);
  }
  return entries;
}

// sfdisk's bytes go behind a leading byte so lba_to_entry_chs can rewrite them in place, and false
// means they already equal the clamped encoding. The plain to_chs-and-pack path is compared as
// well, since every sector here lies below cylinder 1024.
void expect_chs_bytes_match(const raw_entry& e, uint32_t absolute_start, const chs& g, const std::string& where) {
  const geometry_disk disk(g.sector, g.head, g.cylinder, 0xFFFFFFFF);
  uint8_t start_field[4] = {0x00, e.start_chs[0], e.start_chs[1], e.start_chs[2]};
  uint8_t end_field[4] = {e.type, e.end_chs[0], e.end_chs[1], e.end_chs[2]};
  EXPECT_FALSE(lba_to_entry_chs(start_field, absolute_start, &disk)) << where;
  EXPECT_FALSE(lba_to_entry_chs(end_field, absolute_start + e.count - 1, &disk)) << where;
  const auto start = packed(to_chs(absolute_start, g));
  const auto end = packed(to_chs(absolute_start + e.count - 1, g));
  EXPECT_EQ(start, (std::array<uint8_t, 3>{e.start_chs[0], e.start_chs[1], e.start_chs[2]}))
      << where << " start " << absolute_start;
  EXPECT_EQ(end, (std::array<uint8_t, 3>{e.end_chs[0], e.end_chs[1], e.end_chs[2]}))
      << where << " end " << absolute_start + e.count - 1;
}

TEST(ChsAgainstSfdisk, EntryChsBytesBelowCylinder1024MatchOurs) {
  tool_temp_dir dir;
  const std::string image = dir.file("disk.img");
  // 7900 MiB: the last cylinder (1007) still has a BIOS address, and
  // cylinders above 255 exercise the high cylinder bits.
  ASSERT_EQ(run_tool({"truncate", "-s", "7900M", image}).exit_code, 0);
  // Three primaries and the extended partition fill the MBR, and the three entries after the
  // extended line become logicals inside it.
  const std::string script =
      "label: dos\n"
      "start=63, size=2000000, type=6\n"
      "size=1500M, type=83\n"
      "size=3000M, type=5\n"
      "type=7\n"
      "size=700M, type=c\n"
      "size=900M, type=82\n"
      "type=83\n";
  const tool_result made = run_tool({"sfdisk", "--no-reread", "--no-tell-kernel", "-q", image}, script);
  ASSERT_EQ(made.exit_code, 0) << made.err;

  const chs g = geometry_of(63, 254, 1023);
  const auto mbr = read_table(image, 0);
  uint32_t extended_start = 0;
  int checked = 0;
  // Empty slots are skipped; the type 0x05 entry's start becomes the base that the chain's links
  // count from.
  for (const raw_entry& e : mbr) {
    if (e.type == 0) continue;
    expect_chs_bytes_match(e, e.relative_start, g, "MBR");
    ++checked;
    if (e.type == 0x05) extended_start = e.relative_start;
  }
  ASSERT_NE(extended_start, 0u);
  // Logical entries count from their own table sector, links from the
  // extended partition's start; the CHS bytes are absolute either way.
  uint32_t ebr = extended_start;
  // guard caps the walk at 16 tables so that a looping chain cannot hang the test; a zero link or
  // a link slot of type 0 ends it.
  for (int guard = 0; guard < 16 && ebr != 0; ++guard) {
    const auto entries = read_table(image, ebr);
    ASSERT_NE(entries[0].type, 0);
    expect_chs_bytes_match(entries[0], ebr + entries[0].relative_start, g, "logical");
    ++checked;
    if (entries[1].type == 0) break;
    expect_chs_bytes_match(entries[1], extended_start + entries[1].relative_start, g, "link");
    ++checked;
    ebr = extended_start + entries[1].relative_start;
  }
  // Four MBR entries, three logicals and two links.
  EXPECT_EQ(checked, 4 + 3 + 2);
}

}  // namespace
