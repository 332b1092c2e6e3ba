// A scrolling window that holds a tree of windowless elements under its
// root container: it lays the root out over its whole size, finds the
// element under a window point, and paints the elements with the drawing
// origin moved by the scroll offsets.
#pragma once

#include "browser/framework/FXZContainer.h"
#include "platform/look/FXZWindow.h"

#include <fx.h>

using FXZContainerWindowBase = FXZComposite<FX::FXScrollArea>;

class FXZContainerWindow : public FXZContainerWindowBase {
  FXDECLARE(FXZContainerWindow)
 public:
  FXZContainerWindow(FX::FXComposite* parent, FXuint opts = 0, FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0);
  ~FXZContainerWindow() override;

  FXZContainer* getRootContainer() { return &root; }
  const FXZContainer* getRootContainer() const { return &root; }

  // The element under a window point (the root's findChild at the point in
  // content coordinates); null over empty space.
  virtual FXZTerminal* findElement(FXint wx, FXint wy);
  // Content point to window point: adds the scroll offsets.
  virtual void elementToWindow(FXint& px, FXint& py) const;
  // Whether containers' backgrounds are drawn by drawBackground.
  virtual FXbool hasBackgroundPainter() const;
  // Fills `rect` (window coordinates) with the back colour.
  virtual void drawBackground(FXDCWindow* dc, const FXZElementRect& rect);

  void create() override;
  void destroy() override;
  // The scroll area's layout, then the root over the whole window.
  void layout() override;
  FXint getDefaultWidth() override;
  FXint getHeightForWidth(FXint width) override;
  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;

 protected:
  FXZContainerWindow();

  FXZContainer root;

 private:
  FXZContainerWindow(const FXZContainerWindow&) = delete;
  FXZContainerWindow& operator=(const FXZContainerWindow&) = delete;
};
