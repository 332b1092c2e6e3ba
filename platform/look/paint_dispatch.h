// The program-wide choice between the classic and the skinned drawing of
// every window.  Windows never paint from the toolkit's paint message
// directly: their paintArea (FXZWindow.h) calls fxpaintdispatch, which is
// fxpaintclassic (the window's paint) or fxpaintthemed (its paintThemed).
// The application sets it whenever it makes its look object from the
// display's colour depth.
#pragma once

#include "platform/fxtypes.h"

namespace FX {
class FXRectangle;
}

class FXDCWindow;
class FXZWindowHooks;

using FXZPaintFunction = void (*)(FXZWindowHooks* window, FXDCWindow* dc, const FX::FXRectangle& rect);

void fxpaintclassic(FXZWindowHooks* window, FXDCWindow* dc, const FX::FXRectangle& rect);
void fxpaintthemed(FXZWindowHooks* window, FXDCWindow* dc, const FX::FXRectangle& rect);

// fxpaintclassic until the application has made its look.
extern FXZPaintFunction fxpaintdispatch;

// Whether the skinned look is the one in use.
inline bool fxSkinnedLook() { return fxpaintdispatch == fxpaintthemed; }
