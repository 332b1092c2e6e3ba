/*
 * Draws a nine-slice skin image onto an FXZSkinCanvas, opaque or blended, and works out where the
 * cells of a skinned progress bar lie. Both drawings size their corners with fxSkinCornerSize and
 * paint edges and centre as solid rectangles. The opaque one takes those colours from image
 * pixels; the blended one reads them back from the destination after blending its corners, so the
 * reads depend on blendImage having drawn first. The progress functions share one rounding of cell
 * boundaries, so a band from fxProgressChangedBand lines up with fxProgressCellSpan.
 */
#include "platform/look/skin_drawing.h"

#include <algorithm>
#include <utility>
#include <vector>

FXZSkinCanvas::~FXZSkinCanvas() = default;

void FXZSkinCanvas::destinationPixels(const FXZSkinRect& area, FX::FXColor* out) {
  // `out` must hold area.w * area.h colours.
  for (FXint y = 0; y < area.h; ++y)
    for (FXint x = 0; x < area.w; ++x) *out++ = destinationPixel(area.x + x, area.y + y);
}

FXint fxSkinCornerSize(FXint imageSize, FXint sourceSize, FXint destinationSize) {
  // Halves round down: image 21, source 21, destination 15 give min(10, 10, 7) = 7. Two corners of
  // this size never overlap.
  return std::min({imageSize / 2, sourceSize / 2, destinationSize / 2});
}

void fxDrawSkinSliced(FXZSkinCanvas& canvas, FXint imageW, FXint imageH, const FXZSkinRect& dst, const FXZSkinRect& src,
                      FXuint parts) {
  if (parts == 0) return;
  const FXint cw = fxSkinCornerSize(imageW, src.w, dst.w);
  const FXint ch = fxSkinCornerSize(imageH, src.h, dst.h);
  // Corners of 1 pixel or less draw nothing at all, not even the centre.
  if (cw <= 1 || ch <= 1) return;
  const bool left = parts & SKIN_PART_LEFT, top = parts & SKIN_PART_TOP;
  const bool right = parts & SKIN_PART_RIGHT, bottom = parts & SKIN_PART_BOTTOM;
  const FXint sRight = src.x + src.w - cw, sBottom = src.y + src.h - ch;
  const FXint dRight = dst.x + dst.w - cw, dBottom = dst.y + dst.h - ch;

  if (left && top) canvas.copyImage(dst.x, dst.y, cw, ch, src.x, src.y);
  if (top && right) canvas.copyImage(dRight, dst.y, cw, ch, sRight, src.y);
  if (right && bottom) canvas.copyImage(dRight, dBottom, cw, ch, sRight, sBottom);
  if (bottom && left) canvas.copyImage(dst.x, dBottom, cw, ch, src.x, sBottom);

  // Space between opposite corners; 0 when the destination is exactly two corners across, and then
  // that band and the centre are skipped.
  const FXint bandH = dst.h - 2 * ch, bandW = dst.w - 2 * cw;
  // Each column of a side band is a one-pixel line in the colour of the image pixel just below the
  // top corner in that column.
  if (left && bandH > 0)
    for (FXint k = 0; k < cw; ++k)
      canvas.fillRectangle(dst.x + k, dst.y + ch, 1, bandH, canvas.imagePixel(src.x + k, src.y + ch));
  if (right && bandH > 0)
    for (FXint k = 0; k < cw; ++k)
      canvas.fillRectangle(dRight + k, dst.y + ch, 1, bandH, canvas.imagePixel(sRight + k, src.y + ch));
  // Top and bottom bands likewise, row by row, coloured from the image column just right of the
  // left corner.
  if (top && bandW > 0)
    for (FXint k = 0; k < ch; ++k)
      canvas.fillRectangle(dst.x + cw, dst.y + k, bandW, 1, canvas.imagePixel(src.x + cw, src.y + k));
  if (bottom && bandW > 0)
    for (FXint k = 0; k < ch; ++k)
      canvas.fillRectangle(dst.x + cw, dBottom + k, bandW, 1, canvas.imagePixel(src.x + cw, sBottom + k));
  // One colour: the image pixel diagonally inside the top-left corner.
  if ((parts & SKIN_PART_CENTER) && bandW > 0 && bandH > 0)
    canvas.fillRectangle(dst.x + cw, dst.y + ch, bandW, bandH, canvas.imagePixel(src.x + cw, src.y + ch));
}

