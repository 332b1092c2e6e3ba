/*
 * Implements the 64-bit scrollbar. The message map's handlers turn presses, motion, wheel notches,
 * timers and idle tasks into a wanted position. setPosition clamps it and turns it into a thumb
 * extent through the scroll arithmetic, repainting only what the thumb swept. A press grabs the
 * pointer and picks a mode, and repeats run from one timer slot (plus one idle-task slot for
 * vertical paging); release or loss of the grab goes through endPress, which clears mode, flags,
 * timer and idle task and places the thumb again. The target gets SEL_CHANGED with a pointer to
 * pos while an interaction moves it, and SEL_COMMAND when a moving press or a wheel glide ends.
 */
#include "editor/views/FXScrollbarLong.h"

#include "editor/views/scroll_arithmetic.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXZPainter.h"
#include "platform/look/look_access.h"

#include <algorithm>

// All three button releases share one handler. The page ids are mapped both as timeouts and as
// chores, and onPageChore re-sends the timeout so both paths step alike. ID_SETVALUE and
// ID_SETINTVALUE both read an FXlong.
FXDEFMAP(FXScrollbarLong) FXScrollbarLongMap[] = {
    FXMAPFUNC(FX::SEL_ENTER, 0, FXScrollbarLong::onEnter),
    FXMAPFUNC(FX::SEL_LEAVE, 0, FXScrollbarLong::onLeave),
    FXMAPFUNC(FX::SEL_MOTION, 0, FXScrollbarLong::onMotion),
    FXMAPFUNC(FX::SEL_MOUSEWHEEL, 0, FXScrollbarLong::onMouseWheel),
    FXMAPFUNC(FX::SEL_LEFTBUTTONPRESS, 0, FXScrollbarLong::onLeftBtnPress),
    FXMAPFUNC(FX::SEL_LEFTBUTTONRELEASE, 0, FXScrollbarLong::onBtnRelease),
    FXMAPFUNC(FX::SEL_MIDDLEBUTTONPRESS, 0, FXScrollbarLong::onMiddleBtnPress),
    FXMAPFUNC(FX::SEL_MIDDLEBUTTONRELEASE, 0, FXScrollbarLong::onBtnRelease),
    FXMAPFUNC(FX::SEL_RIGHTBUTTONPRESS, 0, FXScrollbarLong::onRightBtnPress),
    FXMAPFUNC(FX::SEL_RIGHTBUTTONRELEASE, 0, FXScrollbarLong::onBtnRelease),
    FXMAPFUNC(FX::SEL_UNGRABBED, 0, FXScrollbarLong::onUngrabbed),
    FXMAPFUNC(FX::SEL_TIMEOUT, FXScrollbarLong::ID_TIMEWHEEL, FXScrollbarLong::onTimeWheel),
    FXMAPFUNC(FX::SEL_TIMEOUT, FXScrollbarLong::ID_AUTOINC_LINE, FXScrollbarLong::onAutoIncLine),
    FXMAPFUNC(FX::SEL_TIMEOUT, FXScrollbarLong::ID_AUTODEC_LINE, FXScrollbarLong::onAutoDecLine),
    FXMAPFUNC(FX::SEL_TIMEOUT, FXScrollbarLong::ID_AUTOINC_PAGE, FXScrollbarLong::onAutoIncPage),
    FXMAPFUNC(FX::SEL_TIMEOUT, FXScrollbarLong::ID_AUTODEC_PAGE, FXScrollbarLong::onAutoDecPage),
    FXMAPFUNC(FX::SEL_TIMEOUT, FXScrollbarLong::ID_AUTOINC_PIX, FXScrollbarLong::onAutoIncPix),
    FXMAPFUNC(FX::SEL_TIMEOUT, FXScrollbarLong::ID_AUTODEC_PIX, FXScrollbarLong::onAutoDecPix),
    FXMAPFUNC(FX::SEL_CHORE, FXScrollbarLong::ID_AUTOINC_PAGE, FXScrollbarLong::onPageChore),
    FXMAPFUNC(FX::SEL_CHORE, FXScrollbarLong::ID_AUTODEC_PAGE, FXScrollbarLong::onPageChore),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXWindow::ID_SETVALUE, FXScrollbarLong::onCmdSetValue),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXWindow::ID_SETINTVALUE, FXScrollbarLong::onCmdSetValue),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXWindow::ID_GETINTVALUE, FXScrollbarLong::onCmdGetIntValue),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXWindow::ID_SETINTRANGE, FXScrollbarLong::onCmdSetIntRange),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXWindow::ID_GETINTRANGE, FXScrollbarLong::onCmdGetIntRange),
};

