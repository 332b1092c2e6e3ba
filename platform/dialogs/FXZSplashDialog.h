// A progress dialog drawn over a background image, the busy dialog before
// the event loop runs.  Its label, animation and bar have no windows of
// their own: the dialog paints them over the image (composited, through a
// back image), at its bottom edge.
#pragma once

#include "platform/dialogs/FXZProgressDialog.h"

class FXZSplashDialog : public FXZProgressDialog {
  FXDECLARE(FXZSplashDialog)
 public:
  enum : FXuint {
    // The dialog owns its background image.
    SPLASH_OWNSBACKGROUND = 0x40000000,
  };

  FXZSplashDialog(FX::FXWindow* owner, const FXString& title, FX::FXImage* background, FXuint opts);
  FXZSplashDialog(FX::FXApp* app, const FXString& title, FX::FXImage* background, FXuint opts);
  ~FXZSplashDialog() override;

  // Without a background the resource "splash.png" becomes one (owned).
  void create() override;
  // An owned background goes with the window.
  void destroy() override;

  // The background's size, whatever the content: the image is shown whole.
  FXint getDefaultWidth() override;
  FXint getDefaultHeight() override;
  FXint getHeightForWidth(FXint width) override;
  // The content at the bottom: full width, the height it needs there (a
  // status text that wraps keeps all of its lines).
  void layout() override;
  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;

  // The splash has no default animation.
  FX::FXImage* createDefaultAnimation() override;

  FX::FXImage* getBackground() const { return background; }

 protected:
  FXZSplashDialog() = default;

 private:
  void releaseBackground();

  FX::FXImage* background = nullptr;
};
