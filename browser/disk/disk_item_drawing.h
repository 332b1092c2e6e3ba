// The drawing of the disk browser's item icons (disk_item_icons.h), which a
// build tool of ours runs to compile them into the program as PNG data.
#pragma once

#include "browser/disk/disk_item_icons.h"

// Icon `index` (0..diskIconCount - 1) as a PNG file; an empty one for
// other indexes.
std::vector<FXuchar> fxDrawDiskItemIcon(FXint index);