FXIMPLEMENT(FXScrollbarLong, FXScrollbarLongBase, FXScrollbarLongMap, ARRAYNUMBER(FXScrollbarLongMap))

namespace sa = scroll_arithmetic;

namespace {

// The classic look's thickness, when no look says otherwise.
constexpr FXint ClassicThickness = 15;
// The smooth wheel's tick.
constexpr FXuint WheelTickMs = 5;

// Held during a drag, any of these switches it to fine drag for the rest of the press; at press
// time they do so only on a vertical bar.
constexpr FXuint ModifierKeys = FX::SHIFTMASK | FX::CONTROLMASK | FX::ALTMASK;
// A wheel event arriving with any of these buttons held is ignored.
constexpr FXuint MouseButtons = FX::LEFTBUTTONMASK | FX::MIDDLEBUTTONMASK | FX::RIGHTBUTTONMASK;

struct ClassicColours {
  FX::FXColor back;
  FX::FXColor hilite;
  FX::FXColor shadow;
  FX::FXColor border;
};

// A button of the classic look: two-pixel bevel around a flat interior.
void drawButton(FXDCWindow& dc, FXint x, FXint y, FXint w, FXint h, bool sunken, const ClassicColours& c) {
  if (w <= 0 || h <= 0) return;
  dc.setForeground(c.back);
  dc.fillRectangle(x, y, w, h);
  if (w < 2 || h < 2) return;
  const FXint r = x + w - 1, b = y + h - 1;
  // Raised: highlight just inside the top and left edges, shadow just inside the bottom and right,
  // border on the outer bottom and right.
  if (!sunken) {
    dc.setForeground(c.hilite);
    dc.drawHLine(x + 1, r - 1, y + 1);
    dc.drawVLine(y + 1, b - 1, x + 1);
    dc.setForeground(c.shadow);
    dc.drawHLine(x + 1, r - 1, b - 1);
    dc.drawVLine(y + 1, b - 1, r - 1);
    dc.setForeground(c.border);
    dc.drawHLine(x, r, b);
    dc.drawVLine(y, b, r);
  } else {
    // Sunken reverses the bevel: border on the outer top and left, shadow just inside them,
    // highlight on the outer bottom and right.
    dc.setForeground(c.border);
    dc.drawHLine(x, r, y);
    dc.drawVLine(y, b, x);
    dc.setForeground(c.shadow);
    dc.drawHLine(x + 1, r - 1, y + 1);
    dc.drawVLine(y + 1, b - 1, x + 1);
    dc.setForeground(c.hilite);
    dc.drawHLine(x, r, b);
    dc.drawVLine(y, b, r);
  }
}

enum class Pointing { Up, Down, Left, Right };

// The triangle on an arrow button, pointing out of the scrollbar; drawn row
// by row so that it looks the same on every server.
void drawArrow(FXDCWindow& dc, FXint x, FXint y, FXint w, FXint h, Pointing dir, bool sunken, FX::FXColor colour) {
  // The base is the shorter side less 7, made odd so the tip is a single centre pixel. A 15x15
  // button gives base 8, made 9, half 4 and depth 5, so an Up arrow has rows 1, 3, 5, 7 and 9
  // pixels wide.
  FXint base = std::min(w, h) - 7;
  if (base < 1) return;
  if (base % 2 == 0) ++base;
  const FXint half = base / 2;
  const FXint depth = half + 1;
  // A sunken button moves its arrow one pixel right and down, so it looks pressed with the button.
  const FXint shift = sunken ? 1 : 0;
  dc.setForeground(colour);
  if (dir == Pointing::Up || dir == Pointing::Down) {
    // Centred in the button: for 15x15, left is x + 3 and top is y + 5.
    const FXint left = x + (w - base) / 2 + shift;
    const FXint top = y + (h - depth) / 2 + shift;
    for (FXint i = 0; i < depth; ++i) {
      const FXint spread = dir == Pointing::Up ? i : half - i;
      dc.drawHLine(left + half - spread, left + half + spread, top + i);
    }
  } else {
    const FXint top = y + (h - base) / 2 + shift;
    const FXint left = x + (w - depth) / 2 + shift;
    for (FXint i = 0; i < depth; ++i) {
      const FXint spread = dir == Pointing::Left ? i : half - i;
      dc.drawVLine(top + half - spread, top + half + spread, left + i);
    }
  }
}

// The opaque gray stipple mixes fore and back pixels. The fill style goes back to solid
// afterwards, so later fills, such as drawButton's, stay solid.
void fillStippled(FXDCWindow& dc, FXint x, FXint y, FXint w, FXint h, FX::FXColor fore, FX::FXColor back) {
  if (w <= 0 || h <= 0) return;
  dc.setFillStyle(FX::FILL_OPAQUESTIPPLED);
  dc.setStipple(FX::STIPPLE_GRAY);
  dc.setForeground(fore);
  dc.setBackground(back);
  dc.fillRectangle(x, y, w, h);
  dc.setFillStyle(FX::FILL_SOLID);
}

}  // namespace

