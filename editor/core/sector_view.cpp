/*
 * Carries the editing rules that every sector view shares: the block and its marking state, the
 * save prompt on leaving a modified sector, and the toolkit timeout and chore used for
 * autoscrolling. None of it draws anything itself. cursorMoved runs after each change of the
 * cursor: it updates the block and who owns the selection, leaveChangedSector decides whether
 * leaveSector must run, and showCursor refreshes the status and scrolls. leaveSector uses the
 * shared cursor's swap to step back onto the previous sector, settle its edits there, and step
 * forward again. The free functions walk qv_liveViews, which the destructor leaves.
 */
#include "editor/core/sector_view.h"

#include "editor/core/buffer_list.h"
#include "editor/core/ptr_list.h"
#include "editor/core/sector_buffer.h"
#include "engine/model/disk.h"

#include <cstring>

#include <fx.h>

sector_view::sector_view(sector_view_host* host, stddisk* d, uint32_t first, uint32_t count, disk_position* c)
    : disk(d),
      firstSector(first),
      lastSector(uint32_t(uint64_t(first) + count - 1)),
      sectorCount(count),
      cursor(c),
      switcher(host) {
  // Without a shared cursor, the anchor starts at offset 0 of the first sector.
  if (cursor)
    anchor = *cursor;
  else
    anchor.init(d, first, 0);
}

sector_view::~sector_view() {
  // Any timeout or chore still pending is removed before the view leaves the live list.
  stopAutoScroll();
  qv_liveViews().remove(this);
}

void sector_view::getCursor(disk_position* out) {
  out->disk = cursor->disk;
  out->moveTo(*cursor);
}

sector_buffer* sector_view::bufferOfCursor() { return qv_bufferForPosition(*cursor); }

bool sector_view::cursorReadable() { return bufferOfCursor()->readable(); }

// --- autoscrolling ---

bool sector_view::autoScrollTimerPending() const {
  FX::FXApp* app = FX::FXApp::instance();
  return app && autoscrollTarget && app->hasTimeout(autoscrollTarget, autoscrollTimer);
}

bool sector_view::autoScrollChorePending() const {
  FX::FXApp* app = FX::FXApp::instance();
  return app && autoscrollTarget && app->hasChore(autoscrollTarget, FX::FXWindow::ID_AUTOSCROLL);
}

void sector_view::startAutoScroll(FXuint delay, FX::FXObject* target, FXuint message) {
  FX::FXApp* app = FX::FXApp::instance();
  // A second start while either the timeout or the chore is pending is ignored, so a running
  // autoscroll keeps its target and message.
  if (!app || !target || autoScrollTimerPending() || autoScrollChorePending()) return;
  autoscrollTarget = target;
  autoscrollTimer = message;
  autoscrollMessage = FXSEL(FX::SEL_TIMEOUT, message);
  app->addTimeout(target, message, delay);
  app->addChore(target, FX::FXWindow::ID_AUTOSCROLL);
}

void sector_view::stopAutoScroll() {
  FX::FXApp* app = FX::FXApp::instance();
  if (!app || !autoscrollTarget) return;
  // Each is removed only if it is still pending, since either may already have fired.
  if (autoScrollTimerPending()) app->removeTimeout(autoscrollTarget, autoscrollTimer);
  if (autoScrollChorePending()) app->removeChore(autoscrollTarget, FX::FXWindow::ID_AUTOSCROLL);
}

// --- the block ---

void sector_view::clearBlock() {
  if (!hasBlock()) return;
  blockMarked = false;
  markingStarted = false;
  switcher->releaseBlockSelection();
  redrawBlock();
}

void sector_view::finishMark() {
  if (!markingStarted) return;
  markingStarted = false;
  blockMarked = true;
}

void sector_view::beginMark() {
  qv_clearAllBlocks();
  blockMarked = true;
  markingStarted = false;
  switcher->acquireBlockSelection();
}

void sector_view::onCmdMarkBlock() {
  // A block can neither begin nor end on an unreadable sector, so any block there is dropped.
  if (!cursorReadable()) {
    clearBlock();
    return;
  }
  if (markingStarted) {
    // Second press: the block runs from the anchor to the cursor.
    qv_clearAllBlocks();
    blockMarked = true;
    switcher->acquireBlockSelection();
    return;
  }
  // First press: the anchor takes the cursor's place and every other block is cleared, so the
  // block counts as started but not yet marked.
  anchor.moveTo(*cursor);
  qv_clearAllBlocks();
  markingStarted = true;
  blockMarked = false;
  switcher->acquireBlockSelection();
  redraw();
}

bool sector_view::canCopyBlock() { return switcher->selectionOwned() && !isBlockUnusable(); }

bool sector_view::canCopyText() { return switcher->selectionOwned() && !hasBlock(); }

// --- moving the cursor ---

