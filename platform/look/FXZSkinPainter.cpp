/*
 * The skinned look, used by displays deeper than 8 bits. Every skin painter shares one static
 * table of PNG images, counted by `uses`. The constructor loads it and the destructor releases it.
 * createResources must run before image() returns any entry. Each part picks a frame from a
 * vertical strip by its state (0 normal, 1 hover, 2 pressed, 3 disabled; checked boxes add 4) and
 * stretches it through ContextCanvas, which adapts a drawing context to the shared slicing and
 * blending code. Scrollbars, and progress bars that have a window, are drawn into an image of the
 * widget's size, and only the clip rectangle is copied back.
 */
#include "platform/look/FXZSkinPainter.h"

#include "platform/look/FXCheckButton.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXDragCorner.h"
#include "platform/look/FXMenuTitle.h"
#include "platform/look/FXProgressBar.h"
#include "platform/look/FXScrollbar.h"
#include "platform/look/FXSlider.h"
#include "platform/look/FXZWindow.h"
#include "platform/look/image_options.h"
#include "platform/look/look_access.h"
#include "platform/look/pixel_blend.h"
#include "platform/look/skin_drawing.h"
#include "platform/look/skin_image_data.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <FXPNGImage.h>

namespace {
// Widths of the skin's check indicator and check box images and of its
// scrollbar arrow buttons.
constexpr FXint SkinCheckSize = 16;
// Two pixels thicker than the classic 15.
constexpr FXint SkinScrollbarSize = 17;
}  // namespace

// Each construction adds one use of the shared table, and the destructor removes one. Painters
// must therefore be destroyed exactly once.
FXZSkinPainter::FXZSkinPainter(FX::FXApp* a) : app(a) { loadImages(); }

FXZSkinPainter::~FXZSkinPainter() { unloadImages(); }

// Indexes 0, 1, 2 and 8 write a colour, but only when `out` is not null. Indexes 3 to 7 answer
// true without writing, so the caller's preset colour is used. Any other index answers false.
FXbool FXZSkinPainter::getColor(FX::FXColor* out, FXint index) {
  FX::FXColor colour = 0;
  switch (index) {
    case 0: colour = 0xffe6f6f8; break;
    case 1: colour = 0xff743c00; break;
    case 2: colour = 0xffffffff; break;
    case 8: colour = 0xffb99d7f; break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: return true;  // the caller's colour stays
    default: return false;
  }
  if (out) *out = colour;
  return true;
}

// `which` is ignored: the indicator width and the check icon size are both 16 under the skin.
FXbool FXZSkinPainter::getCheckSize(FXint* size, FXint) {
  if (size) *size = SkinCheckSize;
  return true;
}

FXbool FXZSkinPainter::getScrollbarSize(FXint* size) {
  if (size) *size = SkinScrollbarSize;
  return true;
}

// True: widgets repaint on pointer enter, leave and focus changes, so hover frames get shown.
FXbool FXZSkinPainter::wantsHoverRepaint(FXint) { return true; }

// ---------------------------------------------------------------------------
// The image table

// The toolkit's flag of an active window (its focus is in it).
constexpr FXuint WindowActiveFlag = 0x00001000;

// Null while no skin painter holds the table. `uses` counts loadImages calls not yet balanced by
// unloadImages.
FX::FXImage** FXZSkinPainter::images = nullptr;
FXint FXZSkinPainter::uses = 0;

// Null for a missing application, an index outside the image data, or an entry without PNG data.
FX::FXImage* fxMakeSkinImage(FX::FXApp* app, FXint index) {
  if (!app || index < 0 || index >= SKIN_IMAGE_COUNT) return nullptr;
  const FXZSkinImageData& data = fxSkinImageData[index];
  const FXZSkinImageSpec& spec = fxSkinImageSpecs[index];
  if (!data.png) return nullptr;
  // The pixels stay on the client side: sliced drawing reads them, and
  // alpha images are blended from them.
  FXuint opts = FX::IMAGE_KEEP;
  if (spec.options & SKIN_ALPHA) opts |= IMAGE_ALPHA;
  if (spec.options & SKIN_OPAQUE) opts |= FX::IMAGE_OPAQUE;
  if (spec.options & SKIN_NEAREST) opts |= FX::IMAGE_NEAREST;
  // The PNG data sets the real size. The 1 x 1 given here is only the starting size.
  auto* image = new FX::FXPNGImage(app, data.png, opts, 1, 1);
  // Premultiplied only when the pixels were actually loaded. If loading failed, getData is null
  // and the image is left as it is.
  if ((opts & IMAGE_ALPHA) && image->getData())
    fxPremultiplyAlpha(image->getData(), image->getWidth() * image->getHeight());
  return image;
}