// Shown and enabled only; the colours, range, page, line and position come from load.
FXScrollbarLong::FXScrollbarLong() { flags |= FLAG_SHOWN | FLAG_ENABLED; }

FXScrollbarLong::FXScrollbarLong(FX::FXComposite* parent, FX::FXObject* tgt, FX::FXSelector sel, FXuint opts, FXint x,
                                 FXint y, FXint w, FXint h)
    : FXScrollbarLongBase(parent, opts, x, y, w, h) {
  flags |= FLAG_SHOWN | FLAG_ENABLED;
  target = tgt;
  message = sel;
  FX::FXApp* app = getApp();
  // Classic colours from the application; only the classic drawing uses them.
  hiliteColor = app->getHiliteColor();
  shadowColor = app->getShadowColor();
  borderColor = app->getBorderColor();
  backColor = app->getBaseColor();
}

// Removes any pending timeout and idle task so the application does not deliver them to a
// destroyed object.
FXScrollbarLong::~FXScrollbarLong() {
  stopTimer();
  stopChore();
}

FXZPainter* FXScrollbarLong::lookPainter() const { return fxPainterOf(this); }

// The look's size replaces the classic 15 only when getScrollbarSize returns true. A horizontal
// bar's default length is two square buttons plus 8, e.g. 15 * 2 + 8 = 38.
FXint FXScrollbarLong::getDefaultWidth() {
  FXint size = ClassicThickness;
  FXint asked = ClassicThickness;
  if (FXZPainter* look = lookPainter(); look && look->getScrollbarSize(&asked)) size = asked;
  return isHorizontal() ? size * 2 + 8 : size;
}

FXint FXScrollbarLong::getDefaultHeight() {
  FXint size = ClassicThickness;
  FXint asked = ClassicThickness;
  if (FXZPainter* look = lookPainter(); look && look->getScrollbarSize(&asked)) size = asked;
  return isHorizontal() ? size : size * 2 + 8;
}

// A new width or height changes the trough, so the position is clamped and the thumb placed again
// for the new size.
void FXScrollbarLong::layout() {
  setPosition(pos);
  flags &= ~FLAG_DIRTY;
}

// A range of 0 or less becomes 1. An unchanged range returns before re-clamping. Otherwise setPage
// fits the page to the new range and re-clamps the position: with page 30, a new range of 20 makes
// the page 20.
void FXScrollbarLong::setRange(FXlong r) {
  if (r <= 0) r = 1;
  if (r == range) return;
  range = r;
  setPage(page);
}

void FXScrollbarLong::setPage(FXint p) {
  if (p <= 0) p = 1;
  // Here range is below p, so it fits in an FXint.
  if (p > range) p = static_cast<FXint>(range);
  page = p;
  // Also when the page stays: a new range moves the end the position must
  // stay before.
  setPosition(pos);
}

void FXScrollbarLong::setLine(FXint l) { line = l <= 0 ? 1 : l; }

