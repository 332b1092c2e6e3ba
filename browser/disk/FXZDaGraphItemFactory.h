// Makes the blocks of the disk map: a region block for a region, a head
// for a disk.
#pragma once

class FXZBrowser;
class FXZBrowserItem;
class FXZBrowserViewGroup;
class FXZBrowserViewItem;

class FXZDaGraphItemFactory {
 public:
  virtual ~FXZDaGraphItemFactory();
  // A new block in `line` showing a clone of `item`, its details loaded.
  virtual FXZBrowserViewItem* createItem(FXZBrowser* document, FXZBrowserViewGroup* line, FXZBrowserItem* item) = 0;
};
