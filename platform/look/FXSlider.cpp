/*
 * Geometry the skinned painter needs for a slider. The slot is the interior inside border and
 * padding, less a 4-pixel tick band on each side that has ticks; the head spans the slot's height
 * at the toolkit's head position and size. Hover and focus changes repaint when the painter has
 * hover states.
 */
#include "platform/look/FXSlider.h"

#include "platform/look/FXDCWindow.h"
#include "platform/look/look_access.h"

FXIMPLEMENT(FXSlider, FXZEventWindow<FX::FXSlider>, nullptr, 0)

namespace {
constexpr FXint TickSpace = 4;
}

FX::FXRectangle FXSlider::getSlotArea() const {
  FXint y = border + padtop, h = height - 2 * border - padtop - padbottom;
  // Ticks on top push the slot down and shorten it; ticks at the bottom only shorten it.
  if (options & FX::SLIDER_TICKS_TOP) {
    y += TickSpace;
    h -= TickSpace;
  }
  if (options & FX::SLIDER_TICKS_BOTTOM) h -= TickSpace;
  return FX::FXRectangle(static_cast<FXshort>(border + padleft), static_cast<FXshort>(y),
                         static_cast<FXshort>(width - 2 * border - padleft - padright), static_cast<FXshort>(h));
}

FX::FXRectangle FXSlider::getHeadRectangle() const {
  const FX::FXRectangle slot = getSlotArea();
  // The head's x and width are the toolkit's headpos and headsize; only its vertical span comes
  // from the slot.
  return FX::FXRectangle(static_cast<FXshort>(headpos), slot.y, static_cast<FXshort>(headsize), slot.h);
}

void FXSlider::drawTickMarks(FXDCWindow* dc) {
  const FX::FXRectangle slot = getSlotArea();
  // Each tick band sits just inside border and padding, in the strip getSlotArea left out.
  if (options & FX::SLIDER_TICKS_TOP) drawHorzTicks(*dc, slot.x, border + padtop, slot.w, TickSpace);
  if (options & FX::SLIDER_TICKS_BOTTOM)
    drawHorzTicks(*dc, slot.x, height - border - padbottom - TickSpace, slot.w, TickSpace);
}

void FXSlider::afterEvent(FXuint type) {
  if ((fxIsHoverEvent(type) || type == FX::SEL_FOCUSIN || type == FX::SEL_FOCUSOUT) &&
      fxPainterOf(this)->wantsHoverRepaint(0))
    update();
}

void FXSlider::paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) {
  if (!fxPainterOf(this)->drawSlider(dc, rect, this)) paint(dc, rect);
}
