// How a skin image is stretched over a rectangle of any size, and the
// arithmetic of the skinned progress bar, apart from any display.
//
// A skin image keeps its four corners; its edges and centre are filled with
// solid colours taken next to the corners, so an image must have edges whose
// colours do not change along their length.  The drawing goes to an
// FXZSkinCanvas: the drawing context in the program, a small raster in tests.
#pragma once

#include "platform/fxtypes.h"

#include <fxdefs.h>

// A rectangle of the destination or of the image.
struct FXZSkinRect {
  FXint x = 0;
  FXint y = 0;
  FXint w = 0;
  FXint h = 0;
  bool operator==(const FXZSkinRect&) const = default;
};

// Where the stretched image goes and where its pixels come from.
class FXZSkinCanvas {
 public:
  virtual ~FXZSkinCanvas();
  // Copies the w x h part of the image at (sx, sy), opaque, to (dx, dy).
  virtual void copyImage(FXint dx, FXint dy, FXint w, FXint h, FXint sx, FXint sy) = 0;
  // Draws that part with the image's alpha.
  virtual void blendImage(FXint dx, FXint dy, FXint w, FXint h, FXint sx, FXint sy) = 0;
  // The opaque colour of an image pixel (an alpha image over the
  // background colour).
  virtual FX::FXColor imagePixel(FXint x, FXint y) = 0;
  // The destination's colour as drawn so far.
  virtual FX::FXColor destinationPixel(FXint x, FXint y) = 0;
  // Those of the w x h pixels of `area`, row by row; by default one by one.
  virtual void destinationPixels(const FXZSkinRect& area, FX::FXColor* out);
  virtual void fillRectangle(FXint x, FXint y, FXint w, FXint h, FX::FXColor colour) = 0;
};

// Parts of a sliced drawing.
enum : FXuint {
  SKIN_PART_LEFT = 1,
  SKIN_PART_TOP = 2,
  SKIN_PART_RIGHT = 4,
  SKIN_PART_BOTTOM = 8,
  SKIN_PART_CENTER = 16,
  SKIN_PART_ALL = 31,
};

// Corner size: the smallest of half the image's, half the source's and half
// the destination's size along that axis.
FXint fxSkinCornerSize(FXint imageSize, FXint sourceSize, FXint destinationSize);

// The opaque nine-slice: corners copied when both their edges are among
// `parts`, edge bands as lines in the colours of the source next to the
// corners, the centre as one rectangle.  Nothing when a corner would be 1
// pixel or less.
void fxDrawSkinSliced(FXZSkinCanvas& canvas, FXint imageW, FXint imageH, const FXZSkinRect& dst, const FXZSkinRect& src,
                      FXuint parts);

// The nine-slice with alpha: the corners, each one pixel larger towards the
// centre, blended; edges and centre in the colours the destination shows
// next to the blended corners.  Nothing when a corner would be empty.
void fxDrawSkinBlended(FXZSkinCanvas& canvas, FXint imageW, FXint imageH, const FXZSkinRect& dst,
                       const FXZSkinRect& src);

// ---------------------------------------------------------------------------
// The skinned progress bar: cells of a fixed width inside a groove whose
// corner (half the groove image's width) is kept free.

constexpr FXint ProgressCellWidth = 10;

struct FXZProgressCells {
  FXint corner = 0;  // c: inset of the cells on every side
  FXint inner = 0;   // e: width the cells share
  FXint cells = 0;   // n: how many fit (0: none, the bar shows its groove only)
};

FXZProgressCells fxProgressCells(FXint barWidth, FXint grooveImageWidth);
// Cells filled at `progress` of `total` (none when the total is 0).
FXint fxProgressFilled(const FXZProgressCells& c, FXuint progress, FXuint total);
// Cell i (from 1) spans x from x0 up to (not including) x1.
void fxProgressCellSpan(const FXZProgressCells& c, FXint i, FXint& x0, FXint& x1);
// The band to repaint when the progress goes from oldValue to newValue;
// false when the filled cells stay the same.
bool fxProgressChangedBand(const FXZProgressCells& c, FXuint oldValue, FXuint newValue, FXuint total, FXint& x0,
                           FXint& x1);
