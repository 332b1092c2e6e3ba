// The block that ends the line of a disk with more sectors than the
// engine's 32-bit sector numbers reach: it stands for the sectors past
// them, with its weight and size, drawn as a region that cannot be used.
// No item of the document is behind it: it is never chosen, focused or
// clicked.
#pragma once

#include "browser/disk/FXZDaGraphPartitionItem.h"

class FXZDaGraphUnreachableItem : public FXZDaGraphPartitionItem {
  FXDECLARE(FXZDaGraphUnreachableItem)
 public:
  FXZDaGraphUnreachableItem(FXZBrowserViewGroup* line, FXulong sectors, FXuint sectorSize);
  ~FXZDaGraphUnreachableItem() override;

  FXulong getSectors() const { return sectors; }
  // The sectors it stands for.
  FXulong getWeight() const override;
  // Clicks and tips pass it by.
  FXbool isSelectable() const override;
  // "Not reachable", then the size of its sectors.
  void getLines(const FXZLabelMeasurer& font, FXint limit, FXString& line1, FXString& line2) const override;
  FXbool getTipText(FXString* out) override;

 protected:
  FXZDaGraphUnreachableItem();
  // Always drawn as not enabled.
  FXuint renderState() override;

 private:
  FXString sizeText() const;

  FXulong sectors = 0;
  FXuint sectorSize = 0;
};
