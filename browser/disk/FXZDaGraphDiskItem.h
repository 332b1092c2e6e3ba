// The head of a line of the disk map: the disk's icon and number, and its
// size below them.  All heads of the process are as wide as the widest one
// laid out so far, so that the lines' region blocks start at one edge.
#pragma once

#include "browser/disk/FXZDaGraphItem.h"

class FXZDaGraphDiskItem : public FXZDaGraphItem {
  FXDECLARE(FXZDaGraphDiskItem)
 public:
  FXZDaGraphDiskItem(FXZBrowserViewGroup* line, FXZBrowserItem* item);
  ~FXZDaGraphDiskItem() override;

  // "Disk 1", then the total size and the model, a line each.
  FXbool getTipText(FXString* out) override;
  // The disk's 32-pixel icon (a strip of three frames); created here.
  void setIcon(FX::FXIcon* icon) override;
  // The widest head laid out in the process; this one is laid out first
  // when it was not.
  FXint getDefaultWidth() override;
  void layout() override;

  FX::FXIcon* getIcon() const { return icon; }
  const FXString& getNumberText() const { return numberText; }
  const FXString& getSizeText() const { return sizeText; }
  FXint getTextX() const { return textX; }
  FXint getTextY() const { return textY; }
  FXint getRowHeight() const { return rowHeight; }
  // The width the head's own texts and icon ask for.
  FXint getOwnWidth() const { return ownWidth; }
  // The widest head of the process so far.
  static FXint widestHead() { return widest; }

 protected:
  FXZDaGraphDiskItem();
  FXuint renderState() override;
  void render(FXDCWindow* dc) override;
  FX::FXRectangle focusRectangle() const override;

 private:
  // Takes the texts from the disk and measures them with the map's font.
  void measure();
  FXint iconFrameHeight() const;

  FX::FXIcon* icon = nullptr;
  FXString numberText;
  FXString sizeText;
  FXint textX = 0;
  FXint textY = 0;
  FXint rowHeight = 0;
  FXint ownWidth = 80;
  bool measured = false;

  static FXint widest;
};
