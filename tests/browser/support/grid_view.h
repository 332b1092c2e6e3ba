// A browser view for the tests that shows its groups as rows and their
// items as cells, drawn plainly (selected cells dark blue, disabled ones
// grey, the focused one framed), and counts every paint of every cell.
#pragma once

#include "browser/framework/FXZBrowserView.h"
#include "browser/support/named_items.h"

#include <map>
#include <string>

namespace browsertest {

class GridView : public FXZBrowserView {
 public:
  static constexpr FXint CellWidth = 90;
  static constexpr FXint RowHeight = 40;
  static constexpr FXint Gap = 6;
  // Colours of a cell's middle.
  static constexpr FX::FXColor Plain = FXRGB(255, 255, 255);
  static constexpr FX::FXColor Chosen = FXRGB(0, 0, 160);
  static constexpr FX::FXColor Greyed = FXRGB(200, 200, 200);
  static constexpr FX::FXColor Background = FXRGB(236, 233, 216);

  GridView(FX::FXComposite* parent, FXZBrowser* document, FXuint opts = 0);

  // Which row an item's name goes to (default: 0).
  std::map<std::string, FXint> rows;
  // Paints of each cell, by name.
  std::map<std::string, int> paints;
  // Areas the view asked to be repainted, in window coordinates.
  std::vector<FXZElementRect> invalidated;
  // Calls of the framework's operations.
  int clears = 0;
  int focusCalls = 0;
  std::vector<FXuint> rebuilds;

  FXint getGroupKey(FXZBrowserItem* item) override;
  FXZBrowserViewGroup* createGroup(FXint key, FXZBrowserItem* item) override;
  FXZBrowserViewItem* createViewItem(FXZBrowserViewGroup* group, FXZBrowserItem* item) override;
  void clear() override;
  void focusItem(FXZBrowserItem* item) override;
  void rebuild(FXuint flags) override;
  void layout() override;
  FXint getContentWidth() override;
  FXint getContentHeight() override;
  FXint getDefaultWidth() override;
  FXint getDefaultHeight() override;
  void invalidate(FXint x, FXint y, FXint w, FXint h) override;

  // The cell showing the item of that name, or null.
  FXZBrowserViewItem* cell(const std::string& name) const;
  // Where the middle of a cell is in the window.
  void middleOf(const std::string& name, FXint& x, FXint& y) const;
  // Names of the cells painted since the counts were last cleared.
  std::vector<std::string> painted() const;
  // Names of the cells that meet an area asked to be repainted.
  std::vector<std::string> invalidatedCells() const;
};

}  // namespace browsertest