void FXScrollbarLong::setPosition(FXlong p) {
  pos = sa::clampPosition(p, range, page);
  // The thumb is placed again even when the position stays, so that a new
  // size (layout) or the end of a drag puts it where the position says.
  placeThumb();
}

// The thumb's size comes from page, trough and range, and its start from the position as well.
// When neither changes, nothing is repainted. Otherwise the union of the old and new extents is
// repainted.
void FXScrollbarLong::placeThumb() {
  const FXint t = trough();
  const FXint size = sa::thumbSize(page, t, range);
  const FXlong start = sa::thumbPosition(breadth(), t, size, pos, range, page);
  if (size == thumbsize && start == thumbpos) return;
  repaintSpan(thumbpos, thumbpos + thumbsize, start, start + size);
  thumbsize = size;
  thumbpos = start;
}

// One update rectangle across the full breadth covers both spans, clipped to the bar. An old thumb
// at 20..40 and a new one at 35..55 repaint 20..55. An empty union repaints nothing.
void FXScrollbarLong::repaintSpan(FXlong from0, FXlong to0, FXlong from1, FXlong to1) {
  const FXlong from = std::max<FXlong>(0, std::min(from0, from1));
  const FXlong to = std::min<FXlong>(length(), std::max(to0, to1));
  if (to <= from) return;
  const FXint a = static_cast<FXint>(from), n = static_cast<FXint>(to - from);
  if (isHorizontal())
    update(a, 0, n, height);
  else
    update(0, a, width, n);
}

// Only the start changes and the size stays. The clamp keeps the thumb between the arrow buttons.
// The position is left alone; the callers derive it from the new start.
void FXScrollbarLong::moveThumbTo(FXlong tp) {
  const FXlong start = sa::clampThumbPosition(tp, breadth(), length(), thumbsize);
  if (start == thumbpos) return;
  repaintSpan(thumbpos, thumbpos + thumbsize, start, start + thumbsize);
  thumbpos = start;
}

// One timer slot: starting any id first removes whichever timeout was pending.
void FXScrollbarLong::startTimer(FXuint id, FXuint ms) {
  stopTimer();
  timer = id;
  getApp()->addTimeout(this, id, ms);
}

void FXScrollbarLong::stopTimer() {
  if (timer) getApp()->removeTimeout(this, timer);
  timer = 0;
}

void FXScrollbarLong::stopChore() {
  if (chore) getApp()->removeChore(this, chore);
  chore = 0;
}

// The payload points at pos, an FXlong, so the target must read a 64-bit value.
void FXScrollbarLong::notifyChanged() {
  if (target) target->tryHandle(this, FXSEL(FX::SEL_CHANGED, message), &pos);
}

// Grabbing first makes the release reach this bar even when the pointer leaves it. If the target
// handles the press message itself, the caller stops there and picks no mode.
bool FXScrollbarLong::beginPress(FX::FXSelector sel, void* ptr) {
  grab();
  stopTimer();
  return target && target->tryHandle(this, FXSEL(FXSELTYPE(sel), message), ptr);
}

// The full update shows the newly pressed part sunken. No SEL_CHANGED is sent when the clamped
// target equals the position, as for a thumb press or a step at an end. FLAG_CHANGED tells the
// release to send SEL_COMMAND.
void FXScrollbarLong::finishPress(FXlong wanted) {
  update();
  wanted = sa::clampPosition(wanted, range, page);
  if (wanted == pos) return;
  setPosition(wanted);
  notifyChanged();
  flags |= FLAG_CHANGED;
}

