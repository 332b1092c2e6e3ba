// The scrolling base of views over a whole disk: a composite whose own
// window is the viewport, with a horizontal and a vertical 64-bit scrollbar
// and the scroll corner between them.  The content height and the vertical
// offset are 64-bit, so that every pixel row of a content far taller than
// 2^32 pixels can be reached; the content width and the horizontal offset
// stay 32-bit.
//
// A subclass gives the content size (getContentWidth, getContentHeight),
// and draws the content at its offset: pos_x and pos_y are 0 or negative,
// the content moving up and left as the user scrolls down and right.  The
// window system's coordinates are 16-bit, so a subclass draws relative to
// the viewport (content row = viewport row - pos_y, in 64 bits), never at
// content coordinates.
//
// Options are the toolkit's scroll-area options (FX::HSCROLLER_ALWAYS,
// FX::HSCROLLER_NEVER, FX::VSCROLLER_ALWAYS, FX::VSCROLLER_NEVER, both of
// a pair: scrolling that way off; FX::SCROLLERS_DONT_TRACK: the content
// follows a dragged thumb only when it is released).
#pragma once

#include "editor/views/FXScrollbarLong.h"
#include "platform/look/FXZWindow.h"

#include <fx.h>

using FXScrollAreaLongBase = FXZComposite<FX::FXComposite>;

class FXScrollAreaLong : public FXScrollAreaLongBase {
  FXDECLARE(FXScrollAreaLong)
 public:
  FXScrollAreaLong(FX::FXComposite* parent, FXuint opts = 0, FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0);
  ~FXScrollAreaLong() override;

  FXint getDefaultWidth() override;
  FXint getDefaultHeight() override;
  // Sizes the viewport and the content, shows the scrollbars needed, and
  // keeps the offsets within what the scrollbars allow.
  void layout() override;

  // The space the viewport may take (the window, scrollbars included) and
  // the content's size; a subclass overrides what it needs to.
  virtual FXint getViewportHeight();
  virtual FXint getViewportWidth();
  virtual FXint getContentWidth();
  virtual FXlong getContentHeight();
  // Stores the new offsets and scrolls the viewport's pixels with them.
  virtual void moveContents(FXint x, FXlong y);

  // Moves the content to the offsets (0 or negative), as far as the
  // scrollbars allow.
  void setPosition(FXint x, FXlong y);
  void getPosition(FXint& x, FXlong& y) const {
    x = pos_x;
    y = pos_y;
  }
  FXint getXPosition() const { return pos_x; }
  FXlong getYPosition() const { return pos_y; }

  FXbool isHorizontalScrollable() const;
  FXbool isVerticalScrollable() const;

  FXScrollbarLong* horizontalScrollBar() const { return horizontal; }
  FXScrollbarLong* verticalScrollBar() const { return vertical; }
  FX::FXScrollCorner* scrollCorner() const { return corner; }

  void save(FX::FXStream& store) const override;
  void load(FX::FXStream& store) override;

  long onHScrollerChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onVScrollerChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onHScrollerDragged(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onVScrollerDragged(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onMouseWheel(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onAutoScroll(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  // For loading.
  FXScrollAreaLong();

  // While the mouse is dragged near an edge of the viewport or beyond it:
  // the content scrolls toward that edge every scroll-speed interval while
  // it can.  `onlyInside`: only while the pointer stays inside the
  // viewport, faster the closer it is to the edge.  True when scrolling.
  FXbool startAutoScroll(const FX::FXEvent* event, FXbool onlyInside = false);
  void stopAutoScroll();

  FXScrollbarLong* horizontal = nullptr;
  FXScrollbarLong* vertical = nullptr;
  FX::FXScrollCorner* corner = nullptr;
  // The autoscroll timeout is pending.
  bool scrollTimer = false;
  // After the last layout.
  FXint viewport_w = 1;
  FXint viewport_h = 1;
  FXint content_w = 1;
  FXlong content_h = 1;
  FXint pos_x = 0;
  FXlong pos_y = 0;

 private:
  // Moves the viewport's pixels by the offsets' change, or repaints it all
  // when the change is at least the viewport's size.
  void scrollViewport(FXlong dx, FXlong dy);
};
