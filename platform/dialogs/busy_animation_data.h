// The busy strip's pixels (makeBusyAnimationPixels), drawn at build time
// and compiled into the platform library.
#pragma once

#include "platform/dialogs/busy_animation.h"

extern const FX::FXColor fxBusyAnimationData[busyAnimationFrames * busyAnimationFrameSize * busyAnimationFrameSize];
