/*
 * The base block of the disk map keeps one offscreen image per block. paint() fills that image
 * with the map's back colour, lets the subclass's render() draw it, and then copies it on every
 * paint before drawOverlays() adds the selection strip, the focus rectangle and the mark.
 * refreshLook() drops the image on a change of size or colour and on destruction; paint() also
 * drops it when renderState() differs from the state the image was made with. Subclasses supply
 * render(), focusRectangle() and the tip text, and may add bits to renderState().
 */
#include "browser/disk/FXZDaGraphItem.h"

#include "browser/disk/FXZDaGraphView.h"
#include "browser/framework/FXZBrowserItem.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXZSkinPainter.h"
#include "platform/look/skin_drawing.h"

FXIMPLEMENT_ABSTRACT(FXZDaGraphItem, FXZBrowserViewItem, nullptr, 0)

FXZDaGraphItem::FXZDaGraphItem() = default;

FXZDaGraphItem::FXZDaGraphItem(FXZBrowserViewGroup* line, FXZBrowserItem* shown) : FXZBrowserViewItem(line, shown) {}

FXZDaGraphItem::~FXZDaGraphItem() { refreshLook(); }

FXulong FXZDaGraphItem::getWeight() const { return 0; }

void FXZDaGraphItem::setIcon(FX::FXIcon*) {}

void FXZDaGraphItem::setColor(FX::FXColor colour) {
  // An unchanged colour keeps the cached image, so setting the same colour again does not render
  // the block anew.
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
  // Only a new size drops the image; a move keeps it, because the image is drawn at the block's
  // own origin.
  if (nw != w || nh != h) refreshLook();
  FXZBrowserViewItem::setGeometry(nx, ny, nw, nh);
}

FXZDaGraphView* FXZDaGraphItem::getMap() const { return dynamic_cast<FXZDaGraphView*>(getView()); }

FXuint FXZDaGraphItem::renderState() {
  FXZDaGraphView* map = getMap();
  // A block that is not in a map counts as enabled.
  return map && !map->isItemEnabled(this) ? FXuint(SHOWS_DISABLED) : 0u;
}

void FXZDaGraphItem::paint(FXDCWindow* dc, const FXZElementRect&, FX::FXRegion&) {
  FXZDaGraphView* map = getMap();
  if (!map || w <= 0 || h <= 0) return;
  const FXuint state = renderState();
  // A change in enabled or selected state means the image no longer matches, so it is rendered
  // again.
  if (rendered && state != renderedState) refreshLook();
  if (!rendered) {
    // The image is exactly the block's size; the check on w and h above keeps it from being made
    // empty.
    rendered = new FX::FXImage(map->getApp(), nullptr, 0, w, h);
    rendered->create();
    renderedState = state;
    FXDCWindow image(rendered);
    image.setForeground(map->getBackColor());
    // Filling first gives any parts that render() leaves undrawn the map's back colour.
    image.fillRectangle(0, 0, w, h);
    image.setBackground(map->getBackColor());
    render(&image);
  }
  dc->drawImage(rendered, 0, 0);
  // The overlays are drawn on every paint, so a change of selection, focus or mark needs no new
  // render.
  drawOverlays(dc);
}

void FXZDaGraphItem::drawOverlays(FXDCWindow* dc) {
  FXZDaGraphView* map = getMap();
  if (!map) return;
  if (map->isItemSelected(this)) {
    if (FX::FXImage* strip = FXZDaGraphView::skinImage(DISK_MAP_SELECTION_STRIP)) {
      const FXint sh = strip->getHeight();
      // The strip lies along the bottom, one pixel above the edge, and is stretched across the
      // block's full width.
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
      // The mark sits in the top-right corner, 2 pixels in from the right and top edges.
      dc->drawImageBlended(
          FX::FXRectangle(static_cast<FXshort>(w - mw - 2), 2, static_cast<FXshort>(mw), static_cast<FXshort>(mh)),
          mark, 0, 0, nullptr);
    }
  }
}
