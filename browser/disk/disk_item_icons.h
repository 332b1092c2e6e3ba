// The disk browser's 27 item icons, drawn at build time (disk_item_drawing.h)
// and compiled into the program: nine pictures in three sizes.  Icon i is picture i / 3 at size
// i % 3 (16, 32 or 48 pixels), a strip of three square frames stacked from
// the top: the picture as it is, chosen (tinted with the selection
// colour) and disabled (grey and faint).  Each is a PNG file copied out
// when first asked for and kept until exit, so that its address can key the
// application's icon cache.
#pragma once

#include "platform/fxtypes.h"

#include <vector>

enum : FXint {
  DISK_ICON_COMPUTER = 0,
  DISK_ICON_DISK = 1,
  DISK_ICON_PRIMARY = 2,
  DISK_ICON_PRIMARY_ACTIVE = 3,
  DISK_ICON_PRIMARY_HIDDEN = 4,
  DISK_ICON_LOGICAL = 5,  // also unsupported regions
  DISK_ICON_LOGICAL_HIDDEN = 6,
  DISK_ICON_UNALLOCATED = 7,
  DISK_ICON_CONTAINER = 8,
  DISK_ICON_PICTURES = 9,
};

inline constexpr FXint diskIconSizes = 3;
inline constexpr FXint diskIconFrames = 3;
inline constexpr FXint diskIconCount = DISK_ICON_PICTURES * diskIconSizes;

// The side of a frame of size 0, 1 or 2.
FXint fxDiskIconSide(FXint size);

// Icon `index` (0..26) as a PNG file; an empty one for other indexes.
const std::vector<FXuchar>& fxDiskItemIconPng(FXint index);
