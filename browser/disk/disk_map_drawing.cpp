/*
 * Draws each disk map skin image into a raster of the size its spec gives, with its frames stacked
 * from the top. Panels share drawPanel, and the marks and bars have their own painters.
 * fxDrawDiskMapImage maps any out-of-range image to the selection strip before drawImage chooses a
 * painter.
 */
#include "browser/disk/disk_map_drawing.h"

namespace {

using Raster = FXZPictureRaster;
using Color = FXZPictureColor;

// The light colours of the panels and the bar stay within what one colour
// of a palette display's cube stands for, so that they show there as one
// colour, not as stripes of two.
struct Panel {
  // The border colour, and the colours at the top and bottom of the inner gradient.
  Color border, top, bottom;
};

// A rounded panel with a one-pixel border over a whole frame at row y0.
void drawPanel(Raster& r, FXint y0, FXint w, FXint h, double radius, const Panel& p) {
  // The inner rectangle is inset one pixel with a radius one less, so only a one-pixel ring of the
  // border colour is left showing.
  r.fill(Raster::roundRect(0, y0, w, y0 + h, radius), p.border);
  r.fill(Raster::roundRect(1, y0 + 1, w - 1, y0 + h - 1, radius - 1),
         Raster::verticalGradient(y0 + 1, y0 + h - 1, p.top, p.bottom));
}

Raster blockBackground() {
  Raster r(60, 116);
  // The normal frame fills rows 0-57 and the greyer disabled frame fills rows 58-115.
  drawPanel(r, 0, 60, 58, 4, {fxPictureRgb(146, 152, 166), fxPictureRgb(253, 253, 254), fxPictureRgb(226, 229, 236)});
  drawPanel(r, 58, 60, 58, 4, {fxPictureRgb(178, 178, 178), fxPictureRgb(238, 238, 238), fxPictureRgb(228, 228, 228)});
  return r;
}

Raster colorBand() {
  Raster r(9, 9);
  // A plain white shape: the spec makes it a foreground mask, so only its shape matters.
  r.fill(Raster::roundRect(0, 0, 9, 9, 2.5), fxPictureRgb(255, 255, 255));
  return r;
}

Raster gloss() {
  Raster r(9, 18);
  // Light from above on the band: strong at its top, fading down.
  r.fill(Raster::roundRect(0, 0, 9, 9, 2.5),
         Raster::verticalGradient(0, 9, fxPictureRgb(255, 255, 255, 0.75), fxPictureRgb(255, 255, 255, 0.05)));
  r.fill(Raster::roundRect(0, 0, 9, 1.5, 0.5), fxPictureRgb(255, 255, 255, 0.3));
  // The lower frame, rows 9-17, is the disabled gloss: a flat, half-transparent grey.
  r.fill(Raster::roundRect(0, 9, 9, 18, 2.5), fxPictureRgb(200, 200, 200, 0.65));
  return r;
}

Raster usedBar() {
  Raster r(9, 30);
  // Square and opaque: it is drawn over the block, not over the back colour.
  r.fill(Raster::roundRect(0, 0, 9, 15, 0), fxPictureRgb(140, 150, 200));
  r.fill(Raster::roundRect(1, 1, 8, 14, 0),
         Raster::verticalGradient(1, 14, fxPictureRgb(206, 214, 240), fxPictureRgb(186, 196, 228)));
  r.fill(Raster::roundRect(0, 15, 9, 30, 0), fxPictureRgb(176, 176, 176));
  r.fill(Raster::roundRect(1, 16, 8, 29, 0), fxPictureRgb(212, 212, 212));
  return r;
}

Raster diskBackground() {
  Raster r(60, 174);
  drawPanel(r, 0, 60, 58, 4, {fxPictureRgb(132, 140, 158), fxPictureRgb(248, 249, 252), fxPictureRgb(230, 233, 240)});
  // The selected frame at row 58 is the one whose border takes the selection blue.
  drawPanel(r, 58, 60, 58, 4, {fxPictureRgb(49, 106, 197), fxPictureRgb(200, 215, 245), fxPictureRgb(180, 196, 236)});
  drawPanel(r, 116, 60, 58, 4, {fxPictureRgb(178, 178, 178), fxPictureRgb(238, 238, 238), fxPictureRgb(228, 228, 228)});
  return r;
}

Raster errorMark() {
  Raster r(12, 12);
  // A dark red ring around a brighter disc, with a white bar and dot that make an exclamation
  // mark.
  r.fill(Raster::circle(6, 6, 5.8), fxPictureRgb(150, 20, 20));
  r.fill(Raster::circle(6, 6, 4.9), fxPictureRgb(215, 40, 40));
  r.fill(Raster::roundRect(5.1, 2.4, 6.9, 7.2, 0.6), fxPictureRgb(255, 255, 255));
  r.fill(Raster::circle(6, 9, 1), fxPictureRgb(255, 255, 255));
  return r;
}

Raster checkMark(FXint w, FXint h, bool boxed) {
  Raster r(w, h);
  // The default tick starts at the left edge at 55% of the height, dips to 40% of the width near
  // the bottom, and rises to the top right.
  double x0 = 1.5, y0 = h * 0.55, xm = w * 0.4, ym = h - 2.0, x1 = w - 1.5, y1 = 1.5;
  // A boxed mark gets a green-edged white box, and the tick is pulled inward to clear it: for mark
  // B (13 x 13) it runs from (3, 6.5) to (5.46, 9.5) to (10, 3.5).
  if (boxed) {
    r.fill(Raster::roundRect(0, 0, w, h, 2), fxPictureRgb(60, 110, 60));
    r.fill(Raster::roundRect(1, 1, w - 1, h - 1, 1.5), fxPictureRgb(250, 252, 250));
    x0 = 3;
    y0 = h * 0.5;
    xm = w * 0.42;
    ym = h - 3.5;
    x1 = w - 3;
    y1 = 3.5;
  }
  const Color green = fxPictureRgb(30, 150, 40);
  r.fill(Raster::stroke(x0, y0, xm, ym, 1.3), green);
  r.fill(Raster::stroke(xm, ym, x1, y1, 1.3), green);
  return r;
}

Raster selectionStrip() {
  Raster r(60, 4);
  const Color edge = fxPictureRgb(30, 78, 165), middle = fxPictureRgb(60, 118, 210);
  r.fill(Raster::roundRect(0, 0, 60, 4, 0), edge);
  // Rows 0 and 3 keep the darker edge colour; rows 1 and 2 take the middle colour.
  r.fill(Raster::roundRect(0, 1, 60, 3, 0), middle);
  return r;
}

Raster drawImage(FXint image) {
  switch (image) {
    case DISK_MAP_BLOCK_BACKGROUND: return blockBackground();
    case DISK_MAP_COLOR_BAND: return colorBand();
    case DISK_MAP_GLOSS: return gloss();
    case DISK_MAP_USED_BAR: return usedBar();
    case DISK_MAP_DISK_BACKGROUND: return diskBackground();
    case DISK_MAP_ERROR_MARK: return errorMark();
    case DISK_MAP_MARK_A: return checkMark(14, 12, false);
    case DISK_MAP_MARK_B: return checkMark(13, 13, true);
    // Covers DISK_MAP_SELECTION_STRIP, which fxDrawDiskMapImage also uses for any image out of
    // range.
    default: return selectionStrip();
  }
}

}  // namespace

FXZPictureRaster fxDrawDiskMapImage(FXint image) {
  return drawImage(image >= 0 && image < DISK_MAP_IMAGE_COUNT ? image : DISK_MAP_SELECTION_STRIP);
}
