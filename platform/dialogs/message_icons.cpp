/*
 * Draws the four message icons from geometry and packs them as PNG files. Each icon's shape tells,
 * for a point of its 60 x 60 plan, whether that point is covered and in what colour.
 * renderIconShape samples a shape 4 x 4 times per pixel, and messageIconPixels feeds it the icon's
 * shape. encodePng then wraps the rows in IHDR, IDAT and IEND chunks using zlib, and
 * messageIconPng keeps the four results.
 */
#include "platform/dialogs/message_icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include <zlib.h>

namespace {

struct Rgb {
  double r, g, b;
};

// What a shape shows at a point: nothing, or a colour.
struct Sample {
  bool covered = false;
  Rgb colour{0, 0, 0};
};

using Shape = std::function<Sample(double x, double y)>;

double distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// Distance from a point to the segment (x0, y0)-(x1, y1).
double segmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  // Projects the point onto the line through both ends and clamps t to [0, 1], so points beyond an
  // end measure to that end; a zero-length segment gives the distance to its one point.
  double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return distance(px, py, x0 + t * dx, y0 + t * dy);
}

constexpr double centre = messageIconSize / 2.0;
constexpr double discRadius = 28.5;
constexpr double rimWidth = 2.0;

const Rgb white{255, 255, 255};
const Rgb black{0, 0, 0};

// A disc with a darker rim and a symbol on it.
Sample disc(double x, double y, const Rgb& fill, const Rgb& rim, bool symbol) {
  const double d = distance(x, y, centre, centre);
  if (d > discRadius) return {};
  // The rim is the outer 2 units (radius 26.5 to 28.5) and is checked before the symbol, so it
  // covers any symbol reaching that far.
  if (d > discRadius - rimWidth) return {true, rim};
  if (symbol) return {true, white};
  // A little light from the upper left.
  const double shade = 1.0 + 0.18 * ((centre - y) + (centre - x)) / (2 * discRadius);
  return {true, {std::min(255.0, fill.r * shade), std::min(255.0, fill.g * shade), std::min(255.0, fill.b * shade)}};
}

bool crossAt(double x, double y) {
  // Two diagonal strokes through the centre, each 7.2 units wide, running 11.5 units along both
  // axes from it.
  constexpr double arm = 11.5, half = 3.6;
  return segmentDistance(x, y, centre - arm, centre - arm, centre + arm, centre + arm) <= half ||
         segmentDistance(x, y, centre - arm, centre + arm, centre + arm, centre - arm) <= half;
}

bool informationAt(double x, double y) {
  if (distance(x, y, centre, 17.0) <= 4.2) return true;                               // the dot
  if (x >= centre - 3.6 && x <= centre + 3.6 && y >= 24.5 && y <= 44.5) return true;  // the stem
  if (y >= 41.0 && y <= 44.5 && x >= centre - 7.5 && x <= centre + 7.5) return true;  // its foot
  return y >= 24.5 && y <= 27.5 && x >= centre - 7.5 && x <= centre + 3.6;            // its cap
}

bool questionAt(double x, double y) {
  constexpr double bowlX = centre, bowlY = 22.5, bowlRadius = 8.5, stroke = 3.4;
  // The bowl: a ring from the lower left round over the top to the lower
  // right (angles grow clockwise, as y grows downwards).
  constexpr double bowlEnd = 1.0, bowlStart = 2.7;
  const double d = distance(x, y, bowlX, bowlY);
  // The band is 3.4 units either side of radius 8.5. atan2 gives angles in (-π, π], and with y
  // growing downwards the gap from 1.0 to 2.7 radians is the ring's lower side.
  if (std::fabs(d - bowlRadius) <= stroke) {
    const double angle = std::atan2(y - bowlY, x - bowlX);
    if (!(angle > bowlEnd && angle < bowlStart)) return true;
  }
  // The neck from the bowl's end down to above the dot.
  const double neckX = bowlX + bowlRadius * std::cos(bowlEnd), neckY = bowlY + bowlRadius * std::sin(bowlEnd);
  if (segmentDistance(x, y, neckX, neckY, centre, 33.0) <= stroke) return true;
  if (segmentDistance(x, y, centre, 33.0, centre, 36.5) <= stroke) return true;
  return distance(x, y, centre, 45.0) <= 3.9;  // the dot
}

// The warning triangle: corners top centre, bottom right, bottom left.
Sample warning(double x, double y) {
  constexpr double top = 3.0, bottom = 56.0, left = 2.0, right = 58.0;
  auto inside = [&](double inset) {
    // inside(inset) is the triangle shrunk by inset: its top moves down 2.2 x inset and its sides
    // move in 1.1 x inset. At inset 0 the base row y = 56 spans x from 2 to 58.
    if (y < top + inset * 2.2 || y > bottom - inset) return false;
    const double t = (y - top) / (bottom - top);  // 0 at the top, 1 at the bottom
    const double halfWidth = t * (right - left) / 2.0 - inset * 1.1;
    return std::fabs(x - centre) <= halfWidth;
  };
  if (!inside(0)) return {};
  // Points inside the full triangle but outside the one shrunk by 2 form the dark border.
  if (!inside(2.0)) return {true, {150, 110, 0}};
  const bool bar =
      y >= 18.0 && y <= 40.0 && std::fabs(x - centre) <= 3.8 - 1.4 * (y - 18.0) / 22.0;  // narrows downwards
  const bool dot = distance(x, y, centre, 47.0) <= 3.6;
  if (bar || dot) return {true, black};
  return {true, {255, 214, 0}};
}

