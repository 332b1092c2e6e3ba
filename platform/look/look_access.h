// How a widget reaches the look: the painter of its application, or the
// plain painter where the application is not the system's.
#pragma once

#include "platform/look/FXZPainter.h"

#include <fx.h>

// The frame style bits of the toolkit's options.
constexpr FXuint FrameStyleMask = FX::FRAME_SUNKEN | FX::FRAME_RAISED | FX::FRAME_THICK;

FXZPainter* fxPainterOf(FX::FXApp* app);
inline FXZPainter* fxPainterOf(const FX::FXWindow* w) { return fxPainterOf(w->getApp()); }

// The toolkit's flag word of any window (its FLAG_* state bits).
FXuint fxWindowFlags(const FX::FXWindow* w);
