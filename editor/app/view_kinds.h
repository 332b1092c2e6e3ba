// The views a window can show a sector in, by index: the index is what the
// settings, the history and the block clipboard keep. Each has its name in
// the status bar, its name in the settings and its View menu entry.
#pragma once

#include "platform/fxtypes.h"

enum : int {
  VIEW_DETECT = -1,  // choose by the sector's bytes
  VIEW_HEX = 0,
  VIEW_PARTITION_TABLE = 1,
  VIEW_FAT16_BOOT = 2,
  VIEW_FAT32_BOOT = 3,
  VIEW_FAT32_FSINFO = 4,
  VIEW_NTFS_BOOT = 5,
  VIEW_FAT_FOLDER = 6,
};

inline constexpr int qv_view_count = 7;

struct qv_view_kind {
  FXuint statusMessage;      // "Hex", "Partition table", ...
  const char* settingsName;  // "Hex", "PartTable", ...
  FXuint menuMessage;        // "as &Hex\tF2", ...
};

// Null outside 0 .. qv_view_count - 1.
const qv_view_kind* qv_viewKind(int index);
// The index whose settings name is exactly `name`, or -1.
int qv_viewBySettingsName(const char* name);
