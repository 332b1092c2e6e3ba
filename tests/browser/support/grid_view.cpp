/*
 * Lays browser items out as a grid for tests and records what the browser view does to it. Each
 * group becomes a row chosen through `rows` by item name, and each item becomes a fixed-size cell.
 * Clears, focus calls, rebuild flags, per-name paint counts and invalidated rectangles are
 * recorded, so tests can assert on them and find a cell's centre by name. GridView::layout sizes
 * and stacks the rows before the base layout runs; GridRow::layout places the cells within a row.
 */
#include "browser/support/grid_view.h"

#include "platform/fxstring_convert.h"
#include "platform/look/FXDCWindow.h"

#include <algorithm>

namespace browsertest {

namespace {

class GridRow : public FXZBrowserViewGroup {
 public:
  GridRow(FXZBrowserView* view, FXint key) : FXZBrowserViewGroup(view, key) {}
  void layout() override {
    // Places cells left to right with Gap between them, so the third cell starts at Gap + 2 *
    // (CellWidth + Gap).
    FXint x = GridView::Gap;
    for (FXZTerminal* child : getChildren()) {
      child->setGeometry(x, GridView::Gap / 2, GridView::CellWidth, GridView::RowHeight - GridView::Gap);
      x += GridView::CellWidth + GridView::Gap;
    }
  }
};

class GridCell : public FXZBrowserViewItem {
 public:
  using FXZBrowserViewItem::FXZBrowserViewItem;

  FXbool getTipText(FXString* out) override {
    *out = fromFox(FX::FXString(("Tip of " + nameOf(getItem())).c_str()));
    // Every cell has a tip, built from its item's name.
    return true;
  }

  void paint(FXDCWindow* dc, const FXZElementRect& rect, FX::FXRegion&) override {
    auto* view = static_cast<GridView*>(getView());
    if (!view) return;
    // The paint is counted by item name before anything is drawn.
    ++view->paints[nameOf(getItem())];
    const bool chosen = view->isItemSelected(this);
    const bool enabled = view->isItemEnabled(this);
    dc->setForeground(FXRGB(90, 90, 90));
    dc->fillRectangle(0, 0, w, h);
    // Selection takes precedence over enabled state in the fill colour, inside a one-pixel grey
    // border.
    dc->setForeground(chosen ? GridView::Chosen : enabled ? GridView::Plain : GridView::Greyed);
    dc->fillRectangle(1, 1, w - 2, h - 2);
    FX::FXFont* font = view->getApp()->getNormalFont();
    dc->setFont(font);
    dc->setForeground(chosen ? FXRGB(255, 255, 255) : FXRGB(0, 0, 0));
    const FX::FXString text(nameOf(getItem()).c_str());
    // Centres the text vertically: baseline y = (h + ascent - descent) / 2.
    dc->drawText(8, (h + font->getFontAscent() - font->getFontDescent()) / 2, text);
    if (view->isItemMarked(this)) {
      dc->setForeground(FXRGB(200, 0, 0));
      dc->fillRectangle(w - 10, 3, 7, 7);
    }
    if (view->isItemFocused(this)) {
      dc->setForeground(chosen ? FXRGB(255, 255, 255) : FXRGB(0, 0, 0));
      dc->drawFocusRectangle(3, 3, w - 6, h - 6);
    }
  }
};

}  // namespace

GridView::GridView(FX::FXComposite* parent, FXZBrowser* document, FXuint opts)
    : FXZBrowserView(parent, document, opts | FX::LAYOUT_FILL) {
  setBackColor(Background);
}

FXint GridView::getGroupKey(FXZBrowserItem* item) {
  // Items with no entry in `rows` all go to group 0.
  const auto found = rows.find(nameOf(item));
  return found == rows.end() ? 0 : found->second;
}

FXZBrowserViewGroup* GridView::createGroup(FXint key, FXZBrowserItem*) { return new GridRow(this, key); }

FXZBrowserViewItem* GridView::createViewItem(FXZBrowserViewGroup* group, FXZBrowserItem* item) {
  return new GridCell(group, item);
}

void GridView::clear() {
  ++clears;
  FXZBrowserView::clear();
}

void GridView::focusItem(FXZBrowserItem* item) {
  ++focusCalls;
  FXZBrowserView::focusItem(item);
}

void GridView::rebuild(FXuint flags) {
  rebuilds.push_back(flags);
  FXZBrowserView::rebuild(flags);
}

void GridView::layout() {
  // Rows are at least as wide as the view itself, even when their cells need less.
  const FXint w = std::max(getContentWidth(), width);
  FXint y = 0;
  for (FXZTerminal* group : root.getChildren()) {
    group->setGeometry(0, y, w, RowHeight);
    y += RowHeight;
  }
  FXZBrowserView::layout();
}

FXint GridView::getContentWidth() {
  size_t widest = 0;
  for (FXZTerminal* group : root.getChildren())
    widest = std::max(widest, static_cast<FXZContainer*>(group)->getChildren().size());
  // Sized by the row with the most cells: a widest row of 3 cells gives 3 * (CellWidth + Gap) +
  // Gap.
  return static_cast<FXint>(widest) * (CellWidth + Gap) + Gap;
}

FXint GridView::getContentHeight() { return root.getChildCount() * RowHeight; }

// The default size fits 4 cells across and 3 rows down.
FXint GridView::getDefaultWidth() { return 4 * (CellWidth + Gap) + Gap; }

FXint GridView::getDefaultHeight() { return 3 * RowHeight; }

FXZBrowserViewItem* GridView::cell(const std::string& name) const {
  // Returns the first cell whose item name matches, or nullptr if none does.
  for (FXZBrowserViewItem* item : getItems())
    if (nameOf(item->getItem()) == name) return item;
  return nullptr;
}

void GridView::middleOf(const std::string& name, FXint& x, FXint& y) const {
  // Both coordinates stay -1 when no cell has that name.
  x = y = -1;
  if (FXZBrowserViewItem* item = cell(name)) {
    const FXZElementRect r = item->getWindowRect();
    x = r.x + r.w / 2;
    y = r.y + r.h / 2;
  }
}

std::vector<std::string> GridView::painted() const {
  std::vector<std::string> out;
  // `paints` is keyed by name, so the result comes out sorted by name; names counted zero times
  // are left out.
  for (const auto& [name, count] : paints)
    if (count > 0) out.push_back(name);
  return out;
}

void GridView::invalidate(FXint x, FXint y, FXint w, FXint h) {
  invalidated.push_back({x, y, w, h});
  FXZBrowserView::invalidate(x, y, w, h);
}

std::vector<std::string> GridView::invalidatedCells() const {
  std::vector<std::string> out;
  for (FXZBrowserViewItem* item : getItems()) {
    const FXZElementRect r = item->getWindowRect();
    // Each cell is listed once, in getItems order, if its window rectangle meets any recorded
    // invalidation.
    for (const FXZElementRect& area : invalidated) {
      if (!r.intersect(area).empty()) {
        out.push_back(nameOf(item->getItem()));
        break;
      }
    }
  }
  return out;
}

}  // namespace browsertest
