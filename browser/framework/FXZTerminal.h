// The light elements a container window lays out, hit-tests and paints by
// itself: no toolkit windows, no X windows.  FXZTerminal is a plain
// element, FXZContainer (FXZContainer.h) one with children, and
// FXZContainerWindow (FXZContainerWindow.h) the scrolling window that
// holds the root container.
//
// Positions are relative to the parent container and sizes are ints: a
// long map of many disks is taller than the toolkit's 16-bit coordinates
// reach.  Only what reaches the window system is in window coordinates,
// which the window's own size bounds: what is still to paint travels as a
// toolkit region in window coordinates, never in element coordinates.
#pragma once

#include "platform/fxtypes.h"

#include <climits>

#include <fx.h>

class FXDCWindow;
class FXZContainer;
class FXZContainerWindow;

// A rectangle of element or window coordinates.
struct FXZElementRect {
  FXint x = 0;
  FXint y = 0;
  FXint w = 0;
  FXint h = 0;

  bool empty() const { return w <= 0 || h <= 0; }
  bool contains(FXint px, FXint py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  FXZElementRect moved(FXint dx, FXint dy) const { return {x + dx, y + dy, w, h}; }
  // The common part; empty when there is none.
  FXZElementRect intersect(const FXZElementRect& o) const;
  bool operator==(const FXZElementRect&) const = default;
};

// The state of a neighbour search (FXZBrowserView::findNeighbour), in
// coordinates turned so that the direction searched is up.
struct FXZNavigationSearch {
  FXZElementRect from;           // the element searched from
  FXint bestDistance = INT_MAX;  // of the best candidate so far
  FXint bestLeft = INT_MAX;      // its left coordinate
  // Among the elements beside `from`: the nearest right edge on its left
  // and the nearest left edge on its right (the second pass).
  FXint leftLimit = INT_MIN;
  FXint rightLimit = INT_MAX;
};

class FXZTerminal : public FX::FXObject {
  FXDECLARE(FXZTerminal)
 public:
  // Element flags.
  enum : FXuint {
    ELEMENT_DIRTY = 0x2,     // needs layout
    ELEMENT_CREATED = 0x20,  // created
  };
  // Directions of getRectFor, navigationDistance and findNeighbour.
  enum : FXint { DIRECTION_LEFT = 0, DIRECTION_RIGHT = 1, DIRECTION_UP = 2, DIRECTION_DOWN = 3 };
  // Passes of navigationDistance.
  enum : FXint { PASS_CANDIDATES = 0, PASS_LIMITS = 1 };

  // Appended to the container's children.
  explicit FXZTerminal(FXZContainer* parent);
  // Appended to the window's root container.
  explicit FXZTerminal(FXZContainerWindow* window);
  // Leaves the parent's children.
  ~FXZTerminal() override;

  FXZContainer* getParent() const { return parent; }
  FXint getX() const { return x; }
  FXint getY() const { return y; }
  FXint getWidth() const { return w; }
  FXint getHeight() const { return h; }
  // Position and size, in the parent's coordinates.
  FXZElementRect getRect() const { return {x, y, w, h}; }
  FXuint getElementFlags() const { return flags; }
  // The window the element belongs to, up the parent chain; null for an
  // element outside any window.
  FXZContainerWindow* getWindow() const;
  // The element's rectangle in window coordinates.
  FXZElementRect getWindowRect() const;
  // Repaints the element's area of its window.
  void update() const;

  // The deepest element containing the point (in this element's
  // coordinates) among the children; null for a plain element.
  virtual FXZTerminal* findChild(FXint px, FXint py);
  virtual void create();
  virtual void destroy();
  virtual FXint getDefaultWidth();
  virtual FXint getHeightForWidth(FXint width);
  // Stores the geometry, lays the element out and repaints it; nothing
  // when it is unchanged and no layout is pending.
  virtual void setGeometry(FXint nx, FXint ny, FXint nw, FXint nh);
  // Asks for a new layout, up to the window.
  virtual void recalc();
  // Whether the element can be chosen (a plain element can, a container
  // cannot).
  virtual FXbool isSelectable() const;
  // Adds the offsets of this element and its parents, and at the root the
  // window's scroll offsets: element point to window point.
  virtual void toWindow(FXint& px, FXint& py) const;
  // The rectangle in window coordinates, turned so that `direction` is up:
  // down mirrors it vertically, left transposes it, right transposes and
  // mirrors it.
  virtual void getRectFor(FXZElementRect& rect, FXint direction) const;
  // One step of a neighbour search.  PASS_CANDIDATES: a candidate lies
  // wholly above `search.from` (its bottom at or above the top) and
  // overlaps it horizontally; true when it is nearer than the best so far,
  // or as near and further left (it is then the best).  PASS_LIMITS
  // narrows the limits beside `from` and is never a candidate.
  virtual FXbool navigationDistance(FXZNavigationSearch& search, FXint direction, FXint pass);
  // Orders of sort keys.
  virtual FXbool lessThan(FXuint a, FXuint b) const;
  virtual FXbool greaterThan(FXuint a, FXuint b) const;
  // Places the children; nothing here.
  virtual void layout();
  // Paints `rect` (element coordinates) with the context's origin at the
  // element; `region` is what is still to paint, in window coordinates,
  // and the context is clipped to it.  Here: a diagnostic red box framed in
  // green, for elements nobody draws.
  virtual void paint(FXDCWindow* dc, const FXZElementRect& rect, FX::FXRegion& region);

 protected:
  FXZTerminal();

  // The window this element owns directly (containers made on a window).
  virtual FXZContainerWindow* ownWindow() const;
  // Clips `dc` to `region` (window coordinates) while its origin is at an
  // element whose window position is (wx, wy).
  static void clipToWindowRegion(FXDCWindow* dc, const FX::FXRegion& region, FXint wx, FXint wy);

  FXZContainer* parent = nullptr;
  FXint x = 0;
  FXint y = 0;
  FXint w = 0;
  FXint h = 0;
  FXuint flags = ELEMENT_DIRTY;

 private:
  friend class FXZContainer;
  FXZTerminal(const FXZTerminal&) = delete;
  FXZTerminal& operator=(const FXZTerminal&) = delete;
};
