// The go-to dialog's arithmetic: an absolute sector and its cylinder, head
// and sector kept in step both ways under a disk's geometry, what OK
// accepts (the opened range only), and every sector of the disk reachable
// by its number, also past the last whole cylinder and without a geometry.
#include "editor/dialogs/goto_address.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// 63 sectors per track and 255 heads; the disk ends 100 sectors into
// cylinder 3.
goto_address disk63(uint32_t first = 0, uint32_t last = 3 * 16065 + 99) {
  goto_address a;
  a.geometry = chs{63, 254, 3};
  a.diskLast = 3 * 16065 + 99;
  a.first = first;
  a.last = last;
  return a;
}

FXString text(const char16_t* s) { return FXString(s); }

std::string u8(const char16_t* s) {
  std::string out;
  FXString(s).toUTF8String(out);
  return out;
}

}  // namespace

TEST(goto_address, AbsoluteToCylinderHeadSector) {
  struct Case {
    const char16_t* typed;
    bool valid;
    chs address;
    bool accepted;
  };
  const Case cases[] = {
      {u"0", true, {1, 0, 0}, true},
      {u"62", true, {63, 0, 0}, true},
      {u"63", true, {1, 1, 0}, true},
      {u"16065", true, {1, 0, 1}, true},
      {u"3EC1h", true, {1, 0, 1}, true},   // 16065 typed in hexadecimal
      {u"48294", true, {37, 1, 3}, true},  // the disk's last sector
      {u"48295", false, {}, false},        // past the disk
      {u"4294967295", false, {}, false},
      {u"4294967296", false, {}, false},  // beyond 32 bits
      {u"", false, {}, false},
      {u"12x", false, {}, false},
      {u"-1", false, {}, false},
      // No digit: no sector, not sector 0.
      {u"h", false, {}, false},
      {u"h ", false, {}, false},
      {u" h ", false, {}, false},
      {u"0x", false, {}, false},
      {u"0x ", false, {}, false},
      {u" ", false, {}, false},
  };
  const goto_address a = disk63();
  for (const Case& c : cases) {
    SCOPED_TRACE(u8(c.typed));
    const goto_address::from_absolute r = a.fromAbsolute(text(c.typed));
    EXPECT_EQ(r.valid, c.valid);
    if (c.valid) {
      EXPECT_EQ(r.address, c.address);
    }
    EXPECT_EQ(r.accepted, c.accepted);
  }
}

TEST(goto_address, CylinderHeadSectorToAbsolute) {
  struct Case {
    const char16_t* cylinder;
    const char16_t* head;
    const char16_t* sector;
    bool valid;
    uint32_t absolute;
    bool accepted;
  };
  const Case cases[] = {
      {u"0", u"1", u"1", true, 63, true},
      {u"0", u"0", u"64", false, 0, false},   // more than 63 sectors a track
      {u"0", u"0", u"0", false, 0, false},    // sectors count from 1
      {u"0", u"255", u"1", false, 0, false},  // highest head 254
      {u"4", u"0", u"1", false, 0, false},    // highest cylinder 3
      {u"3", u"0", u"100", false, 0, false},
      {u"3", u"1", u"37", true, 3 * 16065 + 99, true},
      {u"3", u"2", u"1", true, 3 * 16065 + 126, false},  // in the last cylinder, past the disk
      {u"x", u"0", u"1", false, 0, false},
      {u"h ", u"1", u"1", false, 0, false},  // no digit is no cylinder 0
      {u"0", u" h ", u"1", false, 0, false},
  };
  const goto_address a = disk63();
  for (const Case& c : cases) {
    SCOPED_TRACE(u8(c.cylinder) + "/" + u8(c.head) + "/" + u8(c.sector));
    const goto_address::from_chs r = a.fromChs(text(c.cylinder), text(c.head), text(c.sector));
    EXPECT_EQ(r.valid, c.valid);
    if (c.valid) {
      EXPECT_EQ(r.sector, c.absolute);
    }
    EXPECT_EQ(r.accepted, c.accepted);
  }
}

// A partition opened from sector 2048: sector 0 shows its address but is
// not offered.
TEST(goto_address, OnlyTheOpenedRangeIsAccepted) {
  const goto_address a = disk63(2048, 4095);
  goto_address::from_absolute r = a.fromAbsolute(text(u"0"));
  EXPECT_TRUE(r.valid);
  EXPECT_FALSE(r.accepted);
  EXPECT_TRUE(a.fromAbsolute(text(u"2048")).accepted);
  EXPECT_TRUE(a.fromAbsolute(text(u"4095")).accepted);
  EXPECT_FALSE(a.fromAbsolute(text(u"4096")).accepted);
  EXPECT_FALSE(a.fromChs(text(u"0"), text(u"0"), text(u"1")).accepted);
}

// Every sector of the disk by its number: past the cylinders the geometry
// counts (a geometry of whole cylinders only), and on a disk without a
// geometry; the address then shows "?".
TEST(goto_address, EverySectorReachableByNumber) {
  goto_address whole = disk63();
  whole.geometry.cylinder = 2;
  const goto_address::from_absolute tail = whole.fromAbsolute(text(u"48294"));
  EXPECT_FALSE(tail.valid);
  EXPECT_TRUE(tail.accepted);
  EXPECT_EQ(tail.sector, 48294u);
  goto_address none = disk63();
  none.geometry = chs{0, 0, 0};
  for (const char16_t* typed : {u"0", u"17", u"48294"}) {
    const goto_address::from_absolute r = none.fromAbsolute(text(typed));
    EXPECT_FALSE(r.valid);
    EXPECT_TRUE(r.accepted);
  }
  EXPECT_FALSE(none.fromChs(text(u"0"), text(u"0"), text(u"1")).valid);
}

// An address beyond the 32-bit sector numbers names no sector; it is not
// wrapped back to the disk's start.
TEST(goto_address, AddressesBeyondThirtyTwoBitsNameNoSector) {
  goto_address big = disk63();
  big.geometry.cylinder = 0xFFFFFFFFu;
  big.diskLast = 0xFFFFFFFFu;
  big.last = 0xFFFFFFFFu;
  EXPECT_TRUE(big.fromChs(text(u"267349"), text(u"0"), text(u"1")).valid);
  const goto_address::from_chs past = big.fromChs(text(u"267350"), text(u"0"), text(u"1"));
  EXPECT_FALSE(past.valid);
  EXPECT_FALSE(past.accepted);
}
