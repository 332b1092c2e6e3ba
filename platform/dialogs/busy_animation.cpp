/*
 * Wraps the prebuilt busy-animation pixels in a new client-side alpha image, 384 x 32 for twelve
 * frames of 32 pixels.
 */
#include "platform/dialogs/busy_animation.h"

#include "platform/dialogs/busy_animation_data.h"
#include "platform/look/image_options.h"

#include <cstring>
#include <new>

#include <fx.h>

FX::FXImage* makeBusyAnimationStrip(FX::FXApp* app) {
  const FXint width = busyAnimationFrameSize * busyAnimationFrames;
  const FXint height = busyAnimationFrameSize;
  auto* image =
      new (std::nothrow) FX::FXImage(app, nullptr, FX::IMAGE_KEEP | FX::IMAGE_OWNED | IMAGE_ALPHA, width, height);
  if (!image) return nullptr;
  // An image without pixel memory is deleted and null is returned, so the copy below has somewhere
  // to write.
  if (!image->getData()) {
    delete image;
    return nullptr;
  }
  // Drawn at build time (makeBusyAnimationPixels).
  std::memcpy(image->getData(), fxBusyAnimationData, sizeof fxBusyAnimationData);
  return image;
}
