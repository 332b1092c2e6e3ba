/*
 * Draws each of the nine disk browser pictures on a 32-unit grid scaled to the frame's side, then
 * builds its icon strip from it. fxDrawDiskItemIcon splits an index into a picture (index / 3) and
 * a size (index % 3). iconStrip draws the picture once and derives the chosen frame (tinted toward
 * the selection blue) and the disabled frame (grey and faded) from copies of it. It then stacks
 * the three frames from the top and returns them as PNG bytes. Partition and free-space pictures
 * share drawSlab, and the active badge is painted over a finished slab.
 */
#include "browser/disk/disk_item_drawing.h"

#include "browser/disk/picture_raster.h"

namespace {

using Raster = FXZPictureRaster;
using Color = FXZPictureColor;

// Frame sides for sizes 0, 1 and 2; fxDiskIconSide and fxDrawDiskItemIcon index this, so it must
// hold diskIconSizes entries.
constexpr FXint sides[diskIconSizes] = {16, 32, 48};

using Canvas = FXZPictureCanvas;

const Color outline = fxPictureRgb(64, 64, 72);

void drawComputer(const Canvas& c) {
  // The screen in its frame, on a stand.
  c.raster.fill(c.box(8, 23, 24, 28, 1.5),
                c.gradient(23, 28, fxPictureRgb(170, 170, 176), fxPictureRgb(110, 110, 118)));
  // Fills are painted back to front: the neck is drawn before the outline so that the frame covers
  // its top end.
  c.raster.fill(c.box(13, 19, 19, 24, 0.5), fxPictureRgb(120, 120, 128));
  c.raster.fill(c.box(2, 3, 30, 21, 2.5), outline);
  c.raster.fill(c.box(3, 4, 29, 20, 2), c.gradient(4, 20, fxPictureRgb(205, 205, 212), fxPictureRgb(150, 150, 160)));
  c.raster.fill(c.box(5, 6, 27, 18, 1), c.gradient(6, 18, fxPictureRgb(90, 150, 235), fxPictureRgb(20, 60, 150)));
}

void drawDisk(const Canvas& c) {
  // A drive's case: a metal top, a darker front with its light.
  c.raster.fill(c.box(2, 8, 30, 25, 3), outline);
  c.raster.fill(c.box(3, 9, 29, 24, 2.5), c.gradient(9, 24, fxPictureRgb(232, 232, 238), fxPictureRgb(150, 152, 162)));
  c.raster.fill(c.box(3, 18, 29, 24, 2), c.gradient(18, 24, fxPictureRgb(120, 122, 134), fxPictureRgb(78, 80, 92)));
  c.raster.fill(c.disc(24.5, 21, 1.6), fxPictureRgb(60, 220, 70));
  c.raster.fill(c.box(6, 20.3, 16, 21.7, 0.5), fxPictureRgb(56, 58, 66));
}

// A region: a slab of its colour; hidden ones striped and faint.
void drawSlab(const Canvas& c, const Color& colour, bool hidden, bool dashedEdge) {
  // The dark shade, 45% toward black, serves as the slab's rim and its dashes; hidden and free
  // slabs get paler light and base shades so that they read as faint.
  const Color dark = fxPictureMix(colour, fxPictureRgb(0, 0, 0), 0.45);
  const Color light = fxPictureMix(colour, fxPictureRgb(255, 255, 255), hidden || dashedEdge ? 0.6 : 0.35);
  const Color base = hidden || dashedEdge ? fxPictureMix(colour, fxPictureRgb(255, 255, 255), 0.35) : colour;
  // The outer box in the dark shade is left showing as a rim about 1.2 units wide around the inner
  // gradient box.
  c.raster.fill(c.box(3, 7, 29, 26, 3), dark);
  c.raster.fill(c.box(4.2, 8.2, 27.8, 24.8, 2.2), c.gradient(8, 25, light, base));
  if (dashedEdge) {
    // Free space: the slab's middle left open behind a dashed edge.
    c.raster.fill(c.box(6, 10, 26, 23, 1), fxPictureRgb(250, 252, 248));
    // Dashes start at x = 7, 11, 15, 19 and 23, each 2 units long, so the last one ends at 25, on
    // both the top edge and the bottom edge of the open middle.
    for (double x = 7; x < 25; x += 4) c.raster.fill(c.box(x, 10, x + 2, 11, 0), dark);
    for (double x = 7; x < 25; x += 4) c.raster.fill(c.box(x, 22, x + 2, 23, 0), dark);
  }
  if (hidden) {
    // Stripes are limited to the slab's inner box by requiring a point to be inside both that box
    // and the stroke.
    const Raster::Inside slab = c.box(4.2, 8.2, 27.8, 24.8, 2.2);
    // k runs -20, -14, ... 28, nine diagonals rising from (k, 26) to (k + 16, 7); starting left of
    // the slab lets the slanted stripes still reach its left edge.
    for (double k = -20; k < 32; k += 6) {
      const Raster::Inside line = Raster::stroke(c.u(k), c.u(26), c.u(k + 16), c.u(7), c.u(1.1));
      c.raster.fill([slab, line](double x, double y) { return slab(x, y) && line(x, y); },
                    fxPictureRgb(255, 255, 255, 0.7));
    }
  }
}

// A white disc one unit wider than the green one leaves a white ring around it; the two strokes
// form a tick from (21, 23) down to (23.3, 25.5) and up to (27, 20.5).
void drawActiveBadge(const Canvas& c) {
  c.raster.fill(c.disc(24, 23, 6.5), fxPictureRgb(255, 255, 255));
  c.raster.fill(c.disc(24, 23, 5.5), c.gradient(17.5, 28.5, fxPictureRgb(90, 210, 90), fxPictureRgb(20, 140, 30)));
  c.raster.fill(Raster::stroke(c.u(21), c.u(23), c.u(23.3), c.u(25.5), c.u(1)), fxPictureRgb(255, 255, 255));
  c.raster.fill(Raster::stroke(c.u(23.3), c.u(25.5), c.u(27), c.u(20.5), c.u(1)), fxPictureRgb(255, 255, 255));
}

// Used for DISK_ICON_CONTAINER and for any other picture number that drawPicture does not name.
void drawContainer(const Canvas& c) {
  c.raster.fill(c.box(2, 5, 30, 28, 3), outline);
  c.raster.fill(c.box(3, 6, 29, 27, 2.5), fxPictureRgb(236, 236, 240));
  c.raster.fill(c.box(5, 8, 27, 16, 1.5), c.gradient(8, 16, fxPictureRgb(255, 226, 110), fxPictureRgb(235, 180, 0)));
  c.raster.fill(c.box(5, 18, 27, 25, 1.5), c.gradient(18, 25, fxPictureRgb(160, 160, 230), fxPictureRgb(90, 90, 190)));
}

void drawPicture(Raster& raster, FXint picture, FXint side) {
  // The scale is side / 32, so the 32-unit grid gives 0.5 for 16 pixels and 1.5 for 48.
  const Canvas c{raster, side / 32.0};
  const Color primary = fxPictureRgb(255, 204, 0);
  const Color logical = fxPictureRgb(102, 102, 204);
  const Color unallocated = fxPictureRgb(102, 204, 51);
  switch (picture) {
    case DISK_ICON_COMPUTER: drawComputer(c); break;
    case DISK_ICON_DISK: drawDisk(c); break;
    case DISK_ICON_PRIMARY: drawSlab(c, primary, false, false); break;
    case DISK_ICON_PRIMARY_ACTIVE:
      drawSlab(c, primary, false, false);
      drawActiveBadge(c);
      break;
    case DISK_ICON_PRIMARY_HIDDEN: drawSlab(c, primary, true, false); break;
    case DISK_ICON_LOGICAL: drawSlab(c, logical, false, false); break;
    case DISK_ICON_LOGICAL_HIDDEN: drawSlab(c, logical, true, false); break;
    // Only the free-space slab is drawn with the dashed, open middle.
    case DISK_ICON_UNALLOCATED: drawSlab(c, unallocated, false, true); break;
    default: drawContainer(c); break;
  }
}

// The three frames: as drawn, chosen, disabled.
std::vector<FXuchar> iconStrip(FXint picture, FXint side) {
  Raster frame(side, side);
  drawPicture(frame, picture, side);
  Raster chosen = frame;
  const Color selection = fxPictureRgb(49, 106, 197);
  chosen.transform([&](const Color& p) {
    // Each pixel moves 40% toward the selection blue; its own alpha is put back so the transparent
    // parts of the picture stay as transparent as before.
    Color q = fxPictureMix(p, selection, 0.4);
    q.a = p.a;
    return q;
  });
  Raster disabled = frame;
  disabled.transform([](const Color& p) {
    Color q = fxPictureMix(fxPictureGrey(p), fxPictureRgb(255, 255, 255), 0.35);
    // Multiplying alpha by 0.6 is what makes the disabled frame faint, on top of the greying.
    q.a = p.a * 0.6;
    return q;
  });
  // The strip is one frame wide and three frames high: for side 32 it is 32 x 96, with frames at
  // rows 0, 32 and 64.
  Raster strip(side, side * diskIconFrames);
  strip.place(frame, 0, 0);
  strip.place(chosen, 0, side);
  strip.place(disabled, 0, 2 * side);
  return strip.png();
}

}  // namespace

// Any size outside 0..2 gives a side of 0.
FXint fxDiskIconSide(FXint size) { return size >= 0 && size < diskIconSizes ? sides[size] : 0; }

std::vector<FXuchar> fxDrawDiskItemIcon(FXint index) {
  if (index < 0 || index >= diskIconCount) return {};
  // For example, index 14 is picture 4 (DISK_ICON_PRIMARY_HIDDEN) at size 2, 48 pixels.
  return iconStrip(index / diskIconSizes, sides[index % diskIconSizes]);
}
