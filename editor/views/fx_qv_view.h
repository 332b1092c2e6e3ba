// The base of the editor's scrolled sector views: a 64-bit scroll area that
// is also the view's sector_view (the cursor, block and range it shares with
// its window's command dispatcher). It owns the keyboard and the mouse and
// turns them into its own operations, which a view class supplies: the key
// table, marking with the mouse, and autoscrolling while the mouse drags
// beyond the viewport.
//
// Deleting the view through its sector_view deletes the whole window.
#pragma once

#include "editor/core/sector_view.h"
#include "editor/views/FXScrollAreaLong.h"

#include <unicode/ucnv.h>

class fx_qv_view : public FXScrollAreaLong, public sector_view {
  FXDECLARE_ABSTRACT(fx_qv_view)
 public:
  enum {
    // The autoscroll timers, up and down.
    ID_AUTOSCROLL_UP = FXScrollAreaLong::ID_LAST,
    ID_AUTOSCROLL_DOWN,
    ID_LAST
  };

  // The autoscroll timer's period while the mouse drags beyond the view.
  static constexpr FXuint AutoScrollDelay = 20;

  // host and cursor are the dispatcher's.
  fx_qv_view(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector, uint32_t sectorCount,
             disk_position* cursor, FXuint opts = 0);
  ~fx_qv_view() override;

  bool canFocus() const override { return true; }

  // The content point under a viewport point: the scroll position taken
  // off, in 64 bits.
  FXint contentX(FXint viewportX) const { return viewportX - pos_x; }
  FXlong contentY(FXint viewportY) const { return FXlong(viewportY) - pos_y; }

  // --- what a view class supplies ---
  // The position under a content point; *header set on a header row. The
  // pane and nibble that `out` holds stay where the point has none.
  virtual void positionAt(disk_position* out, bool* header, FXint x, FXlong y) = 0;
  // The content point of a position's cell.
  virtual void pointOf(FXint* x, FXlong* y, const disk_position* position) = 0;
  // Moves the cursor to the clicked cell.
  virtual void onClick(const FX::FXEvent* event) = 0;
  virtual void cursorDown() = 0;
  virtual void cursorUp() = 0;
  virtual void cursorRight() = 0;
  virtual void cursorLeft() = 0;
  virtual void switchPane() = 0;
  virtual void revertCursorByte() = 0;
  virtual void sectorEnd() = 0;
  virtual void sectorStart() = 0;
  virtual void pageDown() = 0;
  virtual void rangeEnd() = 0;
  virtual void pageUp() = 0;
  virtual void rangeStart() = 0;
  // A typed byte.
  virtual void typeChar(FXuchar c) = 0;
  // A key's character; false when the key is not the view's.
  virtual bool typeKeyChar(UChar32 c) = 0;

  // --- sector_view, as far as any scrolled view does it ---
  void releaseGrab() override;
  FX::FXWindow* getWindow() override { return this; }
  int getScrollbarWidth() override;

  long onKeyPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onKeyRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onLeftBtnPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onLeftBtnRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onFocusOut(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUngrabbed(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onAutoScrollChore(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onAutoScrollUp(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onAutoScrollDown(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  fx_qv_view();

  // The key's operation from the key table; false when the key is not the
  // view's.
  bool runKey(const FX::FXEvent* event);
  // Mouse dragging: within the viewport the block follows the pointer;
  // above or below it the view scrolls.
  void dragTo(const FX::FXEvent* event);

  // The cursor has not been placed since the window was made.
  bool layoutPending = true;
};
