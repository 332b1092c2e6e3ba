/*
 * Works out a label's text without any window: it strips the hot-key markers, fits one line by
 * binary search with an optional "...", cuts wrapped text into line-break segments and packs them
 * into lines, places icon and text by the justify and icon bits, and turns the result into a list
 * of drawing steps. FXZLabelLayout keeps the text, its measured segments and the current lines.
 * setText (or setMeasurer) must run before breakLines, and align only moves the lines breakLines
 * left. Every width comes from the FXZLabelMeasurer, so a fake font gives the same results.
 */
#include "platform/look/label_layout.h"

#include <algorithm>
#include <climits>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

// Three dots and the terminator; ellipsisWidth measures exactly the three dots.
const char16_t fxLabelEllipsis[4] = u"...";

FXZLabelMeasurer::~FXZLabelMeasurer() = default;

FXint FXZLabelMeasurer::textWidth(const FXString& text) const { return textWidth(text.getBuffer(), text.length()); }

// An empty or reversed range gives 0 without asking the measurer; `start` is not checked against
// the text's length.
FXint FXZLabelMeasurer::textWidth(const FXString& text, FXint start, FXint end) const {
  if (end <= start) return 0;
  return textWidth(text.getBuffer() + start, end - start);
}

namespace {

// The blanks are space, tab and U+3000; they decide a segment's trailing width and what is left
// undrawn at a line's end.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; }

// Whether `offset` falls between the two halves of a surrogate pair.
bool insidePair(const char16_t* s, FXint length, FXint offset) {
  // Offsets 0 and `length` are never inside a pair; in "a" followed by one astral character (units
  // a, lead, trail), only offset 2 is.
  return offset > 0 && offset < length && U16_IS_LEAD(s[offset - 1]) && U16_IS_TRAIL(s[offset]);
}

FXint ellipsisWidth(const FXZLabelMeasurer& font) { return font.textWidth(fxLabelEllipsis, 3); }

}  // namespace

// ---------------------------------------------------------------------------
// The hot-key marker

FXString fxLabelSection(const FXString& text, FXint n) { return text.extract(n, u'\t'); }

// Only section 0 is read. The hot-key offset is the length of the label built so far, so it counts
// the stripped text: "Save &As" gives "Save As" with hotoff 5 and hotChar 'A'. A '&' at the very
// end is dropped and sets no hot key, and later single markers are dropped too.
FXZHotKeyText fxParseHotKeyText(const FXString& text) {
  FXZHotKeyText out;
  const FXString first = fxLabelSection(text, 0);
  const char16_t* s = first.getBuffer();
  const FXint n = first.length();
  for (FXint i = 0; i < n; ++i) {
    if (s[i] == u'&') {
      if (i + 1 < n && s[i + 1] == u'&') {
        out.label.append(u'&');
        ++i;
        continue;
      }
      if (out.hotoff < 0 && i + 1 < n) {
        out.hotoff = out.label.length();
        out.hotChar = first.char32At(i + 1);
      }
      continue;  // the marker itself is not shown
    }
    out.label.append(s[i]);
  }
  return out;
}

FXint fxCharLength(const FXString& text, FXint offset) {
  if (offset < 0 || offset >= text.length()) return 0;
  // A lead unit without a trail unit after it counts as one unit.
  return U16_IS_LEAD(text.charAt(offset)) && offset + 1 < text.length() && U16_IS_TRAIL(text.charAt(offset + 1)) ? 2
                                                                                                                 : 1;
}

// ---------------------------------------------------------------------------
// Single line

