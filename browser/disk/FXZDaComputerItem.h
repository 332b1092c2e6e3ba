// The computer: the item the disk browser starts from.  Every other item
// lies inside it.
#pragma once

#include "browser/disk/FXZDaItem.h"

class FXZDaComputerItem : public FXZDaItem {
 public:
  // The engine's current computer.
  explicit FXZDaComputerItem(const FXZDaItem* parent = nullptr);
  ~FXZDaComputerItem() override;

  // 1 for another computer item, else LiesInside.
  FXint equals(const FXZBrowserItem* other) const override;
  FXZBrowserItem* clone() const override;
  // Column 0 "Local Computer", columns 1 and 2 "My Computer".
  FXbool getColumnText(FXint column, FXString* out) const override;
  // The computer, and no disk or holder.
  void selectInEngine() const override;
  // A computer has no details.
  void loadDetails() override;

 protected:
  FXZDaComputerItem(const FXZDaComputerItem&) = default;
};
