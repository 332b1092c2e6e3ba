// Small models for the browser framework's tests: items known by a name,
// a browser over a tree of them, and a recorder of what views and targets
// are told.
#pragma once

#include "browser/framework/FXZBrowser.h"
#include "browser/framework/FXZBrowserEnumerator.h"
#include "browser/framework/FXZBrowserItem.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fx.h>

namespace browsertest {

// An item that is the same as any item of the same name.
class NamedItem : public FXZBrowserItem {
 public:
  explicit NamedItem(std::string itemName, bool containerItem = false)
      : name(std::move(itemName)), container(containerItem) {}

  FXint getKind() const override { return container ? 1 : 2; }
  FXint equals(const FXZBrowserItem* other) const override;
  FXZBrowserItem* clone() const override { return new NamedItem(*this); }
  FXbool isContainer() const override { return container; }

  std::string name;
  bool container = false;
};

// The name of an item of the tests ("-" for null, "?" for another kind).
std::string nameOf(const FXZBrowserItem* item);
// The names in a list of the browser, in order.
std::vector<std::string> names(const std::vector<FXZBrowserItem*>& items);

// A browser over a tree of named items.  The root item is "root".
class TreeBrowser : public FXZBrowser {
 public:
  explicit TreeBrowser(FX::FXApp* app = nullptr);

  // A child of `parent` ("root" for the top level).
  void add(const std::string& parent, const std::string& child, bool container = false);
  void setTarget(FX::FXObject* t, FX::FXSelector sel) {
    target = t;
    message = sel;
  }
  void setMode(FXuint m) { mode = m; }

  FXZBrowserEnumerator* createEnumerator(FXZBrowserItem* item) override;
  FXbool select(FXZBrowserItem* item, FXbool toggle, FXuint keyState, FXbool notify) override {
    ++selects;
    return FXZBrowser::select(item, toggle, keyState, notify);
  }
  // "About " and the item's name.
  void getItemDescription(FXString& out, FXZBrowserItem* item) override;

  std::map<std::string, std::vector<NamedItem>> children;
  int enumeratorsMade = 0;
  int selects = 0;
};

// What a view or target is told, one line each, into a log it may share:
// views "changed 32", "selected A", "deselected A"; targets "target A"
// (or "target -" without an item).
class Recorder : public FX::FXObject {
 public:
  Recorder(std::vector<std::string>& sharedLog, bool asTarget) : log(sharedLog), target(asTarget) {}
  long handle(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;

  std::vector<std::string>& log;
  bool target;
};

// A view and a target recording into one log, the view attached.  It
// detaches them when it goes, so that a browser that outlives it (declared
// before it) tells no dead view at its own end.
struct RecordedBrowser {
  explicit RecordedBrowser(TreeBrowser& browser);
  ~RecordedBrowser();
  RecordedBrowser(const RecordedBrowser&) = delete;
  RecordedBrowser& operator=(const RecordedBrowser&) = delete;
  TreeBrowser& browser;
  std::vector<std::string> log;
  Recorder view{log, false};
  Recorder target{log, true};
};

}  // namespace browsertest
