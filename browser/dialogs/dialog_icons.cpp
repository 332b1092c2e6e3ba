#include "browser/dialogs/dialog_icons.h"

#include "browser/disk/picture_raster.h"

#include <array>
#include <cmath>

namespace {

using Raster = FXZPictureRaster;
using Color = FXZPictureColor;

using Canvas = FXZPictureCanvas;

// The triangle (a, b, c) in units, corners in either turning order.
Raster::Inside triangle(const Canvas& c, double ax, double ay, double bx, double by, double cx, double cy) {
  ax = c.u(ax), ay = c.u(ay), bx = c.u(bx), by = c.u(by), cx = c.u(cx), cy = c.u(cy);
  return [=](double x, double y) {
    const auto side = [&](double x0, double y0, double x1, double y1) {
      return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    const double d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
  };
}

// The part of a ring around (cx, cy) outside the angles [from, to]
// (degrees, 0 to the right, growing clockwise on the screen).
Raster::Inside openRing(const Canvas& c, double cx, double cy, double outer, double inner, double from, double to) {
  const Raster::Inside ring = Raster::ring(c.u(cx), c.u(cy), c.u(outer), c.u(inner));
  const double x0 = c.u(cx), y0 = c.u(cy);
  return [=](double x, double y) {
    if (!ring(x, y)) return false;
    double a = std::atan2(y - y0, x - x0) * 180.0 / M_PI;
    if (a < 0) a += 360;
    return !(a >= from && a <= to);
  };
}

const Color outline = fxPictureRgb(64, 64, 72);

void drawDrive(const Canvas& c, double top) {
  c.raster.fill(c.box(3, top, 29, top + 11, 2.5), outline);
  c.raster.fill(c.box(4, top + 1, 28, top + 10, 2),
                c.gradient(top + 1, top + 10, fxPictureRgb(232, 232, 238), fxPictureRgb(140, 142, 152)));
  c.raster.fill(c.disc(24, top + 6.5, 1.5), fxPictureRgb(60, 200, 70));
}

void drawRetry(const Canvas& c) {
  // A turning arrow: a ring open at the top right, its head at the gap.
  const Color green = fxPictureRgb(40, 150, 50);
  c.raster.fill(openRing(c, 16, 17, 12, 7.5, 280, 350), c.gradient(5, 29, fxPictureRgb(90, 200, 90), green));
  c.raster.fill(triangle(c, 22, 1.5, 31, 10.5, 20, 13), green);
}

void drawDismount(const Canvas& c) {
  // A drive under the eject mark.
  drawDrive(c, 19);
  const Color blue = fxPictureRgb(40, 90, 190);
  c.raster.fill(triangle(c, 16, 2, 26, 12, 6, 12), blue);
  c.raster.fill(c.box(6, 13.5, 26, 16.5, 0.5), blue);
}

void drawReboot(const Canvas& c) {
  // The power mark: a ring open at the top and the stroke through it.
  const Color red = fxPictureRgb(190, 40, 40);
  c.raster.fill(openRing(c, 16, 17.5, 12.5, 8.5, 235, 305), c.gradient(5, 30, fxPictureRgb(230, 90, 80), red));
  c.raster.fill(c.line(16, 3, 16, 15, 2), red);
}

void drawChooseOther(const Canvas& c) {
  // Two drives, the lower one pointed at.
  drawDrive(c, 2);
  drawDrive(c, 18);
  const Color blue = fxPictureRgb(40, 90, 190);
  c.raster.fill(triangle(c, 1, 19, 9, 23.5, 1, 28), blue);
}

void drawProcess(const Canvas& c) {
  // A program's window: its title bar and its client.
  c.raster.fill(c.box(1, 3, 31, 29, 2.5), outline);
  c.raster.fill(c.box(2.5, 4.5, 29.5, 11, 1.5),
                c.gradient(4.5, 11, fxPictureRgb(90, 150, 235), fxPictureRgb(30, 70, 160)));
  c.raster.fill(c.box(2.5, 12, 29.5, 27.5, 1), fxPictureRgb(250, 250, 252));
  for (double y = 15; y < 26; y += 4) c.raster.fill(c.box(6, y, 24, y + 1.6, 0.5), fxPictureRgb(150, 150, 165));
}

std::vector<FXuchar> picture(FXint side, void (*draw)(const Canvas&)) {
  Raster raster(side, side);
  draw(Canvas{raster, side / 32.0});
  return raster.png();
}

}  // namespace

const std::vector<FXuchar>& fxLockChoiceIconPng(FXint index) {
  static const std::vector<FXuchar> none;
  static std::array<std::vector<FXuchar>, LOCK_ICONS> made;
  static constexpr void (*draws[LOCK_ICONS])(const Canvas&) = {drawRetry, drawDismount, drawReboot, drawChooseOther};
  if (index < 0 || index >= LOCK_ICONS) return none;
  std::vector<FXuchar>& png = made[std::size_t(index)];
  if (png.empty()) png = picture(lockIconSide, draws[index]);
  return png;
}

const std::vector<FXuchar>& fxProcessIconPng() {
  static const std::vector<FXuchar> png = picture(processIconSide, drawProcess);
  return png;
}
