/*
 * Keeps the browser's selection model: a root, a current item and four item lists. Each of these
 * holds clones that the browser owns and deletes. find compares by FXZBrowserItem::isSame, so a
 * caller's item matches the list's clone without being the same object. Every change first updates
 * the lists or the current item, then tells the views through notifyViews and the target through
 * notifyTarget. Those handlers may replace the browser's own objects, so select and toggleMark
 * work on private clones of them.
 */
#include "browser/framework/FXZBrowser.h"

#include "browser/framework/FXZBrowserEnumerator.h"
#include "platform/fxstring_convert.h"

#include <algorithm>
#include <memory>

// Messages with id 0 go to onSelected and onDeselected. ID_REMOVE_SELECTION also arrives as
// SEL_DESELECTED, so only the id tells those two handlers apart.
FXDEFMAP(FXZBrowser) FXZBrowserMap[] = {
    FXMAPFUNC(FX::SEL_SELECTED, 0, FXZBrowser::onSelected),
    FXMAPFUNC(FX::SEL_DESELECTED, 0, FXZBrowser::onDeselected),
    FXMAPFUNC(FX::SEL_COMMAND, FXZBrowser::ID_ADD_SELECTION, FXZBrowser::onCmdAddSelection),
    FXMAPFUNC(FX::SEL_DESELECTED, FXZBrowser::ID_REMOVE_SELECTION, FXZBrowser::onRemoveSelection),
    FXMAPFUNC(FX::SEL_UPDATE, FXZBrowser::ID_QUERY_DESCRIPTION, FXZBrowser::onUpdQueryDescription),
};

FXIMPLEMENT(FXZBrowser, FXZDocument, FXZBrowserMap, ARRAYNUMBER(FXZBrowserMap))

FXZBrowser::FXZBrowser() = default;

FXZBrowser::FXZBrowser(FX::FXApp* app) : owner(app) {}

FXZBrowser::~FXZBrowser() {
  // Every list entry, the root, the current item, ownRootItem and the command handler are owned
  // here and deleted once.
  deleteAll(selection);
  deleteAll(disabled);
  deleteAll(marked);
  deleteAll(spare);
  delete root;
  root = nullptr;
  delete current;
  current = nullptr;
  delete ownRootItem;
  ownRootItem = nullptr;
  delete commandHandler;
  commandHandler = nullptr;
}

void FXZBrowser::deleteAll(ItemList& items) {
  for (FXZBrowserItem* entry : items) delete entry;
  items.clear();
}

// A number outside 0-3 gives null, and every caller checks for that.
FXZBrowser::ItemList* FXZBrowser::listOf(FXint list) {
  switch (list) {
    case LIST_SELECTION: return &selection;
    case LIST_MARKED: return &marked;
    case LIST_DISABLED: return &disabled;
    case LIST_SPARE: return &spare;
    default: return nullptr;
  }
}

const FXZBrowser::ItemList* FXZBrowser::listOf(FXint list) const { return const_cast<FXZBrowser*>(this)->listOf(list); }

const std::vector<FXZBrowserItem*>& FXZBrowser::getList(FXint list) const {
  // A static empty list lets getList return a reference even for an unknown number.
  static const ItemList none;
  const ItemList* items = listOf(list);
  return items ? *items : none;
}

// This is a linear search by isSame. A null item is never found.
FXint FXZBrowser::find(const ItemList& items, const FXZBrowserItem* item) {
  if (!item) return -1;
  for (size_t i = 0; i < items.size(); ++i)
    if (FXZBrowserItem::isSame(items[i], item)) return static_cast<FXint>(i);
  return -1;
}

bool FXZBrowser::ownsObject(const FXZBrowserItem* item) const {
  // Only pointer identity counts here: an equal clone held elsewhere is not one of the browser's
  // own objects.
  return item && (item == current || item == root || item == ownRootItem);
}

FXbool FXZBrowser::isInList(FXint list, const FXZBrowserItem* item) const {
  const ItemList* items = listOf(list);
  return items && find(*items, item) >= 0;
}

FXbool FXZBrowser::isListEmpty(FXint list) const {
  const ItemList* items = listOf(list);
  return items && items->empty();
}

void FXZBrowser::notifyTarget(FXZBrowserItem* item) {
  if (target) target->handle(this, FXSEL(FX::SEL_CHANGED, message), item);
}

// ---------------------------------------------------------------------------
// What subclasses answer

FXZBrowserEnumerator* FXZBrowser::createEnumerator(FXZBrowserItem*) { return nullptr; }

FXbool FXZBrowser::isSelected(FXZBrowserItem* item) { return isInList(LIST_SELECTION, item); }

FXbool FXZBrowser::isEnabled(FXZBrowserItem* item) { return !isInList(LIST_DISABLED, item); }

FXbool FXZBrowser::isMarked(FXZBrowserItem* item) { return isInList(LIST_MARKED, item); }

void FXZBrowser::notifyChanged(FXuint flags) {
  // The flags travel as the pointer's value, so receivers cast the pointer back to an integer.
  notifyViews(FX::SEL_CHANGED, reinterpret_cast<void*>(static_cast<FXuval>(flags)));
}

