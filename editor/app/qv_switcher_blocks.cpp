// The block, search and exit commands of the switcher: Copy, Paste, Fill,
// Write to file, Read from file, Search, Search again and Exit. They check
// the range, ask before work that writes the disk directly (and cannot be
// undone), run the fill, file-block and search dialogs and the save prompt
// over all modified sectors, and run the block operations with the view's
// window owning their progress dialog and error boxes.
//
// Where a check and a question meet, the check comes first: nobody is asked
// to confirm what cannot be done.
#include "editor/app/qv_program.h"
#include "editor/app/qv_switcher.h"
#include "editor/app/toolkit_selection.h"
#include "editor/app/view_kinds.h"
#include "editor/core/block_clipboard.h"
#include "editor/core/block_files.h"
#include "editor/core/block_fill.h"
#include "editor/core/block_search.h"
#include "editor/core/buffer_list.h"
#include "editor/core/core_user.h"
#include "editor/core/history_entry.h"
#include "editor/core/qv_encodings.h"
#include "editor/core/sector_buffer.h"
#include "editor/dialogs/fx_file_dlg.h"
#include "editor/dialogs/qv_fill_dlg.h"
#include "editor/dialogs/qv_messages.h"
#include "editor/dialogs/qv_search_dlg.h"
#include "editor/dialogs/qv_widgets.h"
#include "editor/views/editor_font.h"
#include "engine/model/disk.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/look/FXZApp.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <fx.h>

namespace {

// The last sector a 32-bit sector number reaches.
constexpr uint64_t last_addressable_sector = 0xFFFFFFFFull;

void showError(FX::FXWindow* owner, FXuint message) { qv_showError(owner, catalogString(message)); }

// A confirmation box with Yes and No; true for Yes. What it covered is
// drawn again before the operation it asks about begins, as after each
// dialog of the commands (qv_repaintUncovered).
bool confirm(FX::FXWindow* owner, FXuint message) {
  const bool yes = showMessageBox(owner, MSGBOX_TYPE_CONFIRMATION, catalogString(message), FXString(),
                                  MSGBOX_YES | MSGBOX_NO) == MSGBOX_YES;
  qv_repaintUncovered(owner->getApp());
  return yes;
}

// The view's window owns the progress dialog and the error boxes of the
// operation run while this lives.
class progress_owner {
 public:
  explicit progress_owner(FX::FXWindow* window) : user_(qv_coreUser()) { user_.setOwner(window); }
  ~progress_owner() { user_.setOwner(nullptr); }
  progress_owner(const progress_owner&) = delete;
  progress_owner& operator=(const progress_owner&) = delete;

 private:
  qv_core_user& user_;
};

// Runs the dialog modally, centred on the screen, and draws what it covered
// again before the work it asked for begins; true when accepted.
bool runDialog(FX::FXDialogBox* dialog) {
  const bool accepted = dialog->execute(FX::PLACEMENT_SCREEN) != 0;
  qv_repaintUncovered(dialog->getApp());
  return accepted;
}

std::vector<sector_buffer*> modifiedBuffers() {
  std::vector<sector_buffer*> modified;
  for (ptr_list_iterator it(qv_sectorBuffers()); it.valid(); it.next()) {
    auto* buffer = it.currentAs<sector_buffer>();
    if (buffer->isModified()) modified.push_back(buffer);
  }
  return modified;
}

}  // namespace

// --- what the clipboard holds for Paste ---

bool qv_switcher::blockPasteFits() {
  if (!view()) return false;
  const block_clipboard& clipboard = qv_blockClipboard();
  disk_position at;
  view()->getCursor(&at);
  return !clipboard.empty() && clipboard.isCompatible(at, viewIndex());
}

