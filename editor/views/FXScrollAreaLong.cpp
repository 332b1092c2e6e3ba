/*
 * Implements a scroll area whose vertical size and offset are 64-bit and whose horizontal ones are
 * 32-bit, with two 64-bit scrollbars and a corner. layout asks scroll_arithmetic where the bars go
 * and how large the viewport and content are, passes range, page and position to the bars, then
 * reads the positions back and moves the contents to match them. Every move goes through
 * moveContents, which stores pos_x and pos_y (zero or negative offsets of the content) and scrolls
 * or repaints the viewport. Scrollbar messages, the wheel and the autoscroll timer all lead to
 * setPosition or moveContents; the content size comes from getContentWidth and getContentHeight.
 */
#include "editor/views/FXScrollAreaLong.h"

#include "editor/views/scroll_arithmetic.h"

#include <algorithm>
#include <limits>

// Both bars send to this area: SEL_COMMAND through the Changed handlers, and SEL_CHANGED through
// the Dragged handlers, which do nothing under SCROLLERS_DONT_TRACK.
FXDEFMAP(FXScrollAreaLong) FXScrollAreaLongMap[] = {
    FXMAPFUNC(FX::SEL_MOUSEWHEEL, 0, FXScrollAreaLong::onMouseWheel),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXWindow::ID_HSCROLLED, FXScrollAreaLong::onHScrollerChanged),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXWindow::ID_VSCROLLED, FXScrollAreaLong::onVScrollerChanged),
    FXMAPFUNC(FX::SEL_CHANGED, FX::FXWindow::ID_HSCROLLED, FXScrollAreaLong::onHScrollerDragged),
    FXMAPFUNC(FX::SEL_CHANGED, FX::FXWindow::ID_VSCROLLED, FXScrollAreaLong::onVScrollerDragged),
    FXMAPFUNC(FX::SEL_TIMEOUT, FX::FXWindow::ID_AUTOSCROLL, FXScrollAreaLong::onAutoScroll),
};

FXIMPLEMENT(FXScrollAreaLong, FXScrollAreaLongBase, FXScrollAreaLongMap, ARRAYNUMBER(FXScrollAreaLongMap))

namespace sa = scroll_arithmetic;

namespace {

using FXZScrollCorner = FXZWindow<FX::FXScrollCorner>;

FXlong magnitude(FXlong v) { return v < 0 ? -v : v; }

// An offset as the scrollbar's position: the offset is never positive, and
// the most negative FXlong has no positive counterpart.
FXlong positionOf(FXlong offset) {
  // Example: offset -300 gives position 300, while offsets of -max and below, including the
  // minimum FXlong, give max.
  return offset <= -std::numeric_limits<FXlong>::max() ? std::numeric_limits<FXlong>::max() : -offset;
}

}  // namespace

FXScrollAreaLong::FXScrollAreaLong() { flags |= FLAG_SHOWN; }

FXScrollAreaLong::FXScrollAreaLong(FX::FXComposite* parent, FXuint opts, FXint x, FXint y, FXint w, FXint h)
    : FXScrollAreaLongBase(parent, opts, x, y, w, h) {
  flags |= FLAG_SHOWN;
  backColor = getApp()->getBackColor();
  // The bars send to this area with ID_HSCROLLED and ID_VSCROLLED, matching the message map above.
  horizontal = new FXScrollbarLong(this, this, FX::FXWindow::ID_HSCROLLED, FX::SCROLLBAR_HORIZONTAL);
  vertical = new FXScrollbarLong(this, this, FX::FXWindow::ID_VSCROLLED, FX::SCROLLBAR_VERTICAL);
  corner = new FXZScrollCorner(this);
}

// A pending autoscroll timeout would otherwise still be aimed at this area once it is gone.
FXScrollAreaLong::~FXScrollAreaLong() { stopAutoScroll(); }

FXint FXScrollAreaLong::getViewportHeight() { return height; }
FXint FXScrollAreaLong::getViewportWidth() { return width; }
FXint FXScrollAreaLong::getContentWidth() { return 1; }
FXlong FXScrollAreaLong::getContentHeight() { return 1; }

FXbool FXScrollAreaLong::isHorizontalScrollable() const { return (options & FX::HSCROLLING_OFF) != FX::HSCROLLING_OFF; }

FXbool FXScrollAreaLong::isVerticalScrollable() const { return (options & FX::VSCROLLING_OFF) != FX::VSCROLLING_OFF; }

// An area that cannot scroll sideways must fit its whole content width; each scrollbar not set to
// NEVER adds its own default width, and the result is at least 1.
FXint FXScrollAreaLong::getDefaultWidth() {
  FXint w = 0;
  if (!isHorizontalScrollable()) w += getContentWidth();
  if (!(options & FX::VSCROLLER_NEVER)) w += vertical->getDefaultWidth();
  if (!(options & FX::HSCROLLER_NEVER)) w += horizontal->getDefaultWidth();
  return std::max(w, 1);
}

