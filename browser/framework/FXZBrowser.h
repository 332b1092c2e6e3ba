// The selection model over a browser's items: a root item (what the views
// show the children of), a current item, a selection and lists of marked
// and disabled items, with selection modes for single, toggling and
// extended selection.  Every list holds clones of its own; an item is in a
// list when the list holds the same item (FXZBrowserItem::isSame).
//
// Changes are told to the attached views (FXZDocument::notifyViews) and to
// one target:
// - views: FXSEL(SEL_CHANGED, ID_DOCUMENT_NOTIFY) with a word of change
//   flags (CHANGED_CURRENT, CHANGED_MARKS; a subclass adds its own), which
//   a view collects and applies once per update pass;
//   FXSEL(SEL_SELECTED, ...) with an item that entered a list and
//   FXSEL(SEL_DESELECTED, ...) with one that left it, which repaint it;
// - the target: FXSEL(SEL_CHANGED, message) with the item concerned (null
//   when a whole list was cleared).
#pragma once

#include "browser/framework/FXZBrowserItem.h"
#include "browser/framework/FXZDocument.h"
#include "platform/FXString.h"

#include <vector>

#include <fx.h>

class FXZBrowserEnumerator;

class FXZBrowser : public FXZDocument {
  FXDECLARE(FXZBrowser)
 public:
  enum {
    ID_ADD_SELECTION = FX::FXDocument::ID_LAST,  // SEL_COMMAND, data: an item
    ID_REMOVE_SELECTION,                         // SEL_DESELECTED, data: an item
    ID_QUERY_DESCRIPTION,                        // SEL_UPDATE: the sender gets the description
    ID_LAST,
  };

  // Item lists, numbered as isListEmpty takes them.
  enum : FXint { LIST_SELECTION = 0, LIST_MARKED = 1, LIST_DISABLED = 2, LIST_SPARE = 3, LIST_COUNT = 4 };

  // Selection mode bits.
  enum : FXuint {
    // Choosing an item drops the other selected items; the item itself is
    // added only with SELECT_ADD.
    SELECT_DROP = 0x1,
    // Choosing an item adds it; without SELECT_EXTENDED the others are
    // dropped first (so SELECT_ADD alone is single selection).
    SELECT_ADD = 0x2,
    // Choosing an item adds or removes it; the other bits do nothing then.
    SELECT_TOGGLE = 0x4,
    // Choosing an item drops the others unless Shift or Control is held.
    SELECT_EXTENDED = 0x8,
    // Items may be marked.
    SELECT_MARKING = 0x10,
  };
  static constexpr FXuint SingleSelection = SELECT_ADD;

  // Change flags sent to the views with SEL_CHANGED.
  enum : FXuint {
    CHANGED_CURRENT = 0x20,  // the current item or the root changed
    CHANGED_MARKS = 0x80,    // the marks changed
  };

  explicit FXZBrowser(FX::FXApp* owner);
  ~FXZBrowser() override;

  FX::FXApp* getOwner() const { return owner; }
  FXZBrowserItem* getCurrentItem() const { return current; }
  FXZBrowserItem* getRootItem() const { return root; }
  FXuint getSelectionMode() const { return mode; }
  FX::FXObject* getTarget() const { return target; }
  FX::FXSelector getSelector() const { return message; }
  // The entries of a list (0-3); an empty list for any other number.
  const std::vector<FXZBrowserItem*>& getList(FXint list) const;

  // An enumerator over the children of `item` (null: of the root of the
  // whole model); null when there are none to walk.  Here: null.
  virtual FXZBrowserEnumerator* createEnumerator(FXZBrowserItem* item);
  virtual FXbool isSelected(FXZBrowserItem* item);
  // Not in the disabled list.
  virtual FXbool isEnabled(FXZBrowserItem* item);
  virtual FXbool isMarked(FXZBrowserItem* item);
  // The views get SEL_CHANGED with `flags`.
  virtual void notifyChanged(FXuint flags);
  // The user chooses `item`: it becomes current and the selection follows
  // the mode.  `toggle` set in toggle mode leaves the selection alone;
  // `keyState` holds the toolkit's Shift and Control bits.  False for a
  // disabled item.
  virtual FXbool select(FXZBrowserItem* item, FXbool toggle, FXuint keyState, FXbool notify);
  // Marks or unmarks `item` (it becomes current); false for a disabled item
  // or when the mode does not allow marking.
  virtual FXbool toggleMark(FXZBrowserItem* item, FXuint unused, FXbool notify);
  // Icons of an item (`size` 0, 1, 2 for small, middle, large); null here.
  virtual FX::FXIcon* getItemIcon(FXZBrowserItem* item, FXint size);
  virtual FX::FXIcon* getItemOpenIcon(FXZBrowserItem* item);
  // Texts of an item; empty here.
  virtual void getItemText(FXString& out, FXZBrowserItem* item);
  virtual void getItemDescription(FXString& out, FXZBrowserItem* item);
  // May fill `pane` with the item's commands; true to have it shown.  Here:
  // false, no menu.
  virtual FXbool onItemCommand(FX::FXMenuPane* pane, FXZBrowserItem* item);

  // A clone of `item` (or null) becomes current unless it is the current
  // item already; with `notify` the views get CHANGED_CURRENT and the
  // target the new current item.  Returns the current item.
  FXZBrowserItem* setCurrentItem(FXZBrowserItem* item, FXbool notify);
  // A clone of `item` becomes the root; the current item and the selection
  // are dropped.
  void setRootItem(FXZBrowserItem* item, FXbool notify);
  // A new mode clears the selection and chooses the current item again.
  void setSelectionMode(FXuint newMode);
  void setSelected(FXZBrowserItem* item, FXbool on, FXbool notify);
  // Neither checks whether the item is enabled.
  void addToList(FXint list, FXZBrowserItem* item, FXbool notify);
  void removeFromList(FXint list, FXZBrowserItem* item, FXbool notify);
  void clearList(FXint list, FXbool notify);
  // False for a number that is no list.
  FXbool isListEmpty(FXint list) const;
  // Whether the list holds the same item.
  FXbool isInList(FXint list, const FXZBrowserItem* item) const;

  long onSelected(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onDeselected(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdAddSelection(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onRemoveSelection(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdQueryDescription(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  FXZBrowser();

  // Tells the target about `item`.
  void notifyTarget(FXZBrowserItem* item);

  FX::FXApp* owner = nullptr;
  // The item that stands for the whole model, made by a subclass.
  FXZBrowserItem* ownRootItem = nullptr;
  FXZBrowserItem* current = nullptr;
  FXZBrowserItem* root = nullptr;
  FX::FXObject* target = nullptr;
  FX::FXSelector message = 0;
  // Carries out numbered item commands where a subclass installs one.
  FX::FXObject* commandHandler = nullptr;
  FXuint mode = SingleSelection;

 private:
  using ItemList = std::vector<FXZBrowserItem*>;

  ItemList* listOf(FXint list);
  const ItemList* listOf(FXint list) const;
  // The position of the same item in `items`, or -1.
  static FXint find(const ItemList& items, const FXZBrowserItem* item);
  // Whether `item` is an object this browser owns (and may delete while
  // it is being worked with).
  bool ownsObject(const FXZBrowserItem* item) const;
  // Drops every selected item but `item`.
  void dropOtherSelected(FXZBrowserItem* item, FXbool notify);
  static void deleteAll(ItemList& items);

  ItemList selection;
  ItemList disabled;
  ItemList spare;
  ItemList marked;
};
