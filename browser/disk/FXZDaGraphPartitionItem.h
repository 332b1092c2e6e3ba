// The block of one region in the disk map: the skinned background, a band
// in the region's colour, for partitions a bar of the used space, and two
// lines of text: the label and drive letter, then the size and the file
// system (for other regions their name, then their size).
#pragma once

#include "browser/disk/FXZDaGraphItem.h"

class FXZDaPartitionItem;
class FXZLabelMeasurer;

class FXZDaGraphPartitionItem : public FXZDaGraphItem {
  FXDECLARE(FXZDaGraphPartitionItem)
 public:
  FXZDaGraphPartitionItem(FXZBrowserViewGroup* line, FXZBrowserItem* item);
  ~FXZDaGraphPartitionItem() override;

  // The label and letter, then the name and size.
  FXbool getTipText(FXString* out) override;
  // The region's sector count.
  FXulong getWeight() const override;
  FXint getDefaultWidth() override;

  // The two lines of text the block shows within `limit` pixels: cut with
  // "...", line 1 falling back to the drive letter alone when the label
  // does not fit; a line that would be only "..." is empty.
  virtual void getLines(const FXZLabelMeasurer& font, FXint limit, FXString& line1, FXString& line2) const;
  // Width of the used-space bar in a block `width` wide: the used share of
  // the bar's room (width - 6), 0 when nothing is used; a free figure above
  // the sector count uses nothing, and a region without sectors has no bar.
  static FXint usedBarWidth(FXint width, FXuint sectorCount, FXuint freeSectors);

 protected:
  FXZDaGraphPartitionItem();
  void render(FXDCWindow* dc) override;
  FX::FXRectangle focusRectangle() const override;
  // Lines of a region that is no partition: its name, then its size, each
  // cut to `limit` pixels.
  static void getNameLines(const FXZLabelMeasurer& font, FXint limit, const FXString& name, const FXString& size,
                           FXString& line1, FXString& line2);

 private:
  const FXZDaPartitionItem* region() const;
};
