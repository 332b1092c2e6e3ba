/*
 * Turns FOX key, mouse, focus and timer events into the operations a view class supplies. A key
 * press runs through runKey's table, with Shift recorded so that cursor moves extend the block,
 * and any other text is passed to typeKeyChar; releases of those same keys are swallowed. A left
 * press clears the block, grabs the mouse, lets onClick place the cursor and sets the anchor
 * there. dragTo then either moves the cursor and marks the block or, above or below the viewport,
 * starts the up or down timer. The release, a loss of focus and a lost grab each clear mouseDown
 * and stop the timer.
 */
#include "editor/views/fx_qv_view.h"

#include "editor/core/key_char.h"

#include <fx.h>
#include <fxkeys.h>

// Each handler matches every id of its event, except the autoscroll chore and the two timers,
// which match only their own ids.
FXDEFMAP(fx_qv_view) fx_qv_viewMap[] = {
    FXMAPFUNC(FX::SEL_KEYPRESS, 0, fx_qv_view::onKeyPress),
    FXMAPFUNC(FX::SEL_KEYRELEASE, 0, fx_qv_view::onKeyRelease),
    FXMAPFUNC(FX::SEL_LEFTBUTTONPRESS, 0, fx_qv_view::onLeftBtnPress),
    FXMAPFUNC(FX::SEL_LEFTBUTTONRELEASE, 0, fx_qv_view::onLeftBtnRelease),
    FXMAPFUNC(FX::SEL_FOCUSOUT, 0, fx_qv_view::onFocusOut),
    FXMAPFUNC(FX::SEL_UNGRABBED, 0, fx_qv_view::onUngrabbed),
    FXMAPFUNC(FX::SEL_CHORE, FX::FXWindow::ID_AUTOSCROLL, fx_qv_view::onAutoScrollChore),
    FXMAPFUNC(FX::SEL_TIMEOUT, fx_qv_view::ID_AUTOSCROLL_UP, fx_qv_view::onAutoScrollUp),
    FXMAPFUNC(FX::SEL_TIMEOUT, fx_qv_view::ID_AUTOSCROLL_DOWN, fx_qv_view::onAutoScrollDown),
};

FXIMPLEMENT_ABSTRACT(fx_qv_view, FXScrollAreaLong, fx_qv_viewMap, ARRAYNUMBER(fx_qv_viewMap))

namespace {

// Keys whose release the view keeps to itself: the printable characters,
// BackSpace, Tab, Escape and Home through End.
bool releaseConsumed(FXuint code) {
  // 0x20 to 0x7F is printable ASCII plus DEL; the FOX key run from Home to End also takes in the
  // arrow and page keys.
  return (code >= 0x20 && code <= 0x7F) || code == FX::KEY_BackSpace || code == FX::KEY_Tab || code == FX::KEY_Escape ||
         (code >= FX::KEY_Home && code <= FX::KEY_End);
}

}  // namespace

// FOX needs a default constructor to build objects from the class record; this one passes no host,
// disk or cursor.
fx_qv_view::fx_qv_view() : sector_view(nullptr, nullptr, 0, 1, nullptr) {}

fx_qv_view::fx_qv_view(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector,
                       uint32_t sectorCount, disk_position* cursor, FXuint opts)
    : FXScrollAreaLong(parent, opts), sector_view(host, disk, firstSector, sectorCount, cursor) {
  // Enabling and taking the focus at once lets the new view get key events without a click.
  enable();
  setFocus();
}

// A timer still pending would otherwise send its timeout to a deleted object.
fx_qv_view::~fx_qv_view() { sector_view::stopAutoScroll(); }

void fx_qv_view::releaseGrab() {
  // Ungrabbing only when grabbed makes this harmless to call when no drag is going on.
  if (grabbed()) ungrab();
}

// 0 when there is no vertical scrollbar or it is hidden.
int fx_qv_view::getScrollbarWidth() { return vertical && vertical->shown() ? vertical->getWidth() : 0; }

bool fx_qv_view::runKey(const FX::FXEvent* event) {
  const FXuint state = event->state;
  // No Alt combination belongs to the view, so onKeyPress passes it on to the scroll area.
  if (state & FX::ALTMASK) return false;
  // Shift makes the cursor moves below extend the block.
  shiftHeld = (state & FX::SHIFTMASK) != 0;
  const bool control = (state & FX::CONTROLMASK) != 0;
  switch (event->code) {
    case FX::KEY_BackSpace: revertCursorByte(); return true;
    case FX::KEY_Tab:
    case FX::KEY_KP_Tab:
    case FX::KEY_ISO_Left_Tab: switchPane(); return true;
    case FX::KEY_Home:
    // With Control, Home and Page Up both jump to the range's start, and End and Page Down to its
    // end.
    case FX::KEY_KP_Home: control ? rangeStart() : sectorStart(); return true;
    case FX::KEY_End:
    case FX::KEY_KP_End: control ? rangeEnd() : sectorEnd(); return true;
    case FX::KEY_Page_Up:
    case FX::KEY_KP_Page_Up: control ? rangeStart() : pageUp(); return true;
    case FX::KEY_Page_Down:
    case FX::KEY_KP_Page_Down: control ? rangeEnd() : pageDown(); return true;
    case FX::KEY_Left:
    case FX::KEY_KP_Left: cursorLeft(); return true;
    case FX::KEY_Right:
    case FX::KEY_KP_Right: cursorRight(); return true;
    case FX::KEY_Up:
    case FX::KEY_KP_Up: cursorUp(); return true;
    case FX::KEY_Down:
    case FX::KEY_KP_Down: cursorDown(); return true;
    default: break;
  }
  // Control chords and keys without text are not consumed. A 0 from qv_firstKeyChar, meaning no
  // usable character, is not consumed either.
  if (control || event->text.empty()) return false;
  const UChar32 c = qv_firstKeyChar(std::string_view(event->text.text(), static_cast<size_t>(event->text.length())));
  return c != 0 && typeKeyChar(c);
}

