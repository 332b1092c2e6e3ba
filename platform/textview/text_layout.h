// Line layout of the text view's plain text: cutting it into breakable
// records at the line-break iterator's positions, measuring them, and
// placing them into lines at a wrap width (tab stops, indents, two-column
// tables, no-break runs, alignment and justification).  Text widths come
// from a measurer, so that layout runs without a display.
#pragma once

#include "platform/FXString.h"
#include "platform/textview/text_style.h"

#include <vector>

#include <unicode/brkiter.h>

// Widths of text in the view's fonts.
class FXZTextMeasurer {
 public:
  virtual ~FXZTextMeasurer();
  // Width of `length` units drawn with the normal or the bold font.
  virtual FXint textWidth(const char16_t* text, FXint length, bool bold) = 0;
  // Width of the letter "x" in the normal font: the unit of indents, tab
  // points and table columns.
  virtual FXint xWidth() = 0;
};

// Cuts `text` into records between consecutive break positions; TABs and
// column marks end a record and belong to none.  Returns the number of
// line feeds plus 1.  The iterator is left on an empty text.
FXint cutTextIntoRecords(const FXString& text, const FXZTextStyles& styles, icu::BreakIterator& breaks,
                         std::vector<FXZTextRecord>& records);

// Sets each record's width and visible width (without trailing blanks),
// measuring bold and non-bold runs with their fonts.
void measureTextRecords(const FXString& text, const FXZTextStyles& styles, FXZTextMeasurer& measurer,
                        std::vector<FXZTextRecord>& records);

struct FXZTextLayout {
  std::vector<FXZTextLine> lines;
  FXint contentWidth = 0;  // the widest line end, minus the left margin
};

// Places measured records into lines: sets each record's x and its
// "broken after" flag.  A wrap width of 0 means no limit.  `x` is the width
// of the letter "x" (FXZTextMeasurer::xWidth).
FXZTextLayout layoutTextRecords(const FXZTextStyles& styles, std::vector<FXZTextRecord>& records, FXint wrapWidth,
                                FXint marginLeft, FXint x);

// A line is justified only while no gap grows by this much or more.
inline constexpr FXint justifyGapLimit = 20;
