// The model behind the markup text view: the plain text with its styles,
// the pieces it is cut into for line breaking, and the laid-out lines.
// Plain data, without any window, so that parsing and layout can be used
// and tested on their own.
#pragma once

#include "platform/fxtypes.h"

#include <map>
#include <vector>

// Control characters of the plain text that stand for tags.
inline constexpr char16_t textLineFeed = 10;
inline constexpr char16_t textTab = 9;
inline constexpr char16_t textColumnMark = 3;

// Style flags.
enum : FXuint {
  TEXTSTYLE_RIGHT = 0x1,
  TEXTSTYLE_CENTER = 0x2,
  TEXTSTYLE_JUSTIFY = 0x4,
  TEXTSTYLE_COLUMN = 0x8,  // inside a table column: continuation lines start at the column
  TEXTSTYLE_BOLD = 0x20,
  TEXTSTYLE_UNDERLINE = 0x80,  // hot key and link
  TEXTSTYLE_LINK = 0x100,
  TEXTSTYLE_INDENT = 0x200,
  TEXTSTYLE_NOWRAP = 0x400,
  TEXTSTYLE_TABLE = 0x800,

  // The bits the alignment tags clear; a line is aligned by these bits of
  // the style in effect at its end.
  TEXTSTYLE_ALIGNMENT = 0xF,
  // The bits that change how a run of text is drawn and measured (font and
  // underline): a run ends wherever one of them changes.
  TEXTSTYLE_RUNBITS = 0xF0,
};

// The most widths of "x" that an indent, a tab point, a table column or its
// pad can be: wider than any view, and small enough that the layout's sums
// of them stay far inside the int range.
inline constexpr FXint textStyleWidthLimit = 1000;

// The style in effect from a position of the text on.  Widths are counted in
// widths of the letter "x" of the normal font, from 0 to textStyleWidthLimit.
struct FXZTextStyle {
  FXuint flags = 0;
  FXint textColor = -1;  // an FXColor; -1: the view's text colour
  FXint backColor = -1;  // an FXColor; -1: the view's back colour
  FXint indent = 4;
  FXint tabPoint = 8;
  FXint columnWidth = 0;  // 0: as wide as the widest first cell
  FXint pad = 2;
  FXint link = 0;  // index into the links

  bool operator==(const FXZTextStyle&) const = default;
};

// Position in the text -> the style from there on; position 0 is always
// present.
using FXZTextStyles = std::map<FXint, FXZTextStyle>;

// The style in effect at `pos`: the last entry at or before it.
const FXZTextStyle& textStyleAt(const FXZTextStyles& styles, FXint pos);

// Record flags.
enum : FXuint {
  TEXTRECORD_LINEFEED = 0x1,      // ends with a line feed (which is not part of it)
  TEXTRECORD_BROKEN = 0x2,        // the line was broken after it
  TEXTRECORD_NOWRAP = 0x4,        // in a no-break run
  TEXTRECORD_BLANK = 0x8,         // ends with a blank
  TEXTRECORD_AFTERTAB = 0x10,     // begins after a TAB
  TEXTRECORD_AFTERCOLUMN = 0x20,  // begins after a column mark
};

// One breakable piece of the text: [start, end).
struct FXZTextRecord {
  FXint start = 0;
  FXint end = 0;
  FXint x = 0;             // left edge in the view
  FXint width = 0;         // including trailing blanks
  FXint visibleWidth = 0;  // without trailing blanks
  FXuint flags = 0;
};

// A laid-out line: records first..last, both included.
struct FXZTextLine {
  FXint first = 0;
  FXint last = 0;
};
