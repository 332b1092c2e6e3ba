/*
 * Supplies the toolkit-font measurer that the label layout uses, and the lookup of the
 * application's line-break iterator.
 */
#include "platform/look/FXLabel.h"

#include "platform/look/FXZApp.h"

FXIMPLEMENT(FXLabel, FXZLabelWidget<FX::FXLabel>, nullptr, 0)

FXint FXZFontMeasurer::textWidth(const char16_t* text, FXint length) const {
  // Empty text or an unset font measures 0; otherwise the UTF-16 text is converted to UTF-8 for
  // the toolkit font.
  if (length <= 0 || !*font) return 0;
  const FX::FXString utf8 = toFox(FXString(text, length));
  return (*font)->getTextWidth(utf8.text(), utf8.length());
}

FXint FXZFontMeasurer::fontHeight() const { return *font ? (*font)->getFontHeight() : 0; }

FXint FXZFontMeasurer::fontAscent() const { return *font ? (*font)->getFontAscent() : 0; }

icu::BreakIterator* fxLabelLineBreaks(FX::FXApp* app) {
  FXZApp* own = FXZApp::of(app);
  // Gives null when FXZApp::of finds no system application.
  return own ? own->getLineBreakIterator() : nullptr;
}
