/*
 * Shows one browser document's items in a scrolling area. The view keeps a clone of the item whose
 * children it shows, builds groups of view items from the document's enumerator, and repaints
 * single items when the document reports list changes. rebuild refills everything only when the
 * shown item changed or content flags are set, and then moves focus to the document's current
 * item. Mouse presses become select and toggleMark calls on the document, always with a clone of
 * the clicked item. The view attaches to its document in create and detaches in destroy or the
 * destructor, and subclasses shape grouping, sorting and visibility through the virtual hooks.
 */
#include "browser/framework/FXZBrowserView.h"

#include "browser/framework/FXZBrowserEnumerator.h"
#include "platform/fxstring_convert.h"

#include <memory>

// SEL_SELECTED and SEL_DESELECTED that carry ID_DOCUMENT_NOTIFY repaint only the item concerned.
FXDEFMAP(FXZBrowserView) FXZBrowserViewMap[] = {
    FXMAPFUNC(FX::SEL_FOCUSIN, 0, FXZBrowserView::onFocusIn),
    FXMAPFUNC(FX::SEL_FOCUSOUT, 0, FXZBrowserView::onFocusOut),
    FXMAPFUNC(FX::SEL_LEFTBUTTONPRESS, 0, FXZBrowserView::onLeftBtnPress),
    FXMAPFUNC(FX::SEL_SELECTED, FXZWindowHooks::ID_DOCUMENT_NOTIFY, FXZBrowserView::onDocumentNotify),
    FXMAPFUNC(FX::SEL_DESELECTED, FXZWindowHooks::ID_DOCUMENT_NOTIFY, FXZBrowserView::onDocumentNotify),
    FXMAPFUNC(SEL_DETACH, 0, FXZBrowserView::onDocumentGone),
    FXMAPFUNC(FX::SEL_QUERY_HELP, 0, FXZBrowserView::onQueryHelp),
    FXMAPFUNC(FX::SEL_QUERY_TIP, 0, FXZBrowserView::onQueryTip),
    FXMAPFUNC(FX::SEL_RIGHTBUTTONRELEASE, 0, FXZBrowserView::onRightBtnRelease),
    FXMAPFUNC(FX::SEL_CLICKED, 0, FXZBrowserView::onClicked),
    FXMAPFUNC(FX::SEL_DOUBLECLICKED, 0, FXZBrowserView::onDoubleClicked),
};

FXIMPLEMENT(FXZBrowserView, FXZContainerWindow, FXZBrowserViewMap, ARRAYNUMBER(FXZBrowserViewMap))

namespace {

using FXZMenuPane = FXZShell<FX::FXMenuPane>;

// The context menu key sends no event: no data, or -1.
bool fromKeyboard(void* ptr) { return !ptr || ptr == reinterpret_cast<void*>(static_cast<FXival>(-1)); }

}  // namespace

FXZBrowserView::FXZBrowserView() = default;

FXZBrowserView::FXZBrowserView(FX::FXComposite* parent, FXZBrowser* doc, FXuint opts, FXint x, FXint y, FXint w,
                               FXint h)
    : FXZContainerWindow(parent, opts, x, y, w, h), document(doc) {
  // Scroll areas take no input of their own; the view is chosen in.
  flags |= FLAG_ENABLED;
  // Told by its document instead of asking a target; everything pending,
  // so that the first update pass builds the view.
  setLookFlags(FLAG_NOUPDATE);
  pendingChanges = ~0u;
}

FXZBrowserView::~FXZBrowserView() {
  // The popup and the view items are freed first. Detaching again is harmless, since SEL_DETACH is
  // sent only while attached.
  dropPopup();
  clear();
  delete current;
  current = nullptr;
  // The toolkit destroys a deleted window without our destroy().
  detachFromDocument();
}

void FXZBrowserView::detachFromDocument() {
  // attached is cleared even without a document, so a later call sends nothing.
  if (attached && document) document->handle(this, FXSEL(SEL_DETACH, 0), nullptr);
  attached = false;
}

