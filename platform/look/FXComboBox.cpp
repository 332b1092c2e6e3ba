/*
 * Gives the combo box and the text field the look's drawing, and the packer its border colour. The
 * combo box hands its whole painting to the look, with the classic paint as fallback. The text
 * field always lets the toolkit paint first, then replaces a sunken frame with the look's.
 */
#include "platform/look/FXComboBox.h"

#include "platform/look/FXDCWindow.h"
#include "platform/look/look_access.h"

FXIMPLEMENT(FXComboBox, FXZComposite<FX::FXComboBox>, nullptr, 0)
FXIMPLEMENT(FXTextField, FXZWindow<FX::FXTextField>, nullptr, 0)
FXIMPLEMENT(FXPacker, FXZComposite<FX::FXPacker>, nullptr, 0)

void FXComboBox::paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) {
  if (!fxPainterOf(this)->drawComboBox(dc, this)) paint(dc, rect);
}

void FXTextField::paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) {
  // The toolkit draws the field's text and cursor and its classic frame; a
  // sunken frame is then replaced by the look's where the look has one.
  paint(dc, rect);
  // FRAME_THICK is masked out, so both a sunken and a thick sunken frame are replaced.
  if ((options & FrameStyleMask & ~static_cast<FXuint>(FX::FRAME_THICK)) != FX::FRAME_SUNKEN) return;
  const FX::FXRectangle frame(0, 0, static_cast<FXshort>(width), static_cast<FXshort>(height));
  // The foreground is saved so that the toolkit's later drawing with this context keeps its
  // colour.
  const FXColor fg = dc->getForeground();
  const FXint b = border;
  // Example: a 100x20 field with border 2 has a ring that excludes the 96x16 inside starting at
  // (2,2).
  FX::FXRegion ring(frame);
  ring -= FX::FXRegion(b, b, width - 2 * b, height - 2 * b);
  // The ring is erased in the field's colour (background when editable, base otherwise) before the
  // look draws over it.
  dc->setForeground(isEnabled() && isEditable() ? backColor : baseColor);
  dc->fillRegion(ring);
  if (!fxPainterOf(this)->drawTextFieldFrame(dc, frame, this)) {
    dc->setForeground(fg);
    drawFrame(*dc, 0, 0, width, height);
  }
  dc->setForeground(fg);
}

FXPacker::FXPacker(FX::FXComposite* parent, FXuint opts, FXint x, FXint y, FXint w, FXint h, FXint padLeft,
                   FXint padRight, FXint padTop, FXint padBottom, FXint hSpacing, FXint vSpacing)
    : FXZComposite(parent, opts, x, y, w, h, padLeft, padRight, padTop, padBottom, hSpacing, vSpacing) {
  FXColor colour = getApp()->getShadowColor();
  // A failed lookup may have changed colour, so it is set again.
  if (!fxPainterOf(this)->getColor(&colour, 8)) colour = getApp()->getShadowColor();
  borderColor = colour;
}