FXint fitTextLength(const FXZLabelMeasurer& font, const char16_t* text, FXint length, FXint* width, FXint maxWidth,
                    FXbool reserveEllipsis) {
  // When the whole text fits, `*width` is left as it came in, and no room is reserved for the
  // ellipsis.
  if (maxWidth >= *width) return length;
  if (reserveEllipsis) maxWidth -= ellipsisWidth(font);
  // Only reached when the text is empty yet wider than maxWidth; the prefix is empty.
  if (length < 1) {
    *width = 0;
    return 0;
  }
  // Binary search over the prefix length.  A midpoint inside a surrogate
  // pair is moved to the pair's start: a prefix never ends half-way
  // through a character.
  FXint low = 0, high = length;
  FXint lowWidth = 0;
  while (low < high) {
    // The midpoint rounds up so that `low = m` always moves forward. Throughout, a prefix of `low`
    // units fits and any prefix longer than `high` does not. With length 4: m is 2, then 3 or 1,
    // and so on until low meets high.
    FXint m = (low + high + 1) / 2;
    // The midpoint moves down when that stays above `low`, else up when that stays within `high`.
    // If neither is possible, no prefix longer than `low` can end on a character boundary, so the
    // search stops there.
    if (insidePair(text, length, m)) {
      if (m - 1 > low)
        --m;
      else if (m + 1 <= high)
        ++m;
      else {
        high = low;
        break;
      }
    }
    const FXint w = font.textWidth(text, m);
    // A prefix exactly maxWidth wide counts as too wide.
    if (w < maxWidth) {
      low = m;
      lowWidth = w;
    } else {
      high = m - 1;
    }
  }
  *width = low > 0 ? lowWidth : 0;
  return low;
}

bool fxLabelWraps(const FXString& text, FXuint style) {
  // Only the two single-line styles can stay on one line, and the style is compared whole, not as
  // bits.
  if (style != LABEL_STYLE_SINGLELINE && style != LABEL_STYLE_ELLIPSIS) return true;
  return text.indexOf(u'\n') >= 0;
}

FXZSingleLine fxLayoutSingleLine(const FXZLabelMeasurer& font, const FXString& text, FXint areaWidth, FXuint style) {
  FXZSingleLine out;
  const FXint tw = font.textWidth(text);
  // When the text does not fit and the style has no ellipsis bit, it is only cut short: `cut`
  // stays false and `width` is just the prefix.
  if (areaWidth < tw) {
    const bool ellipsis = (style & LABEL_STYLE_ELLIPSIS) != 0;
    FXint width = tw;
    out.visible = fitTextLength(font, text.getBuffer(), text.length(), &width, areaWidth, ellipsis);
    out.width = width;
    if (ellipsis) {
      out.width += ellipsisWidth(font);
      out.cut = true;
    }
    return out;
  }
  out.visible = text.length();
  out.width = tw;
  return out;
}

// ---------------------------------------------------------------------------
// Wrapped text

FXZLabelLayout::FXZLabelLayout(const FXZLabelMeasurer* m, std::function<icu::BreakIterator*()> b)
    : measurer(m), breaks(std::move(b)) {}

FXZLabelLayout::~FXZLabelLayout() = default;

FXint FXZLabelLayout::getWidth() const { return widest; }

FXint FXZLabelLayout::getHeight() const { return measurer->fontHeight() * hardLines; }

FXint FXZLabelLayout::getHeightForWidth(FXint width) const {
  std::vector<Line> trial;
  breakInto(width, trial);
  return measurer->fontHeight() * static_cast<FXint>(trial.size());
}

void FXZLabelLayout::setText(const FXString& t) {
  // With no callback or no iterator, the new text is not stored: the old text and segments stay
  // and are measured again.
  icu::BreakIterator* it = breaks ? breaks() : nullptr;
  if (!it) {
    // No way to find the breaks: what was cut before is kept.
    measure();
    return;
  }
  text = t;
  segments.clear();
  hardLines = 1;
  it->setText(text);
  const char16_t* s = text.getBuffer();
  FXint previous = it->first();
  for (FXint boundary = it->next(); boundary != icu::BreakIterator::DONE; boundary = it->next()) {
    Segment seg;
    seg.start = previous;
    seg.end = boundary;
    // Each boundary lies past `previous`, so `boundary - 1` is a unit of the segment. For
    // "ab\r\ncd", the first segment ends at 4 and becomes 0..2 with SEGMENT_LINEFEED, and
    // hardLines becomes 2.
    const char16_t last = s[boundary - 1];
    if (last == u'\n') {
      seg.end = boundary - 1;
      if (seg.end > seg.start && s[seg.end - 1] == u'\r') --seg.end;
      seg.flags |= SEGMENT_LINEFEED;
      ++hardLines;
    } else if (isBlank(last)) {
      seg.flags |= SEGMENT_BLANK;
    }
    segments.push_back(seg);
    previous = boundary;
  }
  measure();
}

