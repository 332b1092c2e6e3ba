// The block, search and exit commands of the switcher: Copy, Paste, Fill,
// Write to file, Read from file, Search, Search again and Exit. They work
// with the editor's block clipboard, the search and the file-block dialogs
// and the save prompt over all modified sectors, which are built together
// with them; until then each of these commands only writes the pending
// field texts into the sector, as every command does first, and gives the
// focus back to the view where the finished command will.
#include "editor/app/qv_switcher.h"

bool qv_switcher::blockPasteFits() { return false; }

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
