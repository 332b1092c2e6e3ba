// The block, search and exit commands of the switcher: Copy, Paste, Fill,
// Write to file, Read from file, Search, Search again and Exit. They run
// the block operations with their confirmations, the search and file-block
// dialogs and the save prompt over all modified sectors, and come with
// those dialogs; until then each of these commands only writes the pending
// field texts into the sector, as every command does first, and gives the
// focus back to the view where the finished command will.
#include "editor/app/qv_switcher.h"

#include "editor/core/block_clipboard.h"

bool qv_switcher::blockPasteFits() {
  if (!view()) return false;
  const block_clipboard& clipboard = qv_blockClipboard();
  disk_position at;
  view()->getCursor(&at);
  return !clipboard.empty() && clipboard.isCompatible(at, viewIndex());
}

long qv_switcher::onCmdCopy(FX::FXObject*, FX::FXSelector, void*) {
  if (!view()) return 1;
  view()->commitEdits();
  focusView();
  return 1;
}

long qv_switcher::onCmdPaste(FX::FXObject*, FX::FXSelector, void*) {
  if (!view() || !canEdit()) return 1;
  view()->commitEdits();
  focusView();
  return 1;
}

long qv_switcher::onCmdFill(FX::FXObject*, FX::FXSelector, void*) {
  if (!view()) return 1;
  view()->commitEdits();
  focusView();
  return 1;
}

// Writing a block to a file changes no sector: it is offered on read-only
// disks too.
long qv_switcher::onCmdWriteToFile(FX::FXObject*, FX::FXSelector, void*) {
  if (!view()) return 1;
  view()->commitEdits();
  focusView();
  return 1;
}

long qv_switcher::onCmdReadFromFile(FX::FXObject*, FX::FXSelector, void*) {
  if (!view() || !canEdit()) return 1;
  view()->commitEdits();
  focusView();
  return 1;
}

long qv_switcher::onCmdSearch(FX::FXObject*, FX::FXSelector, void*) {
  if (!view()) return 1;
  view()->commitEdits();
  focusView();
  return 1;
}

long qv_switcher::onCmdSearchAgain(FX::FXObject*, FX::FXSelector, void*) {
  if (!view()) return 1;
  view()->commitEdits();
  focusView();
  return 1;
}

long qv_switcher::onCmdExit(FX::FXObject*, FX::FXSelector, void*) {
  if (view()) view()->commitEdits();
  return 1;
}
