// The disk map's skin images and the item icons compiled into the program
// are the pictures the browser's drawing makes, of the sizes they are
// meant to have.
#include "browser/disk/disk_item_drawing.h"
#include "browser/disk/disk_map_drawing.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::uint32_t bigEndian32(const std::vector<FXuchar>& bytes, size_t at) {
  return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
         bytes[at + 3];
}

TEST(DiskMapImages, CompiledImagesAreTheDrawnOnesAtTheirTableSizes) {
  for (FXint i = 0; i < DISK_MAP_IMAGE_COUNT; ++i) {
    SCOPED_TRACE(i);
    const std::vector<FXuchar>& png = fxDiskMapImagePng(i);
    EXPECT_EQ(png, fxDrawDiskMapImage(i).png());
    // The PNG header's size (IHDR, after the 8-byte signature and the
    // chunk's length and type).
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(bigEndian32(png, 16), std::uint32_t(fxDiskMapImageSpec(i).width));
    EXPECT_EQ(bigEndian32(png, 20), std::uint32_t(fxDiskMapImageSpec(i).height));
    // The same bytes at the same address at every call: they key the cache.
    EXPECT_EQ(&fxDiskMapImagePng(i), &png);
  }
  // Out of range: the selection strip.
  EXPECT_EQ(&fxDiskMapImagePng(DISK_MAP_IMAGE_COUNT), &fxDiskMapImagePng(DISK_MAP_SELECTION_STRIP));
}

TEST(DiskItemIcons, CompiledIconsAreTheDrawnOnesAsStripsOfThreeSquareFrames) {
  for (FXint i = 0; i < diskIconCount; ++i) {
    SCOPED_TRACE(i);
    const std::vector<FXuchar>& png = fxDiskItemIconPng(i);
    EXPECT_EQ(png, fxDrawDiskItemIcon(i));
    ASSERT_GE(png.size(), 24u);
    const std::uint32_t side = std::uint32_t(fxDiskIconSide(i % diskIconSizes));
    EXPECT_EQ(bigEndian32(png, 16), side);
    EXPECT_EQ(bigEndian32(png, 20), side * diskIconFrames);
    EXPECT_EQ(&fxDiskItemIconPng(i), &png);
  }
  EXPECT_TRUE(fxDiskItemIconPng(-1).empty());
  EXPECT_TRUE(fxDiskItemIconPng(diskIconCount).empty());
}

}  // namespace
