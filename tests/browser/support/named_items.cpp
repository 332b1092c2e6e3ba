/*
 * Holds the test models: items match by name, a tree browser serves enumerators over each parent's
 * child list, and a recorder turns messages into log lines. createEnumerator finds the parent's
 * list by name, and ListEnumerator walks it, handing out a clone of each entry that the next
 * current() call replaces. RecordedBrowser attaches its view and sets its target when built, and
 * undoes both when it goes.
 */
#include "browser/support/named_items.h"

#include "platform/fxstring_convert.h"

namespace browsertest {

FXint NamedItem::equals(const FXZBrowserItem* other) const {
  const auto* named = dynamic_cast<const NamedItem*>(other);
  // An item of another class never matches, even with an equal name.
  return named && named->name == name ? SameItem : NotSame;
}

std::string nameOf(const FXZBrowserItem* item) {
  if (!item) return "-";
  const auto* named = dynamic_cast<const NamedItem*>(item);
  return named ? named->name : "?";
}

std::vector<std::string> names(const std::vector<FXZBrowserItem*>& items) {
  std::vector<std::string> out;
  for (const FXZBrowserItem* item : items) out.push_back(nameOf(item));
  return out;
}

namespace {

class ListEnumerator : public FXZBrowserEnumerator {
 public:
  explicit ListEnumerator(const std::vector<NamedItem>* list) : items(list) {}
  void next() override { ++at; }
  // With at starting at -1, a new enumerator has no current item until next() is called once; a
  // parent with no children gives a null list, which never has one.
  bool hasCurrent() const override { return items && at >= 0 && at < static_cast<int>(items->size()); }
  FXZBrowserItem* current() override {
    if (!hasCurrent()) return nullptr;
    // Borrowed until the next step, as the disk enumerators give theirs.
    shown.reset(static_cast<NamedItem*>((*items)[at].clone()));
    return shown.get();
  }

 private:
  const std::vector<NamedItem>* items;
  int at = -1;
  std::unique_ptr<NamedItem> shown;
};

}  // namespace

TreeBrowser::TreeBrowser(FX::FXApp* app) : FXZBrowser(app) {
  ownRootItem = new NamedItem("root", true);
  root = ownRootItem->clone();
}

void TreeBrowser::add(const std::string& parent, const std::string& child, bool container) {
  children[parent].emplace_back(child, container);
}

FXZBrowserEnumerator* TreeBrowser::createEnumerator(FXZBrowserItem* item) {
  ++enumeratorsMade;
  // A null item stands for the top level, so it and an item named "root" list the same children.
  const std::string parent = item ? nameOf(item) : "root";
  const auto found = children.find(parent);
  return new ListEnumerator(found == children.end() ? nullptr : &found->second);
}

void TreeBrowser::getItemDescription(FXString& out, FXZBrowserItem* item) {
  out = fromFox(FX::FXString(("About " + nameOf(item)).c_str()));
}

long Recorder::handle(FX::FXObject*, FX::FXSelector sel, void* ptr) {
  const FXuint type = FXSELTYPE(sel);
  // A target logs only SEL_CHANGED and always claims the message; a view logs only document
  // notifications and returns 0 for them.
  if (target) {
    if (type == FX::SEL_CHANGED) log.push_back("target " + nameOf(static_cast<FXZBrowserItem*>(ptr)));
    return 1;
  }
  if (FXSELID(sel) != FXZDocument::ID_DOCUMENT_NOTIFY) return 0;
  switch (type) {
    // Here ptr holds a number, not an item, so it is logged as its integer value.
    case FX::SEL_CHANGED: log.push_back("changed " + std::to_string(reinterpret_cast<FXuval>(ptr))); break;
    case FX::SEL_SELECTED: log.push_back("selected " + nameOf(static_cast<FXZBrowserItem*>(ptr))); break;
    case FX::SEL_DESELECTED: log.push_back("deselected " + nameOf(static_cast<FXZBrowserItem*>(ptr))); break;
    default: break;
  }
  return 0;
}

RecordedBrowser::RecordedBrowser(TreeBrowser& browser) : browser(browser) {
  browser.handle(&view, FXSEL(SEL_ATTACH, 0), nullptr);
  browser.setTarget(&target, 7);
}

RecordedBrowser::~RecordedBrowser() {
  browser.handle(&view, FXSEL(SEL_DETACH, 0), nullptr);
  browser.setTarget(nullptr, 0);
}

}  // namespace browsertest
