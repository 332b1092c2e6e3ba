/*
 * A container window holds one root container and maps between window and element coordinates by
 * its scroll position pos_x, pos_y. Creation, destruction and layout pass to the root, which is
 * sized to the whole window. Painting hands the root the damaged area, with the origin shifted by
 * the scroll position.
 */
#include "browser/framework/FXZContainerWindow.h"

#include "platform/look/FXDCWindow.h"

FXIMPLEMENT(FXZContainerWindow, FXZContainerWindowBase, nullptr, 0)

FXZContainerWindow::FXZContainerWindow() : root(this, FXZContainer::RootOf{}) {}

FXZContainerWindow::FXZContainerWindow(FX::FXComposite* parent, FXuint opts, FXint x, FXint y, FXint w, FXint h)
    : FXZContainerWindowBase(parent, opts, x, y, w, h), root(this, FXZContainer::RootOf{}) {}

FXZContainerWindow::~FXZContainerWindow() = default;

// Example: with pos_x at -30, window x 50 is element x 80.
FXZTerminal* FXZContainerWindow::findElement(FXint wx, FXint wy) { return root.findChild(wx - pos_x, wy - pos_y); }

void FXZContainerWindow::elementToWindow(FXint& px, FXint& py) const {
  px += pos_x;
  py += pos_y;
}

FXbool FXZContainerWindow::hasBackgroundPainter() const { return false; }

void FXZContainerWindow::drawBackground(FXDCWindow* dc, const FXZElementRect& rect) {
  dc->setForeground(getBackColor());
  dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
}

void FXZContainerWindow::create() {
  FXZContainerWindowBase::create();
  root.create();
}

void FXZContainerWindow::destroy() {
  root.destroy();
  FXZContainerWindowBase::destroy();
}

void FXZContainerWindow::layout() {
  FXZContainerWindowBase::layout();
  root.setGeometry(0, 0, width, height);
}

FXint FXZContainerWindow::getDefaultWidth() { return root.getDefaultWidth(); }

FXint FXZContainerWindow::getHeightForWidth(FXint w) { return root.getHeightForWidth(w); }

void FXZContainerWindow::paint(FXDCWindow* dc, const FX::FXRectangle& rect) {
  FXint ox = 0, oy = 0;
  dc->getOrigin(ox, oy);
  FX::FXRegion clip;
  dc->getClipRegion(clip);
  // What is to be painted stays in window coordinates; the elements are
  // reached by moving the origin by the scroll offsets.
  FX::FXRegion region = clip * FX::FXRegion(rect.x, rect.y, rect.w, rect.h);
  // Example: rect x 50 with pos_x -30 gives content x 80, and the origin moves to ox - 30, so
  // element x 80 lands at window x 50.
  const FXZElementRect content{rect.x - pos_x, rect.y - pos_y, rect.w, rect.h};
  dc->setOrigin(ox + pos_x, oy + pos_y);
  root.paint(dc, content, region);
  dc->setOrigin(ox, oy);
  // The children set their own clips while painting; the clip the caller had is put back.
  dc->setClipRegion(clip);
}
