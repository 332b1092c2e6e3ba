/*
 * Paints shapes with smooth edges into a raster of floating-point colours, then turns it into RGBA
 * bytes or a PNG. Shapes are Inside predicates and colours are Paint functions, both closures
 * built by the static helpers. fill samples every pixel on a 4 x 4 grid, takes the Paint colour at
 * the pixel centre and lays it over the stored pixel with alpha that is not premultiplied. place
 * and transform change whole pixels, and rgba rounds to bytes only at the end.
 */
#include "browser/disk/picture_raster.h"

#include "platform/dialogs/message_icons.h"

#include <algorithm>
#include <cmath>

namespace {

// Sixteen samples per pixel, so coverage moves in steps of 1/16, and Inside is called sixteen
// times for every pixel.
constexpr int samplesPerAxis = 4;

double clamp255(double v) { return std::clamp(v, 0.0, 255.0); }

}  // namespace

FXZPictureColor fxPictureRgb(double r, double g, double b, double a) { return {r, g, b, a}; }

// Every channel is interpolated, alpha included, and t is not clamped. Example: mixing (0,0,0,0)
// with (200,100,0,1) at t = 0.25 gives (50,25,0,0.25).
FXZPictureColor fxPictureMix(const FXZPictureColor& a, const FXZPictureColor& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

FXZPictureColor fxPictureGrey(const FXZPictureColor& c) {
  // The weights sum to 1, so white stays 255 in all three channels, and alpha is kept.
  const double y = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
  return {y, y, y, c.a};
}

// Every pixel starts as clear black, which fill treats as an empty backdrop.
FXZPictureRaster::FXZPictureRaster(FXint width, FXint height)
    : w(width), h(height), pixels(static_cast<size_t>(width) * height, FXZPictureColor{0, 0, 0, 0}) {}

void FXZPictureRaster::fill(const Inside& inside, const FXZPictureColor& colour) {
  // The solid colour becomes a Paint that ignores the point, so both overloads share one
  // compositing path.
  fill(inside, [colour](double, double) { return colour; });
}

void FXZPictureRaster::fill(const Inside& inside, const Paint& paint) {
  for (FXint py = 0; py < h; ++py) {
    for (FXint px = 0; px < w; ++px) {
      int covered = 0;
      for (int sy = 0; sy < samplesPerAxis; ++sy)
        for (int sx = 0; sx < samplesPerAxis; ++sx)
          if (inside(px + (sx + 0.5) / samplesPerAxis, py + (sy + 0.5) / samplesPerAxis)) ++covered;
      // A pixel that no sample hits keeps its colour and its alpha.
      if (covered == 0) continue;
      const double coverage = static_cast<double>(covered) / (samplesPerAxis * samplesPerAxis);
      const FXZPictureColor top = paint(px + 0.5, py + 0.5);
      FXZPictureColor& below = pixels[static_cast<size_t>(py) * w + px];
      // Source over destination, on colours not multiplied by alpha.
      const double a = top.a * coverage;
      // Example: a paint of alpha 1 that covers 8 of 16 samples gives a = 0.5. Over a clear pixel,
      // out is 0.5 and the colour is the paint's own, because below.a is 0.
      const double out = a + below.a * (1 - a);
      // This skips the division when a clear paint lands on a clear pixel.
      if (out <= 0) continue;
      below.r = (top.r * a + below.r * below.a * (1 - a)) / out;
      below.g = (top.g * a + below.g * below.a * (1 - a)) / out;
      below.b = (top.b * a + below.b * below.a * (1 - a)) / out;
      below.a = out;
    }
  }
}

FXZPictureRaster::Inside FXZPictureRaster::roundRect(double x0, double y0, double x1, double y1, double r) {
  return [=](double x, double y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    // The point is clamped into the rectangle shrunk by r. Along the straight edges the distance
    // is 0, so only the corners test a real radius.
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return std::hypot(x - cx, y - cy) <= r;
  };
}

FXZPictureRaster::Inside FXZPictureRaster::circle(double cx, double cy, double radius) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; };
}

FXZPictureRaster::Inside FXZPictureRaster::ring(double cx, double cy, double outer, double inner) {
  return [=](double x, double y) {
    const double d = std::hypot(x - cx, y - cy);
    return d <= outer && d >= inner;
  };
}

FXZPictureRaster::Inside FXZPictureRaster::stroke(double x0, double y0, double x1, double y1, double half) {
  return [=](double x, double y) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    // t projects the point onto the segment and is clamped to 0..1, which gives round caps. A
    // segment of zero length becomes a disc of radius half around (x0, y0).
    const double t = length2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= half;
  };
}

FXZPictureRaster::Inside FXZPictureRaster::minus(Inside shape, Inside hole) {
  return [shape = std::move(shape), hole = std::move(hole)](double x, double y) { return shape(x, y) && !hole(x, y); };
}

FXZPictureRaster::Paint FXZPictureRaster::verticalGradient(double y0, double y1, const FXZPictureColor& top,
                                                           const FXZPictureColor& bottom) {
  return [=](double, double y) {
    // Above y0 the colour is top and below y1 it is bottom. When y1 <= y0, top is used everywhere.
    const double t = y1 > y0 ? std::clamp((y - y0) / (y1 - y0), 0.0, 1.0) : 0.0;
    return fxPictureMix(top, bottom, t);
  };
}

void FXZPictureRaster::place(const FXZPictureRaster& from, FXint dx, FXint dy) {
  for (FXint y = 0; y < from.h; ++y)
    for (FXint x = 0; x < from.w; ++x) {
      const FXint tx = dx + x, ty = dy + y;
      // Each pixel is clipped on its own, so `from` may be larger than this raster or lie partly
      // off its edge.
      if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
      pixels[static_cast<size_t>(ty) * w + tx] = from.pixels[static_cast<size_t>(y) * from.w + x];
    }
}

void FXZPictureRaster::transform(const std::function<FXZPictureColor(const FXZPictureColor&)>& change) {
  for (FXZPictureColor& p : pixels) p = change(p);
}

std::vector<FXuchar> FXZPictureRaster::rgba() const {
  std::vector<FXuchar> out(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const FXZPictureColor& p = pixels[i];
    // Alpha below about 0.002 rounds to 0, and then the colour is dropped as well.
    const long alpha = std::lround(std::clamp(p.a, 0.0, 1.0) * 255);
    // Nothing painted stays black and clear, as the icon caches expect.
    out[4 * i + 0] = alpha ? static_cast<FXuchar>(std::lround(clamp255(p.r))) : 0;
    out[4 * i + 1] = alpha ? static_cast<FXuchar>(std::lround(clamp255(p.g))) : 0;
    out[4 * i + 2] = alpha ? static_cast<FXuchar>(std::lround(clamp255(p.b))) : 0;
    out[4 * i + 3] = static_cast<FXuchar>(alpha);
  }
  return out;
}

std::vector<FXuchar> FXZPictureRaster::png() const { return encodePng(rgba(), w, h); }