void FXZLabelLayout::setMeasurer(const FXZLabelMeasurer* m) {
  measurer = m;
  measure();
}

void FXZLabelLayout::measure() {
  const char16_t* s = text.getBuffer();
  widest = 0;
  FXint hard = 0;
  for (Segment& seg : segments) {
    // The excluded line feed and carriage return are never measured.
    seg.width = measurer->textWidth(text, seg.start, seg.end);
    FXint visibleEnd = seg.end;
    while (visibleEnd > seg.start && isBlank(s[visibleEnd - 1])) --visibleEnd;
    // The trailing width is the whole width minus the width without the closing blanks, so kerning
    // between the blanks and the text stays inside the visible part.
    seg.trailing = visibleEnd == seg.end ? 0 : seg.width - measurer->textWidth(text, seg.start, visibleEnd);
    // A hard line's width adds up whole segment widths, its blanks included; the count restarts
    // after each line feed.
    hard += seg.width;
    widest = std::max(widest, hard);
    if (seg.flags & SEGMENT_LINEFEED) hard = 0;
  }
}

void FXZLabelLayout::breakInto(FXint maxWidth, std::vector<Line>& out) const {
  out.clear();
  if (segments.empty()) return;
  Line line;
  line.start = segments.front().start;
  bool open = false;  // the line holds at least one segment
  FXint running = 0;
  FXint lastTrailing = 0;
  // A closed line's width leaves out only the last segment's trailing blanks, and the state is
  // reset for the next line.
  auto close = [&](FXint end) {
    line.end = end;
    line.width = running - lastTrailing;
    out.push_back(line);
    line = Line();
    open = false;
    running = 0;
    lastTrailing = 0;
  };
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& seg = segments[i];
    // A segment goes to the next line when what it shows would pass the
    // width; its own trailing blanks may hang over the edge.
    if (open && running + seg.width - seg.trailing > maxWidth) close(segments[i - 1].end);
    if (!open) {
      line.start = seg.start;
      open = true;
    }
    running += seg.width;
    lastTrailing = seg.trailing;
    if (seg.flags & SEGMENT_LINEFEED) close(seg.end);
  }
  if (open) close(segments.back().end);
  // A text ending in a line feed gets a last empty line at its end, the same line getHardLines
  // counts.
  if (segments.back().flags & SEGMENT_LINEFEED) {
    Line empty;
    empty.start = empty.end = text.length();
    out.push_back(empty);
  }
}

void FXZLabelLayout::breakLines(FXint width) { breakInto(width, lines); }

void FXZLabelLayout::align(FXint width, FXint mode) {
  for (Line& line : lines) {
    if (mode == ALIGN_CENTER)
      line.x = line.width < width ? (width - line.width) / 2 : 0;
    else if (mode == ALIGN_RIGHT)
      line.x = width - line.width;
    else
      line.x = 0;
  }
}

// ---------------------------------------------------------------------------
// Placement and size

