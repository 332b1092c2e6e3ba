// The system's menu button: the reworked label over the toolkit's menu
// button.  With MENUBUTTON_SKINNED the skinned look draws it as a skinned
// button with an arrow; otherwise it keeps the toolkit's drawing.
#pragma once

#include "platform/look/FXLabel.h"

// An option bit the toolkit leaves free.
constexpr FXuint MENUBUTTON_SKINNED = 0x80000000u;

class FXMenuButton : public FXZLabelWidget<FX::FXMenuButton> {
  FXDECLARE(FXMenuButton)
 protected:
  FXMenuButton() = default;

 public:
  FXMenuButton(FX::FXComposite* parent, const FXString& text, FX::FXIcon* icon = nullptr, FX::FXPopup* popup = nullptr,
               FXuint opts = FXuint(FX::JUSTIFY_NORMAL) | FX::ICON_BEFORE_TEXT | FX::MENUBUTTON_DOWN, FXint x = 0,
               FXint y = 0, FXint w = 0, FXint h = 0, FXint padLeft = FX::DEFAULT_PAD, FXint padRight = FX::DEFAULT_PAD,
               FXint padTop = FX::DEFAULT_PAD, FXint padBottom = FX::DEFAULT_PAD)
      : FXZLabelWidget(parent, text, icon, popup, opts, x, y, w, h, padLeft, padRight, padTop, padBottom) {}

  // Without an icon the arrow takes the icon's place.
  FXint getIconWidth() override;
  FXint getIconHeight() override;
  // The arrow is shown (no icon, and arrows not turned off).
  bool showsArrow() const;

  // The toolkit's look of the button (frame, arrow or icon, text and focus),
  // with the text drawn by the label.
  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;
  void paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) override;

 protected:
  void afterEvent(FXuint type) override;
};
