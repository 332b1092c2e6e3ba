// The PNG data of the disk map's skin images (disk_map_drawing.h), generated
// at build time and compiled into the browser's library.
#pragma once

#include "browser/disk/disk_map_images.h"

#include <cstddef>

struct FXZDiskMapImageData {
  const unsigned char* png;
  std::size_t size;
};

extern const FXZDiskMapImageData fxDiskMapImageData[DISK_MAP_IMAGE_COUNT];