void fxDrawSkinBlended(FXZSkinCanvas& canvas, FXint imageW, FXint imageH, const FXZSkinRect& dst,
                       const FXZSkinRect& src) {
  const FXint cw = fxSkinCornerSize(imageW, src.w, dst.w);
  const FXint ch = fxSkinCornerSize(imageH, src.h, dst.h);
  // Unlike the opaque drawing, corners of 1 pixel are drawn.
  if (cw < 1 || ch < 1) return;
  // Each corner reaches one pixel towards the centre, where the bands then
  // take their colours from; corners never reach past the rectangle.
  const FXint kw = std::min(cw + 1, dst.w), kh = std::min(ch + 1, dst.h);
  // Corners are placed at their enlarged size, so the right and bottom ones start one pixel
  // further in: dst.w = 30 and cw = 7 give kw = 8 and a right corner over columns 22..29 of the
  // rectangle.
  const FXint sRight = src.x + src.w - kw, sBottom = src.y + src.h - kh;
  const FXint dRight = dst.x + dst.w - kw, dBottom = dst.y + dst.h - kh;
  canvas.blendImage(dst.x, dst.y, kw, kh, src.x, src.y);
  canvas.blendImage(dRight, dst.y, kw, kh, sRight, src.y);
  canvas.blendImage(dRight, dBottom, kw, kh, sRight, sBottom);
  canvas.blendImage(dst.x, dBottom, kw, kh, src.x, sBottom);

  const FXint bandH = dst.h - 2 * ch, bandW = dst.w - 2 * cw;
  // Band starts use the unenlarged size, so each band's colour pixel lies in the extra row or
  // column of the corner beside it: above, the right band starts at column 23, inside that corner.
  const FXint right = dst.x + dst.w - cw, bottom = dst.y + dst.h - ch;
  // All colours are read before any band is drawn over the pixels they
  // come from: those of the side bands lie on the row through the top of
  // the centre, those of the top and bottom bands and the centre on the
  // column through its left, each read in one go.
  std::vector<FX::FXColor> row, column;
  if (bandH > 0) {
    row.resize(static_cast<std::size_t>(dst.w));
    canvas.destinationPixels({dst.x, dst.y + ch, dst.w, 1}, row.data());
  }
  if (bandW > 0) {
    column.resize(static_cast<std::size_t>(dst.h));
    canvas.destinationPixels({dst.x + cw, dst.y, 1, dst.h}, column.data());
  }
  std::vector<std::pair<FXZSkinRect, FX::FXColor>> fills;
  if (bandH > 0) {
    for (FXint k = 0; k < cw; ++k) {
      fills.push_back({{dst.x + k, dst.y + ch, 1, bandH}, row[static_cast<std::size_t>(k)]});
      // right + k - dst.x turns the band's column into an index into `row`.
      fills.push_back({{right + k, dst.y + ch, 1, bandH}, row[static_cast<std::size_t>(right + k - dst.x)]});
    }
  }
  if (bandW > 0) {
    for (FXint k = 0; k < ch; ++k) {
      fills.push_back({{dst.x + cw, dst.y + k, bandW, 1}, column[static_cast<std::size_t>(k)]});
      fills.push_back({{dst.x + cw, bottom + k, bandW, 1}, column[static_cast<std::size_t>(bottom + k - dst.y)]});
    }
  }
  if (bandW > 0 && bandH > 0)
    fills.push_back({{dst.x + cw, dst.y + ch, bandW, bandH}, column[static_cast<std::size_t>(ch)]});
  for (const auto& [r, colour] : fills) canvas.fillRectangle(r.x, r.y, r.w, r.h, colour);
}

// ---------------------------------------------------------------------------

FXZProgressCells fxProgressCells(FXint barWidth, FXint grooveImageWidth) {
  FXZProgressCells c;
  c.corner = grooveImageWidth / 2;
  // A bar narrower than two corners gives a negative width, which the next line treats as too
  // small for any cell.
  c.inner = barWidth - 2 * c.corner;
  // Bar 100 and groove image 9 give corner 4, inner 92 and 9 cells; the cells share out the
  // leftover width.
  c.cells = c.inner >= ProgressCellWidth ? c.inner / ProgressCellWidth : 0;
  return c;
}

FXint fxProgressFilled(const FXZProgressCells& c, FXuint progress, FXuint total) {
  if (total == 0 || c.cells <= 0) return 0;
  // Progress past the total counts as full; the product is taken in FXulong.
  const FXulong p = std::min(progress, total);
  // Rounds down: 50 of 100 with 9 cells fills 4.
  return static_cast<FXint>(p * static_cast<FXulong>(c.cells) / total);
}

void fxProgressCellSpan(const FXZProgressCells& c, FXint i, FXint& x0, FXint& x1) {
  // Needs cells > 0 and i from 1; boundaries round down, so with the numbers above cell 1 spans
  // 4..14, cell 2 14..24, and the last ends at corner + inner.
  x0 = c.corner + (i - 1) * c.inner / c.cells;
  x1 = c.corner + i * c.inner / c.cells;
}

bool fxProgressChangedBand(const FXZProgressCells& c, FXuint oldValue, FXuint newValue, FXuint total, FXint& x0,
                           FXint& x1) {
  if (c.cells <= 0) return false;
  const FXint h = fxProgressFilled(c, oldValue, total);
  const FXint m = fxProgressFilled(c, newValue, total);
  if (h == m) return false;
  // The same boundaries as fxProgressCellSpan, so the band covers just the changed cells, in
  // either direction: 4 to 6 filled gives 44..65.
  x0 = c.corner + std::min(h, m) * c.inner / c.cells;
  x1 = c.corner + std::max(h, m) * c.inner / c.cells;
  return true;
}
