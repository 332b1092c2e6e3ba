// One line of the disk map: the disk's head followed by the blocks of the
// disk's regions in the disk's order.  Its default width is its blocks'
// together; its layout gives the head its own width and shares the rest of
// the line among the region blocks by their sector counts
// (disk_line_layout.h), the last block reaching the line's right edge.
#pragma once

#include "browser/framework/FXZBrowserViewGroup.h"

class FXZDaGraphViewLine : public FXZBrowserViewGroup {
  FXDECLARE(FXZDaGraphViewLine)
 public:
  FXZDaGraphViewLine(FXZBrowserView* view, FXint key);
  ~FXZDaGraphViewLine() override;

  FXint getDefaultWidth() override;
  void layout() override;

 protected:
  FXZDaGraphViewLine();
};