void FXZBrowserView::dropPopup() {
  if (!popup) return;
  popup->destroy();
  delete popup;
  popup = nullptr;
}

void FXZBrowserView::create() {
  FXZContainerWindow::create();
  // The attached flag stops a second create from attaching twice; after destroy, create attaches
  // again.
  if (document && !attached) {
    document->handle(this, FXSEL(SEL_ATTACH, 0), nullptr);
    attached = true;
  }
}

void FXZBrowserView::destroy() {
  detachFromDocument();
  FXZContainerWindow::destroy();
}

bool FXZBrowserView::canFocus() const { return true; }

// ---------------------------------------------------------------------------
// Items

std::vector<FXZBrowserViewItem*> FXZBrowserView::getItems() const {
  std::vector<FXZBrowserViewItem*> items;
  // Only two levels are walked: groups under root, then the items in each group. Anything that is
  // not a group is skipped.
  for (FXZTerminal* element : root.getChildren()) {
    auto* group = dynamic_cast<FXZContainer*>(element);
    if (!group) continue;
    for (FXZTerminal* child : group->getChildren())
      if (auto* item = dynamic_cast<FXZBrowserViewItem*>(child)) items.push_back(item);
  }
  return items;
}

// This is the same walk as getItems, so after sortAll it returns the first item in sorted order.
FXZBrowserViewItem* FXZBrowserView::getFirstItem() const {
  for (FXZTerminal* element : root.getChildren()) {
    auto* group = dynamic_cast<FXZContainer*>(element);
    if (!group) continue;
    for (FXZTerminal* child : group->getChildren())
      if (auto* item = dynamic_cast<FXZBrowserViewItem*>(child)) return item;
  }
  return nullptr;
}

FXZBrowserViewItem* FXZBrowserView::findViewItem(const FXZBrowserItem* item) const {
  if (!item) return nullptr;
  // Matching uses isSame, so the document's clone finds the view's own item. The first match wins.
  for (FXZBrowserViewItem* shown : getItems())
    if (FXZBrowserItem::isSame(shown->getItem(), item)) return shown;
  return nullptr;
}

FXZBrowserViewItem* FXZBrowserView::findItem(FXint wx, FXint wy) {
  FXZTerminal* element = findElement(wx, wy);
  // Only selectable elements count, so a hit on anything else finds no item.
  if (!element || !element->isSelectable()) return nullptr;
  return dynamic_cast<FXZBrowserViewItem*>(element);
}

FXZBrowserViewItem* FXZBrowserView::getNavigationStart() const { return focused ? focused : getFirstItem(); }

FXZBrowserViewItem* FXZBrowserView::findNeighbour(FXZBrowserViewItem* from, FXint direction) {
  if (!from) return nullptr;
  FXZNavigationSearch search;
  // search.from holds the start item's rectangle for the direction. The search object carries the
  // state between the two passes.
  from->getRectFor(search.from, direction);
  const std::vector<FXZBrowserViewItem*> items = getItems();
  FXZBrowserViewItem* best = nullptr;
  for (FXZBrowserViewItem* item : items) {
    if (item == focused || item == from) continue;
    // The first pass keeps the last item whose navigationDistance answers true.
    if (item->navigationDistance(search, direction, FXZTerminal::PASS_CANDIDATES)) best = item;
  }
  for (FXZBrowserViewItem* item : items) {
    if (item == focused || item == from) continue;
    // The second pass only lets the items adjust the search; its answers are ignored.
    item->navigationDistance(search, direction, FXZTerminal::PASS_LIMITS);
  }
  return best;
}

void FXZBrowserView::forgetItem(FXZBrowserViewItem* item) {
  // This clears focused when that item goes away, so focused never points at a deleted item.
  if (focused == item) focused = nullptr;
}

// ---------------------------------------------------------------------------
// Building

