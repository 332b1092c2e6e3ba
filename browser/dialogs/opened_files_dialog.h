// The list of opened files of a volume the engine could not lock: the
// processes that hold files open on it, each with its name and icon, and
// under each its open files, in a tree; an OK button closes it.
#pragma once

#include "browser/dialogs/process_entries.h"
#include "platform/FXString.h"
#include "platform/look/FXZWindow.h"

#include <vector>

namespace FX {
class FXTreeList;
}

class FXZOpenedFilesDialog : public FXZDialog {
public:
  // Size the dialog starts with, and the rows the tree shows.
  static constexpr FXint startWidth = 500;
  static constexpr FXint startHeight = 400;
  static constexpr FXint visibleRows = 20;

  // The text names the drive letter (without colon); the entries' names
  // and icons are shown as they are, their files under them in the sets'
  // order.  The icons belong to whoever made them.
  FXZOpenedFilesDialog(FX::FXWindow* owner, const FXString& driveLetter, const std::vector<FXZProcessEntry>& entries);

  FX::FXTreeList* getTree() const { return tree; }

private:
  FX::FXTreeList* tree = nullptr;
};
