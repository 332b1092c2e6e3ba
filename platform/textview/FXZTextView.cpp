/*
 * Shows parsed markup in a scroll area. setText parses the markup into content (text, styles,
 * links), cuts it into records and clears the measured and laidOut flags. layoutAt then measures
 * the records once per text and lays them out again only when the width changes; size queries, hit
 * tests and painting call it before reading lines. paint draws the visible lines, each split into
 * runs of equal style, either into the window or through one line image when sub-pixel smoothing
 * is on. Motion and clicks find the record under the pointer with recordAt; a link goes to the
 * target first, then to ID_OPENLINK, and keys go to the target first, then scroll. The hot key
 * sits in the shell's accelerators between create and destroy.
 */
#include "platform/textview/FXZTextView.h"

#include "platform/fxstring_convert.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXZApp.h"
#include "platform/oslayer/FXWinAPI.h"
#include "platform/textview/font_measurer.h"
#include "platform/textview/x11_smoothing.h"

#include <algorithm>

#include <fxkeys.h>
#include <unicode/uchar.h>

// Hot-key press and release arrive as key messages with ID_HOTKEY and are mapped apart from
// ordinary keys.
FXDEFMAP(FXZTextView) FXZTextViewMap[] = {
    FXMAPFUNC(FX::SEL_MOTION, 0, FXZTextView::onMotion),
    FXMAPFUNC(FX::SEL_UPDATE, 0, FX::FXWindow::onUpdate),
    FXMAPFUNC(FX::SEL_FOCUSIN, 0, FXZTextView::onFocusChange),
    FXMAPFUNC(FX::SEL_FOCUSOUT, 0, FXZTextView::onFocusChange),
    FXMAPFUNC(FX::SEL_LEFTBUTTONPRESS, 0, FXZTextView::onLeftBtnPress),
    FXMAPFUNC(FX::SEL_COMMAND, FXZTextView::ID_OPENLINK, FXZTextView::onCmdOpenLink),
    FXMAPFUNC(FX::SEL_KEYPRESS, 0, FXZTextView::onKeyPress),
    FXMAPFUNC(FX::SEL_KEYRELEASE, 0, FXZTextView::onKeyRelease),
    FXMAPFUNC(FX::SEL_KEYPRESS, FX::FXWindow::ID_HOTKEY, FXZTextView::onHotKeyPress),
    FXMAPFUNC(FX::SEL_KEYRELEASE, FX::FXWindow::ID_HOTKEY, FXZTextView::onHotKeyRelease),
};

FXIMPLEMENT(FXZTextView, FXZTextViewBase, FXZTextViewMap, ARRAYNUMBER(FXZTextViewMap))

FXZTextView::SmoothingQuery FXZTextView::subpixelSmoothing = &FXZTextView::querySubpixelSmoothing;

// False without an application; otherwise the answer comes from the application's display.
bool FXZTextView::querySubpixelSmoothing(FX::FXApp* app) { return app && xftSubpixelSmoothing(app->getDisplay()); }

bool FXZTextView::linkOpens(const char16_t* url) {
  static constexpr char16_t webPrefix[] = u"http://";
  if (!url) return false;
  for (FXint i = 0; webPrefix[i]; ++i)
    if (url[i] != webPrefix[i]) return false;
  for (const char16_t* p = url; *p; ++p) {
    const char16_t c = *p;
    const int8_t kind = u_charType(c);
    if (kind == U_CONTROL_CHAR || kind == U_FORMAT_CHAR || kind == U_LINE_SEPARATOR || kind == U_PARAGRAPH_SEPARATOR ||
        u_isUWhiteSpace(c))
      return false;
  }
  return true;
}

namespace {

FXZApp* systemApp(FX::FXApp* app) { return FXZApp::of(app); }

// The run of a record that is drawn in one go: the bits that change font
// and underline, and the colours.
bool sameRun(const FXZTextStyle& a, const FXZTextStyle& b) {
  return (a.flags & TEXTSTYLE_RUNBITS) == (b.flags & TEXTSTYLE_RUNBITS) && a.textColor == b.textColor &&
         a.backColor == b.backColor;
}

}  // namespace

FXZTextView::FXZTextView() = default;

