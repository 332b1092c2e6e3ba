/*
 * Copies an icon's embedded PNG bytes into a static vector on the first request, then returns that
 * same vector every time.
 */
#include "browser/disk/disk_item_icons.h"

#include "browser/disk/picture_data.h"

#include <array>

const std::vector<FXuchar>& fxDiskItemIconPng(FXint index) {
  static const std::vector<FXuchar> none;
  static std::array<std::vector<FXuchar>, diskIconCount> made;
  if (index < 0 || index >= diskIconCount) return none;
  std::vector<FXuchar>& png = made[static_cast<size_t>(index)];
  // An empty vector means this icon has not been copied yet.
  if (png.empty()) {
    const FXZPngData& data = fxDiskItemIconData[index];
    png.assign(data.png, data.png + data.size);
  }
  return png;
}
