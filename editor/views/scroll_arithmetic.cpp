/*
 * Pure functions on scroll positions and pixel sizes. They turn a position into a thumb place and
 * a thumb place back into a position. They step the smooth wheel toward a clamped target, measure
 * autoscroll steps near a viewport's edges and choose which scrollbars a scroll area shows. No
 * state is kept: callers pass range, page and sizes on each call.
 */
#include "editor/views/scroll_arithmetic.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include <fxdefs.h>

namespace scroll_arithmetic {

namespace {

using Wide = __int128;

// Pixels from either edge within which autoScrollDelta gives a nonzero step.
constexpr FXint AutoScrollMargin = 10;

// How much faster the inside-only autoscroll goes the closer the pointer
// is to the edge.
constexpr FXint AutoScrollSpeedUp[] = {1, 1, 1, 2, 3, 4, 6, 7, 8, 16, 32};
// The table's last index, 10 for eleven entries; larger magnitudes are clamped to it.
constexpr FXint AutoScrollSpeedUpLast = static_cast<FXint>(std::size(AutoScrollSpeedUp)) - 1;

// Smooth wheel: a target farther than this is reached in about this many
// ticks.
constexpr FXlong WheelTicks = 16;

}  // namespace

FXlong lastPosition(FXlong range, FXint page) {
  // For range 1000 and page 300 this gives 700; a page at least as large as the range gives 0
  // rather than a negative position.
  const FXlong last = range - page;
  return last > 0 ? last : 0;
}

FXlong clampPosition(FXlong p, FXlong range, FXint page) { return std::clamp<FXlong>(p, 0, lastPosition(range, page)); }

FXint thumbSize(FXint page, FXint trough, FXlong range) {
  // An empty range has no share to take, so the smallest thumb is used.
  if (range <= 0) return MinThumbSize;
  // For page 300, trough 200 and range 1000 this gives 60; page 30 would give 6, which is raised
  // to MinThumbSize.
  const FXlong size = static_cast<FXlong>(page) * trough / range;
  return size < MinThumbSize ? MinThumbSize : static_cast<FXint>(size);
}

FXlong thumbPosition(FXint breadth, FXint trough, FXint thumb, FXlong pos, FXlong range, FXint page) {
  // When the page covers the whole range there is no travel, so the thumb sits at the start of the
  // trough.
  if (range <= page) return breadth;
  const Wide travel = static_cast<Wide>(trough) - thumb;
  // For breadth 16, trough 200, thumb 60, pos 350, range 1000 and page 300: 140 * 350 / 700 = 70,
  // so the thumb starts at 86.
  return breadth + static_cast<FXlong>(travel * pos / (range - page));
}

FXlong clampThumbPosition(FXlong thumbPos, FXint breadth, FXint length, FXint thumb) {
  const FXlong farthest = static_cast<FXlong>(length) - breadth - thumb;
  // For length 232, breadth 16 and thumb 60, farthest is 156: 200 becomes 156 and -5 becomes 16.
  return std::max<FXlong>(breadth, std::min(thumbPos, farthest));
}

FXlong positionForThumb(FXlong offset, FXint travel, FXlong range, FXint page, bool rounded) {
  if (travel <= 0) return 0;
  // For offset 70, travel 140, range 1000 and page 300, span is 49000, giving 350; adding half the
  // travel before dividing rounds to nearest.
  const Wide span = static_cast<Wide>(range - page) * offset;
  const Wide p = rounded ? (span + travel / 2) / travel : span / travel;
  // The quotient is clamped into FXlong's range before narrowing, then into 0..lastPosition.
  return clampPosition(static_cast<FXlong>(std::clamp<Wide>(p, 0, std::numeric_limits<FXlong>::max())), range, page);
}

FXint wheelNotchStep(FXuint state, FXint page, FXint line, FXint wheelLines) {
  if (state & FX::ALTMASK) return 1;
  if (state & FX::CONTROLMASK) return page;
  // Taken in FXlong so that wheelLines times line cannot overflow before it is capped at page; 3
  // lines of 20 pixels with page 300 gives 60.
  const FXlong lines = static_cast<FXlong>(wheelLines) * line;
  return static_cast<FXint>(std::min<FXlong>(lines, page));
}

FXlong wheelTarget(FXlong from, FXint step, FXint delta, FXlong range, FXint page) {
  // delta counts 120ths of a notch: step 60 with delta 240 moves 120, and delta 60 moves 30.
  // Subtracting makes a positive delta scroll back toward 0.
  const FXlong move = static_cast<FXlong>(step) * delta / 120;
  return clampPosition(from - move, range, page);
}

FXint wheelTick(FXlong target, FXlong pos) {
  FXlong step = target - pos;
  // 100 pixels away gives a tick of 6, while 10 pixels gives the whole 10. Any value above 16
  // divided by 16 is at least 1, so the tick is 0 only when pos equals target.
  if (step > WheelTicks || step < -WheelTicks) step /= WheelTicks;
  // A tick is a pixel count; a longer way takes more ticks.
  return static_cast<FXint>(
      std::clamp<FXlong>(step, -std::numeric_limits<FXint>::max(), std::numeric_limits<FXint>::max()));
}

bool wheelTickArrives(FXlong pos, FXint step, FXlong target) {
  // Summed in 128 bits so that pos plus step cannot overflow near the end of FXlong.
  const Wide next = static_cast<Wide>(pos) + step;
  // A zero step counts as arriving only when pos is already at or past target.
  return step >= 0 ? next >= target : next <= target;
}

FXint autoScrollDelta(FXint c, FXint extent) {
  // With extent 400: c 3 gives 7, c 395 gives -5, and c from 10 to 390 gives 0.
  if (c < AutoScrollMargin) return AutoScrollMargin - c;
  if (c >= extent - AutoScrollMargin) return extent - AutoScrollMargin - c;
  return 0;
}

FXint autoScrollAcceleration(FXint magnitude) {
  // Negative magnitudes take the first entry.
  const FXint index = std::clamp(magnitude, 0, AutoScrollSpeedUpLast);
  return AutoScrollSpeedUp[index];
}

ScrollLayout layoutScrollbars(const ScrollOptions& options, FXint viewportWidth, FXint viewportHeight,
                              FXint contentWidth, FXlong contentHeight, FXint hbar, FXint vbar) {
  // A Never option drops a bar's thickness from the start, so that bar never narrows the viewport.
  FXint sh = options.horizontalNever ? 0 : hbar;
  FXint sv = options.verticalNever ? 0 : vbar;
  const bool horizontalAlways = options.horizontalAlways;
  const bool verticalAlways = options.verticalAlways;
  // When the content fits the whole viewport both bars go, unless one is forced.
  if (!horizontalAlways && !verticalAlways && contentWidth <= viewportWidth && contentHeight <= viewportHeight) {
    sh = 0;
    sv = 0;
  }
  // Each test counts the other bar's thickness: content 390 wide in a 400 viewport keeps the
  // horizontal bar while a 16-pixel vertical bar stands, since only 384 pixels remain.
  if (!horizontalAlways && contentWidth <= viewportWidth - sv) sh = 0;
  // Compared in FXlong because the content height is 64-bit.
  if (!verticalAlways && contentHeight <= static_cast<FXlong>(viewportHeight) - sh) sv = 0;
  if (!horizontalAlways && contentWidth <= viewportWidth - sv) sh = 0;

  ScrollLayout out;
  out.horizontalHeight = sh;
  out.verticalWidth = sv;
  out.viewportWidth = viewportWidth - sv;
  out.viewportHeight = viewportHeight - sh;
  out.contentWidth = contentWidth;
  out.contentHeight = contentHeight;
  // With both Always and Never set on an axis, the content is given the viewport's size, so that
  // axis has nothing to scroll.
  if (options.horizontalAlways && options.horizontalNever) out.contentWidth = out.viewportWidth;
  if (options.verticalAlways && options.verticalNever) out.contentHeight = out.viewportHeight;
  // Raising the content to the viewport keeps range - page from going below 0.
  out.contentWidth = std::max(out.contentWidth, out.viewportWidth);
  out.contentHeight = std::max<FXlong>(out.contentHeight, out.viewportHeight);
  return out;
}

}  // namespace scroll_arithmetic