// Colours and the normal font are set before makeFonts, which derives the bold font from the
// normal one.
FXZTextView::FXZTextView(FX::FXComposite* parent, FX::FXObject* target, FX::FXSelector sel, FXuint opts, FXint x,
                         FXint y, FXint w, FXint h)
    : FXZTextViewBase(parent, opts, x, y, w, h) {
  // Scroll areas take no input of their own; the view follows links and
  // keys.
  flags |= FLAG_ENABLED;
  this->target = target;
  this->message = sel;
  FX::FXApp* app = getApp();
  normalFont = app->getNormalFont();
  textColor = app->getForeColor();
  setBackColor((opts & TEXTVIEW_BASECOLOR) ? app->getBaseColor() : app->getBackColor());
  makeFonts();
  // The query pointer is checked because tests may replace it, possibly with null.
  clearType = subpixelSmoothing && subpixelSmoothing(app);
  // Position 0 gets the default style, so text before any tag starts plain, or justified with
  // TEXTVIEW_JUSTIFY.
  content.styles[0] = FXZTextStyle();
  if (opts & TEXTVIEW_JUSTIFY) content.styles[0].flags = TEXTSTYLE_JUSTIFY;
}

FXZTextView::~FXZTextView() {
  // The toolkit's own labels take their hot keys back here too: the shell's
  // accelerator table outlives its children.
  if (installedHotKey) remHotKey(installedHotKey);
  installedHotKey = 0;
  // Only the bold font is deleted: the normal font is the application's.
  delete boldFont;
  boldFont = nullptr;
}

// Runs at most once, and never without a normal font. The bold font copies the normal font's
// description with bold weight; it is constructed but not created here, fontsReady creates it.
void FXZTextView::makeFonts() {
  if (boldFont || !normalFont) return;
  FX::FXFontDesc desc;
  normalFont->getFontDesc(desc);
  desc.weight = FX::FXFont::Bold;
  boldFont = new FX::FXFont(getApp(), desc);
}

// Creates the fonts lazily once a display exists. False with either font missing or no display, so
// callers skip measuring, hit testing and painting until then.
bool FXZTextView::fontsReady() {
  if (!normalFont || !boldFont) return false;
  if (!normalFont->id() || !boldFont->id()) {
    if (!getApp()->getDisplay()) return false;
    normalFont->create();
    boldFont->create();
  }
  return normalFont->id() && boldFont->id();
}

// The markup is parsed into a local, so a failed parse leaves the old content, records and layout
// as they were. After success, lineCount falls back to the hard line count until the next layout,
// and the cleared flags make layoutAt measure again.
bool FXZTextView::setText(const FXString& markup) {
  FXZApp* app = systemApp(getApp());
  icu::BreakIterator* breaks = app ? app->getLineBreakIterator() : nullptr;
  if (!breaks) return false;
  FXZMarkupDefaults defaults;
  defaults.textColor = static_cast<FXint>(textColor);
  defaults.linkColor = static_cast<FXint>(linkColor);
  defaults.startJustified = (options & TEXTVIEW_JUSTIFY) != 0;
  FXZMarkup parsed;
  if (!parseMarkup(markup, defaults, parsed)) return false;
  content = std::move(parsed);
  hardLineCount = cutTextIntoRecords(content.text, content.styles, *breaks, records);
  lineCount = hardLineCount;
  layoutLines.clear();
  measured = false;
  laidOut = false;

  hotKey = 0;
  // The hot-key character gets an '&' in front, as a label mnemonic would, so parseHotKey reads
  // it; with 'o' the text is "&o".
  if (content.hotKey) hotKey = FX::parseHotKey(toFox(FXString(u"&") + FXString(content.hotKey)));
  // Before the window exists nothing is installed; create() installs it later.
  if (id() && hotKey != installedHotKey) {
    uninstallHotKey();
    installHotKey();
  }
  recalc();
  update();
  return true;
}

// installedHotKey records exactly what was added, so uninstallHotKey removes that key even after
// setText has changed hotKey.
void FXZTextView::installHotKey() {
  if (!hotKey || installedHotKey) return;
  FX::FXAccelTable* table = getShell() ? getShell()->getAccelTable() : nullptr;
  if (!table) return;
  addHotKey(hotKey);
  installedHotKey = hotKey;
}

