#include "platform/look/FXProgressBar.h"

#include "platform/look/look_access.h"

FXIMPLEMENT(FXProgressBar, FXZWindow<FX::FXProgressBar>, nullptr, 0)

void FXProgressBar::setProgress(FXuint value) {
  if (value > total) value = total;
  if (value == progress) return;
  if (!fxPainterOf(this)->updateProgress(this, value, progress)) {
    const FXint b = getBorderWidth();
    update(b, b, width - 2 * b, height - 2 * b);
  }
  progress = value;
}

void FXProgressBar::paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) {
  if ((options & FX::PROGRESSBAR_PERCENTAGE) || !fxPainterOf(this)->drawProgressBar(dc, this)) paint(dc, rect);
}