long fx_qv_view::onKeyPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  flags &= ~FLAG_TIP;
  // Keys the view does not take, and every key while it is disabled, get the scroll area's own
  // handling.
  if (isEnabled() && ptr && runKey(static_cast<const FX::FXEvent*>(ptr))) return 1;
  return FXScrollAreaLong::handle(sender, sel, ptr);
}

long fx_qv_view::onKeyRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  // Only releases of keys that runKey can take without Control or Alt are swallowed; all other
  // releases reach the scroll area.
  if (isEnabled() && event && !(event->state & (FX::CONTROLMASK | FX::ALTMASK)) && releaseConsumed(event->code))
    return 1;
  return FXScrollAreaLong::handle(sender, sel, ptr);
}

long fx_qv_view::onLeftBtnPress(FX::FXObject*, FX::FXSelector, void* ptr) {
  flags &= ~FLAG_TIP;
  if (!isEnabled() || !ptr) return 0;
  // A click starts a fresh selection. The grab keeps motion events coming while the pointer is
  // outside the window.
  shiftHeld = false;
  mouseDown = true;
  clearBlock();
  setFocus();
  grab();
  onClick(static_cast<const FX::FXEvent*>(ptr));
  // The anchor is set after onClick has moved the cursor, so a later drag marks from the clicked
  // cell.
  anchor.moveTo(*cursor);
  return 1;
}

long fx_qv_view::onLeftBtnRelease(FX::FXObject*, FX::FXSelector, void*) {
  if (!isEnabled()) return 0;
  mouseDown = false;
  releaseGrab();
  sector_view::stopAutoScroll();
  return 1;
}

long fx_qv_view::onFocusOut(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  mouseDown = false;
  releaseGrab();
  sector_view::stopAutoScroll();
  return FXScrollAreaLong::handle(sender, sel, ptr);
}

// The grab is already gone here, so only the drag state and the timer are reset.
long fx_qv_view::onUngrabbed(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  mouseDown = false;
  sector_view::stopAutoScroll();
  return FXScrollAreaLong::handle(sender, sel, ptr);
}

void fx_qv_view::dragTo(const FX::FXEvent* event) {
  // An unreadable cursor clears the block even when no button is down.
  if (!cursorReadable()) {
    clearBlock();
    return;
  }
  if (!mouseDown) return;
  // win_y is relative to the viewport: negative above it, viewport_h or more below it.
  if (event->win_y < 0) {
    sector_view::startAutoScroll(AutoScrollDelay, this, ID_AUTOSCROLL_UP);
    return;
  }
  if (event->win_y >= viewport_h) {
    sector_view::startAutoScroll(AutoScrollDelay, this, ID_AUTOSCROLL_DOWN);
    return;
  }
  sector_view::stopAutoScroll();
  // positionAt keeps out's pane and nibble where the point has none, so such a point falls on the
  // hex pane's high nibble.
  disk_position at = *cursor;
  at.pane = PANE_HEX;
  at.nibble = NIBBLE_HIGH;
  bool header = false;
  positionAt(&at, &header, contentX(event->win_x), contentY(event->win_y));
  // While the pointer stays over the cursor's own cell, nibble included, nothing moves or redraws.
  if (at.sector == cursor->sector && at.offset == cursor->offset && at.pane == cursor->pane &&
      at.nibble == cursor->nibble)
    return;
  // The block runs from where the button went down to the pointer; marking
  // it once is enough while the drag goes on.
  if (!blockMarked) beginMark();
  cursor->moveTo(at);
  cursorMoved(nullptr);
  // The whole view is redrawn because the block changed along with the cursor.
  redraw();
}

long fx_qv_view::onAutoScrollChore(FX::FXObject*, FX::FXSelector, void*) {
  // The chore runs when the loop is idle: a step that waited for a slow
  // repaint is taken now.
  if (!autoScrollTimerPending() && autoscrollMessage) handle(this, autoscrollMessage, nullptr);
  return 1;
}

long fx_qv_view::onAutoScrollUp(FX::FXObject*, FX::FXSelector, void*) {
  // While the chore is queued, a tick does nothing; the chore delivers the step.
  if (autoScrollChorePending()) return 1;
  cursorUp();
  // Each tick moves one row and rearms only while the button is down, so a release ends the
  // scrolling.
  if (mouseDown) sector_view::startAutoScroll(AutoScrollDelay, this, ID_AUTOSCROLL_UP);
  return 1;
}

long fx_qv_view::onAutoScrollDown(FX::FXObject*, FX::FXSelector, void*) {
  if (autoScrollChorePending()) return 1;
  cursorDown();
  if (mouseDown) sector_view::startAutoScroll(AutoScrollDelay, this, ID_AUTOSCROLL_DOWN);
  return 1;
}
