/*
 * Measures text for the layout with the toolkit's fonts, turning each UTF-16 piece into the
 * toolkit's string before asking the font.
 */
#include "platform/textview/font_measurer.h"

#include "platform/fxstring_convert.h"

#include <fx.h>

FXint FXZTextFontMeasurer::textWidth(const char16_t* text, FXint length, bool useBold) {
  if (length <= 0) return 0;
  // Bold falls back to the normal font when there is no bold one.
  FX::FXFont* font = useBold && bold ? bold : normal;
  if (!font || !font->id()) return 0;
  const FX::FXString utf8 = toFox(FXString(text, length));
  return font->getTextWidth(utf8.text(), utf8.length());
}

FXint FXZTextFontMeasurer::xWidth() {
  if (!normal || !normal->id()) return 0;
  return normal->getTextWidth("x", 1);
}
