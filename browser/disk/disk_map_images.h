// The disk map's skin images, drawn at build time (disk_map_drawing.h) and
// compiled into the program as PNG files, each copied out when first asked
// for and kept until exit (their addresses key the application's image
// cache).  Sizes and frames:
//
//   block background  60 x 116, 2 frames of 58 (normal, disabled)
//   colour band        9 x 9, a mask painted in the region's colour
//   gloss              9 x 18, 2 frames of 9 (normal, disabled), over the band
//   used bar           9 x 30, 2 frames of 15 (normal, disabled)
//   disk background   60 x 174, 3 frames of 58 (normal, selected, disabled)
//   error mark        12 x 12
//   mark A            14 x 12, mark B 13 x 13: a marked item
//   selection strip   60 x 4, under a selected block
//
// They are stretched by the skin drawing (skin_drawing.h), which keeps the
// corners and fills the rest with the colours next to them: the middle
// columns of every image are alike, and so are the middle rows of the
// images that are stretched in height.
#pragma once

#include "platform/fxtypes.h"

#include <vector>

enum FXZDiskMapImage : FXint {
  DISK_MAP_BLOCK_BACKGROUND,
  DISK_MAP_COLOR_BAND,
  DISK_MAP_GLOSS,
  DISK_MAP_USED_BAR,
  DISK_MAP_DISK_BACKGROUND,
  DISK_MAP_ERROR_MARK,
  DISK_MAP_MARK_A,
  DISK_MAP_MARK_B,
  DISK_MAP_SELECTION_STRIP,
  DISK_MAP_IMAGE_COUNT,
};

struct FXZDiskMapImageSpec {
  FXint width;
  FXint height;
  FXint frames;
  FXuint options;  // image options it is made with (image_options.h and the toolkit's)
};

const FXZDiskMapImageSpec& fxDiskMapImageSpec(FXint image);

// The image as a PNG file.
const std::vector<FXuchar>& fxDiskMapImagePng(FXint image);
