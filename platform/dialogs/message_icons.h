// The message box's four icons, 60 x 60 PNG images drawn by the program
// itself when first asked for: a red disc with a white cross (error), a
// green disc with a white "i" (information), a blue disc with a white
// question mark (question) and a yellow triangle with a black exclamation
// mark (warning).  Each image is made once and kept until exit, so its
// address identifies it (the icon caches are keyed by data address).
#pragma once

#include "platform/fxtypes.h"

#include <cstddef>
#include <functional>
#include <vector>

enum class FXZMessageIcon { Error, Information, Question, Warning };

inline constexpr FXint messageIconSize = 60;

// The icon's pixels, row by row, four bytes each (red, green, blue, alpha);
// alpha is 0 or 255.
std::vector<FXuchar> messageIconPixels(FXZMessageIcon icon);

// The icon as a PNG file in memory (the same bytes at every call).
const std::vector<FXuchar>& messageIconPng(FXZMessageIcon icon);

// What a drawn icon's shape shows at a point of its plan: nothing, or a
// colour.
struct FXZIconSample {
  bool covered = false;
  double red = 0, green = 0, blue = 0;
};
using FXZIconShape = std::function<FXZIconSample(double x, double y)>;

// The pixels (as messageIconPixels gives them) of a width x height icon
// whose pixel (px, py) covers the plan from (px * unit, py * unit), one unit
// wide: each the mean of 4 x 4 samples of the shape, opaque where at least
// half of them are covered, clear elsewhere.
std::vector<FXuchar> renderIconShape(FXint width, FXint height, double unit, const FXZIconShape& shape);

// Encodes RGBA pixels as a PNG file (8 bits per channel, no interlace).
std::vector<FXuchar> encodePng(const std::vector<FXuchar>& rgba, FXint width, FXint height);