void FXZBrowserView::applyPendingChanges(FXuint bits) { rebuild(bits); }

FXbool FXZBrowserView::setCurrentItem(FXZBrowserItem* item) {
  // Returns whether the shown item really changed, which decides whether rebuild refills the view.
  if (item == current || (current && item && FXZBrowserItem::isSame(current, item))) return false;
  FXZBrowserItem* replacement = item ? item->clone() : nullptr;
  delete current;
  current = replacement;
  return true;
}

void FXZBrowserView::rebuild(FXuint changes) {
  if (!document) return;
  // With BROWSERVIEW_CURRENTCHILDREN the view follows the document's current item; otherwise it
  // follows the root.
  FXZBrowserItem* shown =
      (options & BROWSERVIEW_CURRENTCHILDREN) ? document->getCurrentItem() : document->getRootItem();
  // A null item from the document leaves the view's own clone as it was, so only content flags can
  // rebuild then.
  const bool changed = shown && setCurrentItem(shown);
  if (changed || (changes & (REBUILD_CONTENT | REBUILD_ITEMS))) {
    clear();
    FX::FXApp* app = getApp();
    // The wait cursor is used only once the application is initialized.
    const bool wait = app->isInitialized();
    if (wait) app->beginWaitCursor();
    // The children of the view's own clone are listed, and rebuildsDeep decides whether containers
    // are descended into.
    addChildren(current, rebuildsDeep());
    // clear reset focus, so focus falls to the first item in insertion order, before any sorting.
    if (!focused) focused = getFirstItem();
    root.layout();
    if (isSortEnabled()) {
      // Sorting moves items after layout, so a second layout runs; it does not repaint, because
      // update follows.
      sortAll();
      relayout(false);
    }
    if (wait) app->endWaitCursor();
    update();
  }
  FXZBrowserItem* now = document->getCurrentItem();
  // Focus moves only when CHANGED_CURRENT is among the flags and another item has focus.
  if ((changes & FXZBrowser::CHANGED_CURRENT) && now) {
    if (!focused || !FXZBrowserItem::isSame(focused->getItem(), now)) focusItem(now);
  }
}

void FXZBrowserView::sortAll() {
  root.sortChildren([this](FXZTerminal* a, FXZTerminal* b) {
    // dynamic_cast yields null for children that are not groups, and compareGroups receives those
    // nulls.
    return compareGroups(dynamic_cast<FXZBrowserViewGroup*>(a), dynamic_cast<FXZBrowserViewGroup*>(b)) < 0;
  });
  for (FXZTerminal* element : root.getChildren()) {
    auto* group = dynamic_cast<FXZContainer*>(element);
    if (!group) continue;
    group->sortChildren([this](FXZTerminal* a, FXZTerminal* b) {
      return compareItems(dynamic_cast<FXZBrowserViewItem*>(a), dynamic_cast<FXZBrowserViewItem*>(b), sortKey,
                          sortAscending) < 0;
    });
  }
}

void FXZBrowserView::clear() {
  while (!root.getChildren().empty()) delete root.getChildren().back();
  // focused pointed into the deleted items.
  focused = nullptr;
}

void FXZBrowserView::addChildren(FXZBrowserItem* item, FXbool recurse) {
  if (!document) return;
  bool added = false;
  if (FXZBrowserEnumerator* children = document->createEnumerator(item)) {
    // next comes before the first look, and a child is borrowed only until the following next.
    for (children->next(); children->hasCurrent(); children->next()) {
      FXZBrowserItem* child = children->current();
      if (!child) continue;
      if (showsItem(child)) {
        addItem(child);
        added = true;
      }
      // Recursion enters containers even when showsItem hid the container itself.
      if (recurse && child->isContainer()) addChildren(child, true);
    }
    delete children;
  }
  // When nothing was shown, a subclass may add a placeholder for item; the default adds none. With
  // recursion, each empty container gets its own call.
  if (!added) createEmptyItem(item);
}

