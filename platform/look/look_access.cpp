#include "platform/look/look_access.h"

#include "platform/look/FXZApp.h"

namespace {

FXZPainter plainLook;

// Reads the toolkit's protected flag word of another window.
struct FlagReader : FX::FXWindow {
  static FXuint of(const FX::FXWindow* w) { return w->*(&FlagReader::flags); }
};

}  // namespace

FXZPainter* fxPainterOf(FX::FXApp* app) {
  if (FXZApp* own = FXZApp::of(app)) return own->getPainter();
  return &plainLook;
}

FXuint fxWindowFlags(const FX::FXWindow* w) { return w ? FlagReader::of(w) : 0; }
