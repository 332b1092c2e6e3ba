#include "browser/disk/FXZDaGraphItem.h"

#include "browser/disk/FXZDaGraphView.h"
#include "browser/framework/FXZBrowserItem.h"

#include "platform/fxstring_convert.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXZSkinPainter.h"
#include "platform/look/image_options.h"
#include "platform/look/skin_drawing.h"

FXIMPLEMENT_ABSTRACT(FXZDaGraphItem, FXZBrowserViewItem, nullptr, 0)

FXZDaGraphItem::FXZDaGraphItem() = default;

FXZDaGraphItem::FXZDaGraphItem(FXZBrowserViewGroup* line, FXZBrowserItem* shown) : FXZBrowserViewItem(line, shown) {}

FXZDaGraphItem::~FXZDaGraphItem() { refreshLook(); }

FXulong FXZDaGraphItem::getWeight() const { return 0; }

void FXZDaGraphItem::setIcon(FX::FXIcon*) {}

void FXZDaGraphItem::setColor(FX::FXColor colour) {
  if (colour == color) return;
  color = colour;
  refreshLook();
  update();
}

void FXZDaGraphItem::refreshLook() {
  delete rendered;
  rendered = nullptr;
}

void FXZDaGraphItem::setGeometry(FXint nx, FXint ny, FXint nw, FXint nh) {
  if (nw != w || nh != h) refreshLook();
  FXZBrowserViewItem::setGeometry(nx, ny, nw, nh);
}

FXZDaGraphView* FXZDaGraphItem::getMap() const { return dynamic_cast<FXZDaGraphView*>(getView()); }

FXuint FXZDaGraphItem::renderState() {
  FXZDaGraphView* map = getMap();
  return map && !map->isItemEnabled(this) ? FXuint(SHOWS_DISABLED) : 0u;
}

void FXZDaGraphItem::paint(FXDCWindow* dc, const FXZElementRect&, FX::FXRegion&) {
  FXZDaGraphView* map = getMap();
  if (!map || w <= 0 || h <= 0) return;
  const FXuint state = renderState();
  if (rendered && state != renderedState) refreshLook();
  if (!rendered) {
    rendered = new FX::FXImage(map->getApp(), nullptr, 0, w, h);
    rendered->create();
    renderedState = state;
    FXDCWindow image(rendered);
    image.setForeground(map->getBackColor());
    image.fillRectangle(0, 0, w, h);
    image.setBackground(map->getBackColor());
    render(&image);
  }
  dc->drawImage(rendered, 0, 0);
  drawOverlays(dc);
}

void FXZDaGraphItem::drawOverlays(FXDCWindow* dc) {
  FXZDaGraphView* map = getMap();
  if (!map) return;
  if (map->isItemSelected(this)) {
    if (FX::FXImage* strip = FXZDaGraphView::skinImage(DISK_MAP_SELECTION_STRIP)) {
      const FXint sh = strip->getHeight();
      drawSkinImageSliced(
          dc, FX::FXRectangle(0, static_cast<FXshort>(h - sh - 1), static_cast<FXshort>(w), static_cast<FXshort>(sh)),
          strip, FX::FXRectangle(0, 0, static_cast<FXshort>(strip->getWidth()), static_cast<FXshort>(sh)),
          SKIN_PART_ALL);
    }
  }
  if (map->isItemFocused(this)) {
    const FX::FXRectangle r = focusRectangle();
    dc->setBackground(map->getBackColor());
    dc->setForeground(FXRGB(0, 0, 0));
    dc->drawFocusRectangle(r.x, r.y, r.w, r.h);
  }
  if (map->isItemMarked(this)) {
    if (FX::FXImage* mark = map->getMarkImage()) {
      const FXint mw = mark->getWidth(), mh = mark->getHeight();
      dc->drawImageBlended(
          FX::FXRectangle(static_cast<FXshort>(w - mw - 2), 2, static_cast<FXshort>(mw), static_cast<FXshort>(mh)),
          mark, 0, 0, nullptr);
    }
  }
}

void FXZDaGraphItem::drawText(FXDCWindow* dc, FX::FXFont* font, FXint x, FXint y, const FXString& text) {
  if (!font || text.isEmpty()) return;
  const FX::FXVisual* visual = dc->getApp()->getDefaultVisual();
  if (!visual || visual->getType() == FX::VISUALTYPE_TRUE) {
    dc->drawText(x, y, text);
    return;
  }
  const FX::FXString utf8 = toFox(text);
  const FXint w = font->getTextWidth(utf8.text(), utf8.length()), h = font->getFontHeight();
  if (w <= 0 || h <= 0) return;
  constexpr FXuint maskOptions = FXuint(FX::IMAGE_KEEP) | FXuint(IMAGE_ALPHA) | FXuint(IMAGE_ALPHA_FOREGROUND);
  FX::FXImage mask(dc->getApp(), nullptr, maskOptions, w, h);
  mask.create();
  {
    FXDCWindow glyphs(&mask);
    glyphs.setForeground(FXRGB(255, 255, 255));
    glyphs.fillRectangle(0, 0, w, h);
    glyphs.setForeground(FXRGB(0, 0, 0));
    glyphs.setFont(font);
    glyphs.drawText(0, font->getFontAscent(), utf8);
  }
  mask.restore();
  FX::FXColor* pixels = mask.getData();
  if (!pixels) return;
  for (FXint i = 0; i < w * h; ++i) {
    const FX::FXColor p = pixels[i];
    const FXuint darkness = 255 - (FXREDVAL(p) * 30 + FXGREENVAL(p) * 59 + FXBLUEVAL(p) * 11) / 100;
    pixels[i] = FXRGBA(darkness, darkness, darkness, darkness);
  }
  dc->drawImageBlended(FX::FXRectangle(static_cast<FXshort>(x), static_cast<FXshort>(y - font->getFontAscent()),
                                       static_cast<FXshort>(w), static_cast<FXshort>(h)),
                       &mask, 0, 0, nullptr);
}