int sector_view::askSaveSector(sector_buffer* buffer) {
  if (savePrompting || !buffer) return SAVE_ANSWER_CANCEL;
  savePrompting = true;
  // The grab, the autoscroll and the pressed button are ended before the modal question, so that
  // no drag goes on underneath it.
  releaseGrab();
  stopAutoScroll();
  mouseDown = false;
  qv_core_user& user = qv_coreUser();
  int answer = user.askSaveSector(getWindow(), buffer);
  if (answer == SAVE_ANSWER_SAVE) {
    if (!buffer->commit()) {
      // The edits stay, and so does the cursor: the user may retry or undo.
      user.saveError(getWindow(), buffer);
      answer = SAVE_ANSWER_CANCEL;
    }
  } else if (answer == SAVE_ANSWER_DISCARD) {
    buffer->revertAll();
  } else {
    answer = SAVE_ANSWER_CANCEL;
  }
  savePrompting = false;
  return answer;
}

bool sector_view::leaveSector() {
  // Another view of this disk still shows the old sector, so nothing is asked about it and it is
  // not released; only the new sector's arrival is handled.
  if (qv_sectorShownElsewhere(this, disk, cursor->previousSector)) {
    qv_bufferOnArrival(*cursor);
    switcher->updateStatus();
    return true;
  }
  cursor->swap();  // back on the old sector, whose pending field texts go in first
  commitEdits();
  sector_buffer* old = qv_bufferForPosition(*cursor);
  // On Cancel or a failed save the cursor stays swapped onto the old sector, as leaveSector's
  // contract requires.
  if (old->isModified() && askSaveSector(old) == SAVE_ANSWER_CANCEL) return false;
  // The old buffer's view state is copied out before the buffer is released and handed to the new
  // sector's buffer, so the layout choices carry over.
  int kinds[sector_buffer::view_state_count];
  std::memcpy(kinds, old->viewState, sizeof kinds);
  qv_releaseSectorBuffer(qv_sectorBuffers(), *cursor, true);
  cursor->swap();
  qv_bufferOnArrival(*cursor);
  sector_buffer* now = qv_bufferForPosition(*cursor);
  std::memcpy(now->viewState, kinds, sizeof kinds);
  reloadLayout();
  switcher->updateStatus();
  redraw();
  return true;
}

bool sector_view::leaveChangedSector(field_link* field) {
  // Nothing to leave when the sector is unchanged, or while makeVisible is running inside
  // showCursor.
  if (cursorUpdating || cursor->sector == cursor->previousSector) return true;
  // A field edit in the FAT folder view may move the cursor without the shown sector being left.
  if (field && switcher->viewIndex() == qv_fat_folder_view_index) return true;
  return leaveSector();
}

void sector_view::showCursor(field_link* field) {
  switcher->updateStatus();
  switcher->updatePosition();
  redrawCursorAll(false);
  // Focus changes inside makeVisible come back here; they must not change
  // the sector meanwhile.
  const bool outer = cursorUpdating;
  cursorUpdating = true;
  makeVisible(field);
  cursorUpdating = outer;
  redrawCursorAll(true);
}

// Every way out of a sector goes through leaveChangedSector, so that a
// modified sector is never left behind unasked: a block begun with Shift or
// a step onto an unreadable sector leaves the old sector like any move.
void sector_view::cursorMoved(field_link* field) {
  sector_buffer* buffer = bufferOfCursor();
  if (!buffer->readable()) {
    if (hasBlock()) {
      blockMarked = false;
      markingStarted = false;
      switcher->releaseBlockSelection();
      redrawBlock();
    }
    if (!leaveChangedSector(field)) return;
    showCursor(field);
    return;
  }
  if (shiftHeld) {
    // Shift while the first Mark press is still pending turns it into a fresh marked block.
    if (markingStarted) beginMark();
    if (!hasBlock()) {
      // The old sector is left before the block starts, so a refused move starts no block.
      if (!leaveChangedSector(field)) return;
      beginMark();
      // The block starts where the cursor was.
      cursor->swap();
      anchor.moveTo(*cursor);
      cursor->swap();
      redraw();
      // The status bar shows where the cursor went, as after any move.
      showCursor(field);
      return;
    }
  } else if (!(blockMarked && mouseDown)) {
    if (blockMarked) {
      clearBlock();
      cursor->swap();  // the old cursor cell is repainted too
      redraw();
      cursor->swap();
    }
    // Once nothing is being dragged or marked, whichever window owns the toolkit selection gives
    // it up.
    if (!mouseDown && !markingStarted && switcher->selectionOwned()) switcher->releaseOwnedSelection();
  }
  if (!leaveChangedSector(field)) return;
  if (hasBlock()) redraw();
  showCursor(field);
}

// --- all views ---

void qv_redrawAllViews() {
  for (ptr_list_iterator it(qv_liveViews()); it.valid(); it.next()) it.currentAs<sector_view>()->redraw();
}

bool qv_sectorShownElsewhere(const sector_view* view, const stddisk* disk, uint32_t sector) {
  for (ptr_list_iterator it(qv_liveViews()); it.valid(); it.next()) {
    const auto* other = it.currentAs<sector_view>();
    // The asking view and views without a cursor are skipped.
    if (other == view || !other->cursor) continue;
    if (other->disk == disk && other->cursor->sector == sector) return true;
  }
  return false;
}

void qv_clearAllBlocks() {
  for (ptr_list_iterator it(qv_liveViews()); it.valid(); it.next()) {
    auto* view = it.currentAs<sector_view>();
    if (view->hasBlock()) view->clearBlock();
  }
}