long FXScrollbarLong::onLeftBtnPress(FX::FXObject*, FX::FXSelector sel, void* ptr) {
  if (!isEnabled() || !ptr) return 0;
  if (beginPress(sel, ptr)) return 1;
  // Cleared so the target's GUI updates do not reset the position while the press lasts; endPress
  // sets it again.
  flags &= ~FLAG_UPDATE;
  const auto* ev = static_cast<const FX::FXEvent*>(ptr);
  const FXint c = along(ev);
  const FX::FXApp* app = getApp();
  FXlong wanted = pos;
  // The first breadth pixels are the decrement arrow and the last breadth pixels the increment
  // arrow. On a 15-wide, 200-high vertical bar, c below 15 is the up arrow and c from 185 the down
  // arrow.
  if (c < breadth()) {
    mode = MODE_DEC_LINE;
    startTimer(ID_AUTODEC_LINE, app->getScrollDelay());
    wanted = pos - line;
  } else if (c >= length() - breadth()) {
    mode = MODE_INC_LINE;
    startTimer(ID_AUTOINC_LINE, app->getScrollDelay());
    wanted = pos + line;
  } else if (thumbpos <= c && c < thumbpos + thumbsize) {
    mode = (!isHorizontal() && (ev->state & ModifierKeys)) ? MODE_FINE_DRAG : MODE_DRAG;
    // The pointer's offset into the thumb, so the thumb keeps its grip as onMotion moves it.
    dragpoint = c - thumbpos;
    flags |= FLAG_PRESSED;
  } else {
    const bool after = c >= thumbpos + thumbsize;
    const FXuint id = after ? ID_AUTOINC_PAGE : ID_AUTODEC_PAGE;
    mode = after ? MODE_INC_PAGE : MODE_DEC_PAGE;
    startTimer(id, app->getScrollDelay());
    wanted = after ? pos + page : pos - page;
    if (!isHorizontal()) {
      // Vertical paging also queues an idle task, so the first repeat waits until the view has
      // caught up, as pageRepeat does for later ones.
      stopChore();
      chore = id;
      getApp()->addChore(this, id);
      choreMessage = FXSEL(FX::SEL_TIMEOUT, id);
    }
  }
  finishPress(wanted);
  return 1;
}

long FXScrollbarLong::onMiddleBtnPress(FX::FXObject*, FX::FXSelector sel, void* ptr) {
  if (!isEnabled() || !ptr) return 0;
  if (beginPress(sel, ptr)) return 1;
  flags &= ~FLAG_UPDATE;
  const auto* ev = static_cast<const FX::FXEvent*>(ptr);
  // The thumb is centred on the pointer, and a drag that follows keeps it centred.
  dragpoint = thumbsize / 2;
  mode = MODE_DRAG;
  flags |= FLAG_PRESSED;
  moveThumbTo(along(ev) - thumbsize / 2);
  // Travel is how far the thumb can move; thumbpos - breadth is its offset past the decrement
  // arrow.
  const FXint travel = trough() - thumbsize;
  const FXlong wanted = sa::positionForThumb(thumbpos - breadth(), travel, range, page, false);
  // pos is set directly rather than through setPosition, so the thumb stays where the pointer put
  // it until endPress.
  if (wanted != pos) {
    pos = wanted;
    notifyChanged();
    flags |= FLAG_CHANGED;
  }
  return 1;
}

long FXScrollbarLong::onRightBtnPress(FX::FXObject*, FX::FXSelector sel, void* ptr) {
  if (!isEnabled() || !ptr) return 0;
  if (beginPress(sel, ptr)) return 1;
  flags &= ~FLAG_UPDATE;
  const auto* ev = static_cast<const FX::FXEvent*>(ptr);
  const FXint c = along(ev);
  const FX::FXApp* app = getApp();
  FXlong wanted = pos;
  if (c < breadth()) {
    mode = MODE_DEC_LINE;
    startTimer(ID_AUTODEC_PIX, app->getScrollDelay());
    wanted = pos - 1;
  } else if (c >= length() - breadth()) {
    mode = MODE_INC_LINE;
    startTimer(ID_AUTOINC_PIX, app->getScrollDelay());
    wanted = pos + 1;
  } else if (thumbpos <= c && c < thumbpos + thumbsize) {
    mode = MODE_FINE_DRAG;
    dragpoint = c;
    flags |= FLAG_PRESSED;
  } else if (c >= thumbpos + thumbsize) {
    mode = MODE_INC_PAGE;
    startTimer(ID_AUTOINC_LINE, app->getScrollDelay());
    wanted = pos + line;
  } else {
    mode = MODE_DEC_PAGE;
    startTimer(ID_AUTODEC_LINE, app->getScrollDelay());
    wanted = pos - line;
  }
  finishPress(wanted);
  return 1;
}

