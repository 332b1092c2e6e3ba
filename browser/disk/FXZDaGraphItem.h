// A block of the disk map: a view item that renders itself once into an
// image of its size and afterwards copies that image, drawing only the
// selection strip, the focus and the mark over it.  The image is made
// again when the block's size or colour changes, when the state it shows
// (enabled, and for heads chosen) is no longer the item's, and on a
// display change.
#pragma once

#include "browser/framework/FXZBrowserViewItem.h"
#include "platform/FXString.h"

#include <fx.h>

class FXDCWindow;
class FXZDaGraphView;

class FXZDaGraphItem : public FXZBrowserViewItem {
  FXDECLARE_ABSTRACT(FXZDaGraphItem)
 public:
  FXZDaGraphItem(FXZBrowserViewGroup* line, FXZBrowserItem* item);
  // Deletes the rendered image.
  ~FXZDaGraphItem() override;

  // The tool tip text.
  FXbool getTipText(FXString* out) override = 0;
  // What the block's share of its line grows with (0 here).
  virtual FXulong getWeight() const;
  // The icon a block shows (none here).
  virtual void setIcon(FX::FXIcon* icon);
  // A new colour drops the rendered image and repaints the block.
  virtual void setColor(FX::FXColor colour);
  // Drops the rendered image.
  virtual void refreshLook();

  FX::FXColor getColor() const { return color; }
  FX::FXImage* getRenderedImage() const { return rendered; }

  // A new size drops the rendered image.
  void setGeometry(FXint nx, FXint ny, FXint nw, FXint nh) override;
  void paint(FXDCWindow* dc, const FXZElementRect& rect, FX::FXRegion& region) override;

 protected:
  FXZDaGraphItem();

  // The map the block is in, or null.
  FXZDaGraphView* getMap() const;
  // The state the rendered image shows; a change renders it again.
  virtual FXuint renderState();
  // Draws the block on `dc` (an image of the block's size).
  virtual void render(FXDCWindow* dc) = 0;
  // The selection strip, the focus and the mark over the copied image.
  virtual void drawOverlays(FXDCWindow* dc);
  // Where the focus rectangle is inset from the block's edges.
  virtual FX::FXRectangle focusRectangle() const = 0;

  // Bits of renderState.
  enum : FXuint { SHOWS_DISABLED = 1, SHOWS_SELECTED = 2 };

  FX::FXColor color = 0;

 private:
  FX::FXImage* rendered = nullptr;
  FXuint renderedState = 0;
};