FXint FXScrollAreaLong::getDefaultHeight() {
  FXint h = 0;
  // A default size is a window size: the low 32 bits are all it can take.
  if (!isVerticalScrollable()) h += static_cast<FXint>(getContentHeight());
  if (!(options & FX::HSCROLLER_NEVER)) h += horizontal->getDefaultHeight();
  if (!(options & FX::VSCROLLER_NEVER)) h += vertical->getDefaultHeight();
  return std::max(h, 1);
}

void FXScrollAreaLong::layout() {
  sa::ScrollOptions choice;
  choice.horizontalAlways = (options & FX::HSCROLLER_ALWAYS) != 0;
  choice.horizontalNever = (options & FX::HSCROLLER_NEVER) != 0;
  choice.verticalAlways = (options & FX::VSCROLLER_ALWAYS) != 0;
  choice.verticalNever = (options & FX::VSCROLLER_NEVER) != 0;
  // From the options and sizes, scroll_arithmetic decides which bars show, how thick they are, and
  // the viewport and content sizes that result.
  const sa::ScrollLayout placed =
      sa::layoutScrollbars(choice, getViewportWidth(), getViewportHeight(), getContentWidth(), getContentHeight(),
                           horizontal->getDefaultHeight(), vertical->getDefaultWidth());
  viewport_w = placed.viewportWidth;
  viewport_h = placed.viewportHeight;
  content_w = placed.contentWidth;
  content_h = placed.contentHeight;

  horizontal->setRange(content_w);
  horizontal->setPage(viewport_w);
  horizontal->setPosition(positionOf(pos_x));
  vertical->setRange(content_h);
  vertical->setPage(viewport_h);
  vertical->setPosition(positionOf(pos_y));

  // The offsets are read from the bars after the new range and page are set, and the contents move
  // only when those differ from pos_x and pos_y.
  const FXint x = static_cast<FXint>(-horizontal->getPosition());
  const FXlong y = -vertical->getPosition();
  if (x != pos_x || y != pos_y) moveContents(x, y);

  // sh and sv are the placed bars' thicknesses, 0 for a hidden bar. Example: a 400 by 300 area
  // with both at 16 puts the horizontal bar at (0,284,384,16), the vertical at (384,0,16,284) and
  // the corner at (384,284,16,16).
  const FXint sh = placed.horizontalHeight, sv = placed.verticalWidth;
  if (sh > 0) {
    horizontal->position(0, height - sh, width - sv, sh);
    horizontal->show();
    horizontal->raise();
  } else {
    horizontal->hide();
  }
  if (sv > 0) {
    vertical->position(width - sv, 0, sv, height - sh);
    vertical->show();
    vertical->raise();
  } else {
    vertical->hide();
  }
  if (sh > 0 && sv > 0) {
    corner->position(width - sv, height - sh, sv, sh);
    corner->show();
    corner->raise();
  } else {
    corner->hide();
  }
  flags &= ~FLAG_DIRTY;
}

void FXScrollAreaLong::moveContents(FXint x, FXlong y) {
  // Both differences in 64 bits: a jump by a multiple of 2^32 rows must
  // not look like no move at all.
  const FXlong dx = static_cast<FXlong>(x) - pos_x;
  const FXlong dy = y - pos_y;
  // The offsets are stored before scrolling, so a paint that the scroll triggers draws at the new
  // position.
  pos_x = x;
  pos_y = y;
  scrollViewport(dx, dy);
}

void FXScrollAreaLong::scrollViewport(FXlong dx, FXlong dy) {
  // No move, or a viewport with no area, needs no drawing.
  if (dx == 0 && dy == 0) return;
  if (viewport_w <= 0 || viewport_h <= 0) return;
  // Nothing of the old picture stays in view after a jump of a viewport or
  // more; a back image or a windowless area has no pixels to move.
  const bool jump = magnitude(dx) >= viewport_w || magnitude(dy) >= viewport_h;
  if (jump || !id() || hasLookFlag(FLAG_BUFFERED))
    update(0, 0, viewport_w, viewport_h);
  else
    scroll(0, 0, viewport_w, viewport_h, static_cast<FXint>(dx), static_cast<FXint>(dy));
  // Paints the invalidated parts now instead of waiting for the event loop.
  if (id()) repaint(0, 0, viewport_w, viewport_h);
}

// The bars take the requested positions first and the offsets are read back from them, so the
// contents and the bars agree.
void FXScrollAreaLong::setPosition(FXint x, FXlong y) {
  horizontal->setPosition(positionOf(x));
  vertical->setPosition(positionOf(y));
  const FXint nx = static_cast<FXint>(-horizontal->getPosition());
  const FXlong ny = -vertical->getPosition();
  if (nx != pos_x || ny != pos_y) moveContents(nx, ny);
}

long FXScrollAreaLong::onHScrollerChanged(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (ptr) {
    // ptr points to the bar's new position; the content offset is its negation.
    const FXint x = static_cast<FXint>(-*static_cast<const FXlong*>(ptr));
    if (x != pos_x) moveContents(x, pos_y);
  }
  flags &= ~FLAG_TIP;
  return 1;
}

