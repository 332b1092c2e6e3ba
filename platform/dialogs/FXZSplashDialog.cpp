/*
 * Shows a progress dialog as a splash screen: a background image fills the window, and the
 * inherited content is painted in a strip along its bottom edge. The image is either passed in or
 * loaded from a PNG resource at create(). While an image is present, every size query reports the
 * image's size. Without one, sizing and painting fall back to the base dialog.
 */
#include "platform/dialogs/FXZSplashDialog.h"

#include "platform/app/png_images.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/image_options.h"

#include <fx.h>

namespace {

constexpr const char* splashResource = "splash.png";

// The toolkit lays a window out when it is placed only when it has a window
// of its own; the splash's children have none.
void layoutWindowless(FX::FXWindow* window) {
  // The window's own layout places its children; the recursion then lays out only children without
  // a window id, which the toolkit would leave unlaid.
  window->layout();
  for (FX::FXWindow* child = window->getFirst(); child; child = child->getNext())
    if (!child->id()) layoutWindowless(child);
}

}  // namespace

FXIMPLEMENT(FXZSplashDialog, FXZProgressDialog, nullptr, 0)

FXZSplashDialog::FXZSplashDialog(FX::FXWindow* owner, const FXString& title, FX::FXImage* background, FXuint opts)
    : FXZProgressDialog(owner, title, opts, 0, 0, 0, 0), background(background) {
  setLookFlags(FLAG_BUFFERED | FLAG_COMPOSITE);
}

FXZSplashDialog::FXZSplashDialog(FX::FXApp* app, const FXString& title, FX::FXImage* background, FXuint opts)
    : FXZProgressDialog(app, title, opts, 0, 0, 0, 0), background(background) {
  setLookFlags(FLAG_BUFFERED | FLAG_COMPOSITE);
}

FXZSplashDialog::~FXZSplashDialog() { releaseBackground(); }

void FXZSplashDialog::releaseBackground() {
  if ((options & SPLASH_OWNSBACKGROUND) && background) delete background;
  // An image the dialog does not own stays with its owner.
  background = nullptr;
}

void FXZSplashDialog::create() {
  if (!background) {
    background = fxImageFromPngResource(getApp(), splashResource, FXuint(IMAGE_ALPHA) | FX::IMAGE_OPAQUE);
    // Only an image loaded here is marked as owned. If the load fails, the dialog has no
    // background and sizes and paints as a plain progress dialog.
    if (background) options |= SPLASH_OWNSBACKGROUND;
  }
  if (background) {
    background->create();
    // Texts and bars set before the background was there sized the dialog
    // by its content.
    resize(background->getWidth(), background->getHeight());
  }
  FXZProgressDialog::create();
}

void FXZSplashDialog::destroy() {
  if (options & SPLASH_OWNSBACKGROUND) {
    delete background;
    background = nullptr;
  }
  FXZProgressDialog::destroy();
}

FXint FXZSplashDialog::getDefaultWidth() {
  return background ? background->getWidth() : FXZProgressDialog::getDefaultWidth();
}

FXint FXZSplashDialog::getDefaultHeight() {
  return background ? background->getHeight() : FXZProgressDialog::getDefaultHeight();
}

FXint FXZSplashDialog::getHeightForWidth(FXint width) {
  return background ? background->getHeight() : FXZProgressDialog::getHeightForWidth(width);
}

void FXZSplashDialog::layout() {
  if (FX::FXWindow* body = getContent()) {
    const FXint w = getWidth();
    // h is what the content needs at full width, so the body sits flush with the bottom: with a
    // 400 x 300 image and h = 60, the body covers y from 240 to 300.
    const FXint h = contentHeightForWidth(w);
    body->position(0, getHeight() - h, w, h);
    if (!body->id()) layoutWindowless(body);
  }
  flags &= ~static_cast<FXuint>(FLAG_DIRTY);
  applyMinimumSize();
}

void FXZSplashDialog::paint(FXDCWindow* dc, const FX::FXRectangle& rect) {
  if (!background) {
    FXZProgressDialog::paint(dc, rect);
    return;
  }
  // The rectangle's own offset is the source position, so only the damaged part of the image is
  // copied, pixel for pixel.
  dc->drawImage(rect, background, rect.x, rect.y);
}

FX::FXImage* FXZSplashDialog::createDefaultAnimation() { return nullptr; }
