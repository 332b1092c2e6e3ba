/*
 * Lays out one line of the disk map from its children's sizes. The default width is the sum of the
 * children's default widths. Layout gives a leading disk head its own default width and shares the
 * rest among the other children by weight through fxDiskLineWidths.
 */
#include "browser/disk/FXZDaGraphViewLine.h"

#include "browser/disk/FXZDaGraphItem.h"
#include "browser/disk/FXZDaItem.h"
#include "browser/disk/disk_line_layout.h"

FXIMPLEMENT(FXZDaGraphViewLine, FXZBrowserViewGroup, nullptr, 0)

FXZDaGraphViewLine::FXZDaGraphViewLine() = default;

FXZDaGraphViewLine::FXZDaGraphViewLine(FXZBrowserView* view, FXint k) : FXZBrowserViewGroup(view, k) {}

FXZDaGraphViewLine::~FXZDaGraphViewLine() = default;

FXint FXZDaGraphViewLine::getDefaultWidth() {
  FXint sum = 0;
  for (FXZTerminal* child : getChildren()) sum += child->getDefaultWidth();
  return sum;
}

void FXZDaGraphViewLine::layout() {
  const std::vector<FXZTerminal*>& children = getChildren();
  if (children.empty()) return;
  size_t first = 0;
  FXint headWidth = -1;
  const auto* head = dynamic_cast<FXZBrowserViewItem*>(children.front());
  // Only a first child that shows a disk item becomes the head; otherwise headWidth stays -1,
  // every child is weighted, and placement starts at x 0.
  if (head && head->getItem() && head->getItem()->getKind() == FXZDaItem::KIND_DISK) {
    headWidth = children.front()->getDefaultWidth();
    children.front()->setGeometry(0, 0, headWidth, h);
    first = 1;
  }
  std::vector<FXulong> weights;
  for (size_t i = first; i < children.size(); ++i) {
    const auto* block = dynamic_cast<FXZDaGraphItem*>(children[i]);
    // A child that is not an FXZDaGraphItem still takes a slot with weight 0, so widths stays
    // index-aligned with children from first on.
    weights.push_back(block ? block->getWeight() : 0);
  }
  const std::vector<FXint> widths = fxDiskLineWidths(w, headWidth, weights);
  FXint x0 = headWidth > 0 ? headWidth : 0;
  for (size_t i = first; i < children.size(); ++i) {
    const FXint width = widths[i - first];
    children[i]->setGeometry(x0, 0, width, h);
    x0 += width;
  }
}