void FXZTextView::uninstallHotKey() {
  if (!installedHotKey) return;
  remHotKey(installedHotKey);
  installedHotKey = 0;
}

// The hot key goes in before the base creates the window. Fonts are created after it, once the
// display is there.
void FXZTextView::create() {
  installHotKey();
  FXZTextViewBase::create();
  fontsReady();
}

void FXZTextView::destroy() {
  uninstallHotKey();
  FXZTextViewBase::destroy();
}

// At least 1, so the divisions by line height in recordAt and paint never divide by zero, even
// before the fonts exist.
FXint FXZTextView::lineHeight() const {
  return normalFont && normalFont->id() ? std::max(1, normalFont->getFontHeight()) : 1;
}

// Measuring depends only on the text, so it happens once per setText. Layout is cached for one
// width only: getDefaultWidth's call with 0 replaces a layout at wrapWidth, and the next paint or
// hit test lays it out again.
void FXZTextView::layoutAt(FXint w) {
  if (!fontsReady()) return;
  FXZTextFontMeasurer measurer(normalFont, boldFont);
  if (!measured) {
    measureTextRecords(content.text, content.styles, measurer, records);
    measured = true;
    laidOut = false;
  }
  if (laidOut && laidOutWidth == w) return;
  FXZTextLayout result = layoutTextRecords(content.styles, records, w, marginLeft, measurer.xWidth());
  layoutLines = std::move(result.lines);
  contentWidth = result.contentWidth;
  lineCount = static_cast<FXint>(layoutLines.size());
  laidOut = true;
  laidOutWidth = w;
}

// With width 200, margins 4 and 4 and a shown 15-pixel vertical bar, the wrap width is 177.
FXint FXZTextView::currentWrapWidth() const {
  FXint w = width - marginLeft - marginRight;
  if (vertical && vertical->shown()) w -= vertical->getDefaultWidth();
  // 0 would mean "no limit".
  return std::max(1, w);
}

void FXZTextView::layout() {
  // Showing or hiding the vertical scroll bar changes the wrap width, which
  // may show or hide it again: lay out twice at most.
  for (int pass = 0; pass < 2; ++pass) {
    const bool verticalShown = vertical->shown();
    wrapWidth = currentWrapWidth();
    FXZTextViewBase::layout();
    if (vertical->shown() == verticalShown) break;
  }
  // Read again because the last pass may have shown or hidden the bar.
  wrapWidth = currentWrapWidth();
  layoutAt(wrapWidth);
  // One arrow step scrolls one text line vertically and the width of a space horizontally, never
  // less than 1.
  vertical->setLine(lineHeight());
  if (fontsReady()) horizontal->setLine(std::max(1, normalFont->getTextWidth(" ", 1)));
  flags &= ~FLAG_DIRTY;
}

// Laid out at 0, no limit, so this is the widest unwrapped line plus margins.
FXint FXZTextView::getDefaultWidth() {
  layoutAt(0);
  return contentWidth + marginLeft + marginRight;
}

// With 3 lines of 15 pixels and margins 4 and 4, this gives 53. If the content is 300 wide and the
// view only 200, the horizontal bar's height is added.
FXint FXZTextView::getHeightForWidth(FXint givenWidth) {
  layoutAt(std::max(1, givenWidth - marginLeft - marginRight));
  FXint h = lineCount * lineHeight() + marginTop + marginBottom;
  // A word wider than the view stays whole: the horizontal scroll bar then
  // shows below the last line, and the view is that much taller instead of
  // covering it.
  if (!(options & FX::HSCROLLER_NEVER) && horizontal && contentWidth + marginLeft + marginRight > givenWidth)
    h += horizontal->getDefaultHeight();
  return h;
}

// The width hint comes first, then a real width of at least 2. Otherwise the height uses the
// natural layout, or the hard line count when fonts are not ready and nothing was laid out.
FXint FXZTextView::getDefaultHeight() {
  if (widthHint > 0) return getHeightForWidth(widthHint);
  if (width >= 2) return getHeightForWidth(width);
  layoutAt(0);
  return (laidOut ? lineCount : hardLineCount) * lineHeight() + marginTop + marginBottom;
}

FXint FXZTextView::getContentWidth() {
  layoutAt(wrapWidth);
  return contentWidth + marginLeft + marginRight;
}

