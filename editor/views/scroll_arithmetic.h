// The arithmetic of the 64-bit scrollbar and scroll area, apart from any
// window: thumb size and place, the position a dragged thumb stands for, the
// smooth wheel's steps, autoscroll steps and which scrollbars a scroll area
// needs.  Positions run from 0 to range - page; thumb coordinates are pixels
// along the scrollbar's length, arrow buttons included.
//
// A whole disk's content is about 2^41 pixels tall, and the products below
// of a position with a pixel count reach 2^56 and more; they are taken in
// 128 bits so that no range an FXlong can hold wraps.
#pragma once

#include "platform/fxtypes.h"

namespace scroll_arithmetic {

// The smallest thumb, so that it stays visible and can be grabbed.
inline constexpr FXint MinThumbSize = 8;

// The largest position: range - page, or 0 when the page covers the range.
FXlong lastPosition(FXlong range, FXint page);

// `p` kept between 0 and lastPosition.
FXlong clampPosition(FXlong p, FXlong range, FXint page);

// The thumb's length on a trough of `trough` pixels: the page's share of it,
// at least MinThumbSize.
FXint thumbSize(FXint page, FXint trough, FXlong range);

// Where the thumb starts: right after the near arrow button (`breadth`
// pixels) when the page covers the range, else that far into its travel
// (trough - thumb size) that `pos` is into the range's.
FXlong thumbPosition(FXint breadth, FXint trough, FXint thumb, FXlong pos, FXlong range, FXint page);

// A thumb start kept between the two arrow buttons of a scrollbar `length`
// long; when the thumb is longer than the trough it starts after the near
// button.
FXlong clampThumbPosition(FXlong thumbPos, FXint breadth, FXint length, FXint thumb);

// The position a thumb `offset` pixels into its `travel` stands for:
// rounded to the nearest while dragging, truncated when the thumb jumps to
// the pointer.  0 when the thumb cannot travel.
FXlong positionForThumb(FXlong offset, FXint travel, FXlong range, FXint page, bool rounded);

// The change of position per wheel notch: 1 with Alt, a page with Control,
// else `wheelLines` lines but never more than a page.
FXint wheelNotchStep(FXuint state, FXint page, FXint line, FXint wheelLines);

// The wheel's target after a notch of `delta` (120 per notch, positive when
// turned away from the user, which scrolls back), clamped to the range.
FXlong wheelTarget(FXlong from, FXint step, FXint delta, FXlong range, FXint page);

// One tick of the smooth wheel from `pos` toward `target`: the whole way
// when it is 16 or less, else a sixteenth of it; never 0 while they differ.
FXint wheelTick(FXlong target, FXlong pos);

// Whether a tick of `step` from `pos` reaches or passes `target`.
bool wheelTickArrives(FXlong pos, FXint step, FXlong target);

// The autoscroll step along one axis for a pointer at `c` of a viewport
// `extent` long: toward the content before it within 10 pixels of the near
// edge (positive), after it within 10 pixels of the far edge (negative).
FXint autoScrollDelta(FXint c, FXint extent);

// The speed-up of the inside-only autoscroll for a step of `magnitude`
// pixels; steps beyond the table's end take its last entry.
FXint autoScrollAcceleration(FXint magnitude);

// The scroll area's options that decide its scrollbars.
struct ScrollOptions {
  bool horizontalAlways = false;
  bool horizontalNever = false;
  bool verticalAlways = false;
  bool verticalNever = false;
};

// What a scroll area lays out: the scrollbars' thicknesses (0: hidden),
// the viewport left beside them and the content size the scrollbars range
// over (never less than the viewport).
struct ScrollLayout {
  FXint horizontalHeight = 0;
  FXint verticalWidth = 0;
  FXint viewportWidth = 1;
  FXint viewportHeight = 1;
  FXint contentWidth = 1;
  FXlong contentHeight = 1;
};

// `hbar` and `vbar` are the scrollbars' default thicknesses.  Showing one
// scrollbar narrows the viewport, which can make the other one needed, so
// the horizontal test is made again once the vertical one is decided.
ScrollLayout layoutScrollbars(const ScrollOptions& options, FXint viewportWidth, FXint viewportHeight,
                              FXint contentWidth, FXlong contentHeight, FXint hbar, FXint vbar);

}  // namespace scroll_arithmetic