// Another program's clipboard is never asked what it holds: the question
// waits on that program, and an update pass runs all the time. When the
// clipboard is ours the toolkit answers from what we offered.
qv_switcher::paste_source qv_switcher::pasteSource() {
  if (!view_) return PASTE_NOTHING;
  FX::FXApp* app = getApp();
  const bool ours = qv_clipboardOwner(app) != nullptr;
  if (readable() && ours && blockDragType() && qv_clipboardOffers(blockDragType())) return PASTE_BLOCK;
  // Text goes to a field editor inside the view that holds the focus.
  FX::FXWindow* viewWindow = view_->getWindow();
  FX::FXWindow* deepest = app->getFocusWindow();
  const bool fieldFocused = deepest && deepest != viewWindow && viewWindow->hasFocus();
  // Another program's clipboard may hold text; the field's own paste finds
  // out when the user asks for it.
  const bool text = ours ? qv_clipboardOffers(textDragType()) : qv_clipboardHasOwner(app);
  return fieldFocused && text ? PASTE_TEXT : PASTE_NOTHING;
}

long qv_switcher::onUpdPaste(FX::FXObject* sender, FX::FXSelector, void*) {
  switch (pasteSource()) {
    case PASTE_BLOCK: return enable(sender, blockPasteFits());
    case PASTE_TEXT: return enable(sender, true);
    default: return enable(sender, false);
  }
}

// --- Copy and Paste ---

long qv_switcher::onCmdCopy(FX::FXObject*, FX::FXSelector, void*) {
  if (!view_) return 1;
  view_->commitEdits();
  if (readable() && selectionInside()) {
    if (view_->canCopyBlock()) {
      disk_position block;
      view_->getBlock(&block);
      const bool copied = qv_blockClipboard().copyFrom(block, viewIndex_);
      view_->finishMark();
      const FX::FXDragType types[] = {textDragType(), blockDragType()};
      if (copied && blockDragType()) acquireClipboard(types, 2);
    } else if (view_->canCopyText()) {
      // The text selected in a field editor goes to the system clipboard.
      if (FX::FXWindow* owner = qv_selectionOwner(getApp()))
        owner->handle(this, FXSEL(FX::SEL_COMMAND, FX::FXTextField::ID_COPY_SEL), nullptr);
      qv_blockClipboard().clear();
    }
  }
  focusView();
  return 1;
}

long qv_switcher::onCmdPaste(FX::FXObject*, FX::FXSelector, void*) {
  if (!view_ || !canEdit()) return 1;
  view_->commitEdits();
  FX::FXWindow* window = view_->getWindow();
  const paste_source source = pasteSource();
  if (source == PASTE_BLOCK && blockPasteFits()) {
    block_clipboard& clipboard = qv_blockClipboard();
    disk_position target;
    view_->getCursor(&target);
    if (clipboard.overflowsSector(target)) {
      // Only the hexadecimal view pastes across the sector's end, and only
      // into the range.
      const uint64_t end = clipboard.endSector(target);
      if (viewIndex_ != VIEW_HEX || end > lastSector() || end > last_addressable_sector) {
        showError(window, MSG_OUT_OF_RANGE);
        return 1;
      }
      if (!confirm(window, MSG_CANNOT_UNDO)) {
        focusView();
        return 1;
      }
    }
    {
      progress_owner owner(window);
      clipboard.pasteAt(target);
    }
    qv_redrawAllViews();
  } else if (source == PASTE_TEXT && readable()) {
    FX::FXWindow* deepest = getApp()->getFocusWindow();
    if (deepest && deepest != window)
      deepest->handle(this, FXSEL(FX::SEL_COMMAND, FX::FXTextField::ID_PASTE_SEL), nullptr);
  }
  focusView();
  return 1;
}

// --- Fill ---

// A disk without the access flag is never filled: the command does nothing
// at all there, as Paste and Read from file do, instead of asking for a
// value and showing the block as filled.
long qv_switcher::onCmdFill(FX::FXObject*, FX::FXSelector, void*) {
  if (!view_ || !canEdit()) return 1;
  view_->commitEdits();
  if (readable() && selectionInside() && view_->canCopyBlock()) {
    FX::FXWindow* window = view_->getWindow();
    std::unique_ptr<qv_fill_dlg> dialog(new qv_fill_dlg(window));
    uint8_t value = 0;
    // The block may have gone with the selection while the dialog ran.
    if (runDialog(dialog.get()) && dialog->value(&value) && view_->hasBlock() && !view_->isBlockUnusable()) {
      disk_position block;
      view_->getBlock(&block);
      if (block.sector == block.previousSector || confirm(window, MSG_CANNOT_UNDO)) {
        {
          progress_owner owner(window);
          qv_fillBlock(block, value);
        }
        // The filled block is shown marked again.
        view_->beginMark();
        qv_redrawAllViews();
      }
    }
  }
  focusView();
  return 1;
}