long FXScrollbarLong::onMotion(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (!isEnabled() || !(flags & FLAG_PRESSED) || !ptr) return 0;
  const auto* ev = static_cast<const FX::FXEvent*>(ptr);
  // Once set, fine drag lasts until the press ends, even if the keys are let go.
  if (ev->state & ModifierKeys) mode = MODE_FINE_DRAG;
  FXlong wanted = pos;
  // A plain drag moves the thumb with the pointer and derives the position from it. pos is
  // assigned without placing the thumb, so the thumb follows the pointer freely until endPress.
  if (mode == MODE_DRAG) {
    moveThumbTo(static_cast<FXlong>(along(ev)) - dragpoint);
    const FXint travel = trough() - thumbsize;
    wanted = sa::positionForThumb(thumbpos - breadth(), travel, range, page, true);
  } else if (mode == MODE_FINE_DRAG) {
    // One position per pixel moved: a pointer 3 pixels further along adds 3. Here setPosition
    // places the thumb, because it no longer follows the pointer.
    wanted = pos + (along(ev) - previousAlong(ev));
  } else {
    return 0;
  }
  wanted = sa::clampPosition(wanted, range, page);
  if (wanted == pos) return 0;
  if (mode == MODE_FINE_DRAG)
    setPosition(wanted);
  else
    pos = wanted;
  notifyChanged();
  flags |= FLAG_CHANGED;
  return 1;
}

// setPosition snaps a freely dragged thumb back to the place the position gives. The full update
// redraws the sunken parts raised.
void FXScrollbarLong::endPress() {
  flags &= ~static_cast<FXuint>(FLAG_PRESSED | FLAG_CHANGED);
  flags |= FLAG_UPDATE;
  dragpoint = 0;
  mode = MODE_NONE;
  setPosition(pos);
  update();
  stopTimer();
  stopChore();
}

long FXScrollbarLong::onBtnRelease(FX::FXObject*, FX::FXSelector sel, void* ptr) {
  if (!isEnabled()) return 0;
  // Read before endPress clears FLAG_CHANGED.
  const bool moved = (flags & FLAG_CHANGED) != 0;
  ungrab();
  endPress();
  if (target && target->tryHandle(this, FXSEL(FXSELTYPE(sel), message), ptr)) return 1;
  // If the target does not take the release itself, SEL_COMMAND is sent only when the press moved
  // the position.
  if (moved && target) target->tryHandle(this, FXSEL(FX::SEL_COMMAND, message), &pos);
  return 1;
}

long FXScrollbarLong::onUngrabbed(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  FXScrollbarLongBase::onUngrabbed(sender, sel, ptr);
  // A grab lost without a release resets the press but sends no SEL_COMMAND.
  endPress();
  return 1;
}

long FXScrollbarLong::repeatStep(FXuint id, FXlong delta, bool rearm) {
  // The timeout that brought this step is used up, so its slot is marked empty first.
  timer = 0;
  const FXlong wanted = sa::clampPosition(pos + delta, range, page);
  // Once the clamped target reaches the end in the step's direction, the timer is not re-armed, so
  // a held arrow stops there.
  const bool atEnd = delta > 0 ? wanted >= sa::lastPosition(range, page) : wanted <= 0;
  if (rearm && !atEnd) startTimer(id, getApp()->getScrollSpeed());
  if (wanted == pos) return 0;
  setPosition(wanted);
  notifyChanged();
  flags |= FLAG_CHANGED;
  return 1;
}

long FXScrollbarLong::onAutoIncLine(FX::FXObject*, FX::FXSelector, void*) {
  return repeatStep(ID_AUTOINC_LINE, line, true);
}

long FXScrollbarLong::onAutoDecLine(FX::FXObject*, FX::FXSelector, void*) {
  return repeatStep(ID_AUTODEC_LINE, -static_cast<FXlong>(line), true);
}

long FXScrollbarLong::onAutoIncPix(FX::FXObject*, FX::FXSelector, void*) { return repeatStep(ID_AUTOINC_PIX, 1, true); }

long FXScrollbarLong::onAutoDecPix(FX::FXObject*, FX::FXSelector, void*) {
  return repeatStep(ID_AUTODEC_PIX, -1, true);
}

