/*
 * Progress bar value handling and a classic drawing that works in any device context. setProgress
 * caps the value and asks the painter to repaint what changes, or invalidates the whole interior
 * when the painter does not handle it. paintThemed hands the bar to the skinned painter unless it
 * shows a percentage, and paint draws the classic bar itself whenever it is not painting its own
 * window at origin zero.
 */
#include "platform/look/FXProgressBar.h"

#include "platform/look/FXDCWindow.h"
#include "platform/look/look_access.h"

#include <string>

FXIMPLEMENT(FXProgressBar, FXZWindow<FX::FXProgressBar>, nullptr, 0)

void FXProgressBar::setProgress(FXuint value) {
  if (value > total) value = total;
  if (value == progress) return;
  // The painter gets the new value and the still-stored old one, so it can tell which cells
  // differ; false means it did not arrange a repaint.
  if (!fxPainterOf(this)->updateProgress(this, value, progress)) {
    const FXint b = getBorderWidth();
    update(b, b, width - 2 * b, height - 2 * b);
  }
  // Stored after the repaint request, so the later paint reads the new value.
  progress = value;
}

void FXProgressBar::paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) {
  // A bar that shows its percentage always gets the classic drawing.
  if ((options & FX::PROGRESSBAR_PERCENTAGE) || !fxPainterOf(this)->drawProgressBar(dc, this)) paint(dc, rect);
}

void FXProgressBar::paint(FXDCWindow* dc, const FX::FXRectangle& rect) {
  FXint ox = 0, oy = 0;
  dc->getOrigin(ox, oy);
  const bool vertical = (options & FX::PROGRESSBAR_VERTICAL) != 0;
  // On its own window at origin (0, 0), or in dial style, the inherited paint draws the bar; only
  // other contexts fall through to the drawing below.
  if ((dc->getSurface() == this && ox == 0 && oy == 0) || (options & FX::PROGRESSBAR_DIAL)) {
    FXZWindow::paint(dc, rect);
    return;
  }
  drawFrame(*dc, 0, 0, width, height);
  const FXint b = border;
  const FXint length = std::max(0, (vertical ? height : width) - 2 * b);
  const FXint across = std::max(0, (vertical ? width : height) - 2 * b);
  // Computed in 64 bits so length times progress cannot overflow. Example: length 200, progress 30
  // of 120 gives 200*30/120 = 50 done pixels; a total of 0 gives none.
  const FXint done = total ? static_cast<FXint>(static_cast<FXulong>(length) * std::min(progress, total) / total) : 0;
  // The done part from the left, or from the bottom of a vertical bar.
  const FX::FXRectangle doneRect =
      vertical ? FX::FXRectangle(static_cast<FXshort>(b), static_cast<FXshort>(b + length - done),
                                 static_cast<FXshort>(across), static_cast<FXshort>(done))
               : FX::FXRectangle(static_cast<FXshort>(b), static_cast<FXshort>(b), static_cast<FXshort>(done),
                                 static_cast<FXshort>(across));
  // The rest is what the done part leaves: to its right, or above it in a vertical bar.
  const FX::FXRectangle restRect =
      vertical ? FX::FXRectangle(static_cast<FXshort>(b), static_cast<FXshort>(b), static_cast<FXshort>(across),
                                 static_cast<FXshort>(length - done))
               : FX::FXRectangle(static_cast<FXshort>(b + done), static_cast<FXshort>(b),
                                 static_cast<FXshort>(length - done), static_cast<FXshort>(across));
  dc->setForeground(barColor);
  dc->fillRectangle(doneRect.x, doneRect.y, doneRect.w, doneRect.h);
  dc->setForeground(barBGColor);
  dc->fillRectangle(restRect.x, restRect.y, restRect.w, restRect.h);
  if (!(options & FX::PROGRESSBAR_PERCENTAGE) || !font) return;
  // Same 64-bit ratio: 30 of 120 gives 25, drawn as "25%".
  const FXuint percent = total ? static_cast<FXuint>(static_cast<FXulong>(100) * std::min(progress, total) / total) : 0;
  const std::string text = std::to_string(percent) + "%";
  const FXint tw = font->getTextWidth(text.c_str(), static_cast<FXuint>(text.size()));
  const FXint tx = (width - tw) / 2;
  // Baseline that centres the text's height in the whole bar.
  const FXint ty = (height - font->getFontHeight()) / 2 + font->getFontAscent();
  dc->setFont(font);
  // The number in one colour over the rest and in the other over the done
  // part, each within what the context may paint.
  FX::FXRegion allowed;
  // The current clip is saved, each piece is clipped within it, and it is restored after.
  dc->getClipRegion(allowed);
  const struct {
    FX::FXRectangle part;
    FXColor colour;
  } pieces[] = {{restRect, textNumColor}, {doneRect, textAltColor}};
  for (const auto& piece : pieces) {
    // An empty piece is skipped: at 0 the done part has no width, at the total the rest has none.
    if (piece.part.w <= 0 || piece.part.h <= 0) continue;
    dc->setClipRegion(allowed * FX::FXRegion(piece.part));
    dc->setForeground(piece.colour);
    dc->drawText(tx, ty, text.c_str(), static_cast<FXuint>(text.size()));
  }
  dc->setClipRegion(allowed);
}