FX::FXIcon* FXZBrowser::getItemIcon(FXZBrowserItem*, FXint) { return nullptr; }

FX::FXIcon* FXZBrowser::getItemOpenIcon(FXZBrowserItem*) { return nullptr; }

// out is cleared, so callers never keep old text when a subclass supplies none.
void FXZBrowser::getItemText(FXString& out, FXZBrowserItem*) { out.remove(); }

void FXZBrowser::getItemDescription(FXString& out, FXZBrowserItem*) { out.remove(); }

FXbool FXZBrowser::onItemCommand(FX::FXMenuPane*, FXZBrowserItem*) { return false; }

// ---------------------------------------------------------------------------
// Current item, root and lists

FXZBrowserItem* FXZBrowser::setCurrentItem(FXZBrowserItem* item, FXbool notify) {
  // An item equal to the current one is not cloned, nothing is sent, and the existing object is
  // returned.
  if (current && item && FXZBrowserItem::isSame(current, item)) return current;
  // The clone is made before the delete, so current never points at freed memory. A null item
  // clears current.
  FXZBrowserItem* replacement = item ? item->clone() : nullptr;
  delete current;
  current = replacement;
  if (notify) {
    notifyChanged(CHANGED_CURRENT);
    notifyTarget(current);
  }
  return current;
}

void FXZBrowser::setRootItem(FXZBrowserItem* item, FXbool notify) {
  if (root == item || (root && item && FXZBrowserItem::isSame(root, item))) return;
  // The clone first: the item may be one of the objects dropped below.
  FXZBrowserItem* replacement = item ? item->clone() : nullptr;
  delete root;
  root = replacement;
  // Changing the root drops the current item without telling the target, then clears the selection
  // with notifications.
  delete current;
  current = nullptr;
  clearList(LIST_SELECTION, true);
  if (notify) notifyChanged(CHANGED_CURRENT);
}

void FXZBrowser::setSelectionMode(FXuint newMode) {
  if (newMode == mode) return;
  mode = newMode;
  // The selection is cleared silently, then the current item is chosen again under the new mode.
  // setCurrentItem sees the same item and does nothing, and ownsObject makes select work on a
  // clone.
  clearList(LIST_SELECTION, false);
  if (current) select(current, false, 0, true);
}

void FXZBrowser::setSelected(FXZBrowserItem* item, FXbool on, FXbool notify) {
  if (on)
    addToList(LIST_SELECTION, item, notify);
  else
    removeFromList(LIST_SELECTION, item, notify);
}

void FXZBrowser::addToList(FXint list, FXZBrowserItem* item, FXbool notify) {
  ItemList* items = listOf(list);
  // An item already in the list, by isSame, is not added again and sends nothing.
  if (!items || !item || find(*items, item) >= 0) return;
  // The list keeps its own clone; the caller keeps ownership of item.
  items->push_back(item->clone());
  if (notify) {
    notifyViews(FX::SEL_SELECTED, item);
    notifyTarget(item);
  }
}

void FXZBrowser::removeFromList(FXint list, FXZBrowserItem* item, FXbool notify) {
  ItemList* items = listOf(list);
  if (!items) return;
  const FXint at = find(*items, item);
  if (at < 0) return;
  // The entry leaves the list before anyone is told and is deleted only afterwards, so handlers
  // find it gone but can still read it.
  FXZBrowserItem* entry = (*items)[at];
  items->erase(items->begin() + at);
  if (notify) {
    notifyViews(FX::SEL_DESELECTED, entry);
    notifyTarget(entry);
  }
  delete entry;
}

void FXZBrowser::clearList(FXint list, FXbool notify) {
  ItemList* items = listOf(list);
  if (!items) return;
  // Entries leave the list before anyone is told, so that whoever asks
  // meanwhile finds them gone.
  ItemList entries;
  entries.swap(*items);
  for (FXZBrowserItem* entry : entries) {
    if (notify) {
      notifyViews(FX::SEL_DESELECTED, entry);
      // The target gets null once for each cleared entry.
      notifyTarget(nullptr);
    }
    delete entry;
  }
}

void FXZBrowser::dropOtherSelected(FXZBrowserItem* item, FXbool notify) {
  // By position, not by equality: whoever is told may change the list, and
  // an entry that equals nothing (the base items' identity) must go too.
  const ItemList before = selection;
  for (FXZBrowserItem* entry : before) {
    // Each entry is looked up again by pointer, because a handler may already have removed and
    // deleted it. Such entries are skipped.
    const auto at = std::find(selection.begin(), selection.end(), entry);
    // Every entry matching item stays, even when there are several.
    if (at == selection.end() || FXZBrowserItem::isSame(entry, item)) continue;
    selection.erase(at);
    if (notify) {
      notifyViews(FX::SEL_DESELECTED, entry);
      notifyTarget(entry);
    }
    delete entry;
  }
}

// ---------------------------------------------------------------------------
// Choosing and marking

