// The label's text layout, apart from any window: the hot-key marker, the
// word-wrap layout at the line breaks ICU finds, the single-line fit with
// an end ellipsis, the placement of icon and text inside the label, the
// label's default size, and what drawing the text means (runs of
// characters, fills behind them, the ellipsis and the hot-key underline).
//
// Text is measured through FXZLabelMeasurer, so that all of it can be worked
// out with a fake font.  Offsets and lengths count UTF-16 units; nothing
// here ever splits a surrogate pair.
#pragma once

#include "platform/FXString.h"
#include "platform/fxtypes.h"

#include <functional>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

// How wide a piece of text is in the font a label draws with.
class FXZLabelMeasurer {
 public:
  virtual ~FXZLabelMeasurer();
  // Width of `length` units of `text`; `length` never ends inside a
  // surrogate pair.
  virtual FXint textWidth(const char16_t* text, FXint length) const = 0;
  virtual FXint fontHeight() const = 0;
  virtual FXint fontAscent() const = 0;

  FXint textWidth(const FXString& text) const;
  FXint textWidth(const FXString& text, FXint start, FXint end) const;
};

// A rectangle in a label's own coordinates.
struct FXZLabelRect {
  FXint x = 0;
  FXint y = 0;
  FXint w = 0;
  FXint h = 0;
  bool operator==(const FXZLabelRect&) const = default;
};

// ---------------------------------------------------------------------------
// The hot-key marker

// The text a label shows and its hot key, from the text it is given: the
// first TAB-separated section, with each '&' marker taken out ("&&" stands
// for one '&').  The first marker names the hot-key character.
struct FXZHotKeyText {
  FXString label;
  FXint hotoff = -1;    // offset of the hot-key character in `label`, -1 none
  UChar32 hotChar = 0;  // that character, 0 none
};
FXZHotKeyText fxParseHotKeyText(const FXString& text);

// The TAB-separated section `n` (0 label, 1 tip, 2 help) of a label's text.
FXString fxLabelSection(const FXString& text, FXint n);

// Units of the character that starts at `offset` (2 for a surrogate pair).
FXint fxCharLength(const FXString& text, FXint offset);

// ---------------------------------------------------------------------------
// Single line

// The longest prefix of `text` (of `length` units) that is strictly
// narrower than `maxWidth`, less the width of "..." with `reserveEllipsis`.
// `width` comes in as the width of the whole text and goes out as the
// width of the prefix.  When the whole text fits, its whole length.
FXint fitTextLength(const FXZLabelMeasurer& font, const char16_t* text, FXint length, FXint* width, FXint maxWidth,
                    FXbool reserveEllipsis);

// The ellipsis a cut single line ends with.
extern const char16_t fxLabelEllipsis[4];

// ---------------------------------------------------------------------------
// Wrapped text

// The word-wrap layout of a label's text, made while the label wraps.
class FXZLabelLayout {
 public:
  enum : FXuint {
    SEGMENT_LINEFEED = 1,  // the segment ends with a line feed (not in it)
    SEGMENT_BLANK = 8,     // the segment ends with a blank
  };
  enum : FXint { ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };

  struct Segment {
    FXint start = 0;
    FXint end = 0;  // exclusive; a closing line feed is not in it
    FXint width = 0;
    FXint trailing = 0;  // width of the blanks at its end
    FXuint flags = 0;
  };
  struct Line {
    FXint start = 0;
    FXint end = 0;
    FXint width = 0;  // without the blanks its last segment ends with
    FXint x = 0;      // offset from the text rectangle's left edge
  };

  // `breaks` answers the line-break iterator to segment with (null: none).
  FXZLabelLayout(const FXZLabelMeasurer* measurer, std::function<icu::BreakIterator*()> breaks);
  virtual ~FXZLabelLayout();
  FXZLabelLayout(const FXZLabelLayout&) = delete;
  FXZLabelLayout& operator=(const FXZLabelLayout&) = delete;

  // Width of the widest hard line (the text between line feeds).
  virtual FXint getWidth() const;
  // Font height times the hard lines.
  virtual FXint getHeight() const;
  // Font height times the lines that breaking at `width` would give; the
  // current lines stay.
  virtual FXint getHeightForWidth(FXint width) const;