long qv_switcher::onUpdFill(FX::FXObject* sender, FX::FXSelector, void*) {
  return enable(sender, canEdit() && readable() && selectionInside() && view_->canCopyBlock());
}

// --- block files ---

// Writing a block to a file changes no sector: it is offered on read-only
// disks too.
long qv_switcher::onCmdWriteToFile(FX::FXObject*, FX::FXSelector, void*) {
  if (!view_) return 1;
  view_->commitEdits();
  if (!readable()) {
    focusView();
    return 1;
  }
  FX::FXWindow* window = view_->getWindow();
  disk_position source = cursor_;
  uint64_t proposed = 0;
  if (view_->hasBlock() && !view_->isBlockUnusable()) {
    disk_position block;
    view_->getBlock(&block);
    source.init(disk_, block.previousSector, block.previousOffset);
    proposed = block.byteCount();
    if (proposed > 0xFFFFFFFFull) {
      showError(window, MSG_BLOCK_TOO_LARGE);
      focusView();
      return 1;
    }
  }
  std::unique_ptr<fx_file_dlg> dialog(new fx_file_dlg(window, &fileBlock, uint32_t(proposed)));
  if (runDialog(dialog.get())) {
    if (source.sectorAfter(fileBlock.size) > lastSector()) {
      showError(window, MSG_OUT_OF_RANGE);
    } else if (!qv_blockFileLength(fileBlock.fileName, nullptr) || confirm(this, MSG_FILE_EXISTS)) {
      progress_owner owner(window);
      qv_writeBlockToFile(fileBlock.fileName, source, fileBlock.fileOffset, fileBlock.size);
    }
  }
  focusView();
  return 1;
}

long qv_switcher::onCmdReadFromFile(FX::FXObject*, FX::FXSelector, void*) {
  if (!view_ || !canEdit()) return 1;
  view_->commitEdits();
  if (!readable()) {
    focusView();
    return 1;
  }
  FX::FXWindow* window = view_->getWindow();
  std::unique_ptr<fx_file_dlg> dialog(new fx_file_dlg(window, &fileBlock));
  if (runDialog(dialog.get())) {
    const disk_position target = cursor_;
    // The bytes that come are the file's from the offset on: the range and
    // the question are about those.
    uint64_t length = 0;
    uint64_t size = fileBlock.size;
    const bool found = qv_blockFileLength(fileBlock.fileName, &length);
    if (found) size = std::min<uint64_t>(size, length > fileBlock.fileOffset ? length - fileBlock.fileOffset : 0);
    const uint64_t last = size ? target.sectorAfter(size) : target.sector;
    if (found && length >= qv_block_file_limit) {
      // Block sizes are 32-bit: nobody is asked about what cannot be read.
      showError(window, MSG_BLOCK_TOO_LARGE);
    } else if (last > lastSector()) {
      showError(window, MSG_OUT_OF_RANGE);
    } else if (last == target.sector || confirm(window, MSG_CANNOT_UNDO)) {
      progress_owner owner(window);
      qv_readBlockFromFile(fileBlock.fileName, target, fileBlock.fileOffset, fileBlock.size);
    }
  }
  qv_redrawAllViews();
  focusView();
  return 1;
}

// --- search ---

