// The drawing of the disk map's skin images (disk_map_images.h), which a
// build tool of ours runs to compile them into the program as PNG data.
#pragma once

#include "browser/disk/disk_map_images.h"
#include "browser/disk/picture_raster.h"

// The picture of `image` (the selection strip for one out of range).
FXZPictureRaster fxDrawDiskMapImage(FXint image);
