// The system's check button: the reworked label with a check box as its
// icon.  The box is as large as the look says (13 pixels classic, the skin's
// 16), and the skinned look draws the whole button and repaints it on hover.
#pragma once

#include "platform/look/FXLabel.h"

class FXCheckButton : public FXZLabelWidget<FX::FXCheckButton> {
  FXDECLARE(FXCheckButton)
 protected:
  FXCheckButton() = default;

 public:
  FXCheckButton(FX::FXComposite* parent, const FXString& text, FX::FXObject* target = nullptr, FX::FXSelector sel = 0,
                FXuint opts = FX::CHECKBUTTON_NORMAL, FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0,
                FXint padLeft = FX::DEFAULT_PAD, FXint padRight = FX::DEFAULT_PAD, FXint padTop = FX::DEFAULT_PAD,
                FXint padBottom = FX::DEFAULT_PAD)
      : FXZLabelWidget(parent, text, target, sel, opts, x, y, w, h, padLeft, padRight, padTop, padBottom) {}

  FXint getIndicatorWidth() override;
  FXint getIconWidth() override;
  FXint getIconHeight() override;

  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;
  void paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) override;

  // The pointer pressed the button and has not let go yet.
  bool isPressed() const { return (flags & FLAG_PRESSED) != 0; }

 protected:
  void afterEvent(FXuint type) override;
};
