// The system's slider: a horizontal slider with its head over the slot is
// drawn by the skinned look; others keep the toolkit's drawing.
#pragma once

#include "platform/look/FXZEventWindow.h"

#include <fx.h>

class FXSlider : public FXZEventWindow<FX::FXSlider> {
  FXDECLARE(FXSlider)
 protected:
  FXSlider() = default;

 public:
  FXSlider(FX::FXComposite* parent, FX::FXObject* target = nullptr, FX::FXSelector sel = 0,
           FXuint opts = FX::SLIDER_NORMAL, FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0, FXint padLeft = 0,
           FXint padRight = 0, FXint padTop = 0, FXint padBottom = 0)
      : FXZEventWindow(parent, target, sel, opts, x, y, w, h, padLeft, padRight, padTop, padBottom) {}

  void paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) override;

  // Where the head of a horizontal slider is, and the slot's span.
  FX::FXRectangle getHeadRectangle() const;
  FX::FXRectangle getSlotArea() const;
  // The toolkit's tick marks.
  void drawTickMarks(FXDCWindow* dc);

 protected:
  void afterEvent(FXuint type) override;
};