FXbool FXZBrowser::select(FXZBrowserItem* item, FXbool toggle, FXuint keyState, FXbool notify) {
  if (!item || !isEnabled(item)) return false;
  // item is not null here, so this fails only if cloning yields null. Views get CHANGED_CURRENT
  // even when notify is false.
  if (!setCurrentItem(item, true)) return false;
  // The browser's own objects may be replaced by whoever is told below.
  std::unique_ptr<FXZBrowserItem> held;
  // If item is the current item, the root or ownRootItem, a handler below could delete it. The
  // rest therefore works on a clone that is freed on return.
  if (ownsObject(item)) {
    held.reset(item->clone());
    item = held.get();
  }

  if (mode & SELECT_TOGGLE) {
    // In toggle mode, a true toggle only moves the current item.
    if (toggle) return true;
    if (isSelected(item))
      removeFromList(LIST_SELECTION, item, notify);
    else
      addToList(LIST_SELECTION, item, notify);
    return true;
  }

  const bool keysKeep = (keyState & (FX::SHIFTMASK | FX::CONTROLMASK)) != 0;
  // Example: with SELECT_EXTENDED | SELECT_ADD and Control held, the others stay and item is
  // added; with no keys held, the others are dropped first. Without SELECT_EXTENDED the keys are
  // ignored, and DROP or ADD alone drops the others.
  const bool drop = (mode & SELECT_EXTENDED) ? !keysKeep : (mode & (SELECT_DROP | SELECT_ADD)) != 0;
  if (drop) dropOtherSelected(item, notify);
  // If item was already selected, the drop keeps it and addToList ignores the duplicate, so
  // choosing it again sends nothing for it.
  if (mode & SELECT_ADD) addToList(LIST_SELECTION, item, notify);
  return true;
}

FXbool FXZBrowser::toggleMark(FXZBrowserItem* item, FXuint, FXbool notify) {
  if (!item || !isEnabled(item)) return false;
  if (!setCurrentItem(item, true)) return false;
  // The item becomes current even when marking is not allowed.
  if (!(mode & SELECT_MARKING)) return false;
  std::unique_ptr<FXZBrowserItem> held;
  if (ownsObject(item)) {
    held.reset(item->clone());
    item = held.get();
  }
  if (isMarked(item))
    removeFromList(LIST_MARKED, item, notify);
  else
    addToList(LIST_MARKED, item, notify);
  // Views get CHANGED_MARKS on top of the per-item SEL_SELECTED or SEL_DESELECTED.
  if (notify) notifyChanged(CHANGED_MARKS);
  return true;
}

// ---------------------------------------------------------------------------
// Messages

long FXZBrowser::onSelected(FX::FXObject*, FX::FXSelector, void* ptr) {
  auto* item = static_cast<FXZBrowserItem*>(ptr);
  // Unlike setCurrentItem, this changes the current item without telling the target.
  if (!(current && item && FXZBrowserItem::isSame(current, item))) {
    FXZBrowserItem* replacement = item ? item->clone() : nullptr;
    delete current;
    current = replacement;
  }
  if (current) {
    // Only the additive modes put the item in the selection, and here views and target are always
    // told.
    if (mode & (SELECT_ADD | SELECT_EXTENDED)) addToList(LIST_SELECTION, item, true);
    notifyChanged(CHANGED_CURRENT);
  }
  return 0;
}

long FXZBrowser::onDeselected(FX::FXObject*, FX::FXSelector, void* ptr) {
  // The item that was deselected does not stay current.
  const auto* item = static_cast<const FXZBrowserItem*>(ptr);
  // Only the current item is dropped; the lists stay as they are.
  if (current && item && FXZBrowserItem::isSame(current, item)) {
    delete current;
    current = nullptr;
    notifyChanged(CHANGED_CURRENT);
  }
  return 0;
}

long FXZBrowser::onCmdAddSelection(FX::FXObject*, FX::FXSelector, void* ptr) {
  auto* item = static_cast<FXZBrowserItem*>(ptr);
  // A refused item still returns 1, so the message counts as handled.
  if (!item || !isEnabled(item)) return 1;
  // The clone is added without telling the target. Views hear SEL_SELECTED even when the item was
  // already there.
  if (find(selection, item) < 0) selection.push_back(item->clone());
  notifyViews(FX::SEL_SELECTED, item);
  return 1;
}

long FXZBrowser::onRemoveSelection(FX::FXObject*, FX::FXSelector, void* ptr) {
  auto* item = static_cast<FXZBrowserItem*>(ptr);
  const FXint at = find(selection, item);
  if (at >= 0) {
    delete selection[at];
    selection.erase(selection.begin() + at);
  }
  // Views are told after the entry is deleted. They get the caller's item, which is still alive,
  // and are told even when nothing was removed.
  notifyViews(FX::SEL_DESELECTED, item);
  return 1;
}

long FXZBrowser::onUpdQueryDescription(FX::FXObject* sender, FX::FXSelector, void*) {
  // Without a current item nothing is sent, and 0 leaves the sender's text unchanged.
  if (!current || !sender) return 0;
  FXString description;
  getItemDescription(description, current);
  FX::FXString text = toFox(description);
  sender->handle(this, FXSEL(FX::SEL_COMMAND, FX::FXWindow::ID_SETSTRINGVALUE), &text);
  return 1;
}
