// A group of a browser view: the view items whose model items share a
// group key (the disk map makes one line per disk).
#pragma once

#include "browser/framework/FXZContainer.h"

class FXZBrowserView;

class FXZBrowserViewGroup : public FXZContainer {
  FXDECLARE(FXZBrowserViewGroup)
 public:
  // On the view's root container.
  FXZBrowserViewGroup(FXZBrowserView* view, FXint key);
  ~FXZBrowserViewGroup() override;

  FXint getKey() const { return key; }

 protected:
  FXZBrowserViewGroup();

  FXint key = -1;
};
