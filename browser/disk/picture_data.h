// The PNG data of the disk map's skin images (disk_map_drawing.h) and of the
// browser's item icons (disk_item_drawing.h), generated at build time and
// compiled into the browser's library.
#pragma once

#include "browser/disk/disk_item_icons.h"
#include "browser/disk/disk_map_images.h"

#include <cstddef>

struct FXZPngData {
  const unsigned char* png;
  std::size_t size;
};

extern const FXZPngData fxDiskMapImageData[DISK_MAP_IMAGE_COUNT];
extern const FXZPngData fxDiskItemIconData[diskIconCount];