namespace {

constexpr FXuint JustifyLeft = 0x00008000;
constexpr FXuint JustifyRight = 0x00010000;
constexpr FXuint JustifyTop = 0x00020000;
constexpr FXuint JustifyBottom = 0x00040000;
constexpr FXuint IconAfter = 0x00080000;
constexpr FXuint IconBefore = 0x00100000;
constexpr FXuint IconAbove = 0x00200000;
constexpr FXuint IconBelow = 0x00400000;

// One axis of the toolkit's justification: `lo` and `hi` the inner edges,
// `first` the item placed before (left / above) the other when they are
// beside each other.
void justify(bool low, bool high, bool iconFirst, bool iconSecond, FXint lo, FXint hi, FXint gapIfBoth, FXint tlen,
             FXint ilen, FXint& t, FXint& i) {
  // The gap only counts when both the text and the icon have a size. For a centred axis with inner
  // 100, tlen 40, ilen 20, gap 4 and the icon first: i = lo + 18 and t = i + 24.
  const FXint gap = (tlen && ilen) ? gapIfBoth : 0;
  // With both edges set, the two items go to opposite edges; if neither comes first, both start at
  // the low edge.
  if (low && high) {
    if (iconFirst) {
      i = lo;
      t = hi - tlen;
    } else if (iconSecond) {
      t = lo;
      i = hi - ilen;
    } else {
      i = lo;
      t = lo;
    }
  } else if (low) {
    if (iconFirst) {
      i = lo;
      t = i + ilen + gap;
    } else if (iconSecond) {
      t = lo;
      i = t + tlen + gap;
    } else {
      i = lo;
      t = lo;
    }
  } else if (high) {
    if (iconFirst) {
      t = hi - tlen;
      i = t - gap - ilen;
    } else if (iconSecond) {
      i = hi - ilen;
      t = i - gap - tlen;
    } else {
      i = hi - ilen;
      t = hi - tlen;
    }
  } else {
    const FXint inner = hi - lo;
    if (iconFirst) {
      i = lo + (inner - tlen - ilen - gap) / 2;
      t = i + ilen + gap;
    } else if (iconSecond) {
      t = lo + (inner - tlen - ilen - gap) / 2;
      i = t + tlen + gap;
    } else {
      i = lo + (inner - ilen) / 2;
      t = lo + (inner - tlen) / 2;
    }
  }
}

bool iconBeside(FXuint options) { return (options & (IconAfter | IconBefore)) != 0; }
bool iconOverOrUnder(FXuint options) { return (options & (IconAbove | IconBelow)) != 0; }

}  // namespace

void fxPlaceLabelContents(const FXZLabelBox& b, FXint iw, FXint ih, FXint tw, FXint th, FXZLabelRect& icon,
                          FXZLabelRect& text) {
  const FXuint o = b.options;
  FXint tx = 0, ix = 0, ty = 0, iy = 0;
  // Across, the icon is beside the text only with "before" or "after";
  // otherwise both are centred on each other (or on the same edge).
  justify((o & JustifyLeft) != 0, (o & JustifyRight) != 0, (o & IconBefore) != 0, (o & IconAfter) != 0,
          b.border + b.padLeft, b.width - b.border - b.padRight, LabelIconGap, tw, iw, tx, ix);
  // Down the label there is no gap, so an icon above or below touches the text, as
  // fxLabelDefaultHeight assumes.
  justify((o & JustifyTop) != 0, (o & JustifyBottom) != 0, (o & IconAbove) != 0, (o & IconBelow) != 0,
          b.border + b.padTop, b.height - b.border - b.padBottom, 0, th, ih, ty, iy);
  icon = FXZLabelRect{ix, iy, iw, ih};
  text = FXZLabelRect{tx, ty, tw, th};
}

FXint fxLabelTextAreaWidth(const FXZLabelBox& b, FXint width, FXint iconWidth) {
  FXint w = width - 2 * b.border - b.padLeft - b.padRight;
  // The icon's room is taken off only when the icon sits beside the text and has a width; the
  // result can be negative.
  if (iconBeside(b.options) && iconWidth != 0) w -= iconWidth + LabelIconGap;
  return w;
}

