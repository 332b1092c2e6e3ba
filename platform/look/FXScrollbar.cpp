/*
 * Sizes scrollbars from the look's thickness and hands their drawing to the painter together with
 * the pressed part, thumb size and thumb position. afterEvent repaints on hover for looks that ask
 * for it and, in the skinned look, whenever the pressed part changes.
 */
#include "platform/look/FXScrollbar.h"

#include "platform/look/look_access.h"

FXIMPLEMENT(FXScrollbar, FXZEventWindow<FX::FXScrollBar>, nullptr, 0)

FXint fxScrollbarSize(FX::FXWindow* w) {
  FXint size = 15;
  // Stays 15 when the painter gives no size.
  if (!fxPainterOf(w)->getScrollbarSize(&size)) size = 15;
  return size;
}

// As the toolkit sizes its scrollbars, from the look's thickness.
FXint FXScrollbar::getDefaultWidth() {
  const FXint s = fxScrollbarSize(this);
  // The length is two and a half thicknesses: 15 gives 15 + 15 + 7 = 37.
  return (options & FX::SCROLLBAR_HORIZONTAL) ? s + s + (s >> 1) : s;
}

FXint FXScrollbar::getDefaultHeight() {
  const FXint s = fxScrollbarSize(this);
  return (options & FX::SCROLLBAR_HORIZONTAL) ? s : s + s + (s >> 1);
}

FXuint FXScrollbar::getModeBits() const {
  switch (mode) {
    case MODE_INC: return SCROLLBAR_MODE_INC;
    case MODE_DEC: return SCROLLBAR_MODE_DEC;
    case MODE_PAGE_INC: return SCROLLBAR_MODE_PAGE_INC;
    case MODE_PAGE_DEC: return SCROLLBAR_MODE_PAGE_DEC;
    case MODE_DRAG: return SCROLLBAR_MODE_DRAG;
    case MODE_FINE_DRAG: return SCROLLBAR_MODE_FINE_DRAG;
    // No part pressed, or a mode with no part of its own.
    default: return 0;
  }
}

void FXScrollbar::afterEvent(FXuint type) {
  if (fxIsHoverEvent(type) && fxPainterOf(this)->wantsHoverRepaint(0)) update();
  // The toolkit repaints pressed arrows only; the skin shows every pressed
  // part.
  if (mode != shownMode && fxSkinnedLook()) {
    shownMode = mode;
    update();
  }
}

void FXScrollbar::paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) {
  if (!fxPainterOf(this)->drawScrollbar(dc, this, getModeBits(), thumbsize, thumbpos)) paint(dc, rect);
}