long FXScrollbarLong::pageRepeat(FXuint id, FXlong delta) {
  // While the last step's idle task waits, the view has not caught up with
  // it: the next step waits for that idle moment instead of a timer.
  const bool caughtUp = chore == 0;
  const long moved = repeatStep(id, delta, caughtUp);
  // A new idle task is queued only when the step re-armed the timer; at an end no timer is pending
  // and paging stops.
  if (caughtUp && timer) {
    chore = id;
    getApp()->addChore(this, id);
    choreMessage = FXSEL(FX::SEL_TIMEOUT, id);
  }
  return moved;
}

long FXScrollbarLong::onAutoIncPage(FX::FXObject*, FX::FXSelector, void*) { return pageRepeat(ID_AUTOINC_PAGE, page); }

long FXScrollbarLong::onAutoDecPage(FX::FXObject*, FX::FXSelector, void*) {
  return pageRepeat(ID_AUTODEC_PAGE, -static_cast<FXlong>(page));
}

long FXScrollbarLong::onPageChore(FX::FXObject*, FX::FXSelector, void*) {
  chore = 0;
  // The page timeout is re-sent only when the timer fired earlier and skipped re-arming while this
  // idle task waited. A timer still pending carries on by itself.
  if (!timer && choreMessage) handle(this, choreMessage, nullptr);
  return 1;
}

long FXScrollbarLong::onMouseWheel(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (!isEnabled() || !ptr) return 0;
  const auto* ev = static_cast<const FX::FXEvent*>(ptr);
  // Checked before anything changes, so that a wheel turned while a button
  // is held leaves that button's repeat and drag alone.
  if (static_cast<FXuint>(ev->state) & MouseButtons) return 0;
  // A notch during a glide starts from the glide's target, not the current position, so notches
  // add up.
  const bool gliding = timer == ID_TIMEWHEEL;
  stopTimer();
  const FXint step = sa::wheelNotchStep(static_cast<FXuint>(ev->state), page, line, getApp()->getWheelLines());
  const FXlong from = dragpoint ? dragpoint : pos;
  const FXlong wanted = sa::wheelTarget(from, step, ev->code, range, page);
  if (wanted == pos) {
    dragpoint = 0;
    // A glide turned back to where it stands ends as every glide does.
    if (gliding && target) target->tryHandle(this, FXSEL(FX::SEL_COMMAND, message), &pos);
    return 1;
  }
  // During a glide, dragpoint holds the target and wheelStep the move per 5 ms tick.
  dragpoint = wanted;
  wheelStep = sa::wheelTick(wanted, pos);
  startTimer(ID_TIMEWHEEL, WheelTickMs);
  return 1;
}

long FXScrollbarLong::onTimeWheel(FX::FXObject*, FX::FXSelector, void*) {
  timer = 0;
  // A range made smaller meanwhile must not leave a target the position
  // can never reach.
  dragpoint = sa::clampPosition(dragpoint, range, page);
  // The tick that reaches the target sets the position exactly to it and ends the glide with
  // SEL_COMMAND. Other ticks step, send SEL_CHANGED and re-arm.
  if (sa::wheelTickArrives(pos, wheelStep, dragpoint)) {
    setPosition(dragpoint);
    dragpoint = 0;
    if (target) target->tryHandle(this, FXSEL(FX::SEL_COMMAND, message), &pos);
    return 1;
  }
  setPosition(pos + wheelStep);
  notifyChanged();
  startTimer(ID_TIMEWHEEL, WheelTickMs);
  return 1;
}

long FXScrollbarLong::onEnter(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  FXScrollbarLongBase::onEnter(sender, sel, ptr);
  // Hover repaints happen only when the look asks for them; the classic drawing does not change on
  // hover.
  if (FXZPainter* look = lookPainter(); isEnabled() && look && look->wantsHoverRepaint(0)) update();
  return 1;
}

long FXScrollbarLong::onLeave(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  FXScrollbarLongBase::onLeave(sender, sel, ptr);
  if (FXZPainter* look = lookPainter(); isEnabled() && look && look->wantsHoverRepaint(0)) update();
  return 1;
}

long FXScrollbarLong::onCmdSetValue(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (!ptr) return 0;
  // Both set-value messages read an FXlong, so the sender must pass a 64-bit value.
  setPosition(*static_cast<const FXlong*>(ptr));
  return 1;
}

