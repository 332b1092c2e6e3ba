/*
 * Turns styled plain text into placed lines in three passes that run in order. cutTextIntoRecords
 * splits the text into records at break positions and at TAB and column marks. measureTextRecords
 * fills in each record's widths through the measurer. layoutTextRecords then gives each record its
 * x, wraps lines and lets alignLine shift them. Record flags such as AFTERTAB, LINEFEED, NOWRAP
 * and BLANK carry what one pass learns to the next, and styles are looked up by position with
 * textStyleAt throughout.
 */
#include "platform/textview/text_layout.h"

#include <algorithm>

#include <unicode/brkiter.h>

FXZTextMeasurer::~FXZTextMeasurer() = default;

const FXZTextStyle& textStyleAt(const FXZTextStyles& styles, FXint pos) {
  static const FXZTextStyle none;
  // upper_bound finds the first entry after pos, so the one before it is in effect. With no entry
  // at or before pos, the first entry is used; an empty map gives a default style.
  auto it = styles.upper_bound(pos);
  if (it == styles.begin()) return styles.empty() ? none : it->second;
  return std::prev(it)->second;
}

namespace {

bool isMark(char16_t c) { return c == textTab || c == textColumnMark; }

// Adds the record [start, end); a record ending with a blank where a new
// style starts gives that blank a record of its own, so that the blank is
// drawn and measured in the style that follows it.
void addRecord(const FXString& text, const FXZTextStyles& styles, FXint start, FXint end, FXuint flags,
               std::vector<FXZTextRecord>& records) {
  auto push = [&](FXint s, FXint e, FXuint f) {
    if (textStyleAt(styles, s).flags & TEXTSTYLE_NOWRAP) f |= TEXTRECORD_NOWRAP;
    FXZTextRecord r;
    r.start = s;
    r.end = e;
    r.flags = f;
    records.push_back(r);
  };
  // Only one trailing space is tested. The split happens only when a style entry begins exactly at
  // that space: "ab " with a new style at 2 becomes [0,2) and [2,3).
  if (end > start && text.charAt(end - 1) == u' ') {
    flags |= TEXTRECORD_BLANK;
    const FXint blank = end - 1;
    if (blank > start && styles.count(blank)) {
      // The line feed ends the line after the blank, so it goes with it.
      push(start, blank, flags & ~TEXTRECORD_LINEFEED);
      // The first part keeps BLANK and any after-mark bit, so justification still counts a gap
      // there; the space alone keeps only a line-feed bit.
      push(blank, end, flags & TEXTRECORD_LINEFEED);
      return;
    }
  }
  push(start, end, flags);
}

FXint visibleEnd(const FXString& text, const FXZTextRecord& r) {
  // Trims every trailing space, but not TABs.
  FXint e = r.end;
  while (e > r.start && text.charAt(e - 1) == u' ') --e;
  return e;
}

// Width of [start, end) in runs of equal font and underline bits.
FXint measureSpan(const FXString& text, const FXZTextStyles& styles, FXZTextMeasurer& measurer, FXint start,
                  FXint end) {
  FXint width = 0;
  FXint runStart = start;
  // Runs split only where font or underline bits change; entries that change only colour or layout
  // are passed over. The iterator moves on across runs instead of restarting.
  FXuint runBits = textStyleAt(styles, start).flags;
  auto it = styles.upper_bound(start);
  const char16_t* units = text.getBuffer();
  while (runStart < end) {
    FXint runEnd = end;
    FXuint nextBits = runBits;
    for (; it != styles.end() && it->first < end; ++it) {
      if ((it->second.flags & TEXTSTYLE_RUNBITS) != (runBits & TEXTSTYLE_RUNBITS)) {
        runEnd = it->first;
        nextBits = it->second.flags;
        ++it;
        break;
      }
    }
    // Bold picks the measuring font; underline splits runs but is not passed to the measurer.
    width += measurer.textWidth(units + runStart, runEnd - runStart, (runBits & TEXTSTYLE_BOLD) != 0);
    runStart = runEnd;
    runBits = nextBits;
  }
  return width;
}

}  // namespace

