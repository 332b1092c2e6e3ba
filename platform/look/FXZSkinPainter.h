// The look of displays with more than 8 bits per pixel: skin images drawn
// over the widgets' parts.  This holds the sizes, colours and hover
// behaviour of the skinned look; the skin images and the drawing
// operations come with the skin drawing helpers.
//
// The skin images (skin_image_specs.h) are one table shared by all skin
// painters, made with the first painter and deleted with the last.  A
// strip holds the frames of a part stacked from the top: frame k at
// y = k x frame height.  Four-state strips hold: 0 normal, 1 hot (pointer
// over it), 2 pressed, 3 disabled.
#pragma once

#include "platform/look/FXZPainter.h"

#include <fx.h>

class FXDCWindow;

// Draws the part `src` of `image` stretched over `dst`: the corners kept,
// the edge bands (`parts`: SKIN_PART_* of skin_drawing.h) and centre in the
// colours next to the corners; an alpha image is read over the context's
// background colour.  Nothing when a corner would be 1 pixel or less.
FXbool drawSkinImageSliced(FXDCWindow* dc, const FX::FXRectangle& dst, FX::FXImage* image, const FX::FXRectangle& src,
                           FXuint parts);
// The same with the image's alpha: corners blended onto the destination
// (onto the background colour for an opaque image), the rest in the
// colours they came out in.  `offscreen`: on displays of 16 bits per pixel
// or less, drawn in an image first and copied.
FXbool drawSkinImage(FXDCWindow* dc, const FX::FXRectangle& dst, FX::FXImage* image, const FX::FXRectangle& src,
                     FXbool offscreen);

// A skin image of skin_image_specs.h made on `app` from the built-in PNG
// data (not yet created in the window system); null without data.
FX::FXImage* fxMakeSkinImage(FX::FXApp* app, FXint index);
// The source rectangle of frame `frame` of a strip `frames` high.
FX::FXRectangle fxSkinFrame(const FX::FXImage* strip, FXint frames, FXint frame);

class FXZSkinPainter : public FXZPainter {
 public:
  explicit FXZSkinPainter(FX::FXApp* app);
  ~FXZSkinPainter() override;

  FX::FXApp* getApp() const { return app; }

  FXbool getColor(FX::FXColor* out, FXint index) override;
  FXbool getCheckSize(FXint* size, FXint which) override;
  FXbool getScrollbarSize(FXint* size) override;
  FXbool wantsHoverRepaint(FXint ignored) override;

  void createResources() override;
  void destroyResources() override;
  void loadImages() override;
  void unloadImages() override;

  FXbool drawHeader(FXDCWindow* dc, FX::FXWindow* header) override;
  FXbool drawCheckButton(FXDCWindow* dc, FX::FXWindow* button, FXint strip, FXint checked) override;
  FXbool drawScrollbar(FXDCWindow* dc, FX::FXWindow* scrollbar, FXuint mode, FXint thumbSize, FXint thumbPos) override;
  FXbool drawDragCorner(FXDCWindow* dc, FX::FXWindow* corner) override;
  FXbool drawProgressBar(FXDCWindow* dc, FX::FXWindow* bar) override;
  FXbool updateProgress(FX::FXWindow* bar, FXuint newValue, FXuint oldValue) override;
  FXbool drawTextFieldFrame(FXDCWindow* dc, const FX::FXRectangle& rect, FX::FXWindow* field) override;
  FXbool drawMenuButton(FXDCWindow* dc, FX::FXWindow* button) override;
  FXbool drawComboBox(FXDCWindow* dc, FX::FXWindow* box) override;
  FXbool drawSlider(FXDCWindow* dc, const FX::FXRectangle& rect, FX::FXWindow* slider) override;
  FXbool drawMenuTitle(FXDCWindow* dc, FX::FXWindow* title, const FX::FXRectangle& rect) override;

  // The shared image table: SKIN_PAINTER_IMAGES entries, null where there
  // is no image; null itself while no skin painter exists.
  static FX::FXImage** images;
  // Entry `index` of the table, or null.
  static FX::FXImage* image(FXint index);
  // How many skin painters hold the table.
  static FXint imageUses() { return uses; }

  // The scrollbar state of a part: 3 disabled, 2 pressed, 1 under the
  // pointer (or its parent is active), else 0.
  static FXint partState(FX::FXWindow* widget, bool pressed);

 private:
  FX::FXApp* app;
  static FXint uses;
};
