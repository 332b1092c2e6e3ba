// Toolkit images and icons from PNG data whose size is known: the data is
// decoded by decodePng (png_decoder.h), which never reads past its end, so
// that a damaged or crafted resource gives null and leaves nothing behind.  IMAGE_ALPHA (image_options.h)
// keeps the pixels client-side with their colour multiplied by alpha, as
// the system's blending expects.  Nothing is created on the display.
#pragma once

#include "platform/fxtypes.h"

namespace FX {
class FXApp;
class FXIcon;
class FXImage;
}  // namespace FX

// Null when the data is not a readable PNG image.
FX::FXImage* fxImageFromPng(FX::FXApp* app, const void* data, FXuint size, FXuint opts);
FX::FXIcon* fxIconFromPng(FX::FXApp* app, const void* data, FXuint size, FX::FXColor transparent, FXuint opts);

// The same from a named resource (readResource); null when it is missing.
FX::FXImage* fxImageFromPngResource(FX::FXApp* app, const char* name, FXuint opts);
FX::FXIcon* fxIconFromPngResource(FX::FXApp* app, const char* name, FX::FXColor transparent, FXuint opts);
