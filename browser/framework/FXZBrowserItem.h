// One thing a browser shows (the computer, a disk, a partition ...).  Items
// are small values: every list, view and browser that keeps one keeps a
// clone of its own, never a shared object.
#pragma once

#include "browser/framework/FXZBrowserObject.h"
#include "platform/fxtypes.h"

class FXZBrowserItem : public FXZBrowserObject {
 public:
  // Answers of equals.  Other answers than SameItem mean "not the same"; an
  // item family may give them a meaning of its own (the disk items answer 2
  // for a partition of the same disk).
  enum : FXint { NotSame = 0, SameItem = 1 };

  FXZBrowserItem() = default;
  FXZBrowserItem(const FXZBrowserItem&) = default;
  FXZBrowserItem& operator=(const FXZBrowserItem&) = default;
  ~FXZBrowserItem() override;

  virtual FXint getKind() const;
  // Here: the same object only.
  virtual FXint equals(const FXZBrowserItem* other) const;
  // A new copy, owned by the caller.
  virtual FXZBrowserItem* clone() const;
  // Whether the item has children.
  virtual FXbool isContainer() const;

  // Whether `a` and `b` stand for the same item.  An item family need not
  // answer equals the same way in both directions, so each is asked about
  // the other: whether an item is in a list must not depend on which of the
  // two happens to be the list's entry.
  static bool isSame(const FXZBrowserItem* a, const FXZBrowserItem* b);

  // A word copied by clone, for item families that tag their items.
  FXuint tag = 0;
};
