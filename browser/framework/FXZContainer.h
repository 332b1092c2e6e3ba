// An element with children, in the order they were added.  It finds the
// deepest child under a point, paints its children clipped to what is left
// to paint, and paints its background where no child is.
#pragma once

#include "browser/framework/FXZTerminal.h"

#include <algorithm>
#include <vector>

class FXZContainer : public FXZTerminal {
  FXDECLARE(FXZContainer)
 public:
  explicit FXZContainer(FXZContainer* parent);
  // On the window's root container; the window is its owner.
  explicit FXZContainer(FXZContainerWindow* window);
  // Deletes every child.
  ~FXZContainer() override;

  const std::vector<FXZTerminal*>& getChildren() const { return children; }
  FXint getChildCount() const { return static_cast<FXint>(children.size()); }

  // Puts the children in the order `before` gives (stable).
  template <class Before>
  void sortChildren(Before before);

  FXZTerminal* findChild(FXint px, FXint py) override;
  void create() override;
  void destroy() override;
  void recalc() override;
  FXbool isSelectable() const override;
  void toWindow(FXint& px, FXint& py) const override;
  // Paints the children that meet `rect` and `region`, each clipped to
  // the part of the region it covers (where children overlap, the earlier
  // one shows), then the background over what is left.
  void paint(FXDCWindow* dc, const FXZElementRect& rect, FX::FXRegion& region) override;
  // In the window's back colour, or by the window's background painter.
  virtual void drawBackground(FXDCWindow* dc, const FXZElementRect& rect);

 protected:
  FXZContainer();
  FXZContainerWindow* ownWindow() const override;

 private:
  friend class FXZTerminal;
  friend class FXZContainerWindow;
  struct RootOf {};
  // The root container of a window.
  FXZContainer(FXZContainerWindow* window, RootOf);

  void addChild(FXZTerminal* child);
  void removeChild(FXZTerminal* child);

  std::vector<FXZTerminal*> children;
  FXZContainerWindow* window = nullptr;
};

template <class Before>
void FXZContainer::sortChildren(Before before) {
  std::stable_sort(children.begin(), children.end(), before);
}
