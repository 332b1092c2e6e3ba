#include "platform/app/png_images.h"

#include <fx.h>
#include <FXPNGIcon.h>
#include <FXPNGImage.h>

#include "platform/look/image_options.h"
#include "platform/look/pixel_blend.h"
#include "platform/resources/resource_store.h"

#include <memory>
#include <new>

namespace {

// Loads the pixels of a 1 x 1 placeholder image from the bounded data.
template <class Image>
Image* loadBounded(Image* image, const void* data, FXuint size, FXuint opts) {
  if (!image) return nullptr;
  FX::FXMemoryStream stream;
  stream.open(FX::FXStreamLoad, size, static_cast<FXuchar*>(const_cast<void*>(data)));
  const bool loaded = image->loadPixels(stream) && stream.status() == FX::FXStreamOK;
  stream.close();
  if (!loaded || !image->getData()) {
    delete image;
    return nullptr;
  }
  if (opts & IMAGE_ALPHA) fxPremultiplyAlpha(image->getData(), image->getWidth() * image->getHeight());
  return image;
}

FXuint withKeep(FXuint opts) { return (opts & IMAGE_ALPHA) ? (opts | FX::IMAGE_KEEP) : opts; }

}  // namespace

FX::FXImage* fxImageFromPng(FX::FXApp* app, const void* data, FXuint size, FXuint opts) {
  if (!app || !data || size == 0) return nullptr;
  opts = withKeep(opts);
  return loadBounded(new (std::nothrow) FX::FXPNGImage(app, nullptr, opts, 1, 1), data, size, opts);
}

FX::FXIcon* fxIconFromPng(FX::FXApp* app, const void* data, FXuint size, FX::FXColor transparent, FXuint opts) {
  if (!app || !data || size == 0) return nullptr;
  opts = withKeep(opts);
  return loadBounded(new (std::nothrow) FX::FXPNGIcon(app, nullptr, transparent, opts, 1, 1), data, size, opts);
}

FX::FXImage* fxImageFromPngResource(FX::FXApp* app, const char* name, FXuint opts) {
  FXuint size = 0;
  std::unique_ptr<unsigned char[]> data(readResource(name, &size));
  if (!data) return nullptr;
  return fxImageFromPng(app, data.get(), size, opts);
}

FX::FXIcon* fxIconFromPngResource(FX::FXApp* app, const char* name, FX::FXColor transparent, FXuint opts) {
  FXuint size = 0;
  std::unique_ptr<unsigned char[]> data(readResource(name, &size));
  if (!data) return nullptr;
  return fxIconFromPng(app, data.get(), size, transparent, opts);
}
