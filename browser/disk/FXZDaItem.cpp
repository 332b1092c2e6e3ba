/*
 * Implements the base every disk browser item shares: the computer and disk ids read from the
 * engine's cursor when the item is made, a parent clone the item owns, and the flag bit that says
 * whether details are loaded.
 */
#include "browser/disk/FXZDaItem.h"

#include "browser/app/engine_link.h"
#include "platform/number_text.h"

namespace {

// The most fraction digits a size is ever asked for: as many as the count
// calls for.
constexpr unsigned anyDecimals = 1000;

// Engine answers are narrowed to 32 bits, the width the ids and figures here are kept in.
FXuint queried(uint32_t id) { return static_cast<FXuint>(engine_link::query(id)); }

}  // namespace

FXZDaSize FXZDaSize::of(double bytes) {
  FXZDaSize s;
  s.unit = sizeUnitFor(bytes, sizeUnitBytes);
  s.decimals = static_cast<int>(sizeDecimals(bytes, s.unit, anyDecimals));
  return s;
}

FXZDaItem::FXZDaItem(FXint itemKind, const FXZDaItem* parentItem)
    : kind(itemKind), parent(parentItem ? static_cast<FXZDaItem*>(parentItem->clone()) : nullptr) {
  computerId = queried(QUERY_COMPUTER_ID);
  // A computer item reads no disk id, so its diskId stays 0.
  if (itemKind >= KIND_DISK) diskId = queried(QUERY_DISK_ID);
}

FXZDaItem::FXZDaItem(const FXZDaItem& other)
    : FXZBrowserItem(other),
      kind(other.kind),
      parent(other.parent ? static_cast<FXZDaItem*>(other.parent->clone()) : nullptr),
      flags(other.flags),
      computerId(other.computerId),
      diskId(other.diskId) {}

// The parent is a clone owned by this item alone; the copy constructor clones it again, so
// deleting here never frees another item's parent.
FXZDaItem::~FXZDaItem() {
  delete parent;
  parent = nullptr;
}

FXint FXZDaItem::getKind() const { return kind; }

FXbool FXZDaItem::isContainer() const { return kind < KIND_REGION; }

const FXZDaItem* FXZDaItem::getParent() const { return parent; }

FXbool FXZDaItem::getColumnText(FXint, FXString* out) const {
  if (out) out->remove();
  return false;
}

// Clears only DETAILS_LOADED; the figures already read stay until the next loadDetails overwrites
// them.
void FXZDaItem::invalidate() { flags &= ~DETAILS_LOADED; }
