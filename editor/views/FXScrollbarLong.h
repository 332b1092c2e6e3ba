// A scrollbar whose range and position are 64-bit, so that a view over a
// whole disk can reach every pixel row of it.  It behaves as the toolkit's
// scrollbar (arrow buttons, paging in the trough, dragging the thumb,
// auto-repeat, SEL_CHANGED while the position moves and SEL_COMMAND at the
// end of a press), with three differences:
// - the wheel glides: a notch sets a target that 5 ms ticks approach in at
//   most about 16 steps, and notches during the glide move the same target;
// - holding the mouse in the trough pages only as fast as the event loop
//   gets idle, so that slow repaints of the view do not queue up pages;
// - it draws through the look and falls back to the classic drawing.
//
// Mouse buttons: left pages, steps lines on the arrows and drags the thumb
// (Shift, Control or Alt on a vertical bar: fine drag, one position per
// pixel moved); middle makes the thumb jump to the pointer; right steps
// single positions on the arrows, lines in the trough, and drags finely.
#pragma once

#include "platform/look/FXScrollbar.h"
#include "platform/look/FXZWindow.h"

#include <fx.h>

class FXZPainter;

using FXScrollbarLongBase = FXZWindow<FX::FXWindow>;

class FXScrollbarLong : public FXScrollbarLongBase {
  FXDECLARE(FXScrollbarLong)
 public:
  enum {
    ID_TIMEWHEEL = FX::FXWindow::ID_LAST,  // one tick of the gliding wheel
    ID_AUTOINC_LINE,                       // repeats while an arrow or the trough is held
    ID_AUTODEC_LINE,
    ID_AUTOINC_PAGE,  // timer and idle task
    ID_AUTODEC_PAGE,
    ID_AUTOINC_PIX,
    ID_AUTODEC_PIX,
    ID_LAST,
  };

  // What the pressed button is doing: the pressed part's bits, as the look
  // is told them for every scrollbar.
  enum : FXuchar {
    MODE_NONE = 0,
    MODE_INC_LINE = SCROLLBAR_MODE_INC,
    MODE_DEC_LINE = SCROLLBAR_MODE_DEC,
    MODE_INC_PAGE = SCROLLBAR_MODE_PAGE_INC,
    MODE_DEC_PAGE = SCROLLBAR_MODE_PAGE_DEC,
    MODE_DRAG = SCROLLBAR_MODE_DRAG,
    MODE_FINE_DRAG = SCROLLBAR_MODE_FINE_DRAG,
  };

  // opts: FX::SCROLLBAR_HORIZONTAL, else vertical, with the layout hints.
  FXScrollbarLong(FX::FXComposite* parent, FX::FXObject* target = nullptr, FX::FXSelector sel = 0,
                  FXuint opts = FX::SCROLLBAR_VERTICAL, FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0);
  ~FXScrollbarLong() override;

  FXint getDefaultWidth() override;
  FXint getDefaultHeight() override;
  void layout() override;

  // At least 1; the page and the position are kept within it.
  void setRange(FXlong r);
  FXlong getRange() const { return range; }
  // Between 1 and the range; the position is kept within range - page.
  void setPage(FXint p);
  FXint getPage() const { return page; }
  // At least 1.
  void setLine(FXint l);
  FXint getLine() const { return line; }
  // Clamped to 0 .. range - page; the thumb follows.
  void setPosition(FXlong p);
  FXlong getPosition() const { return pos; }

  bool isHorizontal() const { return (options & FX::SCROLLBAR_HORIZONTAL) != 0; }
  FXuint getScrollbarStyle() const { return options & FX::SCROLLBAR_HORIZONTAL; }
  // Thumb length and start along the scrollbar, and the pressed part.
  FXint getThumbSize() const { return thumbsize; }
  FXlong getThumbPosition() const { return thumbpos; }
  FXuint getMode() const { return mode; }

  FX::FXColor getHiliteColor() const { return hiliteColor; }
  FX::FXColor getShadowColor() const { return shadowColor; }
  FX::FXColor getBorderColor() const { return borderColor; }

  // Classic drawing, after asking the look.
  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;

  void save(FX::FXStream& store) const override;
  void load(FX::FXStream& store) override;

  long onEnter(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onLeave(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onMotion(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onMouseWheel(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onLeftBtnPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onMiddleBtnPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onRightBtnPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onBtnRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUngrabbed(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onTimeWheel(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onAutoIncLine(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onAutoDecLine(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onAutoIncPage(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onAutoDecPage(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onAutoIncPix(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onAutoDecPix(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onPageChore(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdSetValue(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdGetIntValue(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdSetIntRange(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdGetIntRange(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  // For loading: save and load fill in the rest.
  FXScrollbarLong();

  // The look this scrollbar draws and sizes itself with: the
  // application's.
  virtual FXZPainter* lookPainter() const;

 private:
  FXint length() const { return isHorizontal() ? width : height; }
  FXint breadth() const { return isHorizontal() ? height : width; }
  FXint trough() const { return length() - 2 * breadth(); }
  // The pointer's coordinate along the length.
  FXint along(const FX::FXEvent* ev) const { return isHorizontal() ? ev->win_x : ev->win_y; }
  FXint previousAlong(const FX::FXEvent* ev) const { return isHorizontal() ? ev->last_x : ev->last_y; }

  // Thumb size and start for the current position and size, repainting
  // what they swept.
  void placeThumb();
  // Repaints the thumb's old and new extents along the full breadth.
  void repaintSpan(FXlong from0, FXlong to0, FXlong from1, FXlong to1);
  // A new thumb start during a drag or a jump.
  void moveThumbTo(FXlong tp);
  // Shared by the three presses: grab, drop a pending timer and offer the
  // press to the target.  True when the target took it.
  bool beginPress(FX::FXSelector sel, void* ptr);
  // After a press decided its mode: repaint, move to `target`, tell.
  void finishPress(FXlong target);
  void startTimer(FXuint id, FXuint ms);
  void stopTimer();
  void stopChore();
  // Ends a press or the grab: state back to idle, the thumb to the position.
  void endPress();
  // One repeat step of `delta`; re-armed (when `rearm`) while the end in
  // that direction is not reached.
  long repeatStep(FXuint id, FXlong delta, bool rearm);
  // The position changed during an interaction: SEL_CHANGED to the target.
  void notifyChanged();
  long pageRepeat(FXuint id, FXlong delta);

  FXlong range = 100;
  FXint page = 1;
  FXint line = 1;
  FXlong pos = 0;
  FXint thumbsize = 8;
  FXlong thumbpos = 15;
  FX::FXColor hiliteColor = 0;
  FX::FXColor shadowColor = 0;
  FX::FXColor borderColor = 0;
  // Timers and idle tasks are known by their message id (0: none pending).
  FXuint timer = 0;
  FXuint chore = 0;
  FX::FXSelector choreMessage = 0;
  // Thumb drag: the pointer's offset into the thumb; gliding wheel: its
  // target; else 0.
  FXlong dragpoint = 0;
  FXint wheelStep = 0;
  FXuchar mode = MODE_NONE;
};