// A strip's frames are stacked vertically, each strip height / frames rows tall; a frame count of
// 0 or less counts as 1. Example: a strip 64 high with 4 frames gives 16 rows per frame, so frame
// 2 starts at y = 32. Leftover rows from the integer division fall below the last frame.
FX::FXRectangle fxSkinFrame(const FX::FXImage* strip, FXint frames, FXint frame) {
  const FXint fh = strip->getHeight() / std::max(1, frames);
  return FX::FXRectangle(0, static_cast<FXshort>(frame * fh), static_cast<FXshort>(strip->getWidth()),
                         static_cast<FXshort>(fh));
}

void FXZSkinPainter::loadImages() {
  if (uses == 0) {
    // The () zero-fills the table, so entries not loaded stay null.
    images = new FX::FXImage*[SKIN_PAINTER_IMAGES]();
  }
  // An entry that failed to load stays null, and a later loadImages with an application tries it
  // again.
  if (app) {
    // A painter made without an application leaves the entries for the
    // first one that has one.
    for (FXint i = 0; i < SKIN_PAINTER_IMAGES; ++i)
      if (!images[i]) images[i] = fxMakeSkinImage(app, i);
  }
  ++uses;
}

void FXZSkinPainter::unloadImages() {
  // Releases beyond the loads are ignored, so `uses` never goes below zero.
  if (uses <= 0) return;
  // Only the last release deletes the images and the table.
  if (--uses > 0) return;
  for (FXint i = 0; i < SKIN_PAINTER_IMAGES; ++i) delete images[i];
  delete[] images;
  images = nullptr;
}

// Makes each loaded image on the server; per the application's order, this runs before its windows
// are created.
void FXZSkinPainter::createResources() {
  if (!images) return;
  for (FXint i = 0; i < SKIN_PAINTER_IMAGES; ++i)
    if (images[i]) images[i]->create();
}

void FXZSkinPainter::destroyResources() {
  if (!images) return;
  for (FXint i = 0; i < SKIN_PAINTER_IMAGES; ++i)
    if (images[i]) images[i]->destroy();
}

// Null when the table is gone, the index is out of range, the entry never loaded, or the image has
// no server id yet. Drawing calls before createResources therefore fall back to the classic look.
FX::FXImage* FXZSkinPainter::image(FXint index) {
  if (!images || index < 0 || index >= SKIN_PAINTER_IMAGES) return nullptr;
  FX::FXImage* img = images[index];
  return img && img->id() ? img : nullptr;
}

