/*
 * A view item owns a clone of the model item it shows, taken when it is made and deleted when it
 * goes; its group and its view are found by casting its parent and its window.
 */
#include "browser/framework/FXZBrowserViewItem.h"

#include "browser/framework/FXZBrowserItem.h"
#include "browser/framework/FXZBrowserView.h"
#include "browser/framework/FXZBrowserViewGroup.h"

FXIMPLEMENT(FXZBrowserViewItem, FXZTerminal, nullptr, 0)

FXZBrowserViewItem::FXZBrowserViewItem() = default;

FXZBrowserViewItem::FXZBrowserViewItem(FXZBrowserViewGroup* group, FXZBrowserItem* shown)
    : FXZTerminal(group), item(shown ? shown->clone() : nullptr) {}

FXZBrowserViewItem::~FXZBrowserViewItem() {
  // The view hears of the item going before the clone is deleted.
  if (FXZBrowserView* view = getView()) view->forgetItem(this);
  delete item;
  item = nullptr;
}

FXZBrowserViewGroup* FXZBrowserViewItem::getGroup() const { return dynamic_cast<FXZBrowserViewGroup*>(parent); }

FXZBrowserView* FXZBrowserViewItem::getView() const { return dynamic_cast<FXZBrowserView*>(getWindow()); }

FXbool FXZBrowserViewItem::getTipText(FXString*) { return false; }