FXint cutTextIntoRecords(const FXString& text, const FXZTextStyles& styles, icu::BreakIterator& breaks,
                         std::vector<FXZTextRecord>& records) {
  records.clear();
  // Starts at 1: a text without line feeds is one line.
  FXint hardLines = 1;
  breaks.setText(text);
  FXuint carried = 0;  // the piece before ended with a mark: the next record begins after it
  FXint from = breaks.first();
  for (FXint to = breaks.next(); to != icu::BreakIterator::DONE; from = to, to = breaks.next()) {
    // A line feed ends its piece and belongs to no record.
    const bool lineFeed = to > from && text.charAt(to - 1) == textLineFeed;
    if (lineFeed) ++hardLines;
    const FXint end = lineFeed ? to - 1 : to;
    FXint recordStart = from;
    FXuint flags = carried;
    carried = 0;
    for (FXint i = from; i < end; ++i) {
      const char16_t c = text.charAt(i);
      if (!isMark(c)) continue;
      // An empty record is made only when it carries a mark flag, so two marks in a row still give
      // the second one its own record; an empty record before the first mark is dropped.
      if (i > recordStart || flags) addRecord(text, styles, recordStart, i, flags, records);
      flags = c == textTab ? TEXTRECORD_AFTERTAB : TEXTRECORD_AFTERCOLUMN;
      recordStart = i + 1;
    }
    // A piece ending in a mark with nothing after it hands that mark's flag to the next piece's
    // first record instead of making an empty record here.
    if (recordStart == end && !lineFeed && end > from && isMark(text.charAt(end - 1))) {
      carried = flags;
      continue;
    }
    // An empty piece ending in a line feed still gets a record, so an empty line has a record
    // carrying LINEFEED.
    if (end > recordStart || flags || lineFeed)
      addRecord(text, styles, recordStart, end, flags | (lineFeed ? TEXTRECORD_LINEFEED : 0u), records);
  }
  static const icu::UnicodeString nothing;
  // A BreakIterator keeps a reference to the text it was given; switching it to a static empty
  // string leaves it no reference to the caller's text.
  breaks.setText(nothing);
  return hardLines;
}

void measureTextRecords(const FXString& text, const FXZTextStyles& styles, FXZTextMeasurer& measurer,
                        std::vector<FXZTextRecord>& records) {
  for (FXZTextRecord& r : records) {
    const FXint visible = visibleEnd(text, r);
    r.visibleWidth = measureSpan(text, styles, measurer, r.start, visible);
    // Trailing spaces count in width but not in visibleWidth, and wrapping tests only
    // visibleWidth, so a line's last space may pass the right edge.
    r.width = r.visibleWidth + measureSpan(text, styles, measurer, visible, r.end);
  }
}

namespace {

// Remembers where the current table began, so that a moved column can restart layout at its first
// line and record.
struct TableState {
  bool active = false;
  size_t firstLine = 0;
  size_t firstRecord = 0;
  FXint columnX = 0;  // where second cells start; 0: not known yet
};

void alignLine(const FXZTextStyles& styles, std::vector<FXZTextRecord>& records, const FXZTextLine& line,
               FXint rightEdge) {
  const FXZTextRecord& last = records[line.last];
  // Alignment is taken at the last character of the line's last record, or at its start when that
  // record is empty.
  const FXint endPos = last.end > last.start ? last.end - 1 : last.start;
  const FXuint alignment = textStyleAt(styles, endPos).flags & TEXTSTYLE_ALIGNMENT;
  // d is the free space between the last visible character and the right edge; a full or overfull
  // line is left as is.
  const FXint d = rightEdge - (last.x + last.visibleWidth);
  if (d <= 0) return;
  if (alignment & TEXTSTYLE_RIGHT) {
    for (FXint j = line.first; j <= line.last; ++j) records[j].x += d;
  } else if (alignment & TEXTSTYLE_CENTER) {
    for (FXint j = line.first; j <= line.last; ++j) records[j].x += d / 2;
  } else if (alignment & TEXTSTYLE_JUSTIFY) {
    // A line ended by a line feed is a paragraph's last line and is not stretched.
    if (last.flags & TEXTRECORD_LINEFEED) return;
    // The blank at the line's end is no gap.
    FXint blanks = 0;
    for (FXint j = line.first; j < line.last; ++j)
      if (records[j].flags & TEXTRECORD_BLANK) ++blanks;
    // Too few gaps for the slack: with 2 gaps and d of 40 or more, the line stays as laid out.
    if (blanks == 0 || d >= justifyGapLimit * blanks) return;
    FXint before = 0;
    for (FXint j = line.first; j <= line.last; ++j) {
      // Cumulative share: each record moves by before*d/blanks, before counting the blank records
      // ahead of it. For d=10 and blanks=3 the shifts are 0, 3, 6 and 10, so no pixel is lost to
      // rounding. long long keeps before*d from overflowing.
      records[j].x += static_cast<FXint>(static_cast<long long>(before) * d / blanks);
      if (records[j].flags & TEXTRECORD_BLANK) ++before;
    }
  }
}

}  // namespace