long FXScrollbarLong::onCmdGetIntValue(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (!ptr) return 0;
  *static_cast<FXlong*>(ptr) = pos;
  return 1;
}

long FXScrollbarLong::onCmdSetIntRange(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (!ptr) return 0;
  // The payload is two FXlongs and only the second, the range's upper end, is used. The lower end
  // is 0, as onCmdGetIntRange reports.
  setRange(static_cast<const FXlong*>(ptr)[1]);
  return 1;
}

long FXScrollbarLong::onCmdGetIntRange(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (!ptr) return 0;
  static_cast<FXlong*>(ptr)[0] = 0;
  static_cast<FXlong*>(ptr)[1] = range;
  return 1;
}

void FXScrollbarLong::paint(FXDCWindow* dc, const FX::FXRectangle&) {
  // When the look draws the bar and returns true, the classic drawing is skipped.
  if (FXZPainter* look = lookPainter();
      look && look->drawScrollbar(dc, this, mode, thumbsize, static_cast<FXint>(thumbpos)))
    return;

  const ClassicColours colours{backColor, hiliteColor, shadowColor, borderColor};
  const bool horizontal = isHorizontal();
  const FXint b = breadth(), len = length(), t = trough();
  // A span along the length, across the full breadth.
  auto fillSpan = [&](FXlong from, FXlong to, FX::FXColor fore, FX::FXColor back) {
    const FXint a = static_cast<FXint>(from), n = static_cast<FXint>(to - from);
    if (horizontal)
      fillStippled(*dc, a, 0, n, b, fore, back);
    else
      fillStippled(*dc, 0, a, b, n, fore, back);
  };

  // The thumb is drawn only while it is shorter than the trough; otherwise the whole trough is
  // plain stipple with no thumb.
  if (thumbsize < t) {
    const FXint tp = static_cast<FXint>(thumbpos);
    if (horizontal)
      drawButton(*dc, tp, 0, thumbsize, b, false, colours);
    else
      drawButton(*dc, 0, tp, b, thumbsize, false, colours);
    // The trough side being paged toward darkens: the stipple mixes back and shadow instead of
    // highlight and back.
    const bool pagingBack = (mode & MODE_DEC_PAGE) != 0;
    const bool pagingOn = (mode & MODE_INC_PAGE) != 0;
    fillSpan(b, thumbpos, pagingBack ? backColor : hiliteColor, pagingBack ? shadowColor : backColor);
    fillSpan(thumbpos + thumbsize, len - b, pagingOn ? backColor : hiliteColor, pagingOn ? shadowColor : backColor);
  } else {
    fillSpan(b, len - b, hiliteColor, backColor);
  }

  // Both line modes also come from the right button's single-position steps, so those show the
  // arrow sunken too.
  const bool incSunken = (mode & MODE_INC_LINE) != 0;
  const bool decSunken = (mode & MODE_DEC_LINE) != 0;
  if (horizontal) {
    drawButton(*dc, 0, 0, b, b, decSunken, colours);
    drawArrow(*dc, 0, 0, b, b, Pointing::Left, decSunken, borderColor);
    drawButton(*dc, len - b, 0, b, b, incSunken, colours);
    drawArrow(*dc, len - b, 0, b, b, Pointing::Right, incSunken, borderColor);
  } else {
    drawButton(*dc, 0, 0, b, b, decSunken, colours);
    drawArrow(*dc, 0, 0, b, b, Pointing::Up, decSunken, borderColor);
    drawButton(*dc, 0, len - b, b, b, incSunken, colours);
    drawArrow(*dc, 0, len - b, b, b, Pointing::Down, incSunken, borderColor);
  }
}

void FXScrollbarLong::save(FX::FXStream& store) const {
  FXScrollbarLongBase::save(store);
  // load reads these in the same order: colours, then range, page, line and position.
  store << hiliteColor << shadowColor << borderColor;
  store << range << page << line << pos;
}

void FXScrollbarLong::load(FX::FXStream& store) {
  FXScrollbarLongBase::load(store);
  store >> hiliteColor >> shadowColor >> borderColor;
  store >> range >> page >> line >> pos;
  // What a stream holds is kept within the bounds every setter keeps.
  if (range <= 0) range = 1;
  setLine(line);
  setPage(page);
}
