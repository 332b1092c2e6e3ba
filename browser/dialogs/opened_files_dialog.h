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
class FXLabel;

class FXZOpenedFilesDialog : public FXZDialog {
 public:
  // Size the dialog starts with, and the rows the tree shows.
  static constexpr FXint startWidth = 500;
  static constexpr FXint startHeight = 400;
  static constexpr FXint visibleRows = 20;

  // The text names the drive letter (without colon), or the partition's
  // name (FXZDaApp::getPartitionName) when it has no letter; the entries'
  // names and icons are shown as they are, their files under them in the
  // sets' order.  The icons belong to whoever made them.
  FXZOpenedFilesDialog(FX::FXWindow* owner, const FXString& driveLetter, const std::vector<FXZProcessEntry>& entries,
                       const FXString& partitionName = FXString());

  // The text above the list.
  static FXString headingText(const FXString& driveLetter, const FXString& partitionName);

  FX::FXTreeList* getTree() const { return tree; }
  FXLabel* getHeading() const { return heading; }

 private:
  FXLabel* heading = nullptr;
  FX::FXTreeList* tree = nullptr;
};