// Disabled beats pressed, and pressed beats hover. Hover means the pointer is over the widget
// itself, or its parent carries the active-window flag.
FXint FXZSkinPainter::partState(FX::FXWindow* widget, bool pressed) {
  if (!widget->isEnabled()) return 3;
  if (pressed) return 2;
  const FX::FXWindow* parent = widget->getParent();
  if (widget->getApp()->getCursorWindow() == widget || (parent && (fxWindowFlags(parent) & WindowActiveFlag))) return 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Stretching images onto a drawing context

namespace {

FXZSkinRect skinRect(const FX::FXRectangle& r) { return FXZSkinRect{r.x, r.y, r.w, r.h}; }

// A widget without hooks counts as having a window of its own.
bool isWindowless(FX::FXWindow* w) {
  const FXZWindowHooks* h = FXZWindowHooks::of(w);
  return h && h->hasLookFlag(FXZWindowHooks::FLAG_WINDOWLESS);
}

// Sets the alpha byte to 255 and keeps the colour bytes.
FXColor opaque(FXColor c) { return c | FXRGBA(0, 0, 0, 255); }

// The drawing context as the stretching sees it.
class ContextCanvas : public FXZSkinCanvas {
 public:
  // `alpha` is read once. The foreground is saved here because fillRectangle changes it, and the
  // destructor puts it back.
  ContextCanvas(FXDCWindow* dc, FX::FXImage* image)
      : dc(dc), image(image), alpha((image->getOptions() & IMAGE_ALPHA) != 0), savedForeground(dc->getForeground()) {}
  ~ContextCanvas() override { dc->setForeground(savedForeground); }

  // A plain copy would ignore alpha, so alpha images are copied from a version flattened over the
  // background. Without client-side pixels, nothing is drawn.
  void copyImage(FXint dx, FXint dy, FXint w, FXint h, FXint sx, FXint sy) override {
    const FX::FXImage* from = alpha ? opaqueCopy() : image;
    if (!from) return;
    dc->drawImage(FX::FXRectangle(static_cast<FXshort>(dx), static_cast<FXshort>(dy), static_cast<FXshort>(w),
                                  static_cast<FXshort>(h)),
                  from, sx, sy);
  }
  // Images marked IMAGE_OPAQUE are drawn with blending off, and images marked IMAGE_NEAREST
  // without dithering.
  void blendImage(FXint dx, FXint dy, FXint w, FXint h, FXint sx, FXint sy) override {
    FXZBlendOptions o;
    o.blend = (image->getOptions() & FX::IMAGE_OPAQUE) ? 0 : 1;
    o.dither = (image->getOptions() & FX::IMAGE_NEAREST) ? 0 : 1;
    dc->drawImageBlended(FX::FXRectangle(static_cast<FXshort>(dx), static_cast<FXshort>(dy), static_cast<FXshort>(w),
                                         static_cast<FXshort>(h)),
                         image, sx, sy, reinterpret_cast<const FXuchar*>(&o));
  }
  // Without client-side pixels, this gives the background colour. Otherwise the pixel is made
  // opaque, and alpha pixels are first blended over the background.
  FXColor imagePixel(FXint x, FXint y) override {
    if (!image->getData()) return opaque(dc->getBackground());
    const FXColor p = image->getPixel(x, y);
    if (!alpha) return opaque(p);
    FXZBlendInputs in;
    in.options.blend = 0;
    in.background = opaque(dc->getBackground());
    return fxBlendPixel(p, 0, in);
  }
  FXColor destinationPixel(FXint x, FXint y) override { return opaque(dc->readPixel(x, y)); }
  // `out` must hold area.w * area.h colours; each one read back is made opaque.
  void destinationPixels(const FXZSkinRect& area, FXColor* out) override {
    dc->readPixels(area.x, area.y, area.w, area.h, out);
    for (FXint i = 0; i < area.w * area.h; ++i) out[i] = opaque(out[i]);
  }
  void fillRectangle(FXint x, FXint y, FXint w, FXint h, FXColor colour) override {
    dc->setForeground(colour);
    dc->fillRectangle(x, y, w, h);
  }

 private:
  // The whole alpha image over the context's background colour, once.
  const FX::FXImage* opaqueCopy() {
    // Built on first use and then reused for the canvas's lifetime.
    if (copy) return copy.get();
    const FXint w = image->getWidth(), h = image->getHeight();
    if (!image->getData() || w <= 0 || h <= 0) return nullptr;
    FXColor* pixels = nullptr;
    // The byte count is computed in std::size_t before the allocation. A failed allocation gives
    // null, so copyImage draws nothing.
    if (!FXMALLOC(&pixels, FXColor, static_cast<std::size_t>(w) * h)) return nullptr;
    FXZBlendInputs in;
    in.options.blend = 0;
    in.background = opaque(dc->getBackground());
    for (FXint i = 0; i < w * h; ++i) pixels[i] = fxBlendPixel(image->getData()[i], 0, in);
    // IMAGE_OWNED hands `pixels` to the image, which frees it; create() is needed before the
    // context can draw it.
    copy = std::make_unique<FX::FXImage>(dc->getApp(), pixels, FX::IMAGE_OWNED | FX::IMAGE_KEEP, w, h);
    copy->create();
    return copy.get();
  }

  FXDCWindow* dc;
  FX::FXImage* image;
  bool alpha;
  FXColor savedForeground;
  std::unique_ptr<FX::FXImage> copy;
};

FXint displayDepth(FX::FXApp* app) {
  FX::FXVisual* v = app->getDefaultVisual();
  // 24 when the application has no default visual, which sends drawSkinImage down its direct path.
  return v ? static_cast<FXint>(v->getDepth()) : 24;
}

}  // namespace

FXbool drawSkinImageSliced(FXDCWindow* dc, const FX::FXRectangle& dst, FX::FXImage* image, const FX::FXRectangle& src,
                           FXuint parts) {
  // Fails only on a null context or image; unlike drawSkinImage, an image without a server id is
  // still drawn.
  if (!dc || !image) return false;
  ContextCanvas canvas(dc, image);
  fxDrawSkinSliced(canvas, image->getWidth(), image->getHeight(), skinRect(dst), skinRect(src), parts);
  return true;
}

FXbool drawSkinImage(FXDCWindow* dc, const FX::FXRectangle& dst, FX::FXImage* image, const FX::FXRectangle& src,
                     FXbool offscreen) {
  // False when the image has no server id either, so the caller falls back to the classic drawing.
  if (!dc || !image || !image->id()) return false;
  FX::FXApp* app = dc->getApp();
  // At 16 bits or less, the bands need the corners' full colours before the display reduces them.
  // The path is skipped for an empty destination.
  if (offscreen && displayDepth(app) <= 16 && dst.w > 0 && dst.h > 0) {
    // Drawn in an image of the rectangle's size first, so that the bands
    // read back the corners' colours before the display reduces them.
    FX::FXImage block(app, nullptr, 0, dst.w, dst.h);
    block.create();
    {
      FXDCWindow bdc(&block);
      bdc.setForeground(dc->getForeground());
      bdc.setBackground(dc->getBackground());
      FXint ox = 0, oy = 0;
      dc->getOrigin(ox, oy);
      // The block starts with what the surface shows under `dst`, with the context's origin added.
      // Example: dst at (10,5) and origin (2,3) read the surface from (12,8).
      if (FX::FXDrawable* surface = dc->getSurface()) bdc.drawArea(surface, ox + dst.x, oy + dst.y, dst.w, dst.h, 0, 0);
      // Shifts the origin so that drawing at dst.x, dst.y lands on the block's (0,0).
      bdc.setOrigin(-dst.x, -dst.y);
      ContextCanvas canvas(&bdc, image);
      fxDrawSkinBlended(canvas, image->getWidth(), image->getHeight(), skinRect(dst), skinRect(src));
    }
    // Runs after the inner scope has ended the block's context and canvas, so the finished block
    // is copied.
    dc->drawImage(dst, &block, 0, 0);
    return true;
  }
  ContextCanvas canvas(dc, image);
  fxDrawSkinBlended(canvas, image->getWidth(), image->getHeight(), skinRect(dst), skinRect(src));
  return true;
}

// ---------------------------------------------------------------------------
// The parts the skin draws

namespace {

// Narrows each value to FXshort, the type of FXRectangle's fields.
FX::FXRectangle rect(FXint x, FXint y, FXint w, FXint h) {
  return FX::FXRectangle(static_cast<FXshort>(x), static_cast<FXshort>(y), static_cast<FXshort>(w),
                         static_cast<FXshort>(h));
}

// Frame `frame` of a strip of `frames`, stretched over `dst`.
void drawFrameSliced(FXDCWindow* dc, const FX::FXRectangle& dst, FXint index, FXint frames, FXint frame) {
  FX::FXImage* strip = FXZSkinPainter::image(index);
  // Nothing is drawn for an empty or negative rectangle. Example: a trough before a thumb that
  // touches the arrow button gets width 0.
  if (!strip || dst.w <= 0 || dst.h <= 0) return;
  drawSkinImageSliced(dc, dst, strip, fxSkinFrame(strip, frames, frame), SKIN_PART_ALL);
}

// A glyph frame of the arrow strip centred in `box` and cropped to it.
void drawGlyph(FXDCWindow* dc, const FX::FXRectangle& box, FXint frame) {
  FX::FXImage* arrows = FXZSkinPainter::image(SKIN_ARROWS);
  if (!arrows) return;
  // The arrow strip holds 16 glyph frames stacked vertically; callers pick four groups of four
  // states.
  const FXint gw = arrows->getWidth(), gh = arrows->getHeight() / 16;
  FXint x = box.x + (box.w - gw) / 2, y = box.y + (box.h - gh) / 2;
  FXint sx = 0, sy = frame * gh, w = gw, h = gh;
  // Centred, then cropped on each side. Example: a 16 x 16 glyph in a 10 x 10 box at (0,0) starts
  // at x = -3, so the source moves to sx = 3 and w drops to 13. The right edge then limits w to
  // 10.
  if (x < box.x) {
    sx += box.x - x;
    w -= box.x - x;
    x = box.x;
  }
  if (y < box.y) {
    sy += box.y - y;
    h -= box.y - y;
    y = box.y;
  }
  w = std::min(w, box.x + box.w - x);
  h = std::min(h, box.y + box.h - y);
  if (w <= 0 || h <= 0) return;
  // A null options pointer leaves the blending to the context's own default.
  dc->drawImageBlended(rect(x, y, w, h), arrows, sx, sy, nullptr);
}

// Draws into an image of the widget's size, then copies the clip
// rectangle of `dc` from it.
class Offscreen {
 public:
  // The image is at least 1 x 1, and it is pre-filled with `background` so that parts not drawn
  // show that colour.
  Offscreen(FXDCWindow* target, FX::FXWindow* w, FXColor background)
      : target(target), image(w->getApp(), nullptr, 0, std::max(1, w->getWidth()), std::max(1, w->getHeight())) {
    image.create();
    dc = std::make_unique<FXDCWindow>(&image);
    dc->setBackground(background);
    dc->setForeground(background);
    dc->fillRectangle(0, 0, image.getWidth(), image.getHeight());
  }
  ~Offscreen() {
    // The drawing context must end before the image is read, hence the reset ahead of the copy.
    dc.reset();
    const FX::FXRectangle clip = target->getClipRectangle();
    // Only the target's clip rectangle is copied, from the same position in the image.
    target->drawImage(clip, &image, clip.x, clip.y);
  }
  FXDCWindow* get() { return dc.get(); }

 private:
  FXDCWindow* target;
  FX::FXImage image;
  std::unique_ptr<FXDCWindow> dc;
};

}  // namespace

// Headers keep the classic drawing under the skin.
FXbool FXZSkinPainter::drawHeader(FXDCWindow*, FX::FXWindow*) { return false; }

FXbool FXZSkinPainter::drawCheckButton(FXDCWindow* dc, FX::FXWindow* widget, FXint strip, FXint checked) {
  auto* button = dynamic_cast<FXCheckButton*>(widget);
  FX::FXImage* boxes = image(strip ? SKIN_CHECK_BOX : SKIN_CHECK_INDICATOR);
  // Any widget that is not an FXCheckButton, or a missing strip, falls back to the classic
  // drawing.
  if (!button || !boxes) return false;
  const FX::FXRectangle clip = dc->getClipRectangle();
  // Every part painted below is cut out of `rest`. Unless the button is windowless, the leftover
  // is filled with the back colour at the end.
  FX::FXRegion rest(clip);
  const bool windowless = button->isWindowless();
  FXint state = 0;
  // Pressed is checked before disabled here, unlike partState.
  if (button->isPressed())
    state = 2;
  else if (!button->isEnabled())
    state = 3;
  else if (button->getApp()->getCursorWindow() == button)
    state = 1;
  const FXZLabelRect ind = button->getIconRect();
  // Checked states use frames 4 to 7. Each frame is ind.h rows, so a checked hovered box with a
  // 16-high icon reads from y = 5 * 16 = 80.
  const FXint frame = checked ? state + 4 : state;
  dc->setBackground(button->getBackColor());
  FXZBlendOptions o;
  // A windowless button is blended over what is already drawn. A button with a window is drawn
  // over the back colour set just above.
  o.blend = windowless ? 1 : 0;
  dc->drawImageBlended(fxRect(ind), boxes, 0, frame * ind.h, reinterpret_cast<const FXuchar*>(&o));
  rest -= FX::FXRegion(fxRect(ind));

  const FXZLabelRect text = button->getTextRect();
  if (!button->getText().isEmpty()) {
    dc->setFont(button->getFont());
    if (button->isEnabled()) {
      dc->setForeground(button->getTextColor());
      button->drawLabelText(dc, clip, windowless);
    } else {
      // Disabled text is embossed: the hilite colour one pixel down and right, then the shadow
      // colour at the text's own place.
      dc->setForeground(button->getHiliteColor());
      FXDCWindow* d = dc;
      d->translateOrigin(1, 1);
      button->drawLabelText(dc, clip, windowless);
      d->translateOrigin(-1, -1);
      if (!windowless) {
        dc->setForeground(button->getBackColor());
        dc->fillRectangle(text.x, text.y, text.w, 1);
        dc->fillRectangle(text.x, text.y, 1, text.h);
      }
      dc->setForeground(button->getShadowColor());
      button->drawLabelText(dc, clip, TRUE);
    }
    rest -= FX::FXRegion(fxRect(text));
  }
  // Filled last, so only the area the indicator and text did not cover gets the back colour.
  if (!windowless && !rest.empty()) {
    dc->setForeground(button->getBackColor());
    dc->fillRegion(rest);
  }
  // The focus frame goes around the text grown by 1, or around the indicator grown by 2 when there
  // is no text. It is drawn only where it meets the clip.
  if (button->isEnabled() && button->hasFocus()) {
    FXZLabelRect f = text;
    if (button->getText().isEmpty()) {
      f = FXZLabelRect{ind.x - 2, ind.y - 2, ind.w + 4, ind.h + 4};
    } else {
      f = FXZLabelRect{text.x - 1, text.y - 1, text.w + 2, text.h + 2};
    }
    const FX::FXRectangle fr = fxRect(f);
    if (FX::overlap(fr, clip)) dc->drawFocusRectangle(f.x, f.y, f.w, f.h);
  }
  // The widget frame is drawn last, over everything else.
  button->drawWidgetFrame(dc, 0, 0, button->getWidth(), button->getHeight());
  return true;
}

FXbool FXZSkinPainter::drawScrollbar(FXDCWindow* dc, FX::FXWindow* widget, FXuint mode, FXint thumbSize,
                                     FXint thumbPos) {
  // Needs the arrow button strip; nothing is drawn to `dc` before the Offscreen exists, and it
  // copies itself back on return.
  if (!widget || !image(SKIN_ARROW_BUTTON)) return false;
  const FXint w = widget->getWidth(), h = widget->getHeight();
  Offscreen off(dc, widget, widget->getBackColor());
  FXDCWindow* odc = off.get();
  auto* scrollbar = dynamic_cast<FX::FXScrollBar*>(widget);
  // Orientation comes from the style when the widget is an FXScrollBar; otherwise a widget wider
  // than tall counts as horizontal.
  const bool horizontal = scrollbar ? (scrollbar->getScrollBarStyle() & FX::SCROLLBAR_HORIZONTAL) != 0
                                    : widget->getWidth() > widget->getHeight();
  // Each part's state comes from its own bits of `mode`, so only the pressed part shows as
  // pressed.
  const FXint thumbState = partState(widget, (mode & (SCROLLBAR_MODE_DRAG | SCROLLBAR_MODE_FINE_DRAG)) != 0);
  const FXint beforeState = partState(widget, (mode & SCROLLBAR_MODE_PAGE_DEC) != 0);
  const FXint afterState = partState(widget, (mode & SCROLLBAR_MODE_PAGE_INC) != 0);
  const FXint incState = partState(widget, (mode & SCROLLBAR_MODE_INC) != 0);
  const FXint decState = partState(widget, (mode & SCROLLBAR_MODE_DEC) != 0);
  if (horizontal) {
    // Trough and thumb are drawn only when the thumb fits between the two arrow buttons. Example:
    // w = 100 and h = 17 need thumbSize below 66, with the troughs running from 17 to thumbPos and
    // from the thumb's end to 83.
    if (thumbSize < w - 2 * h) {
      drawFrameSliced(odc, rect(h, 0, thumbPos - h, h), SKIN_TROUGH_H, 4, beforeState);
      drawFrameSliced(odc, rect(thumbPos + thumbSize, 0, w - h - thumbPos - thumbSize, h), SKIN_TROUGH_H, 4,
                      afterState);
      drawFrameSliced(odc, rect(thumbPos, 0, thumbSize, h), SKIN_THUMB_H, 4, thumbState);
      if (FX::FXImage* grip = image(SKIN_GRIP_H)) {
        // The grip's width is capped at half the thumb, and its source is cropped from the middle
        // of the frame.
        const FXint gw = std::min(grip->getWidth(), thumbSize / 2), gh = grip->getHeight() / 4;
        odc->drawImageBlended(rect(thumbPos + (thumbSize - gw) / 2, (h - gh) / 2, gw, gh), grip,
                              (grip->getWidth() - gw) / 2, thumbState * gh, nullptr);
      }
    }
    // Buttons shrink when the bar is too short for two square ones. Example: w = 20 and h = 17
    // give m = 10.
    const FXint m = std::min(h, w / 2);
    drawFrameSliced(odc, rect(0, 0, m, h), SKIN_ARROW_BUTTON, 16, decState);
    drawFrameSliced(odc, rect(w - m, 0, m, h), SKIN_ARROW_BUTTON, 16, incState);
    drawGlyph(odc, rect(0, 0, m, h), 8 + decState);
    drawGlyph(odc, rect(w - m, 0, m, h), 12 + incState);
  } else {
    if (thumbSize < h - 2 * w) {
      drawFrameSliced(odc, rect(0, w, w, thumbPos - w), SKIN_TROUGH_V, 4, beforeState);
      drawFrameSliced(odc, rect(0, thumbPos + thumbSize, w, h - w - thumbPos - thumbSize), SKIN_TROUGH_V, 4,
                      afterState);
      drawFrameSliced(odc, rect(0, thumbPos, w, thumbSize), SKIN_THUMB_V, 4, thumbState);
      if (FX::FXImage* grip = image(SKIN_GRIP_V)) {
        // The grip's height is capped at half the thumb. The source starts at the middle of the
        // state's frame, so a cropped grip keeps its centre.
        const FXint gw = grip->getWidth(), gh = std::min(grip->getHeight() / 4, thumbSize / 2);
        odc->drawImageBlended(rect((w - gw) / 2, thumbPos + (thumbSize - gh) / 2, gw, gh), grip, 0,
                              thumbState * (grip->getHeight() / 4) + (grip->getHeight() / 4 - gh) / 2, nullptr);
      }
    }
    const FXint m = std::min(w, h / 2);
    drawFrameSliced(odc, rect(0, 0, w, m), SKIN_ARROW_BUTTON, 16, decState);
    drawFrameSliced(odc, rect(0, h - m, w, m), SKIN_ARROW_BUTTON, 16, incState);
    drawGlyph(odc, rect(0, 0, w, m), 0 + decState);
    drawGlyph(odc, rect(0, h - m, w, m), 4 + incState);
  }
  return true;
}

FXbool FXZSkinPainter::drawDragCorner(FXDCWindow* dc, FX::FXWindow* corner) {
  FX::FXImage* dots = image(SKIN_DRAG_CORNER);
  if (!corner || !dots) return false;
  const bool windowless = isWindowless(corner);
  const FXint w = corner->getWidth(), h = corner->getHeight();
  // The image holds two dots frames side by side; only the left one is drawn, centred in the
  // corner.
  const FXint iw = dots->getWidth() / 2, ih = dots->getHeight();
  const FXint x = (w - iw) / 2, y = (h - ih) / 2;
  // A corner with a window fills everything around the dots with the back colour and draws the
  // dots over it without blending. A windowless one blends them over what is already there.
  if (!windowless) {
    FX::FXRegion rest(0, 0, w, h);
    rest -= FX::FXRegion(x, y, iw, ih);
    dc->setForeground(corner->getBackColor());
    dc->fillRegion(rest);
  }
  dc->setBackground(corner->getBackColor());
  FXZBlendOptions o;
  o.blend = windowless ? 1 : 0;
  dc->drawImageBlended(rect(x, y, iw, ih), dots, 0, 0, reinterpret_cast<const FXuchar*>(&o));
  return true;
}

FXbool FXZSkinPainter::drawProgressBar(FXDCWindow* dc, FX::FXWindow* widget) {
  auto* bar = dynamic_cast<FX::FXProgressBar*>(widget);
  FX::FXImage* groove = image(SKIN_PROGRESS_GROOVE);
  FX::FXImage* cell = image(SKIN_PROGRESS_CELL);
  if (!bar || !groove || !cell) return false;
  // Vertical bars keep the classic drawing.
  if (bar->getBarStyle() & FX::PROGRESSBAR_VERTICAL) return false;
  const bool windowless = isWindowless(bar);
  const FXColor base = bar->getApp()->getBaseColor();
  std::unique_ptr<Offscreen> off;
  FXDCWindow* d = dc;
  // Windowless bars draw straight onto `dc`. Others draw into an image pre-filled with the base
  // colour, which is copied back when `off` ends at return.
  if (!windowless) {
    off = std::make_unique<Offscreen>(dc, bar, base);
    d = off->get();
  }
  d->setBackground(base);
  const FXint w = bar->getWidth(), h = bar->getHeight();
  const FXuint saved = groove->getOptions();
  // The shared groove image is marked opaque for a bar with a window and blended for a windowless
  // one. Its own options are restored right after.
  groove->setOptions(windowless ? (saved & ~static_cast<FXuint>(FX::IMAGE_OPAQUE)) : (saved | FX::IMAGE_OPAQUE));
  drawSkinImage(d, rect(0, 0, w, h), groove, rect(0, 0, groove->getWidth(), groove->getHeight()), false);
  groove->setOptions(saved);
  // With a total of 0, only the groove is drawn.
  if (bar->getTotal() != 0) {
    const FXZProgressCells cells = fxProgressCells(w, groove->getWidth());
    const FXint filled = fxProgressFilled(cells, bar->getProgress(), bar->getTotal());
    // Filled cells 1 to `filled` are stretched between the groove's top and bottom insets of
    // cells.corner.
    for (FXint i = 1; i <= filled; ++i) {
      FXint x0 = 0, x1 = 0;
      fxProgressCellSpan(cells, i, x0, x1);
      drawSkinImageSliced(d, rect(x0, cells.corner, x1 - x0, h - 2 * cells.corner), cell,
                          rect(0, 0, cell->getWidth(), cell->getHeight()), SKIN_PART_ALL);
    }
  }
  return true;
}

FXbool FXZSkinPainter::updateProgress(FX::FXWindow* widget, FXuint newValue, FXuint oldValue) {
  auto* bar = dynamic_cast<FXProgressBar*>(widget);
  // Reads the table entry directly, with no server-id check; only the groove's width is used here.
  FX::FXImage* groove = images ? images[SKIN_PROGRESS_GROOVE] : nullptr;
  if (!bar || !groove) return false;
  const FXZProgressCells cells = fxProgressCells(bar->getWidth(), groove->getWidth());
  FXint x0 = 0, x1 = 0;
  // Only the band between the old and new values is marked for repaint, and only when
  // fxProgressChangedBand finds one. The value is stored either way.
  if (fxProgressChangedBand(cells, oldValue, newValue, bar->getTotal(), x0, x1))
    bar->update(x0, cells.corner, x1 - x0, bar->getHeight() - 2 * cells.corner);
  bar->storeProgress(newValue);
  return true;
}

FXbool FXZSkinPainter::drawTextFieldFrame(FXDCWindow* dc, const FX::FXRectangle& r, FX::FXWindow*) {
  // The same colour getColor gives for index 8.
  dc->setForeground(0xffb99d7f);
  dc->drawRectangle(r.x, r.y, r.w - 1, r.h - 1);
  return true;
}

FXbool FXZSkinPainter::drawMenuButton(FXDCWindow* dc, FX::FXWindow* widget) {
  auto* button = dynamic_cast<FX::FXMenuButton*>(widget);
  if (!button || !image(SKIN_MENU_BUTTON)) return false;
  FXint state = 0;
  // An open menu shows as pressed, before the disabled and hover checks.
  if (button->getMenu() && button->getMenu()->shown())
    state = 2;
  else if (!button->isEnabled())
    state = 3;
  else if (button->getApp()->getCursorWindow() == button)
    state = 1;
  const FXint w = button->getWidth(), h = button->getHeight();
  dc->setBackground(button->getBackColor());
  drawFrameSliced(dc, rect(0, 0, w, h), SKIN_MENU_BUTTON, 4, state);
  // Frames 4 to 7 of the arrow strip, in a 10 x 10 box. The +1 rounds an odd leftover downward: h
  // = 21 puts the box at y = 6.
  drawGlyph(dc, rect((w - 10) / 2, (h - 10 + 1) / 2, 10, 10), state + 4);
  return true;
}

FXbool FXZSkinPainter::drawComboBox(FXDCWindow* dc, FX::FXWindow* widget) {
  auto* box = dynamic_cast<FX::FXComboBox*>(widget);
  if (!box) return false;
  const FXint w = box->getWidth(), h = box->getHeight();
  // An enabled box has the border colour of index 8 and a back-colour interior. A disabled one
  // uses the shadow and base colours.
  dc->setForeground(box->isEnabled() ? 0xffb99d7f : box->getShadowColor());
  dc->drawRectangle(0, 0, w - 1, h - 1);
  dc->setForeground(box->isEnabled() ? box->getBackColor() : box->getBaseColor());
  dc->fillRectangle(1, 1, w - 2, h - 2);
  return true;
}

FXbool FXZSkinPainter::drawSlider(FXDCWindow* dc, const FX::FXRectangle& clip, FX::FXWindow* widget) {
  auto* slider = dynamic_cast<FXSlider*>(widget);
  FX::FXImage* groove = image(SKIN_SLIDER_GROOVE);
  if (!slider || !groove) return false;
  const FXuint style = slider->getSliderStyle();
  // Vertical sliders and the inside-bar style keep the classic drawing.
  if (style & (FX::SLIDER_VERTICAL | FX::SLIDER_INSIDE_BAR)) return false;
  dc->setForeground(slider->getBackColor());
  dc->fillRectangle(clip.x, clip.y, clip.w, clip.h);
  dc->setBackground(slider->getBackColor());
  const FX::FXRectangle slot = slider->getSlotArea();
  const FXint gh = groove->getHeight();
  // The groove keeps its own height and is centred vertically in the slot area, stretched across
  // its width.
  drawSkinImageSliced(dc, rect(slot.x, slot.y + (slot.h - gh) / 2, slot.w, gh), groove,
                      rect(0, 0, groove->getWidth(), gh), SKIN_PART_ALL);
  // No pressed frame here: focus takes state 2 and shows before hover.
  FXint state = 0;
  if (!slider->isEnabled())
    state = 3;
  else if (slider->hasFocus())
    state = 2;
  else if (slider->getApp()->getCursorWindow() == slider)
    state = 1;
  drawFrameSliced(dc, slider->getHeadRectangle(),
                  (style & FX::SLIDER_ARROW_UP) ? SKIN_SLIDER_HEAD_UP : SKIN_SLIDER_HEAD, 5, state);
  // Tick marks are drawn last, over the groove and head.
  slider->drawTickMarks(dc);
  return true;
}

FXbool FXZSkinPainter::drawMenuTitle(FXDCWindow* dc, FX::FXWindow* widget, const FX::FXRectangle&) {
  auto* title = dynamic_cast<FXMenuTitle*>(widget);
  if (!title) return false;
  const FXint w = title->getWidth(), h = title->getHeight();
  const bool windowless = isWindowless(title);
  FX::FXFont* font = title->getFont();
  dc->setFont(font);
  const bool open = title->isOpen();
  // An open, enabled title gets a filled box with a one-pixel border. A closed one with a window
  // is filled with the back colour; a windowless one keeps what is drawn beneath.
  if (title->isEnabled() && open) {
    dc->setForeground(0xffeed2c1);
    dc->fillRectangle(1, 1, w - 2, h - 2);
    dc->setForeground(0xffc56a31);
    dc->drawRectangle(0, 0, w - 1, h - 1);
  } else if (!windowless) {
    dc->setForeground(title->getBackColor());
    dc->fillRectangle(0, 0, w, h);
  }
  FXint x = 6;
  if (FX::FXIcon* icon = title->getIcon()) {
    const FXint iy = (h - icon->getHeight()) / 2;
    if (title->isEnabled())
      dc->drawIcon(icon, 6, iy);
    else
      dc->drawIconShaded(icon, 6, iy);
    // Text starts 6 pixels in, or after the icon plus 11: 6 before the icon and 5 after.
    x = icon->getWidth() + 11;
  }
  const FXint y = (h - font->getFontHeight()) / 2;
  if (title->isEnabled()) {
    dc->setForeground(open ? FXColor(0xff000000) : title->getTextColor());
    title->drawTitleText(dc, x, y);
  } else {
    // Disabled text is drawn twice: the hilite colour one pixel down and right, then the same
    // colour as the open fill on top.
    dc->setForeground(title->getHiliteColor());
    title->drawTitleText(dc, x + 1, y + 1);
    dc->setForeground(0xffeed2c1);
    title->drawTitleText(dc, x, y);
  }
  return true;
}