long FXScrollAreaLong::onVScrollerChanged(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (ptr) {
    const FXlong y = -*static_cast<const FXlong*>(ptr);
    if (y != pos_y) moveContents(pos_x, y);
  }
  flags &= ~FLAG_TIP;
  return 1;
}

long FXScrollAreaLong::onHScrollerDragged(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // Under SCROLLERS_DONT_TRACK the contents stay put while the thumb is dragged and move only on
  // the final SEL_COMMAND.
  if (options & FX::SCROLLERS_DONT_TRACK) {
    flags &= ~FLAG_TIP;
    return 1;
  }
  return onHScrollerChanged(sender, sel, ptr);
}

long FXScrollAreaLong::onVScrollerDragged(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  if (options & FX::SCROLLERS_DONT_TRACK) {
    flags &= ~FLAG_TIP;
    return 1;
  }
  return onVScrollerChanged(sender, sel, ptr);
}

long FXScrollAreaLong::onMouseWheel(FX::FXObject*, FX::FXSelector sel, void* ptr) {
  // The wheel always scrolls vertically: the event is passed on to the vertical bar.
  vertical->handle(this, sel, ptr);
  return 1;
}

FXbool FXScrollAreaLong::startAutoScroll(const FX::FXEvent* event, FXbool onlyInside) {
  // FLAG_SCROLLINSIDE is set or cleared even when event is null, so later timeouts follow it.
  flags &= ~FLAG_SCROLLINSIDE;
  if (onlyInside) flags |= FLAG_SCROLLINSIDE;
  if (!event) return false;
  const FXint x = event->win_x, y = event->win_y;
  const bool inside = 0 <= x && x < viewport_w && 0 <= y && y < viewport_h;
  const FXint dx = sa::autoScrollDelta(x, viewport_w);
  const FXint dy = sa::autoScrollDelta(y, viewport_h);
  // A positive delta can scroll only while pos_x is below 0, and a negative one only while pos_x
  // is above its lowest value viewport_w - content_w. Example: viewport 400 and content 1000 give
  // pos_x from 0 down to -600.
  const bool canX = (dx > 0 && pos_x < 0) || (dx < 0 && pos_x > viewport_w - content_w);
  const bool canY = (dy > 0 && pos_y < 0) || (dy < 0 && pos_y > viewport_h - content_h);
  if ((onlyInside && !inside) || !(canX || canY)) {
    stopAutoScroll();
    return false;
  }
  // The timeout is added only once; each time it fires, onAutoScroll adds it again only if the
  // scroll moved.
  if (!scrollTimer) {
    getApp()->addTimeout(this, FX::FXWindow::ID_AUTOSCROLL, getApp()->getScrollSpeed());
    scrollTimer = true;
  }
  return true;
}

void FXScrollAreaLong::stopAutoScroll() {
  if (scrollTimer) getApp()->removeTimeout(this, FX::FXWindow::ID_AUTOSCROLL);
  scrollTimer = false;
}

long FXScrollAreaLong::onAutoScroll(FX::FXObject*, FX::FXSelector, void*) {
  // A timeout that has fired is gone, so the flag is cleared before deciding whether to add it
  // again.
  scrollTimer = false;
  FXint x = 0, y = 0;
  FXuint buttons = 0;
  // Without a pointer position (no window of its own) there is no edge to
  // scroll toward.
  if (!getCursorPosition(x, y, buttons)) return 0;
  const bool insideOnly = (flags & FLAG_SCROLLINSIDE) != 0;
  const bool inside = 0 <= x && x < viewport_w && 0 <= y && y < viewport_h;
  if (insideOnly && !inside) return 0;
  FXint dx = sa::autoScrollDelta(x, viewport_w);
  FXint dy = sa::autoScrollDelta(y, viewport_h);
  if (dx != 0 || dy != 0) {
    // Only in inside-only mode is each delta multiplied by the factor autoScrollAcceleration gives
    // for its size.
    if (insideOnly) {
      dx *= sa::autoScrollAcceleration(dx < 0 ? -dx : dx);
      dy *= sa::autoScrollAcceleration(dy < 0 ? -dy : dy);
    }
    const FXint oldX = pos_x;
    const FXlong oldY = pos_y;
    setPosition(pos_x + dx, pos_y + dy);
    // If the move changed nothing, the edge is reached and the timeout is not added again, which
    // ends the autoscroll.
    if (pos_x != oldX || pos_y != oldY) {
      getApp()->addTimeout(this, FX::FXWindow::ID_AUTOSCROLL, getApp()->getScrollSpeed());
      scrollTimer = true;
    }
  }
  flags &= ~FLAG_TIP;
  return 0;
}

void FXScrollAreaLong::save(FX::FXStream& store) const {
  FXScrollAreaLongBase::save(store);
  // The bars and the corner are written after the base state, and load reads them back in the same
  // order.
  store << horizontal << vertical << corner;
}

void FXScrollAreaLong::load(FX::FXStream& store) {
  FXScrollAreaLongBase::load(store);
  store >> horizontal >> vertical >> corner;
}