void FXZBrowserView::addItem(FXZBrowserItem* item) {
  const FXint key = getGroupKey(item);
  FXZBrowserViewGroup* group = nullptr;
  for (FXZTerminal* element : root.getChildren()) {
    auto* candidate = dynamic_cast<FXZBrowserViewGroup*>(element);
    if (candidate && candidate->getKey() == key) {
      group = candidate;
      break;
    }
  }
  if (!group) group = createGroup(key, item);
  // A subclass drops the item by returning null from createGroup.
  if (!group) return;
  if (FXZBrowserViewItem* shown = createViewItem(group, item)) onItemAdded(shown);
  // recalc runs once for each added item.
  recalc();
}

void FXZBrowserView::relayout(FXbool repaint) {
  root.layout();
  recalc();
  if (repaint) update();
}

FXbool FXZBrowserView::rebuildsDeep() { return false; }

FXint FXZBrowserView::getGroupKey(FXZBrowserItem*) { return 0; }

FXZBrowserViewGroup* FXZBrowserView::createGroup(FXint key, FXZBrowserItem*) {
  return new FXZBrowserViewGroup(this, key);
}

FXZBrowserViewItem* FXZBrowserView::createEmptyItem(FXZBrowserItem*) { return nullptr; }

FXZBrowserViewItem* FXZBrowserView::createViewItem(FXZBrowserViewGroup* group, FXZBrowserItem* item) {
  return new FXZBrowserViewItem(group, item);
}

void FXZBrowserView::onItemAdded(FXZBrowserViewItem*) {}

FXbool FXZBrowserView::showsItem(FXZBrowserItem*) { return true; }

FXint FXZBrowserView::compareGroups(FXZBrowserViewGroup*, FXZBrowserViewGroup*) { return 0; }

FXint FXZBrowserView::compareItems(FXZBrowserViewItem*, FXZBrowserViewItem*, FXint, FXint) { return 0; }

FXbool FXZBrowserView::isSortEnabled() { return false; }

// ---------------------------------------------------------------------------
// States

FXbool FXZBrowserView::isItemEnabled(FXZBrowserViewItem* item) {
  // A display-only view shows every item as enabled and ignores the document's disabled list.
  if (options & BROWSERVIEW_DISPLAYONLY) return true;
  return !document || !item || document->isEnabled(item->getItem());
}

FXbool FXZBrowserView::isItemSelected(FXZBrowserViewItem* item) {
  if (!document || !item) return false;
  // An entry equal to the document's current item is never drawn as selected when the view shows
  // the current item's children.
  if ((options & BROWSERVIEW_CURRENTCHILDREN) && FXZBrowserItem::isSame(document->getCurrentItem(), item->getItem()))
    return false;
  return document->isSelected(item->getItem());
}

FXbool FXZBrowserView::isItemFocused(FXZBrowserViewItem* item) {
  // Focus is drawn only while the view holds the keyboard focus.
  return hasFocus() && item && item == focused && !(options & BROWSERVIEW_DISPLAYONLY);
}

FXbool FXZBrowserView::isItemMarked(FXZBrowserViewItem* item) {
  return document && item && document->isMarked(item->getItem());
}

FXbool FXZBrowserView::onItemCommand(FX::FXMenuPane* pane, FXZBrowserViewItem* item) {
  return document && document->onItemCommand(pane, item ? item->getItem() : nullptr);
}

// ---------------------------------------------------------------------------
// Choosing, focus, scrolling

void FXZBrowserView::selectItem(FXZBrowserItem* item, FXbool toggle, FXuint keyState) {
  if (!document || !item) return;
  document->select(item, toggle, keyState, true);
  // In drill-down mode, choosing a container makes it the root, which clears the selection that
  // select just made.
  if ((options & BROWSERVIEW_DRILLDOWN) && item->isContainer()) document->setRootItem(item, true);
}