FXint fxLabelDefaultWidth(const FXZLabelBox& b, FXint iw, FXint tw, FXint maxWidth) {
  FXint w;
  if (iconBeside(b.options))
    w = iw + tw + ((iw && tw) ? LabelIconGap : 0);
  else
    w = std::max(iw, tw);
  w += b.padLeft + b.padRight + 2 * b.border;
  // The clamp comes after the paddings and border are added, so maxWidth bounds the whole label.
  return std::min(w, maxWidth);
}

FXint fxLabelDefaultHeight(const FXZLabelBox& b, FXint ih, FXint th) {
  const FXint h = iconOverOrUnder(b.options) ? ih + th : std::max(ih, th);
  return h + b.padTop + b.padBottom + 2 * b.border;
}

// ---------------------------------------------------------------------------
// Drawing the text

FXZLabelTextPlan fxPlanLabelText(const FXZLabelMeasurer& font, const FXString& text, FXint hotoff,
                                 const FXZLabelRect& rect, bool wrapped, const FXZLabelLayout* layout, FXint visible,
                                 bool cut, FXint clipBottom, bool transparent) {
  FXZLabelTextPlan plan;
  const FXint ascent = font.fontAscent();
  const FXint height = font.fontHeight();
  // With no hot key hotEnd is -1, and the `hotEnd > hotoff` tests then rule out an underline.
  const FXint hotEnd = hotoff >= 0 ? hotoff + fxCharLength(text, hotoff) : -1;
  auto underline = [&](FXint lineStart, FXint x, FXint baseline) {
    const FXint before = font.textWidth(text, lineStart, hotoff);
    const FXint including = font.textWidth(text, lineStart, hotEnd);
    plan.underline = true;
    // The underline starts at the width of the line's text before the hot key, lies one pixel
    // below the baseline, and is as wide as the hot-key character.
    plan.underlineRect = FXZLabelRect{x + before, baseline + 1, including - before, 1};
  };
  FXint baseline = rect.y + ascent;
  if (wrapped) {
    // Wrapped text without a layout draws nothing.
    if (!layout) return plan;
    const char16_t* s = text.getBuffer();
    for (const FXZLabelLayout::Line& line : layout->getLines()) {
      const FXint top = baseline - ascent;
      // Lines are drawn top down, so the first line starting at or below clipBottom ends the plan.
      if (top >= clipBottom) break;
      if (!transparent) {
        // The background is filled to the left and right of each line, one font height tall,
        // within the text rectangle's width.
        if (line.x > 0) plan.fills.push_back(FXZLabelRect{rect.x, top, line.x, height});
        const FXint right = line.x + line.width;
        if (right < rect.w) plan.fills.push_back(FXZLabelRect{rect.x + right, top, rect.w - right, height});
      }
      // The blanks the line ends with are not drawn: they show nothing and
      // would reach past the text rectangle.
      FXint end = line.end;
      while (end > line.start && isBlank(s[end - 1])) --end;
      if (end > line.start)
        plan.runs.push_back(FXZLabelTextPlan::Run{line.start, end - line.start, rect.x + line.x, baseline});
      // The underline is drawn on the line whose range holds the whole hot-key character.
      if (hotoff >= line.start && hotEnd <= line.end && hotEnd > hotoff)
        underline(line.start, rect.x + line.x, baseline);
      baseline += height;
    }
    return plan;
  }
  if (visible > 0) plan.runs.push_back(FXZLabelTextPlan::Run{0, visible, rect.x, baseline});
  if (cut) {
    plan.ellipsis = true;
    // The ellipsis sits at the right edge of the text rectangle, whose width from
    // fxLayoutSingleLine already includes it.
    plan.ellipsisX = rect.x + rect.w - ellipsisWidth(font);
    plan.ellipsisBaseline = baseline;
  }
  // The hot key is underlined only when its whole character is among the visible units.
  if (hotoff >= 0 && hotEnd <= visible && hotEnd > hotoff) underline(0, rect.x, baseline);
  return plan;
}
