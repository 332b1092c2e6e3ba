// The text view's measurer over the toolkit's fonts.
#pragma once

#include "platform/textview/text_layout.h"

namespace FX {
class FXFont;
}

class FXZTextFontMeasurer : public FXZTextMeasurer {
 public:
  // Neither font is owned; both must be created before measuring.
  FXZTextFontMeasurer(FX::FXFont* normal, FX::FXFont* bold) : normal(normal), bold(bold) {}

  FXint textWidth(const char16_t* text, FXint length, bool bold) override;
  FXint xWidth() override;

 private:
  FX::FXFont* normal;
  FX::FXFont* bold;
};