void FXZBrowserView::focusItem(FXZBrowserItem* item) {
  FXZBrowserViewItem* next = findViewItem(item);
  if (!next) return;
  // Both the old and the new focused item are repainted.
  if (focused) focused->update();
  focused = next;
  makeItemVisible(next);
  next->update();
}

void FXZBrowserView::makeItemVisible(FXZBrowserViewItem* item) {
  if (!item) return;
  // Scrollbars that are shown do not count as visible area.
  const FXint visibleW = width - (vertical->shown() ? vertical->getDefaultWidth() : 0);
  const FXint visibleH = height - (horizontal->shown() ? horizontal->getDefaultHeight() : 0);
  const FXZElementRect r = item->getWindowRect();
  FXint px = pos_x, py = pos_y;
  // Example: visibleW 100, r.x 90, r.w 30 moves px back by 20, so the item's left edge ends at 70
  // in the window.
  if (r.x + r.w > visibleW) px -= r.x + r.w - visibleW;
  if (r.y + r.h > visibleH) py -= r.y + r.h - visibleH;
  // The top-left corner wins for an item larger than the area.
  const FXint left = r.x + (px - pos_x), top = r.y + (py - pos_y);
  // left is the item's x after the first shift; a negative value scrolls back by that amount.
  if (left < 0) px -= left;
  if (top < 0) py -= top;
  if (px != pos_x || py != pos_y) setPosition(px, py);
}

void FXZBrowserView::layout() {
  FXZContainerWindow::layout();
  if (!focused) return;
  // With no current item in the document, the first item is kept in view instead of the focused
  // one.
  FXZBrowserViewItem* keep = (document && document->getCurrentItem()) ? focused : getFirstItem();
  makeItemVisible(keep);
}

// ---------------------------------------------------------------------------
// Messages

long FXZBrowserView::onFocusIn(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // Taking focus with nothing focused picks the first item as the start for keyboard navigation.
  if (!focused) focused = getFirstItem();
  if (focused) focused->update();
  return FX::FXScrollArea::onFocusIn(sender, sel, ptr);
}

long FXZBrowserView::onFocusOut(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  if (focused) focused->update();
  return FX::FXScrollArea::onFocusOut(sender, sel, ptr);
}

long FXZBrowserView::onLeftBtnPress(FX::FXObject*, FX::FXSelector, void* ptr) {
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  flags &= ~FLAG_TIP;
  // The view takes the keyboard focus first, even when it is disabled or display-only.
  handle(this, FXSEL(FX::SEL_FOCUS_SELF, 0), ptr);
  if (!isEnabled() || (options & BROWSERVIEW_DISPLAYONLY) || !event) return 1;
  FXZBrowserViewItem* shown = findItem(event->win_x, event->win_y);
  if (!shown) return 1;
  // A double click goes only to SEL_DOUBLECLICKED and leaves the selection alone.
  if (event->click_count >= 2) return handle(this, FXSEL(FX::SEL_DOUBLECLICKED, 0), shown);
  // A target that handles SEL_CLICKED takes the click over, and nothing is selected.
  if (handle(this, FXSEL(FX::SEL_CLICKED, 0), shown)) return 1;
  if (!document || !shown->getItem()) return 1;
  // The chosen item outlives whatever the choice sets off.
  const std::unique_ptr<FXZBrowserItem> chosen(shown->getItem()->clone());
  // Marking comes before selecting, and toggleMark also makes the clone current.
  if (document->getSelectionMode() & FXZBrowser::SELECT_MARKING) document->toggleMark(chosen.get(), 0, true);
  selectItem(chosen.get(), false, event->state);
  return 1;
}

