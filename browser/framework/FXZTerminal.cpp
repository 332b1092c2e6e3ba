/*
 * Implements the plain element: its geometry is kept relative to its parent container and becomes
 * window coordinates by walking up the parent chain. Repaints go through the window found up that
 * chain. The neighbour search compares rectangles turned so that the searched direction is up. The
 * flags are shared with the containers: recalc sets ELEMENT_DIRTY on the element and, first, on
 * its ancestors, and setGeometry clears it once the element is laid out.
 */
#include "browser/framework/FXZTerminal.h"

#include "browser/framework/FXZContainer.h"
#include "browser/framework/FXZContainerWindow.h"
#include "platform/look/FXDCWindow.h"

#include <algorithm>

FXIMPLEMENT(FXZTerminal, FX::FXObject, nullptr, 0)

FXZElementRect FXZElementRect::intersect(const FXZElementRect& o) const {
  // Example: {0,0,10,10} with {5,5,10,10} gives x0=5, y0=5, x1=10, y1=10, so {5,5,5,5}; rectangles
  // apart give a zero size at the larger corner.
  const FXint x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  const FXint x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

FXZTerminal::FXZTerminal() = default;

// A null container leaves the element outside any tree until a container adopts it.
FXZTerminal::FXZTerminal(FXZContainer* p) {
  if (p) p->addChild(this);
}

FXZTerminal::FXZTerminal(FXZContainerWindow* window) {
  if (window) window->getRootContainer()->addChild(this);
}

FXZTerminal::~FXZTerminal() {
  if (parent) parent->removeChild(this);
}

FXZContainerWindow* FXZTerminal::ownWindow() const { return nullptr; }

FXZContainerWindow* FXZTerminal::getWindow() const {
  // Plain elements answer null from ownWindow, so the walk ends at the first ancestor that owns a
  // window.
  for (const FXZTerminal* e = this; e; e = e->parent)
    if (FXZContainerWindow* window = e->ownWindow()) return window;
  return nullptr;
}

FXZElementRect FXZTerminal::getWindowRect() const {
  FXint wx = 0, wy = 0;
  // Starting from (0,0), toWindow adds this element's offsets and every ancestor's, which gives
  // the window position of the element's top-left corner.
  toWindow(wx, wy);
  return {wx, wy, w, h};
}

void FXZTerminal::update() const {
  FXZContainerWindow* window = getWindow();
  if (!window) return;
  const FXZElementRect r = getWindowRect();
  // An element of zero width or height asks for no repaint.
  if (!r.empty()) window->update(r.x, r.y, r.w, r.h);
}

FXZTerminal* FXZTerminal::findChild(FXint, FXint) { return nullptr; }

void FXZTerminal::create() { flags |= ELEMENT_CREATED; }

void FXZTerminal::destroy() {}

FXint FXZTerminal::getDefaultWidth() { return 1; }

FXint FXZTerminal::getHeightForWidth(FXint) { return 1; }

void FXZTerminal::setGeometry(FXint nx, FXint ny, FXint nw, FXint nh) {
  // A pending layout forces the work even when the geometry is the same.
  if (nx == x && ny == y && nw == w && nh == h && !(flags & ELEMENT_DIRTY)) return;
  // Where it was must be painted again as well as where it is now.
  const bool moved = nx != x || ny != y || nw != w || nh != h;
  // This repaints the old area before the fields change; the update after layout repaints the new
  // area.
  if (moved) update();
  x = nx;
  y = ny;
  w = nw;
  h = nh;
  layout();
  flags &= ~ELEMENT_DIRTY;
  update();
}

void FXZTerminal::recalc() {
  // The parent is marked first, so every ancestor up to the root is dirty and lays out again even
  // if its own geometry stays the same.
  if (parent) parent->recalc();
  flags |= ELEMENT_DIRTY;
}

FXbool FXZTerminal::isSelectable() const { return true; }

void FXZTerminal::toWindow(FXint& px, FXint& py) const {
  px += x;
  py += y;
  if (parent) parent->toWindow(px, py);
}

void FXZTerminal::getRectFor(FXZElementRect& rect, FXint direction) const {
  const FXZElementRect r = getWindowRect();
  switch (direction) {
    // Example for down: y=10, h=5 becomes y=-15, so elements below turn into elements above; for
    // right, x=20, w=5 becomes y=-25.
    case DIRECTION_DOWN: rect = {r.x, -(r.y + r.h), r.w, r.h}; break;
    case DIRECTION_LEFT: rect = {r.y, r.x, r.h, r.w}; break;
    case DIRECTION_RIGHT: rect = {r.y, -(r.x + r.w), r.h, r.w}; break;
    default: rect = r; break;
  }
}

FXbool FXZTerminal::navigationDistance(FXZNavigationSearch& search, FXint direction, FXint pass) {
  FXZElementRect r;
  getRectFor(r, direction);
  const FXZElementRect& from = search.from;
  if (pass == PASS_CANDIDATES) {
    // Example: with from {0,100,50,20} and r {10,60,20,30}, the bottom is 90, which is at or above
    // 100, and x overlaps, so the distance is 10.
    const bool above = r.y + r.h <= from.y;
    const bool overlaps = r.x < from.x + from.w && r.x + r.w > from.x;
    if (!above || !overlaps) return false;
    const FXint distance = from.y - (r.y + r.h);
    if (distance < search.bestDistance || (distance == search.bestDistance && r.x < search.bestLeft)) {
      search.bestDistance = distance;
      search.bestLeft = r.x;
      return true;
    }
    return false;
  }
  // This pass only records the nearest edges of elements beside `from` on each side; it never
  // picks a candidate.
  const bool beside = r.y < from.y + from.h && r.y + r.h > from.y;
  if (beside) {
    if (r.x + r.w <= from.x)
      search.leftLimit = std::max(search.leftLimit, r.x + r.w);
    else if (r.x >= from.x + from.w)
      search.rightLimit = std::min(search.rightLimit, r.x);
  }
  return false;
}

FXbool FXZTerminal::lessThan(FXuint a, FXuint b) const { return a < b; }

FXbool FXZTerminal::greaterThan(FXuint a, FXuint b) const { return a > b; }

void FXZTerminal::layout() {}

void FXZTerminal::paint(FXDCWindow* dc, const FXZElementRect& rect, FX::FXRegion&) {
  // The fill uses element coordinates from `rect`, and the frame is drawn at the element's own
  // origin.
  dc->setForeground(FXRGB(255, 0, 0));
  dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
  dc->setForeground(FXRGB(0, 255, 0));
  dc->drawRectangle(0, 0, w - 1, h - 1);
}

void FXZTerminal::clipToWindowRegion(FXDCWindow* dc, const FX::FXRegion& region, FXint wx, FXint wy) {
  FXint ox = 0, oy = 0;
  dc->getOrigin(ox, oy);
  // Moving the origin back by the element's window position puts it at the window's corner, so the
  // region is read in window coordinates; the origin is then restored for painting.
  dc->setOrigin(ox - wx, oy - wy);
  dc->setClipRegion(region);
  dc->setOrigin(ox, oy);
}