Shape shapeOf(FXZMessageIcon icon) {
  switch (icon) {
    case FXZMessageIcon::Error:
      return [](double x, double y) { return disc(x, y, {210, 30, 30}, {140, 10, 10}, crossAt(x, y)); };
    case FXZMessageIcon::Information:
      return [](double x, double y) { return disc(x, y, {40, 160, 60}, {15, 100, 30}, informationAt(x, y)); };
    case FXZMessageIcon::Question:
      return [](double x, double y) { return disc(x, y, {40, 90, 210}, {15, 45, 140}, questionAt(x, y)); };
    case FXZMessageIcon::Warning: break;
  }
  // Warning, and any value the switch does not name, gets the triangle.
  return warning;
}

void putBigEndian(std::vector<FXuchar>& out, uLong v) {
  // Writes the low 32 bits of v, most significant byte first.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<FXuchar>(v >> shift));
}

void putChunk(std::vector<FXuchar>& out, const char* type, const std::vector<FXuchar>& data) {
  putBigEndian(out, data.size());
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the chunk type and data but not the length, hence the start at typeAt.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  putBigEndian(out, crc);
}

}  // namespace

std::vector<FXuchar> renderIconShape(FXint width, FXint height, double unit, const FXZIconShape& shape) {
  constexpr int grid = 4;
  std::vector<FXuchar> pixels(static_cast<size_t>(width) * height * 4, 0);
  for (FXint py = 0; py < height; ++py) {
    for (FXint px = 0; px < width; ++px) {
      int covered = 0;
      Rgb sum{0, 0, 0};
      for (int sy = 0; sy < grid; ++sy) {
        for (int sx = 0; sx < grid; ++sx) {
          const FXZIconSample s = shape((px + (sx + 0.5) / grid) * unit, (py + (sy + 0.5) / grid) * unit);
          if (!s.covered) continue;
          ++covered;
          sum.r += s.red;
          sum.g += s.green;
          sum.b += s.blue;
        }
      }
      // With fewer than 8 of the 16 samples covered, the pixel stays fully clear. Otherwise it is
      // opaque with the mean of the covered samples only, so 8 covered pure-red samples give pure
      // red, not half red.
      if (covered * 2 < grid * grid) continue;
      FXuchar* p = &pixels[(static_cast<size_t>(py) * width + px) * 4];
      p[0] = static_cast<FXuchar>(std::lround(sum.r / covered));
      p[1] = static_cast<FXuchar>(std::lround(sum.g / covered));
      p[2] = static_cast<FXuchar>(std::lround(sum.b / covered));
      p[3] = 255;
    }
  }
  return pixels;
}

std::vector<FXuchar> messageIconPixels(FXZMessageIcon icon) {
  const Shape shape = shapeOf(icon);
  return renderIconShape(messageIconSize, messageIconSize, 1.0, [&](double x, double y) {
    const Sample s = shape(x, y);
    return FXZIconSample{s.covered, s.colour.r, s.colour.g, s.colour.b};
  });
}

std::vector<FXuchar> encodePng(const std::vector<FXuchar>& rgba, FXint width, FXint height) {
  static constexpr FXuchar signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<FXuchar> out(signature, signature + sizeof signature);

  std::vector<FXuchar> header;
  putBigEndian(header, static_cast<uLong>(width));
  putBigEndian(header, static_cast<uLong>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace
  putChunk(out, "IHDR", header);

  // Each row starts with its filter type, 0 (none).
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  std::vector<FXuchar> raw;
  raw.reserve((rowBytes + 1) * height);
  for (FXint y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + y * rowBytes, rgba.begin() + (y + 1) * rowBytes);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<FXuchar> packed(packedSize);
  // A compression failure yields an empty vector rather than a partial file.
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  packed.resize(packedSize);
  putChunk(out, "IDAT", packed);
  putChunk(out, "IEND", {});
  return out;
}

const std::vector<FXuchar>& messageIconPng(FXZMessageIcon icon) {
  // Built on the first call only; later calls return references to the same vectors, whose
  // addresses stay fixed until exit. The loop assumes the enum's four values are 0 to 3.
  static const std::array<std::vector<FXuchar>, 4> images = [] {
    std::array<std::vector<FXuchar>, 4> made;
    for (int i = 0; i < 4; ++i) {
      const auto which = static_cast<FXZMessageIcon>(i);
      made[i] = encodePng(messageIconPixels(which), messageIconSize, messageIconSize);
    }
    return made;
  }();
  return images[static_cast<int>(icon)];
}
