// The built-in busy animation: a strip of square frames side by side, a
// clock face whose hand turns one twelfth of a turn per frame.  Drawn in
// code (anti-aliased by sub-sampling, busy_animation_drawing.cpp) by a build
// tool of ours, whose pixels the program carries.
#pragma once

#include "platform/fxtypes.h"

#include <vector>

namespace FX {
class FXApp;
class FXImage;
}  // namespace FX

constexpr FXint busyAnimationFrames = 12;
constexpr FXint busyAnimationFrameSize = 32;

// The strip's pixels, busyAnimationFrames x busyAnimationFrameSize wide and
// busyAnimationFrameSize high, row by row, as toolkit colours with the
// colour multiplied by alpha (as alpha images keep them); transparent
// around the clock face.
std::vector<FX::FXColor> makeBusyAnimationPixels();

// A new alpha image of the strip (its pixels kept client-side, as blending
// needs), not yet created on the display.
FX::FXImage* makeBusyAnimationStrip(FX::FXApp* app);