long FXZBrowserView::onRightBtnRelease(FX::FXObject*, FX::FXSelector, void* ptr) {
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  flags &= ~FLAG_TIP;
  handle(this, FXSEL(FX::SEL_FOCUS_SELF, 0), ptr);
  if (!isEnabled()) return 0;
  if (event && document && !(options & BROWSERVIEW_DISPLAYONLY)) {
    FXZBrowserViewItem* shown = findItem(event->win_x, event->win_y);
    if (shown && shown->getItem()) {
      const std::unique_ptr<FXZBrowserItem> chosen(shown->getItem()->clone());
      if (document->getSelectionMode() & FXZBrowser::SELECT_MARKING) document->toggleMark(chosen.get(), 0, true);
      // A nonzero event code goes in as toggle, which in toggle mode leaves the selection alone.
      selectItem(chosen.get(), event->code != 0, event->state);
    }
  }
  // The context-menu command is sent even when no item was hit.
  handle(this, FXSEL(FX::SEL_COMMAND, ID_CONTEXTMENU), ptr);
  return 0;
}

long FXZBrowserView::onCmdContextMenu(FX::FXObject*, FX::FXSelector, void* ptr) {
  dropPopup();
  // A menu opened from the keyboard has no event and uses the focused item.
  const auto* event = fromKeyboard(ptr) ? nullptr : static_cast<const FX::FXEvent*>(ptr);
  FXZBrowserViewItem* shown = event ? findItem(event->win_x, event->win_y) : focused;
  popup = new FXZMenuPane(this);
  // The pane stays in popup even when it is not shown; the next call or the destructor drops it.
  if (!onItemCommand(popup, shown)) return 0;
  popup->create();
  FXint px = 0, py = 0;
  if (event) {
    px = event->root_x;
    py = event->root_y;
  } else {
    if (shown) {
      const FXZElementRect r = shown->getWindowRect();
      px = r.x;
      py = r.y;
    }
    // Item rectangles are in window coordinates; without an item, the menu opens at the view's own
    // origin.
    toScreen(this, px, py);
  }
  popup->popup(nullptr, px, py);
  return 1;
}

long FXZBrowserView::onDocumentNotify(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (FXZBrowserViewItem* shown = findViewItem(static_cast<const FXZBrowserItem*>(ptr))) shown->update();
  return 0;
}

long FXZBrowserView::onDocumentGone(FX::FXObject* sender, FX::FXSelector, void*) {
  // Only the view's own document detaches it; other senders are ignored.
  if (sender == document) {
    document = nullptr;
    attached = false;
  }
  return 1;
}

long FXZBrowserView::onQueryHelp(FX::FXObject* sender, FX::FXSelector, void*) {
  if (!document) return 0;
  // The help text comes from the document's current item, not from the item under the cursor.
  return document->handle(sender, FXSEL(FX::SEL_UPDATE, FXZBrowser::ID_QUERY_DESCRIPTION), nullptr);
}

long FXZBrowserView::onQueryTip(FX::FXObject* sender, FX::FXSelector, void*) {
  // Without FLAG_TIP, which button presses clear, no tip is given.
  if (!(flags & FLAG_TIP) || !sender) return 0;
  FXint px = 0, py = 0;
  FXuint buttons = 0;
  getCursorPosition(px, py, buttons);
  FXZBrowserViewItem* shown = findItem(px, py);
  FXString tip;
  if (!shown || !shown->getTipText(&tip)) return 0;
  FX::FXString text = toFox(tip);
  sender->handle(this, FXSEL(FX::SEL_COMMAND, FX::FXWindow::ID_SETSTRINGVALUE), &text);
  return 1;
}

long FXZBrowserView::onClicked(FX::FXObject*, FX::FXSelector, void* ptr) {
  // Returns 1 only when the target handles the click, which makes onLeftBtnPress skip the
  // selection.
  return target && target->handle(this, FXSEL(FX::SEL_CLICKED, message), ptr) ? 1 : 0;
}

long FXZBrowserView::onDoubleClicked(FX::FXObject*, FX::FXSelector, void* ptr) {
  // Without a target, the double click is still reported as handled.
  if (!target) return 1;
  return target->handle(this, FXSEL(FX::SEL_DOUBLECLICKED, message), ptr);
}
