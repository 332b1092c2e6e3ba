// The look of displays with more than 8 bits per pixel: skin images drawn
// over the widgets' parts.  This holds the sizes, colours and hover
// behaviour of the skinned look; the skin images and the drawing
// operations come with the skin drawing helpers.
#pragma once

#include "platform/look/FXZPainter.h"

namespace FX {
class FXApp;
}

class FXZSkinPainter : public FXZPainter {
public:
  explicit FXZSkinPainter(FX::FXApp* app);
  ~FXZSkinPainter() override;

  FX::FXApp* getApp() const { return app; }

  FXbool getColor(FX::FXColor* out, FXint index) override;
  FXbool getCheckSize(FXint* size, FXint which) override;
  FXbool getScrollbarSize(FXint* size) override;
  FXbool wantsHoverRepaint(FXint ignored) override;

private:
  FX::FXApp* app;
};