long qv_switcher::onCmdSearch(FX::FXObject*, FX::FXSelector, void*) {
  if (!view_) return 1;
  view_->commitEdits();
  const qv_editor_font* font = qv_editorFont();
  if (readable() && font) {
    search.dropSkipTable();
    std::unique_ptr<qv_search_dlg> dialog(
        new qv_search_dlg(this, font->font, font->cellWidth, &search, disk_ ? disk_->sector_size : 512));
    // The search starts at the cursor itself.
    if (runDialog(dialog.get())) onCmdSearchAgain(nullptr, 0, nullptr);
  }
  focusView();
  return 1;
}

long qv_switcher::onCmdSearchAgain(FX::FXObject* sender, FX::FXSelector, void*) {
  if (!view_) return 1;
  view_->commitEdits();
  if (!readable() || search.patternLength == 0) {
    focusView();
    return 1;
  }
  // From the menu, a button or a key: from the byte after the cursor. The
  // cursor itself moves only to the result, so that leaving its sector asks
  // about that sector.
  disk_position start = cursor_;
  if (sender && !start.nextByte(lastSector())) {
    focusView();
    return 1;
  }
  const char* charset = qv_charsetName(search.encodingIndex);
  const char* utf16 = catalogText8(MSG_UTF16_CHARSET);
  const bool sixteenBit = charset && utf16 && std::strcmp(charset, utf16) == 0;
  FXZApp* app = FXZApp::of(getApp());
  disk_position found;
  bool hit = false;
  {
    progress_owner owner(view_->getWindow());
    hit = qv_searchBlock(&found, start, lastSector(), search, sixteenBit, qv_encodingConverter(search.encodingIndex),
                         app ? app->getCollator() : nullptr);
  }
  cursor_.moveTo(found);
  view_->cursorMoved(nullptr);
  if (cursor_.sector == found.sector && cursor_.offset == found.offset) {
    // The match is the block: from its first byte (the cursor) to its last.
    view_->anchor.moveTo(cursor_);
    if (hit) {
      view_->anchor.advance(search.patternLength - 1, lastSector());
      view_->beginMark();
    }
    view_->redraw();
    if (cursor_.sector != start.sector) history_.append(new history_entry(start, viewIndex_));
  }
  focusView();
  return 1;
}

// --- Exit ---

// Asks once about every modified sector, then closes every main window. A
// window that will not close (a sector that could not be saved) ends the
// loop, which runs at most once per window.
long qv_switcher::onCmdExit(FX::FXObject*, FX::FXSelector, void*) {
  int& openDialogs = qv_openDialogCount();
  const int shownDialogs = openDialogs;
  // Closing the last main window ends the program, open dialogs or not.
  openDialogs = 0;
  for (ptr_list_iterator it(qv_liveViews()); it.valid(); it.next()) it.currentAs<sector_view>()->commitEdits();

  const std::vector<sector_buffer*> modified = modifiedBuffers();
  if (!modified.empty()) {
    FX::FXWindow* owner = view_ ? view_->getWindow() : this;
    qv_core_user& user = qv_coreUser();
    const int answer = user.askSaveSectors(owner, modified);
    bool settled = answer != SAVE_ANSWER_CANCEL;
    if (answer == SAVE_ANSWER_DISCARD) {
      for (sector_buffer* buffer : modified) buffer->revertAll();
    } else if (settled) {
      if (sector_buffer* kept = qv_commitBuffers(modified)) {
        // The edits stay, and so does every window.
        user.saveError(owner, kept);
        settled = false;
      }
    }
    qv_redrawAllViews();
    if (!settled) {
      openDialogs = shownDialogs;
      return 1;
    }
  }

  for (std::size_t windows = qv_liveViews().count(); windows > 0 && !qv_liveViews().empty(); --windows) {
    const std::size_t before = qv_liveViews().count();
    auto* first = static_cast<sector_view*>(qv_liveViews().first());
    FX::FXWindow* shell = first->getWindow() ? first->getWindow()->getShell() : nullptr;
    if (shell) shell->handle(this, FXSEL(FX::SEL_CLOSE, 0), nullptr);
    if (qv_liveViews().count() >= before) break;
  }
  // Windows left open keep the program running as before.
  if (!qv_liveViews().empty()) openDialogs = shownDialogs;
  return 1;
}
