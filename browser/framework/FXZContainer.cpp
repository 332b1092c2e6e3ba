/*
 * Containers own their children in the order they were added, and the destructor deletes each. A
 * hit test goes to the first child whose rectangle holds the point, then into that child with the
 * point shifted into its coordinates. Painting carries a region, in window coordinates, of what is
 * still to be painted. Each child gets its share of that region, its rectangle is then taken out
 * of it, and the background fills what is left.
 */
#include "browser/framework/FXZContainer.h"

#include "browser/framework/FXZContainerWindow.h"
#include "platform/look/FXDCWindow.h"

#include <algorithm>

FXIMPLEMENT(FXZContainer, FXZTerminal, nullptr, 0)

namespace {

// The part of `region` inside `r` (window coordinates).  The rectangle is
// cut to the region's bounds first: an element's window rectangle may lie
// far beyond what a toolkit region can hold.
FX::FXRegion regionWithin(const FXZElementRect& r, const FX::FXRegion& region) {
  // Example: a rectangle at x 100000 against a region bounded by 0..800 is cut to nothing, and the
  // result is an empty region.
  const FX::FXRectangle b = region.bounds();
  const FXZElementRect part = r.intersect({b.x, b.y, b.w, b.h});
  if (part.empty()) return FX::FXRegion();
  return FX::FXRegion(part.x, part.y, part.w, part.h) * region;
}

}  // namespace

FXZContainer::FXZContainer() = default;

FXZContainer::FXZContainer(FXZContainer* p) : FXZTerminal(p) {}

FXZContainer::FXZContainer(FXZContainerWindow* w) : FXZTerminal(w), window(w) {}

FXZContainer::FXZContainer(FXZContainerWindow* w, RootOf) : window(w) {}

FXZContainer::~FXZContainer() {
  // Each child leaves the list as it goes.
  while (!children.empty()) delete children.back();
}

FXZContainerWindow* FXZContainer::ownWindow() const { return window; }

void FXZContainer::addChild(FXZTerminal* child) {
  child->parent = this;
  children.push_back(child);
  recalc();
}

void FXZContainer::removeChild(FXZTerminal* child) {
  children.erase(std::remove(children.begin(), children.end(), child), children.end());
  child->parent = nullptr;
}

// px and py are in this container's coordinates; where children overlap, the earlier one wins.
FXZTerminal* FXZContainer::findChild(FXint px, FXint py) {
  for (FXZTerminal* child : children) {
    if (!child->getRect().contains(px, py)) continue;
    FXZTerminal* inner = child->findChild(px - child->x, py - child->y);
    return inner ? inner : child;
  }
  return nullptr;
}

void FXZContainer::create() {
  flags |= ELEMENT_CREATED;
  for (FXZTerminal* child : children) child->create();
}

void FXZContainer::destroy() {
  for (FXZTerminal* child : children) child->destroy();
}

// Only containers built on a window have `window` set, and those also tell the window to recalc.
void FXZContainer::recalc() {
  FXZTerminal::recalc();
  if (window) window->recalc();
}

FXbool FXZContainer::isSelectable() const { return false; }

void FXZContainer::toWindow(FXint& px, FXint& py) const {
  px += x;
  py += y;
  // Each level adds its own offset; at the root, the window adds its scroll position.
  if (parent)
    parent->toWindow(px, py);
  else if (window)
    window->elementToWindow(px, py);
}

// `rect` is in this container's coordinates, with the dc origin at its top-left corner; `region`
// is in window coordinates, hence the wx, wy shift.
void FXZContainer::paint(FXDCWindow* dc, const FXZElementRect& rect, FX::FXRegion& region) {
  FXint wx = 0, wy = 0;
  toWindow(wx, wy);
  FXint ox = 0, oy = 0;
  dc->getOrigin(ox, oy);
  for (FXZTerminal* child : children) {
    if (region.empty()) break;
    const FXZElementRect part = child->getRect().intersect(rect);
    if (part.empty()) continue;
    FX::FXRegion childArea = regionWithin(part.moved(wx, wy), region);
    if (childArea.empty()) continue;
    clipToWindowRegion(dc, childArea, wx, wy);
    dc->setOrigin(ox + child->x, oy + child->y);
    child->paint(dc, part.moved(-child->x, -child->y), childArea);
    dc->setOrigin(ox, oy);
    // The child's whole rectangle leaves the region, not only the part just painted, so a later
    // overlapping child and the background cannot paint over it.
    region -= regionWithin(child->getRect().moved(wx, wy), region);
  }
  if (region.empty()) return;
  const FX::FXRegion rest = regionWithin(rect.moved(wx, wy), region);
  if (rest.empty()) return;
  clipToWindowRegion(dc, rest, wx, wy);
  drawBackground(dc, rect);
}

void FXZContainer::drawBackground(FXDCWindow* dc, const FXZElementRect& rect) {
  FXZContainerWindow* owner = getWindow();
  if (!owner) return;
  dc->setForeground(owner->getBackColor());
  if (!owner->hasBackgroundPainter()) {
    dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
    return;
  }
  // The window paints in its own coordinates.
  FXint wx = 0, wy = 0;
  toWindow(wx, wy);
  FXint ox = 0, oy = 0;
  dc->getOrigin(ox, oy);
  // Example: with the container at window point (40, 10), the origin moves back by (40, 10), so
  // the window draws in its own coordinates.
  dc->setOrigin(ox - wx, oy - wy);
  FX::FXRegion clip;
  dc->getClipRegion(clip);
  const FXZElementRect inWindow = rect.moved(wx, wy);
  dc->setClipRegion(regionWithin(inWindow, clip));
  owner->drawBackground(dc, inWindow);
  dc->setClipRegion(clip);
  dc->setOrigin(ox, oy);
}
