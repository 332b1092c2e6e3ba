// Pictures of the volume-lock dialog and the list of opened files, drawn by
// the program when first asked for: one 24-pixel icon for each choice of
// the lock question (the two forms of Reboot share one) and the 16-pixel
// icon of a process.  Each is a PNG file made once and kept until exit, so
// that its address can key the application's icon cache.
#pragma once

#include "platform/fxtypes.h"

#include <vector>

enum : FXint {
  LOCK_ICON_RETRY = 0,
  LOCK_ICON_DISMOUNT = 1,
  LOCK_ICON_REBOOT = 2,
  LOCK_ICON_CHOOSE_OTHER = 3,
  LOCK_ICONS = 4,
};

inline constexpr FXint lockIconSide = 24;
inline constexpr FXint processIconSide = 16;

// Icon `index` as a PNG file; an empty one for other indexes.
const std::vector<FXuchar>& fxLockChoiceIconPng(FXint index);
const std::vector<FXuchar>& fxProcessIconPng();