FXZTextLayout layoutTextRecords(const FXZTextStyles& styles, std::vector<FXZTextRecord>& records, FXint wrapWidth,
                                FXint marginLeft, FXint x) {
  FXZTextLayout out;
  // BROKEN is set anew on each call, so marks left by an earlier wrap width are cleared first.
  for (FXZTextRecord& r : records) r.flags &= ~TEXTRECORD_BROKEN;
  const FXint count = static_cast<FXint>(records.size());
  const FXint rightEdge = marginLeft + wrapWidth;
  TableState table;
  // A table whose rows leave their column open starts each first cell at
  // the column, which moves it on again: give up moving after so many.
  FXint raises = 0;
  FXint i = 0;
  while (i < count) {
    const FXint first = i;
    const FXZTextStyle& lineStyle = textStyleAt(styles, records[first].start);
    if (lineStyle.flags & TEXTSTYLE_TABLE) {
      // A table begins at a table-styled line that follows a non-table line. A fixed column width
      // gives the column's x at once; otherwise 0 marks it as not yet known.
      if (!table.active) {
        table.active = true;
        table.firstLine = out.lines.size();
        table.firstRecord = first;
        table.columnX = lineStyle.columnWidth > 0 ? marginLeft + x * (lineStyle.columnWidth + lineStyle.pad) : 0;
      }
    } else {
      table.active = false;
    }
    FXint lineX = marginLeft;
    // An indent outranks the table column; lines in a column start at the column's x once it is
    // known.
    if (lineStyle.flags & TEXTSTYLE_INDENT)
      lineX = marginLeft + lineStyle.indent * x;
    else if ((lineStyle.flags & TEXTSTYLE_COLUMN) && table.active && table.columnX > 0)
      lineX = table.columnX;

    FXint pos = lineX;
    FXint last = first;
    FXint next = count;  // the record the next line starts with
    bool again = false;  // the table's column moved: its lines are laid out anew
    for (FXint j = first; j < count; ++j) {
      FXZTextRecord& r = records[j];
      const FXZTextStyle& style = textStyleAt(styles, r.start);
      FXint at = pos;
      if (r.flags & TEXTRECORD_AFTERTAB) {
        const FXint t = style.tabPoint * x;
        // Moves to the next tab stop strictly past at: with marginLeft 0 and t 64, an at of 64 or
        // 70 becomes 128. A tab point of 0 leaves at unchanged.
        if (t > 0) at = marginLeft + t * ((at - marginLeft) / t + 1);
      }
      if (r.flags & TEXTRECORD_AFTERCOLUMN) {
        if (style.columnWidth > 0) {
          // A fixed column never moves a cell leftwards.
          at = std::max(at, marginLeft + x * (style.columnWidth + style.pad));
        } else if (table.active) {
          const FXint candidate = at + style.pad * x;
          // With an automatic width, a first cell reaching past the column raises columnX and the
          // whole table is laid out again from its first line. Keeping raises below count bounds
          // how often that can happen.
          if (candidate > table.columnX && raises < count) {
            ++raises;
            table.columnX = candidate;
            again = true;
            break;
          }
          at = table.columnX;
        } else {
          at += style.pad * x;
        }
      }
      // A line always takes its first record, and a record after a column mark never wraps. A wrap
      // width of 0 disables wrapping.
      if (j > first && wrapWidth != 0 && !(r.flags & TEXTRECORD_AFTERCOLUMN) && at + r.visibleWidth > rightEdge) {
        FXint breakBefore = j;
        // Inside a no-break run the break moves back to the run's start, unless the run begins the
        // line; then it breaks before j as usual.
        if ((r.flags & TEXTRECORD_NOWRAP) && (records[j - 1].flags & TEXTRECORD_NOWRAP)) {
          FXint runStart = j - 1;
          while (runStart > first && (records[runStart - 1].flags & TEXTRECORD_NOWRAP)) --runStart;
          if (runStart > first) breakBefore = runStart;
        }
        last = breakBefore - 1;
        records[last].flags |= TEXTRECORD_BROKEN;
        next = breakBefore;
        break;
      }
      r.x = at;
      pos = at + r.width;
      last = j;
      if (r.flags & TEXTRECORD_LINEFEED) {
        next = j + 1;
        break;
      }
    }
    if (again) {
      // Drops the table's lines already placed and restarts at its first record with the raised
      // column.
      out.lines.resize(table.firstLine);
      i = static_cast<FXint>(table.firstRecord);
      continue;
    }
    const FXZTextLine line{first, last};
    alignLine(styles, records, line, rightEdge);
    out.lines.push_back(line);
    i = next;
  }
  // Measured from line ends after alignment; with no lines, contentWidth is 0.
  FXint widest = marginLeft;
  for (const FXZTextLine& line : out.lines) {
    const FXZTextRecord& r = records[line.last];
    widest = std::max(widest, r.x + r.visibleWidth);
  }
  out.contentWidth = widest - marginLeft;
  return out;
}
