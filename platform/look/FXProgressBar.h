// The system's progress bar: the skinned look draws it as cells in a
// groove and repaints only the cells that change; the classic look draws
// it as the toolkit does, also where it has no window of its own.
#pragma once

#include "platform/look/FXZWindow.h"

#include <fx.h>

class FXProgressBar : public FXZWindow<FX::FXProgressBar> {
  FXDECLARE(FXProgressBar)
 protected:
  FXProgressBar() = default;

 public:
  FXProgressBar(FX::FXComposite* parent, FX::FXObject* target = nullptr, FX::FXSelector sel = 0,
                FXuint opts = FX::PROGRESSBAR_NORMAL, FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0,
                FXint padLeft = FX::DEFAULT_PAD, FXint padRight = FX::DEFAULT_PAD, FXint padTop = FX::DEFAULT_PAD,
                FXint padBottom = FX::DEFAULT_PAD)
      : FXZWindow(parent, target, sel, opts, x, y, w, h, padLeft, padRight, padTop, padBottom) {}

  // Caps the value at the total; a change asks the look what to repaint
  // (the whole interior when it does not say).
  void setProgress(FXuint value);
  void increment(FXuint value) { setProgress(getProgress() + value); }
  // Only stores the value (the look's progress update does the repaint).
  void storeProgress(FXuint value) { progress = value; }

  // The classic bar.  Onto its own window the toolkit draws it; into any
  // other context (a parent that paints it windowless, a back image) the
  // same drawing is done here: frame, done part, rest, percentage.
  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;
  void paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) override;
};
