/*
 * Holds each skin image's size, frame count and toolkit image options, and hands out its embedded
 * PNG bytes. Both functions send any index outside the enum to the selection strip.
 */
#include "browser/disk/disk_map_images.h"

#include "browser/disk/picture_data.h"
#include "platform/look/image_options.h"

#include <array>

#include <fx.h>

namespace {

constexpr FXuint nearest = FX::IMAGE_NEAREST;
constexpr FXuint blendedOverBack = nearest | FXuint(IMAGE_ALPHA) | FXuint(FX::IMAGE_OPAQUE);
constexpr FXuint blended = nearest | FXuint(IMAGE_ALPHA);
constexpr FXuint foregroundMask = nearest | FXuint(IMAGE_ALPHA) | FXuint(IMAGE_ALPHA_FOREGROUND);
// Kept on the client too: the sliced drawing reads its pixels.
constexpr FXuint plain = nearest | FXuint(FX::IMAGE_OPAQUE) | FXuint(FX::IMAGE_KEEP);

// Entries follow the order of FXZDiskMapImage. Each height is frames times frame height, for
// example 116 = 2 x 58, 30 = 2 x 15 and 174 = 3 x 58, matching what fxDrawDiskMapImage draws.
const FXZDiskMapImageSpec specs[DISK_MAP_IMAGE_COUNT] = {
    {60, 116, 2, blendedOverBack},  // block background
    {9, 9, 1, foregroundMask},      // colour band
    {9, 18, 2, blended},            // gloss
    {9, 30, 2, blendedOverBack},    // used bar
    {60, 174, 3, blendedOverBack},  // disk background
    {12, 12, 1, blended},           // error mark
    {14, 12, 1, blended},           // mark A
    {13, 13, 1, blended},           // mark B
    {60, 4, 1, plain},              // selection strip
};

}  // namespace

const FXZDiskMapImageSpec& fxDiskMapImageSpec(FXint image) {
  return specs[image >= 0 && image < DISK_MAP_IMAGE_COUNT ? image : DISK_MAP_SELECTION_STRIP];
}

const std::vector<FXuchar>& fxDiskMapImagePng(FXint image) {
  static std::array<std::vector<FXuchar>, DISK_MAP_IMAGE_COUNT> made;
  const FXint which = image >= 0 && image < DISK_MAP_IMAGE_COUNT ? image : DISK_MAP_SELECTION_STRIP;
  std::vector<FXuchar>& png = made[static_cast<size_t>(which)];
  // An empty vector means the image has not been copied yet; once filled it is kept, so the
  // returned reference stays the same until exit.
  if (png.empty()) {
    const FXZPngData& data = fxDiskMapImageData[which];
    png.assign(data.png, data.png + data.size);
  }
  return png;
}
