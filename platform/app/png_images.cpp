/*
 * Builds toolkit images and icons from PNG data whose size is known. Each entry point first makes
 * a 1 x 1 placeholder with nothrow new. adoptPixels then decodes the data with decodePng and gives
 * the decoded pixels to that placeholder, deleting it when decoding fails. The resource variants
 * read the named resource into a buffer that they own for the length of the call, then pass it to
 * the data variants.
 */
#include "platform/app/png_images.h"

#include "platform/app/png_decoder.h"
#include "platform/look/image_options.h"
#include "platform/look/pixel_blend.h"
#include "platform/resources/resource_store.h"

#include <memory>
#include <new>
#include <type_traits>

#include <fx.h>
#include <FXPNGIcon.h>
#include <FXPNGImage.h>

namespace {

// The toolkit guesses an icon's transparent colour inside its own PNG
// reader; pixels decoded here get the same guess.
class decoded_png_icon : public FX::FXPNGIcon {
 public:
  using FX::FXPNGIcon::FXPNGIcon;
  // Runs only after setData has replaced the placeholder's pixels, so the guess looks at the
  // decoded image; without IMAGE_ALPHAGUESS the transparent colour given to the constructor stays.
  void guessTransparentColor() {
    if (options & FX::IMAGE_ALPHAGUESS) transp = guesstransp();
  }
};

// Gives a 1 x 1 placeholder image the pixels decoded from the bounded data.
template <class Image>
Image* adoptPixels(Image* image, const void* data, FXuint size, FXuint opts) {
  // A failed nothrow allocation arrives here as null, and null is passed straight back.
  if (!image) return nullptr;
  png_pixels pixels;
  if (!decodePng(data, size, pixels)) {
    delete image;
    return nullptr;
  }
  // IMAGE_OWNED gives the malloc'd decoded buffer to the image as its own, and the 1 x 1
  // placeholder size becomes the decoded width and height.
  image->setData(pixels.data, FX::IMAGE_OWNED, pixels.width, pixels.height);
  if constexpr (std::is_same_v<Image, decoded_png_icon>) image->guessTransparentColor();
  // Premultiplying comes after the transparency guess, so the guess sees unpremultiplied colours.
  if (opts & IMAGE_ALPHA) fxPremultiplyAlpha(image->getData(), image->getWidth() * image->getHeight());
  return image;
}

// IMAGE_ALPHA pixels must stay client-side for premultiplied blending, so IMAGE_KEEP is added to
// them; other options pass unchanged.
FXuint withKeep(FXuint opts) { return (opts & IMAGE_ALPHA) ? (opts | FX::IMAGE_KEEP) : opts; }

}  // namespace

FX::FXImage* fxImageFromPng(FX::FXApp* app, const void* data, FXuint size, FXuint opts) {
  if (!app || !data || size == 0) return nullptr;
  opts = withKeep(opts);
  return adoptPixels(new (std::nothrow) FX::FXPNGImage(app, nullptr, opts, 1, 1), data, size, opts);
}

FX::FXIcon* fxIconFromPng(FX::FXApp* app, const void* data, FXuint size, FX::FXColor transparent, FXuint opts) {
  if (!app || !data || size == 0) return nullptr;
  opts = withKeep(opts);
  return adoptPixels(new (std::nothrow) decoded_png_icon(app, nullptr, transparent, opts, 1, 1), data, size, opts);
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
