// One shown item of a browser view, in a group.  It keeps a clone of the
// model item it shows.
#pragma once

#include "browser/framework/FXZTerminal.h"
#include "platform/FXString.h"

class FXZBrowserItem;
class FXZBrowserView;
class FXZBrowserViewGroup;

class FXZBrowserViewItem : public FXZTerminal {
  FXDECLARE(FXZBrowserViewItem)
 public:
  // Shows a clone of `item`.
  FXZBrowserViewItem(FXZBrowserViewGroup* group, FXZBrowserItem* item);
  // Deletes the clone; the view forgets the item.
  ~FXZBrowserViewItem() override;

  FXZBrowserItem* getItem() const { return item; }
  FXZBrowserViewGroup* getGroup() const;
  // The view the item is shown in, or null.
  FXZBrowserView* getView() const;

  // The tool tip of the item; false when it has none (here: none).
  virtual FXbool getTipText(FXString* out);

 protected:
  FXZBrowserViewItem();

  FXZBrowserItem* item = nullptr;
};
