/*
 * Draws a menu button either through the skinned painter or in the toolkit's own look, and sizes
 * the icon slot so that, when there is no icon, a drawn arrow takes its place. getIconWidth and
 * getIconHeight report the arrow's box, layout places it into iconRect, and paint reads that place
 * back. paint fills the background by frame options, enabled state and open state, then shifts the
 * contents one pixel while the menu is shown.
 */
#include "platform/look/FXMenuButton.h"

FXIMPLEMENT(FXMenuButton, FXZLabelWidget<FX::FXMenuButton>, nullptr, 0)

namespace {
// The toolkit's arrow: 11 pixels across its base, 5 to its tip.
constexpr FXint ArrowBase = 11;
constexpr FXint ArrowDepth = 5;

// Only the LEFT bit is tested; the arrow code below masks with MENUBUTTON_RIGHT and tests RIGHT
// before LEFT, so RIGHT carries the LEFT bit too, and both horizontal arrows count as sideways.
bool sideways(FXuint options) { return (options & FX::MENUBUTTON_LEFT) != 0; }
}  // namespace

void FXMenuButton::afterEvent(FXuint type) {
  // Hover events only repaint when the painter's look reacts to hover; otherwise they change
  // nothing visible here.
  if (fxIsHoverEvent(type) && fxPainterOf(this)->wantsHoverRepaint(0)) update();
}

bool FXMenuButton::showsArrow() const { return !icon && !(options & FX::MENUBUTTON_NOARROWS); }

FXint FXMenuButton::getIconWidth() {
  if (icon) return icon->getWidth();
  if (!showsArrow()) return 0;
  // A sideways arrow is 5 wide and 11 high; an up or down arrow is 11 wide and 5 high.
  return sideways(options) ? ArrowDepth : ArrowBase;
}

FXint FXMenuButton::getIconHeight() {
  if (icon) return icon->getHeight();
  if (!showsArrow()) return 0;
  return sideways(options) ? ArrowBase : ArrowDepth;
}

void FXMenuButton::paint(FXDCWindow* dc, const FX::FXRectangle& rect) {
  // iconRect must be current before the arrow or icon position is read below.
  ensurePlaced();
  const bool windowless = isWindowless();
  // Fills only inside the border, so the frame drawn afterwards is not covered.
  auto fill = [&](FXColor c) {
    dc->setForeground(c);
    dc->fillRectangle(border, border, width - border * 2, height - border * 2);
  };
  auto fillAll = [&](FXColor c) {
    // A windowless button skips the full-area fill, so whatever lies beneath shows through.
    if (windowless) return;
    dc->setForeground(c);
    dc->fillRectangle(0, 0, width, height);
  };
  // Toolbar buttons look raised only while hovered and closed, and sunken on the highlight colour
  // while open; other framed buttons keep their frame unless open; frameless buttons only fill.
  if (options & (FX::FRAME_RAISED | FX::FRAME_SUNKEN)) {
    if (options & FX::MENUBUTTON_TOOLBAR) {
      if (isEnabled() && underCursor() && !state) {
        fillAll(backColor);
        drawRaisedRectangle(*dc, 0, 0, width, height);
      } else if (isEnabled() && state) {
        fill(hiliteColor);
        drawSunkenRectangle(*dc, 0, 0, width, height);
      } else {
        fillAll(backColor);
      }
    } else if (!isEnabled() || !state) {
      fillAll(backColor);
      drawWidgetFrame(dc, 0, 0, width, height);
    } else {
      fill(hiliteColor);
      drawSunkenRectangle(*dc, 0, 0, width, height);
    }
  } else if (isEnabled() && state) {
    fillAll(hiliteColor);
  } else {
    fillAll(backColor);
  }

  // Moved a little while the menu is shown.
  const FXint s = state ? 1 : 0;
  // Undone before the focus rectangle, so only the contents move.
  dc->translateOrigin(s, s);
  const FXint ix = iconRect.x, iy = iconRect.y;
  if (icon) {
    if (isEnabled())
      drawIconAt(dc, ix, iy, false);
    else
      dc->drawIconSunken(icon, ix, iy);
  } else if (showsArrow()) {
    FX::FXPoint p[3];
    const FXuint dir = options & FX::MENUBUTTON_RIGHT;
    // For a down arrow at ix=10, iy=20, the points are (11,20), (20,20) and (15,25): a 9-pixel
    // base with its tip 5 below.
    if (dir == FX::MENUBUTTON_RIGHT) {
      p[0] = FX::FXPoint(static_cast<FXshort>(ix), static_cast<FXshort>(iy));
      p[1] = FX::FXPoint(static_cast<FXshort>(ix), static_cast<FXshort>(iy + ArrowBase - 1));
      p[2] = FX::FXPoint(static_cast<FXshort>(ix + ArrowDepth), static_cast<FXshort>(iy + ArrowBase / 2));
    } else if (dir == FX::MENUBUTTON_LEFT) {
      p[0] = FX::FXPoint(static_cast<FXshort>(ix + ArrowDepth), static_cast<FXshort>(iy - 1));
      p[1] = FX::FXPoint(static_cast<FXshort>(ix + ArrowDepth), static_cast<FXshort>(iy + ArrowBase));
      p[2] = FX::FXPoint(static_cast<FXshort>(ix), static_cast<FXshort>(iy + ArrowBase / 2));
    } else if (dir == FX::MENUBUTTON_UP) {
      p[0] = FX::FXPoint(static_cast<FXshort>(ix - 1), static_cast<FXshort>(iy + ArrowDepth));
      p[1] = FX::FXPoint(static_cast<FXshort>(ix + ArrowBase), static_cast<FXshort>(iy + ArrowDepth));
      p[2] = FX::FXPoint(static_cast<FXshort>(ix + ArrowBase / 2), static_cast<FXshort>(iy - 1));
    } else {
      p[0] = FX::FXPoint(static_cast<FXshort>(ix + 1), static_cast<FXshort>(iy));
      p[1] = FX::FXPoint(static_cast<FXshort>(ix + ArrowBase - 1), static_cast<FXshort>(iy));
      p[2] = FX::FXPoint(static_cast<FXshort>(ix + ArrowBase / 2), static_cast<FXshort>(iy + ArrowDepth));
    }
    // A disabled arrow is drawn flat in the shadow colour, not etched like the text.
    dc->setForeground(isEnabled() ? textColor : shadowColor);
    dc->fillPolygon(p, 3);
  }
  // The text through the label, so that the hot-key underline counts
  // UTF-16 units whatever precedes it.
  if (!label.isEmpty()) {
    dc->setFont(font);
    if (isEnabled()) {
      dc->setForeground(textColor);
      drawLabelTextAt(dc, rect, TRUE, 0, 0);
    } else {
      // Etched look: a highlight copy one pixel down and right, then the shadow copy on top of it.
      dc->setForeground(hiliteColor);
      drawLabelTextAt(dc, rect, TRUE, 1, 1);
      dc->setForeground(shadowColor);
      drawLabelTextAt(dc, rect, TRUE, 0, 0);
    }
  }
  dc->translateOrigin(-s, -s);
  // The focus rectangle sits one pixel inside the border and is drawn unshifted.
  if (hasFocus() && isEnabled())
    dc->drawFocusRectangle(border + 1, border + 1, width - 2 * border - 2, height - 2 * border - 2);
}

void FXMenuButton::paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) {
  // The skinned painter is tried only with MENUBUTTON_SKINNED set; if it declines, the toolkit
  // look is drawn.
  if (!(options & MENUBUTTON_SKINNED) || !fxPainterOf(this)->drawMenuButton(dc, this)) paint(dc, rect);
}
