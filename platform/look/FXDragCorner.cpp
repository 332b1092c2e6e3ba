/*
 * Paints the drag corner's grip. It fills the given rectangle with the back colour, unless the
 * corner is windowless, and then draws highlight and shadow diagonals that end at the bottom-right
 * corner. paintThemed lets the look's painter draw first and calls paint when the painter returns
 * false.
 */
#include "platform/look/FXDragCorner.h"

#include "platform/look/FXDCWindow.h"
#include "platform/look/look_access.h"

FXIMPLEMENT(FXDragCorner, FXZWindow<FX::FXDragCorner>, nullptr, 0)

void FXDragCorner::paint(FXDCWindow* dc, const FX::FXRectangle& rect) {
  // A windowless corner skips the fill, so the composite's drawing beneath it shows through.
  if (!hasLookFlag(FLAG_WINDOWLESS)) {
    dc->setForeground(backColor);
    dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
  }
  // Three pairs of diagonal lines towards the bottom right corner.
  const FXint w = width, h = height;
  // The lines are measured from the far edges: with width and height 20, the first runs from (8,
  // 19) to (19, 8).
  dc->setForeground(hiliteColor);
  dc->drawLine(w - 12, h - 1, w - 1, h - 12);
  dc->drawLine(w - 8, h - 1, w - 1, h - 8);
  dc->drawLine(w - 4, h - 1, w - 1, h - 4);
  dc->setForeground(shadowColor);
  dc->drawLine(w - 11, h - 1, w - 1, h - 11);
  dc->drawLine(w - 10, h - 1, w - 1, h - 10);
  dc->drawLine(w - 7, h - 1, w - 1, h - 7);
  dc->drawLine(w - 6, h - 1, w - 1, h - 6);
  dc->drawLine(w - 3, h - 1, w - 1, h - 3);
  dc->drawLine(w - 2, h - 1, w - 1, h - 2);
}

void FXDragCorner::paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) {
  if (!fxPainterOf(this)->drawDragCorner(dc, this)) paint(dc, rect);
}
