// The interface of every view of a sector, embedded in the view's window:
// the opened range, the cursor shared by all views of one window, the block
// and its marking state machine, the save prompt on leaving a modified
// sector, and autoscrolling. Nothing here draws or reads the keyboard; the
// views implement the drawing operations and call in here after every
// change of the cursor.
//
// A view reaches its window's command dispatcher only through
// sector_view_host, and the user only through the installed qv_core_user,
// so that the editing rules work (and are tested) without a display.
#pragma once

#include "editor/core/core_user.h"
#include "editor/core/disk_position.h"
#include "editor/core/qv_object.h"
#include "platform/fxtypes.h"

#include <cstdint>

namespace FX {
class FXObject;
class FXWindow;
}  // namespace FX

struct UConverter;

class field_link;
class sector_buffer;
class stddisk;

// The view index of the FAT folder view, whose field edits may move the
// cursor to another sector without leaving the one shown.
inline constexpr int qv_fat_folder_view_index = 6;

// The jumps a form asks its window for: to the first sector of partition
// entry 1 to 4 of the sector, to the boot manager's boot sector, and through
// the entry under the cursor.
enum : int {
  QV_JUMP_ENTRY_1 = 0,
  QV_JUMP_ENTRY_4 = 3,
  QV_JUMP_BOOT_SECTOR = 4,
  QV_JUMP_CURRENT_ENTRY = 5,
};

// What a view needs from the command dispatcher of its window.
class sector_view_host {
 public:
  virtual ~sector_view_host() = default;
  // The status line shows the cursor's sector.
  virtual void updateStatus() = 0;
  // The position label shows the cursor's offset.
  virtual void updatePosition() = 0;
  // The index of the current view.
  virtual int viewIndex() const = 0;
  // The dispatcher takes the toolkit selection with the editor's two types,
  // or releases it.
  virtual void acquireBlockSelection() = 0;
  virtual void releaseBlockSelection() = 0;
  // Some window of the application owns the toolkit selection.
  virtual bool selectionOwned() const = 0;
  // That window releases it.
  virtual void releaseOwnedSelection() = 0;
  // The converter of the chosen encoding (the character pane's code page);
  // null while none is chosen.
  virtual UConverter* converter() const = 0;
  // The toolkit object the window's commands go to, and the message of a
  // jump (QV_JUMP_*) there: the forms' jump buttons and their Return key
  // send these. Null and 0 when the host takes no such commands.
  virtual FX::FXObject* commandTarget() { return nullptr; }
  virtual FXuint jumpMessage(int jump) const { return 0; }
};

class sector_view : public qv_object {
 public:
  // cursor is the dispatcher's, shared by all views of its window.
  sector_view(sector_view_host* host, stddisk* disk, uint32_t firstSector, uint32_t sectorCount, disk_position* cursor);
  // Leaves the live view list and stops autoscrolling.
  ~sector_view() override;

  // --- what every view supplies (defaults where given) ---
  virtual void redraw() = 0;
  virtual void redrawBlock() { redraw(); }
  virtual void redrawAt(const disk_position* position) = 0;
  virtual int getScrollbarWidth() = 0;
  // The view's block cannot be copied or filled.
  virtual bool isBlockUnusable() { return false; }
  // The same view was selected again; its redraw follows.
  virtual void resetView() {}
  virtual void releaseGrab() = 0;
  // Owner of the dialogs and message boxes shown for the view.
  virtual FX::FXWindow* getWindow() = 0;
  // The cursor cells at the current (or, false, the previous) position.
  virtual void redrawCursor(bool current) = 0;
  // The same here and at that position in every other live view.
  virtual void redrawCursorAll(bool current) = 0;
  // Scrolls the cursor, or the given field, into view.
  virtual void makeVisible(field_link* field) = 0;
  // Writes pending field texts into the sector.
  virtual void commitEdits() {}
  // The cursor moved to another sector.
  virtual void reloadLayout() {}
  // The block ordered: previous = its first byte, current = its last.
  virtual void getBlock(disk_position* out) = 0;
  virtual void getCursor(disk_position* out);

  // --- called by the views and the dispatcher ---
  // After every change of the cursor: block extension, leaving the old
  // sector (with the save prompt), status line, cursor redraw.
  void cursorMoved(field_link* field);
  // The cursor's sector differs from its previous sector. false when the
  // user cancelled the save prompt (or the save failed): the cursor is then
  // back on the old position, its previous values holding the refused target.
  bool leaveSector();
  // The save prompt for buffer: SAVE_ANSWER_SAVE after a successful commit,
  // SAVE_ANSWER_DISCARD after revertAll, SAVE_ANSWER_CANCEL otherwise (also
  // when the write failed, or while another prompt is running).
  int askSaveSector(sector_buffer* buffer);
  void onCmdMarkBlock();
  void beginMark();
  void finishMark();
  void clearBlock();
  bool hasBlock() const { return blockMarked || markingStarted; }
  bool canCopyBlock();
  bool canCopyText();
  // A toolkit timeout of delay ms sending message (an id) to target, and a
  // chore sending ID_AUTOSCROLL; nothing while either is pending.
  void startAutoScroll(FXuint delay, FX::FXObject* target, FXuint message);
  void stopAutoScroll();
  bool autoScrollTimerPending() const;
  bool autoScrollChorePending() const;
  // The cursor sector's buffer, made (with a reference) when not cached.
  sector_buffer* bufferOfCursor();
  // That buffer's readable flag (the sector is not read for it).
  bool cursorReadable();

  stddisk* disk;
  uint32_t firstSector;
  uint32_t lastSector;
  uint32_t sectorCount;
  disk_position* cursor;
  disk_position anchor;
  bool mouseDown = false;
  bool blockMarked = false;
  bool markingStarted = false;
  bool shiftHeld = false;
  sector_view_host* switcher;
  // The toolkit keys timeouts and chores by target and message, so these
  // stand for the timer and chore handles: pending is asked of the toolkit.
  FX::FXObject* autoscrollTarget = nullptr;
  FXuint autoscrollTimer = 0;    // the timeout's message id
  FXuint autoscrollMessage = 0;  // FXSEL(SEL_TIMEOUT, that id): what the chore sends
  bool cursorUpdating = false;
  bool savePrompting = false;

 private:
  // Runs leaveSector when the cursor changed sector and nothing holds the
  // move back; false when the move was refused.
  bool leaveChangedSector(field_link* field);
  void showCursor(field_link* field);
};

// Redraws every live view.
void qv_redrawAllViews();
// Another live view's cursor is on that disk and sector.
bool qv_sectorShownElsewhere(const sector_view* view, const stddisk* disk, uint32_t sector);
// clearBlock of every live view with a block marked or being marked.
void qv_clearAllBlocks();
