// The arithmetic of the go-to dialog, apart from its window: an absolute
// sector typed by the user and the cylinder, head and sector shown beside
// it, or a cylinder, head and sector typed and the absolute sector shown,
// under the disk's geometry; and whether the target may be gone to.
//
// Every sector of the opened range can be reached by its number, also one
// that no cylinder/head/sector address names (past the geometry's last
// whole cylinder, or on a disk without a usable geometry): the address is
// then shown as "?" but the number is accepted.
#pragma once

#include "engine/ptable/chs.h"
#include "platform/FXString.h"

#include <cstdint>

struct goto_address {
  chs geometry;           // sectors per track, highest head, highest cylinder
  uint32_t diskLast = 0;  // the disk's last sector
  uint32_t first = 0;     // the opened range
  uint32_t last = 0;

  struct from_absolute {
    bool valid = false;  // the number names a sector of the disk with an address
    chs address;
    bool accepted = false;  // OK may be pressed
    uint32_t sector = 0;
  };
  struct from_chs {
    bool valid = false;  // the fields name an address of the geometry
    uint32_t sector = 0;
    bool accepted = false;
  };

  // The absolute field's text (decimal, or hexadecimal as parseNumber
  // reads it).
  from_absolute fromAbsolute(const FXString& text) const;
  // The three fields' texts.
  from_chs fromChs(const FXString& cylinder, const FXString& head, const FXString& sector) const;
};
