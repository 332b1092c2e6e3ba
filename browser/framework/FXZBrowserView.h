// A container window that shows the items of a browser (FXZBrowser): one
// group per group key, one view item per shown item.  It builds itself from
// the browser's enumerators at its first update pass and again when the
// item it shows changes; it turns clicks into choices, repaints an item
// when it enters or leaves a list, keeps a focused item, offers the
// browser a context menu, and answers the toolkit's status-line and
// tool-tip queries.
//
// A subclass (the disk map) gives group keys, makes the groups and items,
// lays them out and paints them, and drives keyboard navigation through
// getNavigationStart, findNeighbour and focusItem.
//
// The view's target gets FXSEL(SEL_CLICKED, message) and
// FXSEL(SEL_DOUBLECLICKED, message) with the view item clicked; a target
// that handles the click takes it over (the item is not chosen).
#pragma once

#include "browser/framework/FXZBrowser.h"
#include "browser/framework/FXZBrowserViewGroup.h"
#include "browser/framework/FXZBrowserViewItem.h"
#include "browser/framework/FXZContainerWindow.h"

#include <fx.h>

// Options beside the scroll area's.
enum : FXuint {
  // Display only: clicks choose nothing, every item counts as enabled, no
  // item is drawn focused.
  BROWSERVIEW_DISPLAYONLY = FX::SCROLLERS_DONT_TRACK << 1,
  // Choosing a container item makes it the browser's root.
  BROWSERVIEW_DRILLDOWN = FX::SCROLLERS_DONT_TRACK << 2,
  // Shows the children of the browser's current item instead of its root;
  // the current item is not drawn selected.
  BROWSERVIEW_CURRENTCHILDREN = FX::SCROLLERS_DONT_TRACK << 3,
};

class FXZBrowserView : public FXZContainerWindow {
  FXDECLARE(FXZBrowserView)
 public:
  // Change flags that rebuild the view even when the item it shows stayed
  // the same.
  enum : FXuint { REBUILD_CONTENT = 0x01, REBUILD_ITEMS = 0x10 };

  FXZBrowserView(FX::FXComposite* parent, FXZBrowser* document, FXuint opts = 0, FXint x = 0, FXint y = 0, FXint w = 0,
                 FXint h = 0);
  ~FXZBrowserView() override;

  // Null once the document has gone.
  FXZBrowser* getDocument() const { return document; }
  FXZBrowserViewItem* getFocusedItem() const { return focused; }
  // The model item the view was last built from.
  FXZBrowserItem* getShownItem() const { return current; }
  FX::FXMenuPane* getPopup() const { return popup; }
  FXint getSortKey() const { return sortKey; }
  FXint isSortAscending() const { return sortAscending; }

  // The first view item, or null.
  FXZBrowserViewItem* getFirstItem() const;
  // Every view item, group by group.
  std::vector<FXZBrowserViewItem*> getItems() const;
  // The view item showing `item`, or null.
  FXZBrowserViewItem* findViewItem(const FXZBrowserItem* item) const;
  // The view item under a window point when it can be chosen, else null.
  FXZBrowserViewItem* findItem(FXint wx, FXint wy);
  // Where keyboard navigation starts: the focused item, else the first;
  // null without items.
  FXZBrowserViewItem* getNavigationStart() const;
  // The nearest view item from `from` in `direction` (FXZTerminal's
  // DIRECTION_*), or null.
  FXZBrowserViewItem* findNeighbour(FXZBrowserViewItem* from, FXint direction);

  // Builds the view anew when the item it shows changed or `flags` asks
  // for it (REBUILD_*), and lets the focus follow the browser's current item
  // on FXZBrowser::CHANGED_CURRENT.
  virtual void rebuild(FXuint flags);
  // The document's notifications, collected over an update pass.
  void applyPendingChanges(FXuint bits) override;

  // Deletes every group with its items; nothing is focused.
  virtual void clear();
  virtual FXbool isItemEnabled(FXZBrowserViewItem* item);
  // The document's commands for the item (null: none) into `pane`; false:
  // no menu.
  virtual FXbool onItemCommand(FX::FXMenuPane* pane, FXZBrowserViewItem* item);
  // States for painting.
  virtual FXbool isItemSelected(FXZBrowserViewItem* item);
  virtual FXbool isItemFocused(FXZBrowserViewItem* item);
  virtual FXbool isItemMarked(FXZBrowserViewItem* item);
  // Scrolls so that the item is inside the visible area (its top-left
  // corner, when it does not fit).
  virtual void makeItemVisible(FXZBrowserViewItem* item);
  // Lays the groups and items out again (after sorting); `repaint`: and
  // repaints the view.
  virtual void relayout(FXbool repaint);
  // Whether the children of container items are shown too.
  virtual FXbool rebuildsDeep();
  // Items with the same key share a group (here: all, key 0).
  virtual FXint getGroupKey(FXZBrowserItem* item);
  virtual FXZBrowserViewGroup* createGroup(FXint key, FXZBrowserItem* item);
  // A placeholder for an item without shown children; null here.
  virtual FXZBrowserViewItem* createEmptyItem(FXZBrowserItem* item);
  virtual FXZBrowserViewItem* createViewItem(FXZBrowserViewGroup* group, FXZBrowserItem* item);
  virtual void onItemAdded(FXZBrowserViewItem* item);
  // Whether the item gets a view item (here: every item).
  virtual FXbool showsItem(FXZBrowserItem* item);
  // Adds the shown children of `item` (descending into containers with
  // `recurse`).
  virtual void addChildren(FXZBrowserItem* item, FXbool recurse);
  // The user chose `item`: the browser selects it (and, drilling down, a
  // container becomes the root).
  virtual void selectItem(FXZBrowserItem* item, FXbool toggle, FXuint keyState);
  // Keeps a clone of the item the view is built from; false when it is the
  // one kept already.
  virtual FXbool setCurrentItem(FXZBrowserItem* item);
  // Orders for sorting (negative, 0, positive); 0 here.
  virtual FXint compareGroups(FXZBrowserViewGroup* a, FXZBrowserViewGroup* b);
  virtual FXint compareItems(FXZBrowserViewItem* a, FXZBrowserViewItem* b, FXint key, FXint ascending);
  virtual FXbool isSortEnabled();
  // The view item showing `item` becomes focused, visible and repainted;
  // nothing when there is none.
  virtual void focusItem(FXZBrowserItem* item);

  void create() override;
  void destroy() override;
  void layout() override;
  bool canFocus() const override;
  // The menu the document fills, at the mouse (data: the event) or, from
  // the keyboard, at the focused item.
  long onCmdContextMenu(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;

  long onFocusIn(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onFocusOut(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onLeftBtnPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onRightBtnRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onDocumentNotify(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onDocumentGone(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onQueryHelp(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onQueryTip(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onClicked(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onDoubleClicked(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

  // A view item going away (FXZBrowserViewItem's destructor).
  void forgetItem(FXZBrowserViewItem* item);

 protected:
  FXZBrowserView();

  FXZBrowserViewItem* focused = nullptr;
  FXZBrowserItem* current = nullptr;
  FXZBrowser* document = nullptr;
  FX::FXMenuPane* popup = nullptr;
  FXint sortKey = 0;
  FXint sortAscending = 1;

 private:
  // Adds one view item for `item`, in the group of its key.
  void addItem(FXZBrowserItem* item);
  void sortAll();
  void dropPopup();
  void detachFromDocument();
  bool attached = false;
};
