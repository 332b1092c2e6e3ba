// A small painter for the pictures the disk browser draws for itself (its
// item icons and the disk map's skin images): shapes with smooth edges
// painted over each other into RGBA pixels, and the PNG file they make.
//
// Shapes are given in pixel coordinates of the picture (x to the right, y
// down, pixel (i, j) covering [i, i + 1) x [j, j + 1)); each pixel's
// coverage is the share of 4 x 4 samples inside the shape, so edges are
// smooth and the picture's alpha is exact where nothing is painted.
#pragma once

#include "platform/fxtypes.h"

#include <functional>
#include <vector>

struct FXZPictureColor {
  double r = 0, g = 0, b = 0, a = 1;  // 0..255 each channel, alpha 0..1
};

class FXZPictureRaster {
 public:
  FXZPictureRaster(FXint width, FXint height);

  FXint width() const { return w; }
  FXint height() const { return h; }

  // Whether a point lies inside a shape.
  using Inside = std::function<bool(double x, double y)>;
  // The colour of a shape at a point.
  using Paint = std::function<FXZPictureColor(double x, double y)>;

  // Paints `paint` over what is there wherever `inside` holds.
  void fill(const Inside& inside, const Paint& paint);
  void fill(const Inside& inside, const FXZPictureColor& colour);

  // Shapes.  A rectangle with corners of radius r; a circle; a ring.
  static Inside roundRect(double x0, double y0, double x1, double y1, double r);
  static Inside circle(double cx, double cy, double radius);
  static Inside ring(double cx, double cy, double outer, double inner);
  // A thick line from (x0, y0) to (x1, y1).
  static Inside stroke(double x0, double y0, double x1, double y1, double half);
  // The part of `shape` outside `hole`.
  static Inside minus(Inside shape, Inside hole);

  // A colour running from `top` at y0 to `bottom` at y1.
  static Paint verticalGradient(double y0, double y1, const FXZPictureColor& top, const FXZPictureColor& bottom);

  // Copies the whole of `from` to (dx, dy), replacing what is there.
  void place(const FXZPictureRaster& from, FXint dx, FXint dy);
  // Every pixel through `change`.
  void transform(const std::function<FXZPictureColor(const FXZPictureColor&)>& change);

  // Red, green, blue, alpha bytes, row by row; colours not multiplied by
  // alpha.
  std::vector<FXuchar> rgba() const;
  // The picture as a PNG file.
  std::vector<FXuchar> png() const;

 private:
  FXint w, h;
  std::vector<FXZPictureColor> pixels;  // colour and alpha, not premultiplied
};

// Colour helpers.
FXZPictureColor fxPictureRgb(double r, double g, double b, double a = 1);
FXZPictureColor fxPictureMix(const FXZPictureColor& a, const FXZPictureColor& b, double t);
FXZPictureColor fxPictureGrey(const FXZPictureColor& c);

// A picture laid out on a 32-unit square, drawn at the raster's size.
struct FXZPictureCanvas {
  FXZPictureRaster& raster;
  double scale;  // pixels per unit
  double u(double v) const { return v * scale; }
  FXZPictureRaster::Inside box(double x0, double y0, double x1, double y1, double r) const {
    return FXZPictureRaster::roundRect(u(x0), u(y0), u(x1), u(y1), u(r));
  }
  FXZPictureRaster::Inside disc(double cx, double cy, double r) const {
    return FXZPictureRaster::circle(u(cx), u(cy), u(r));
  }
  FXZPictureRaster::Inside line(double x0, double y0, double x1, double y1, double half) const {
    return FXZPictureRaster::stroke(u(x0), u(y0), u(x1), u(y1), u(half));
  }
  FXZPictureRaster::Paint gradient(double y0, double y1, const FXZPictureColor& top,
                                   const FXZPictureColor& bottom) const {
    return FXZPictureRaster::verticalGradient(u(y0), u(y1), top, bottom);
  }
};
