// The PNG data of the skin images (skin_image_specs.h), generated at build
// time and compiled into the platform library.
#pragma once

#include "platform/look/skin_image_specs.h"

#include <cstddef>

struct FXZSkinImageData {
  const unsigned char* png;  // null for the entry without an image
  std::size_t size;
};

extern const FXZSkinImageData fxSkinImageData[SKIN_IMAGE_COUNT];
