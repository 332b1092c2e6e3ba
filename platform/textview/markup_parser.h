// The markup language of the text view: tags for alignment, bold, colour,
// links, a hot key, tab stops, indentation, no-break runs and two-column
// tables, turned into plain text with styles.  No window is involved.
//
// A tag is "<name attributes>" with a name from the tag set; "<" followed
// by anything but a lower-case letter or "/" is plain text, and so is a tag
// whose name is not in the set.  Attributes are "name=value", the value
// running to the next blank.  Numbers too large for 32 bits read as the
// largest one, and widths (indent, tab point, table column and pad) are
// clamped to textStyleWidthLimit, so that no markup can make the layout's
// arithmetic overflow.
#pragma once

#include "platform/FXString.h"
#include "platform/textview/text_style.h"

#include <set>
#include <string>
#include <vector>

// What the markup turns into.
struct FXZMarkup {
  // The plain text; line feeds, TABs and column marks stand for tags.
  FXString text;
  FXZTextStyles styles;
  // The addresses of the link tags, by link index.
  std::vector<FXString> links;
  // The character after the hot-key tag; 0: none.
  char16_t hotKey = 0;
};

// What parsing takes from the view.
struct FXZMarkupDefaults {
  FXint textColor = 0;           // the view's text colour (an FXColor)
  FXint linkColor = 0xFFFF0000;  // blue, as 0xAABBGGRR
  bool startJustified = false;   // the text starts justified
};

// The 37 tag names.
const std::set<std::string>& markupTagSet();

// Replaces `out` with the plain text and styles of `markup`.  False when a
// tag is not terminated; `out` is then left as it was.
bool parseMarkup(const FXString& markup, const FXZMarkupDefaults& defaults, FXZMarkup& out);

// Text from outside the program (file names, process names, disk models)
// made safe to put into markup: it shows as it is and can start no tag, so
// it cannot bring in links, colours or layout.  Every "<" is followed by an
// invisible word joiner; control characters, which stand for tags in the
// plain text (TAB, line feed, column mark) or do not print, become "?".
FXString escapeMarkupText(const FXString& text);
