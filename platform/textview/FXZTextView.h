// A read-only, scrollable window showing text in the markup language of
// markup_parser.h: alignment, bold, colours, links, a hot key, tab stops,
// indents, no-break runs and two-column tables.  The message box, the About
// box and the disk browser's dialogs show their texts with it.
//
// Clicking a link sends the view's target SEL_COMMAND with the address (a
// NUL-terminated UTF-16 text); when the target does not handle it, the view
// opens plain web addresses with the OS layer's launcher.
#pragma once

#include "platform/FXString.h"
#include "platform/look/FXZWindow.h"
#include "platform/textview/markup_parser.h"
#include "platform/textview/text_layout.h"

#include <vector>

#include <fx.h>

// Options beside the scroll area's.
enum : FXuint {
  // The background is the application's base (dialog) colour, not the
  // window colour.
  TEXTVIEW_BASECOLOR = FX::SCROLLERS_DONT_TRACK << 1,
  // The text starts justified.
  TEXTVIEW_JUSTIFY = FX::SCROLLERS_DONT_TRACK << 2,
};

using FXZTextViewBase = FXZComposite<FX::FXScrollArea>;

class FXZTextView : public FXZTextViewBase {
  FXDECLARE(FXZTextView)
 public:
  enum {
    ID_OPENLINK = FX::FXScrollArea::ID_LAST,
    ID_LAST,
  };

  // Whether the system's text smoothing is sub-pixel (the text is then
  // drawn through a line image).  Replaceable for tests.
  using SmoothingQuery = bool (*)(FX::FXApp* app);
  static SmoothingQuery subpixelSmoothing;
  // The default query: the X resource "Xft.rgba" names a sub-pixel order.
  static bool querySubpixelSmoothing(FX::FXApp* app);

  // Whether a link's address may be opened: a plain web address (the
  // prefix "http://", exactly) without control characters or blanks, so
  // that what is opened is what the markup named.
  static bool linkOpens(const char16_t* url);

  FXZTextView(FX::FXComposite* parent, FX::FXObject* target = nullptr, FX::FXSelector sel = 0, FXuint opts = 0,
              FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0);
  ~FXZTextView() override;

  // Replaces the content with the markup's text.  False, with the content
  // kept, when the application has no line-break iterator or a tag is not
  // terminated.
  bool setText(const FXString& markup);

  // The plain text and styles of the content.
  const FXString& getText() const { return content.text; }
  const FXZTextStyles& getStyles() const { return content.styles; }
  const std::vector<FXString>& getLinks() const { return content.links; }
  const std::vector<FXZTextRecord>& getRecords() const { return records; }
  // The lines as the view shows them, at its current wrap width (sizes
  // asked for other widths meanwhile do not count).
  const std::vector<FXZTextLine>& getLines() {
    layoutAt(wrapWidth);
    return layoutLines;
  }
  FX::FXHotKey getHotKey() const { return hotKey; }
  FX::FXFont* getNormalFont() const { return normalFont; }
  FX::FXFont* getBoldFont() const { return boldFont; }
  FXint getMarginLeft() const { return marginLeft; }
  FXint getMarginTop() const { return marginTop; }
  FXint getLineCount() {
    layoutAt(wrapWidth);
    return lineCount;
  }
  // Lines are drawn through a line image (sub-pixel smoothing, as read at
  // construction and at the last display change).
  bool drawsThroughLineImage() const { return clearType; }

  // The record at a point of the window, or -1.
  FXint recordAt(FXint x, FXint y);

  // The width the message box will give the view, for its height before
  // the view has been laid out; 0: none.
  void setWidthHint(FXint w) { widthHint = w; }
  FXint getHeightForWidth(FXint givenWidth) override;

  void create() override;
  void destroy() override;
  void layout() override;
  FXint getDefaultWidth() override;
  FXint getDefaultHeight() override;
  FXint getContentWidth() override;
  FXint getContentHeight() override;
  bool canFocus() const override;

  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;
  long onDisplayChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;

  long onMotion(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onFocusChange(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onLeftBtnPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdOpenLink(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onKeyPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onKeyRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onHotKeyPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onHotKeyRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  FXZTextView();

 private:
  FXZTextView(const FXZTextView&) = delete;
  FXZTextView& operator=(const FXZTextView&) = delete;

  void makeFonts();
  bool fontsReady();
  // Lays the records out at wrap width `w` unless they already are.
  void layoutAt(FXint w);
  FXint lineHeight() const;
  FXint currentWrapWidth() const;
  // The hot key in the shell's accelerators.
  void installHotKey();
  void uninstallHotKey();
  // Scrolling keys: 1 when the key is one and its scroll bar is shown,
  // moving the view when `move` is set.
  long scrollKey(FX::FXEvent* event, bool move);
  void paintLine(FXDCWindow& dc, FXint line, FXint top, bool transparent);

  FXZMarkup content;
  std::vector<FXZTextRecord> records;
  std::vector<FXZTextLine> layoutLines;
  FX::FXHotKey hotKey = 0;
  FX::FXHotKey installedHotKey = 0;
  FX::FXFont* normalFont = nullptr;
  FX::FXFont* boldFont = nullptr;  // ours
  FX::FXColor textColor = 0;
  FX::FXColor linkColor = FXRGB(0, 0, 255);
  FXint marginLeft = 4;
  FXint marginRight = 4;
  FXint marginTop = 4;
  FXint marginBottom = 4;
  FXint wrapWidth = 0;
  FXint contentWidth = 0;
  FXint lineCount = 1;
  FXint hardLineCount = 1;
  FXint widthHint = 0;
  bool measured = false;
  bool laidOut = false;
  FXint laidOutWidth = 0;
  bool clearType = false;
};