FXint FXZTextView::getContentHeight() {
  // Narrower than 2 means not yet sized: the hard line count is used without any layout.
  if (width < 2) return hardLineCount * lineHeight() + marginTop + marginBottom;
  layoutAt(wrapWidth);
  return lineCount * lineHeight() + marginTop + marginBottom;
}

// The view takes focus only while a scroll bar is shown, since keys can do nothing but scroll.
bool FXZTextView::canFocus() const { return (horizontal && horizontal->shown()) || (vertical && vertical->shown()); }

FXint FXZTextView::recordAt(FXint x, FXint y) {
  if (!fontsReady()) return -1;
  layoutAt(wrapWidth);
  const FXint dy = y - marginTop - pos_y;
  if (dy < 0) return -1;
  const FXint line = dy / lineHeight();
  if (line >= static_cast<FXint>(layoutLines.size())) return -1;
  const FXint px = x - pos_x;
  const FXZTextLine& l = layoutLines[line];
  for (FXint j = l.first; j <= l.last; ++j) {
    const FXZTextRecord& r = records[j];
    if (r.x < px && px < r.x + r.width) return j;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Painting

void FXZTextView::paintLine(FXDCWindow& dc, FXint line, FXint top, bool transparent) {
  // Unless transparent, the gaps before records and the space after the last are filled with the
  // background. Each record is drawn as runs whose style keeps the same run bits and colours.
  const FXZTextLine& l = layoutLines[line];
  const FXint h = lineHeight();
  const FXint baseline = top + normalFont->getFontAscent();
  const FX::FXColor back = getBackColor();
  FXZTextFontMeasurer measurer(normalFont, boldFont);
  const char16_t* units = content.text.getBuffer();
  FXint drawnTo = 0;  // right end of what the line shows so far
  bool underlineOpen = false;
  for (FXint j = l.first; j <= l.last; ++j) {
    const FXZTextRecord& r = records[j];
    FXint x = r.x + pos_x;
    if (!transparent && x > drawnTo) {
      dc.setForeground(back);
      dc.fillRectangle(drawnTo, top, x - drawnTo, h);
    }
    FXint runStart = r.start;
    while (runStart < r.end) {
      const FXZTextStyle& style = textStyleAt(content.styles, runStart);
      FXint runEnd = r.end;
      // The run ends at the first style change inside the record that sameRun rejects. For a
      // record from 10 to 20 that turns bold at 14, the runs are 10 to 14 and 14 to 20.
      for (auto it = content.styles.upper_bound(runStart); it != content.styles.end() && it->first < r.end; ++it) {
        if (!sameRun(it->second, style)) {
          runEnd = it->first;
          break;
        }
      }
      const bool bold = (style.flags & TEXTSTYLE_BOLD) != 0;
      const FXint runWidth = measurer.textWidth(units + runStart, runEnd - runStart, bold);
      // A colour of -1 means the view's own text or background colour.
      const FX::FXColor fg = style.textColor == -1 ? textColor : static_cast<FX::FXColor>(style.textColor);
      const FX::FXColor bg = style.backColor == -1 ? back : static_cast<FX::FXColor>(style.backColor);
      const FXString piece(content.text.tempSubStringBetween(runStart, runEnd));
      if (!transparent) {
        // Opaque text fills its whole cell: the toolkit's image text fills
        // only the glyphs' ink box under Xft, which leaves blanks and
        // descenders unpainted.
        dc.setForeground(bg);
        dc.fillRectangle(x, top, runWidth, h);
      }
      dc.setFont(bold ? boldFont : normalFont);
      dc.setForeground(fg);
      dc.setBackground(bg);
      dc.drawText(x, baseline, piece);
      const bool underlined = (style.flags & TEXTSTYLE_UNDERLINE) != 0;
      if (underlined) {
        // A link of several words has one underline, across the gaps
        // between its records.
        const FXint from = underlineOpen && drawnTo < x ? drawnTo : x;
        dc.setForeground(fg);
        dc.fillRectangle(from, baseline + 1, x + runWidth - from, 1);
      }
      // Carried from run to run and record to record, so the next underlined run reaches back
      // across the gap.
      underlineOpen = underlined;
      x += runWidth;
      drawnTo = x;
      runStart = runEnd;
    }
    // An empty record leaves x at its start, which may lie left of what is already drawn; drawnTo
    // never moves back.
    drawnTo = std::max(drawnTo, x);
  }
  if (!transparent && drawnTo < width) {
    dc.setForeground(back);
    dc.fillRectangle(drawnTo, top, width - drawnTo, h);
  }
}

// A windowless view paints no background of its own. Without fonts, only the background is filled.
void FXZTextView::paint(FXDCWindow* dc, const FX::FXRectangle& rect) {
  const bool windowless = hasLookFlag(FLAG_WINDOWLESS);
  const FX::FXColor back = getBackColor();
  if (!fontsReady()) {
    if (!windowless) {
      dc->setForeground(back);
      dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
    }
    return;
  }
  layoutAt(wrapWidth);
  const FXint h = lineHeight();
  const FXint textTop = marginTop + pos_y;
  const FXint bottom = rect.y + rect.h;
  if (!windowless && textTop > rect.y) {
    dc->setForeground(back);
    dc->fillRectangle(rect.x, rect.y, rect.w, std::min(textTop, bottom) - rect.y);
  }
  FXint line = std::max(0, (rect.y - textTop) / h);
  FXint top = textTop + line * h;
  const bool throughImage = clearType && !windowless;
  FX::FXImage* lineImage = nullptr;
  for (; line < static_cast<FXint>(layoutLines.size()) && top < bottom; ++line, top += h) {
    if (throughImage) {
      if (!lineImage) {
        // One image per paint, as wide as the view and one line high, reused for every line and
        // deleted after the loop.
        lineImage = new FX::FXImage(getApp(), nullptr, 0, std::max(1, width), h);
        lineImage->create();
      }
      {
        // The image's DC ends with this block, before the image is copied into the window.
        FXDCWindow imageDC(lineImage);
        imageDC.setForeground(back);
        imageDC.fillRectangle(0, 0, width, h);
        // Drawn transparent because the image's background was just filled.
        paintLine(imageDC, line, 0, true);
      }
      dc->drawArea(lineImage, 0, 0, width, h, 0, top);
    } else {
      paintLine(*dc, line, top, windowless);
    }
  }
  delete lineImage;
  // Fills below the last line down to the rectangle's bottom.
  if (!windowless && top < bottom) {
    const FXint from = std::max<FXint>(top, rect.y);
    dc->setForeground(back);
    dc->fillRectangle(rect.x, from, rect.w, bottom - from);
  }
}

long FXZTextView::onDisplayChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // Smoothing is read again here, since it is otherwise read only at construction.
  clearType = subpixelSmoothing && subpixelSmoothing(getApp());
  FXZTextViewBase::onDisplayChanged(sender, sel, ptr);
  return 1;
}

// ---------------------------------------------------------------------------
// Input

long FXZTextView::onMotion(FX::FXObject*, FX::FXSelector, void* ptr) {
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  const FXint j = isEnabled() && event ? recordAt(event->win_x, event->win_y) : -1;
  // The style at a record's first unit decides whether the whole record counts as a link.
  const bool overLink = j >= 0 && (textStyleAt(content.styles, records[j].start).flags & TEXTSTYLE_LINK);
  FX::FXCursor* cursor = getApp()->getDefaultCursor(overLink ? FX::DEF_HAND_CURSOR : FX::DEF_ARROW_CURSOR);
  if (getDefaultCursor() != cursor) setDefaultCursor(cursor);
  if (getDragCursor() != cursor) setDragCursor(cursor);
  // 1 only over a link; a changed cursor is set only when it differs.
  return overLink ? 1 : 0;
}

long FXZTextView::onFocusChange(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  if (horizontal->shown()) horizontal->update();
  if (vertical->shown()) vertical->update();
  if (FXSELTYPE(sel) == FX::SEL_FOCUSIN) return FX::FXWindow::onFocusIn(sender, sel, ptr);
  return FX::FXWindow::onFocusOut(sender, sel, ptr);
}

long FXZTextView::onLeftBtnPress(FX::FXObject*, FX::FXSelector, void* ptr) {
  flags &= ~FLAG_TIP;
  // Focus is taken before anything else, even when the click hits no link.
  handle(this, FXSEL(FX::SEL_FOCUS_SELF, 0), ptr);
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  if (!isEnabled() || !event) return 0;
  const FXint j = recordAt(event->win_x, event->win_y);
  if (j < 0) return 0;
  const FXZTextStyle& style = textStyleAt(content.styles, records[j].start);
  if (!(style.flags & TEXTSTYLE_LINK)) return 0;
  // A link index outside the links list is ignored.
  if (style.link < 0 || style.link >= static_cast<FXint>(content.links.size())) return 0;
  // A copy: the target may give the view new text.
  const FXString url = content.links[style.link];
  // Points into the local copy, so the text stays valid only while these handlers run.
  void* data = const_cast<char16_t*>(url.text());
  if (target && target->tryHandle(this, FXSEL(FX::SEL_COMMAND, message), data)) return 1;
  // Returns 0 even when the link was opened, since the target did not handle it.
  handle(this, FXSEL(FX::SEL_COMMAND, ID_OPENLINK), data);
  return 0;
}

long FXZTextView::onCmdOpenLink(FX::FXObject*, FX::FXSelector, void* ptr) {
  const auto* url = static_cast<const char16_t*>(ptr);
  // Opens only what linkOpens accepts, and only when the OS layer exists; the message counts as
  // handled either way.
  if (linkOpens(url) && fxwinapi) fxwinapi->shellExecute(this, u"open", url, nullptr, nullptr, 1);
  return 1;
}

// Positions are offsets of the content, so Left adds a line: pos_x -30 with a line of 7 becomes
// -23. With move unset, the key still counts as handled, so releases of the keys that scrolled are
// handled too.
long FXZTextView::scrollKey(FX::FXEvent* event, bool move) {
  if (!event) return 0;
  switch (event->code) {
    case FX::KEY_Left:
    case FX::KEY_KP_Left:
      if (!horizontal->shown()) return 0;
      if (move) setPosition(pos_x + horizontal->getLine(), pos_y);
      return 1;
    case FX::KEY_Right:
    case FX::KEY_KP_Right:
      if (!horizontal->shown()) return 0;
      if (move) setPosition(pos_x - horizontal->getLine(), pos_y);
      return 1;
    case FX::KEY_Up:
    case FX::KEY_KP_Up:
      if (!vertical->shown()) return 0;
      if (move) setPosition(pos_x, pos_y + vertical->getLine());
      return 1;
    case FX::KEY_Down:
    case FX::KEY_KP_Down:
      if (!vertical->shown()) return 0;
      if (move) setPosition(pos_x, pos_y - vertical->getLine());
      return 1;
    case FX::KEY_Page_Up:
    case FX::KEY_KP_Page_Up:
      if (!vertical->shown()) return 0;
      if (move) setPosition(pos_x, pos_y + vertical->getPage());
      return 1;
    case FX::KEY_Page_Down:
    case FX::KEY_KP_Page_Down:
      if (!vertical->shown()) return 0;
      if (move) setPosition(pos_x, pos_y - vertical->getPage());
      return 1;
    default: return 0;
  }
}

long FXZTextView::onKeyPress(FX::FXObject*, FX::FXSelector, void* ptr) {
  flags &= ~FLAG_TIP;
  if (!isEnabled()) return 0;
  // The target sees the key first, under the view's message.
  if (target && target->tryHandle(this, FXSEL(FX::SEL_KEYPRESS, message), ptr)) return 1;
  return scrollKey(static_cast<FX::FXEvent*>(ptr), true);
}

long FXZTextView::onKeyRelease(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (!isEnabled()) return 0;
  if (target && target->tryHandle(this, FXSEL(FX::SEL_KEYRELEASE, message), ptr)) return 1;
  return scrollKey(static_cast<FX::FXEvent*>(ptr), false);
}

// The hot key hands focus on to the next widget in the shell.
long FXZTextView::onHotKeyPress(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (FX::FXWindow* shell = getShell()) shell->handle(this, FXSEL(FX::SEL_FOCUS_NEXT, 0), ptr);
  return 1;
}

// Releases are handled so they go no further.
long FXZTextView::onHotKeyRelease(FX::FXObject*, FX::FXSelector, void*) { return 1; }
