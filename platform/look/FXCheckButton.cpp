/*
 * Sizes the check box from the active look, falling back to the 13-pixel classic box, and paints
 * it. The look's painter draws the button when it can; otherwise the classic paint runs. The
 * classic paint clears the area and draws a sunken box centred in iconRect, then a tick for the
 * checked and MAYBE states, then the label with its focus rectangle, and finally the widget frame.
 */
#include "platform/look/FXCheckButton.h"

namespace {
// The classic check box.
constexpr FXint ClassicCheckSize = 13;

FXint checkSize(FX::FXWindow* w, FXint which) {
  FXint size = ClassicCheckSize;
  // If the look cannot give a size, size is set back to the classic one, so a value the failed
  // call may have left behind is not used.
  if (!fxPainterOf(w)->getCheckSize(&size, which)) size = ClassicCheckSize;
  return size;
}
}  // namespace

FXIMPLEMENT(FXCheckButton, FXZLabelWidget<FX::FXCheckButton>, nullptr, 0)

FXint FXCheckButton::getIndicatorWidth() { return checkSize(this, 0); }
FXint FXCheckButton::getIconWidth() { return checkSize(this, 1); }
FXint FXCheckButton::getIconHeight() { return checkSize(this, 1); }

void FXCheckButton::afterEvent(FXuint type) {
  if (fxIsHoverEvent(type) && fxPainterOf(this)->wantsHoverRepaint(0)) update();
}

void FXCheckButton::paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) {
  // A false result means the look drew nothing, so the classic paint runs instead.
  if (!fxPainterOf(this)->drawCheckButton(dc, this, 1, check)) paint(dc, rect);
}

// The toolkit's check box, in the indicator rectangle.
void FXCheckButton::paint(FXDCWindow* dc, const FX::FXRectangle& rect) {
  ensurePlaced();
  if (!isWindowless()) {
    dc->setForeground(backColor);
    dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
  }
  // Centres the 13-pixel box: an iconRect 16 wide gives ix = iconRect.x + (16 - 13) / 2 =
  // iconRect.x + 1.
  const FXint ix = iconRect.x + (iconRect.w - ClassicCheckSize) / 2;
  const FXint iy = iconRect.y + (iconRect.h - ClassicCheckSize) / 2;
  if (check == MAYBE || !isEnabled())
    dc->setForeground(baseColor);
  else
    dc->setForeground(boxColor);
  dc->fillRectangle(ix + 2, iy + 2, 9, 9);
  dc->setForeground(shadowColor);
  // The bevel: shadow on the outer top and left, border colour just inside it, highlight on the
  // outer bottom and right, base colour just inside that, around the 9x9 fill at offset 2.
  dc->fillRectangle(ix, iy, 12, 1);
  dc->fillRectangle(ix, iy, 1, 12);
  dc->setForeground(borderColor);
  dc->fillRectangle(ix + 1, iy + 1, 10, 1);
  dc->fillRectangle(ix + 1, iy + 1, 1, 10);
  dc->setForeground(hiliteColor);
  dc->fillRectangle(ix, iy + 12, 13, 1);
  dc->fillRectangle(ix + 12, iy, 1, 13);
  dc->setForeground(baseColor);
  dc->fillRectangle(ix + 1, iy + 11, 11, 1);
  dc->fillRectangle(ix + 11, iy + 1, 1, 11);
  // Both TRUE and MAYBE get the tick; a MAYBE or disabled tick is drawn in the shadow colour.
  if (check != FALSE) {
    FX::FXSegment seg[6];
    // Two strokes, each made of three parallel one-pixel segments stacked one row apart, giving a
    // tick three pixels thick.
    const FXint pts[6][4] = {{3, 5, 5, 7}, {3, 6, 5, 8}, {3, 7, 5, 9}, {5, 7, 9, 3}, {5, 8, 9, 4}, {5, 9, 9, 5}};
    for (int i = 0; i < 6; ++i) {
      seg[i].x1 = static_cast<FXshort>(ix + pts[i][0]);
      seg[i].y1 = static_cast<FXshort>(iy + pts[i][1]);
      seg[i].x2 = static_cast<FXshort>(ix + pts[i][2]);
      seg[i].y2 = static_cast<FXshort>(iy + pts[i][3]);
    }
    dc->setForeground(isEnabled() && check != MAYBE ? checkColor : shadowColor);
    dc->drawLineSegments(seg, 6);
  }
  if (!label.isEmpty()) {
    dc->setFont(font);
    if (isEnabled()) {
      dc->setForeground(textColor);
      drawLabelTextAt(dc, rect, TRUE, 0, 0);
      // The focus rectangle surrounds only the text, one pixel outside it.
      if (hasFocus()) dc->drawFocusRectangle(textRect.x - 1, textRect.y - 1, textRect.w + 2, textRect.h + 2);
    } else {
      dc->setForeground(hiliteColor);
      drawLabelTextAt(dc, rect, TRUE, 1, 1);
      dc->setForeground(shadowColor);
      drawLabelTextAt(dc, rect, TRUE, 0, 0);
    }
  }
  drawWidgetFrame(dc, 0, 0, width, height);
}