  // Cuts the text into segments at the line breaks and measures them.
  // Without a line-break iterator the segments made before are only
  // measured again.
  void setText(const FXString& text);
  // Measures the segments again (the font changed).
  void setMeasurer(const FXZLabelMeasurer* measurer);
  // Fills the lines for a text area `width` wide.
  void breakLines(FXint width);
  // Sets each line's x for an area `width` wide.
  void align(FXint width, FXint mode);

  const FXString& getText() const { return text; }
  const std::vector<Segment>& getSegments() const { return segments; }
  const std::vector<Line>& getLines() const { return lines; }
  FXint getHardLines() const { return hardLines; }

 private:
  void measure();
  void breakInto(FXint width, std::vector<Line>& out) const;

  const FXZLabelMeasurer* measurer;
  std::function<icu::BreakIterator*()> breaks;
  FXString text;
  std::vector<Segment> segments;
  std::vector<Line> lines;
  FXint widest = 0;
  FXint hardLines = 1;
};

// ---------------------------------------------------------------------------
// Placement and size

// What placement needs of a label: its options (the toolkit's justify and
// icon-position bits), size, border and paddings.
struct FXZLabelBox {
  FXuint options = 0;
  FXint width = 0;
  FXint height = 0;
  FXint border = 0;
  FXint padLeft = 0;
  FXint padRight = 0;
  FXint padTop = 0;
  FXint padBottom = 0;
};

// Gap between an icon and the text beside it.
constexpr FXint LabelIconGap = 4;

// Positions of the icon (iw x ih) and the text (tw x th) by the toolkit's
// justification rules.
void fxPlaceLabelContents(const FXZLabelBox& box, FXint iw, FXint ih, FXint tw, FXint th, FXZLabelRect& icon,
                          FXZLabelRect& text);

// The text area of a label `width` wide (the icon's room taken off when it
// sits beside the text).
FXint fxLabelTextAreaWidth(const FXZLabelBox& box, FXint width, FXint iconWidth);

// Default width from the icon's and the text's widths, at most maxWidth.
FXint fxLabelDefaultWidth(const FXZLabelBox& box, FXint iconWidth, FXint textWidth, FXint maxWidth);
// Default height from the icon's and the text's heights.
FXint fxLabelDefaultHeight(const FXZLabelBox& box, FXint iconHeight, FXint textHeight);

// ---------------------------------------------------------------------------
// The laid-out text and how it is drawn

// The label styles.
enum : FXuint {
  LABEL_STYLE_WRAP = 0,
  LABEL_STYLE_SINGLELINE = 1,
  LABEL_STYLE_ELLIPSIS = 2,  // single line ending with "..." when cut
};
// The label's state bits.
enum : FXuint {
  LABEL_STATE_CUT = 1,      // the single line is cut and "..." is shown
  LABEL_STATE_WRAPPED = 4,  // the text is laid out wrapped
};

// Whether a text in `style` is wrapped: always in the wrap style, and in
// the single-line styles when it holds a line feed.
bool fxLabelWraps(const FXString& text, FXuint style);

// The single-line layout of a text in an area `areaWidth` wide.
struct FXZSingleLine {
  FXint visible = 0;  // units shown
  FXint width = 0;    // text rectangle width (with "..." when cut)
  bool cut = false;   // "..." is shown
};
FXZSingleLine fxLayoutSingleLine(const FXZLabelMeasurer& font, const FXString& text, FXint areaWidth, FXuint style);

// What drawing a label's text does, in order.
struct FXZLabelTextPlan {
  struct Run {
    FXint start = 0;
    FXint length = 0;
    FXint x = 0;
    FXint baseline = 0;
  };
  std::vector<Run> runs;
  // Background fills beside the lines (only when not drawn transparently).
  std::vector<FXZLabelRect> fills;
  bool ellipsis = false;
  FXint ellipsisX = 0;
  FXint ellipsisBaseline = 0;
  // The hot-key underline: a 1-pixel-high rectangle.
  bool underline = false;
  FXZLabelRect underlineRect;
};

// The text's drawing: `wrapped` with `layout`'s lines, else the first
// `visible` units on one line (ending with "..." when `cut`), in the text
// rectangle `rect`, for lines whose top is above `clipBottom`.
FXZLabelTextPlan fxPlanLabelText(const FXZLabelMeasurer& font, const FXString& text, FXint hotoff,
                                 const FXZLabelRect& rect, bool wrapped, const FXZLabelLayout* layout, FXint visible,
                                 bool cut, FXint clipBottom, bool transparent);
