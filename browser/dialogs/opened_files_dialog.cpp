/*
 * Builds the read-only list of processes holding files open: a heading, a tree with one top item
 * per process showing its name and icon, each item's open files as its children, and an OK button.
 * Names and paths pass through fxPlainLine before they reach the tree, so control characters show
 * as '?'.
 */
#include "browser/dialogs/opened_files_dialog.h"

#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXLabel.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <fx.h>

namespace {

constexpr FXuint decorations = FXuint(FX::DECOR_TITLE) | FX::DECOR_CLOSE | FX::DECOR_BORDER;

}  // namespace

// A non-empty drive letter always wins; only an empty letter uses the partition name, even when
// that name is empty too.
FXString FXZOpenedFilesDialog::headingText(const FXString& driveLetter, const FXString& partitionName) {
  FXString heading;
  if (!driveLetter.isEmpty())
    heading.formatMessage(catalogString(MSG_HEADING), FXFormattable(driveLetter));
  else
    heading.formatMessage(catalogString(MSG_PARTITION_HEADING), FXFormattable(partitionName));
  return heading;
}

FXZOpenedFilesDialog::FXZOpenedFilesDialog(FX::FXWindow* owner, const FXString& driveLetter,
                                           const std::vector<FXZProcessEntry>& entries, const FXString& partitionName)
    : FXZDialog(owner, toFox(catalogString(MSG_OPENED_FILES_TITLE)), decorations, 0, 0, startWidth, startHeight, 10, 10,
                10, 10, 4, 4) {
  auto* column =
      new FXZVerticalFrame(this, FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
  heading = new FXLabel(column, headingText(driveLetter, partitionName), nullptr,
                        FXuint(FX::JUSTIFY_LEFT) | FX::LAYOUT_FILL_X, 0, 0, 0, 0, 2, 2, 2, 2);
  auto* border = new FXZHorizontalFrame(column, FXuint(FX::FRAME_LINE) | FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y, 0, 0, 0,
                                        0, 0, 0, 0, 0, 4, 4);
  tree = new FX::FXTreeList(border, nullptr, 0,
                            FXuint(FX::TREELIST_SHOWS_LINES) | FX::TREELIST_SHOWS_BOXES | FX::TREELIST_ROOT_BOXES |
                                FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y);
  tree->setNumVisible(visibleRows);
  // Names and paths from outside are shown as plain text on one line each.
  for (const FXZProcessEntry& entry : entries) {
    // The name is copied into a UTF-16 string because fxPlainLine takes one.
    const std::u16string name(entry.name.getBuffer(), std::size_t(entry.name.length()));
    // The same icon serves as both the open and the closed icon, so expanding an item does not
    // change its picture.
    FX::FXTreeItem* process = tree->appendItem(nullptr, toFox(fxPlainLine(name)), entry.icon, entry.icon);
    for (const std::u16string& file : entry.files) tree->appendItem(process, toFox(fxPlainLine(file)));
  }

  // OK sends ID_CANCEL, so it closes the dialog the same way the close box does; with
  // BUTTON_INITIAL and the focus, Enter presses it.
  auto* ok = new FXButton(
      column, catalogString(MSG_OK), nullptr, this, FX::FXDialogBox::ID_CANCEL,
      FXuint(FX::BUTTON_DEFAULT) | FX::BUTTON_INITIAL | FX::FRAME_RAISED | FX::FRAME_THICK | FX::LAYOUT_CENTER_X, 0, 0,
      0, 0, 40, 40, 2, 2);
  ok->setFocus();
}
