#include "platform/look/FXMenuButton.h"

FXIMPLEMENT(FXMenuButton, FXZLabelWidget<FX::FXMenuButton>, nullptr, 0)

void FXMenuButton::afterEvent(FXuint type) {
  if (fxIsHoverEvent(type) && fxPainterOf(this)->wantsHoverRepaint(0)) update();
}

void FXMenuButton::paint(FXDCWindow* dc, const FX::FXRectangle& rect) {
  // The toolkit draws the frame, the arrow and a UTF-8 copy of the text,
  // which is kept equal to the label.
  FXZWindowHooks::paint(dc, rect);
}

void FXMenuButton::paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) {
  if (!(options & MENUBUTTON_SKINNED) || !fxPainterOf(this)->drawMenuButton(dc, this)) paint(dc, rect);
}
