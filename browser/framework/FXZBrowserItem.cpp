/*
 * Gives the base item its defaults: identity by address, a clone that copies the whole item
 * including tag, no children and kind 0.
 */
#include "browser/framework/FXZBrowserItem.h"

#include "browser/framework/FXZBrowserEnumerator.h"

FXZBrowserObject::~FXZBrowserObject() = default;

FXZBrowserEnumerator::~FXZBrowserEnumerator() = default;

FXZBrowserItem::~FXZBrowserItem() = default;

FXint FXZBrowserItem::getKind() const { return 0; }

FXint FXZBrowserItem::equals(const FXZBrowserItem* other) const { return other == this ? SameItem : NotSame; }

FXZBrowserItem* FXZBrowserItem::clone() const { return new FXZBrowserItem(*this); }

FXbool FXZBrowserItem::isContainer() const { return false; }

bool FXZBrowserItem::isSame(const FXZBrowserItem* a, const FXZBrowserItem* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  // Any answer other than SameItem, in either direction, makes the two items differ.
  return a->equals(b) == SameItem && b->equals(a) == SameItem;
}
