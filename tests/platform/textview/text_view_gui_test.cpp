// The text view on a real X server: what it paints (read back from the
// screen), links under the mouse, scrolling keys and the hot key.
#include "../support/launcher_stub.h"
#include "../support/text.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXZApp.h"
#include "platform/oslayer/FXWinAPI.h"
#include "platform/support/gui_harness.h"
#include "platform/textview/FXZTextView.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

namespace {

using testgui::pump;
using testgui::Screen;

// The colour the link's underline is expected to have on the 24-bit screen.
constexpr FX::FXColor LinkBlue = FXRGB(0, 0, 255);

// Forces the smoothing the view sees for one test.
class SmoothingOverride {
 public:
  // Swaps the static smoothing query for a function with a fixed answer and restores it in the
  // destructor, so later tests see the real query again.
  explicit SmoothingOverride(bool subpixel) : saved(FXZTextView::subpixelSmoothing) {
    FXZTextView::subpixelSmoothing = subpixel ? &yes : &no;
  }
  ~SmoothingOverride() { FXZTextView::subpixelSmoothing = saved; }

 private:
  // Plain static functions, because the query is a function pointer and cannot hold state.
  static bool yes(FX::FXApp*) { return true; }
  static bool no(FX::FXApp*) { return false; }
  FXZTextView::SmoothingQuery saved;
};

// The view's target: answers link clicks when told to.
class LinkTarget : public FX::FXObject {
  FXDECLARE(LinkTarget)
 public:
  enum { ID_VIEW = 1 };
  // ptr carries the link's address as UTF-16; a result of 1 tells the view the click was handled,
  // so the view does not launch the address.
  long onCmdView(FX::FXObject*, FX::FXSelector, void* ptr) {
    urls.push_back(u8(static_cast<const char16_t*>(ptr)));
    return handles ? 1 : 0;
  }
  bool handles = false;
  std::vector<std::string> urls;
};

FXDEFMAP(LinkTarget) LinkTargetMap[] = {
    FXMAPFUNC(FX::SEL_COMMAND, LinkTarget::ID_VIEW, LinkTarget::onCmdView),
};
// Routes SEL_COMMAND from ID_VIEW to onCmdView; without the map the target would never see the
// clicks.
FXIMPLEMENT(LinkTarget, FX::FXObject, LinkTargetMap, ARRAYNUMBER(LinkTargetMap))

struct Shown {
  std::unique_ptr<FXZMainWindow> window;
  // The view is a child of the window; this pointer does not own it.
  FXZTextView* view = nullptr;
};

// The text is set before create, then the window is shown and the event queue pumped, so layout
// and painting are done before tests read records or pixels. Without a target the view gets id 0.
Shown showText(FXZApp* app, const char16_t* markup, FXint w, FXint h, FX::FXObject* target = nullptr) {
  Shown s;
  s.window = std::make_unique<FXZMainWindow>(app, "text", nullptr, nullptr, FX::DECOR_NONE, 0, 0, w, h);
  s.view = new FXZTextView(s.window.get(), target, target ? LinkTarget::ID_VIEW : 0, FX::LAYOUT_FILL);
  EXPECT_TRUE(s.view->setText(FXString(markup)));
  s.window->create();
  s.window->show(FX::PLACEMENT_DEFAULT);
  pump(app);
  return s;
}

// The records whose style is a link, first and last.
std::pair<FXint, FXint> linkRecords(FXZTextView* view) {
  FXint first = -1, last = -1;
  const auto& records = view->getRecords();
  for (FXint j = 0; j < static_cast<FXint>(records.size()); ++j) {
    if (textStyleAt(view->getStyles(), records[j].start).flags & TEXTSTYLE_LINK) {
      if (first < 0) first = j;
      last = j;
    }
  }
  return {first, last};
}

// Both the window and click coordinates are filled, so press and motion handlers see the same
// point.
FX::FXEvent pointerAt(FXint x, FXint y) {
  FX::FXEvent e{};
  e.win_x = x;
  e.win_y = y;
  e.click_x = x;
  e.click_y = y;
  e.click_button = FX::LEFTBUTTON;
  return e;
}

// The middle of a record, in the view's coordinates.
FX::FXEvent pointerOn(FXZTextView* view, FXint record) {
  const FXZTextRecord& r = view->getRecords()[record];
  // y is the middle of the first text line, so only records on the first line can be hit this way.
  return pointerAt(r.x + r.visibleWidth / 2, view->getMarginTop() + view->getNormalFont()->getFontHeight() / 2);
}

struct UnderlineCase {
  const char* name;
  const char16_t* markup;
  bool subpixel;
};

class TextViewUnderline : public ::testing::TestWithParam<UnderlineCase> {};

// Reads one pixel row just under the baseline across the whole link, gap included, so the
// underline must be one line and not one per word.
TEST_P(TextViewUnderline, IsOneLineUnderTheWholeLink) {
  GUI_APP(app, Screen::Depth24);
  SmoothingOverride smoothing(GetParam().subpixel);
  Shown s = showText(app, GetParam().markup, 400, 60);
  auto [first, last] = linkRecords(s.view);
  ASSERT_GE(first, 0);
  ASSERT_LT(first, last);
  const auto& records = s.view->getRecords();
  const FXint from = records[first].x;
  const FXint to = records[last].x + records[last].visibleWidth;
  // There is a gap between the words to be bridged.
  ASSERT_GT(records[last].x, records[first].x + records[first].visibleWidth);
  // ascent + 1 is the first row below the baseline.
  const FXint y = s.view->getMarginTop() + s.view->getNormalFont()->getFontAscent() + 1;
  for (FXint x = from; x < to; ++x) ASSERT_EQ(testgui::pixel(s.view, x, y), LinkBlue) << "at x " << x;
  // Nothing is underlined past the link.
  for (FXint x = to + 1; x < to + 4; ++x) EXPECT_NE(testgui::pixel(s.view, x, y), LinkBlue) << "at x " << x;
}

// The subpixel case paints through the line image; in the tab case the gap to bridge is the tab
// itself.
const UnderlineCase underlineCases[] = {
    {"TwoWords", u"<link url=http://example.org/>two words</link> after", false},
    {"TwoWordsThroughTheLineImage", u"<link url=http://example.org/>two words</link> after", true},
    {"AcrossATabStop", u"<link url=http://example.org/>two<tab>words</link>", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextViewUnderline, ::testing::ValuesIn(underlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextViewPaint, TextIsDrawnInTheTextColourOnTheBackColour) {
  GUI_APP(app, Screen::Depth24);
  // The whole check runs in both smoothing modes; the override lives for one pass each.
  for (bool subpixel : {false, true}) {
    SmoothingOverride smoothing(subpixel);
    Shown s = showText(app, u"<b>MMMM</b> MMMM", 200, 40);
    const FX::FXColor back = s.view->getBackColor();
    const FXZTextRecord& word = s.view->getRecords()[0];
    const FXint top = s.view->getMarginTop();
    const FXint ascent = s.view->getNormalFont()->getFontAscent();
    EXPECT_EQ(testgui::pixel(s.view, 1, 1), back);
    EXPECT_EQ(testgui::pixel(s.view, 190, 30), back);
    // The blank between the words and the band below the letters' baseline
    // (no descenders here) are the back colour too.
    EXPECT_EQ(testgui::pixel(s.view, word.x + word.visibleWidth + 1, top + ascent / 2), back);
    EXPECT_EQ(testgui::pixel(s.view, word.x + word.visibleWidth / 2, top + ascent + 1), back);
    // Some pixel of the bold letters has the text colour.
    bool inked = false;
    for (FXint x = word.x; x < word.x + word.visibleWidth && !inked; ++x)
      for (FXint y = top; y < top + ascent && !inked; y += 2)
        inked = testgui::pixel(s.view, x, y) == app->getForeColor();
    EXPECT_TRUE(inked) << "subpixel " << subpixel;
  }
}

// A real click through the X test extension; the launcher stub records the command instead of
// running it.
TEST(TextViewLinks, ClickOpensThePlainWebAddressThroughTheLauncher) {
  GUI_APP(app, Screen::Depth24);
  LauncherStub launcher;
  Shown s = showText(app, u"See <link url=http://example.org/a?b=c>the site</link> now", 400, 60);
  auto [first, last] = linkRecords(s.view);
  ASSERT_GE(first, 0);
  const FXZTextRecord& r = s.view->getRecords()[last];
  ASSERT_TRUE(testgui::click(app, s.view, r.x + r.visibleWidth / 2, s.view->getMarginTop() + 3))
      << "no test extension in the X server";
  ASSERT_EQ(launcher.runs.size(), 1u);
  // The address is passed unchanged, query included, as the second argument.
  EXPECT_EQ(launcher.runs[0], (std::vector<std::string>{"xdg-open", "http://example.org/a?b=c"}));
}

TEST(TextViewLinks, ClickOnPlainTextOrOutsideDoesNothing) {
  GUI_APP(app, Screen::Depth24);
  LauncherStub launcher;
  Shown s = showText(app, u"See <link url=http://example.org/>site</link>", 400, 60);
  FX::FXEvent onPlain = pointerOn(s.view, 0);
  // Zero means not handled: plain text is not a link.
  EXPECT_EQ(s.view->handle(nullptr, FXSEL(FX::SEL_LEFTBUTTONPRESS, 0), &onPlain), 0);
  // y 50 lies below the text's only line.
  FX::FXEvent below = pointerAt(10, 50);
  EXPECT_EQ(s.view->handle(nullptr, FXSEL(FX::SEL_LEFTBUTTONPRESS, 0), &below), 0);
  EXPECT_TRUE(launcher.runs.empty());
}

TEST(TextViewLinks, TargetThatHandlesTheClickKeepsTheViewFromOpening) {
  GUI_APP(app, Screen::Depth24);
  LauncherStub launcher;
  LinkTarget target;
  target.handles = true;
  Shown s = showText(app, u"<link url=http://example.org/>site</link>", 400, 60, &target);
  FX::FXEvent on = pointerOn(s.view, 0);
  // The target answered 1, so the view reports the click as handled and runs nothing.
  EXPECT_EQ(s.view->handle(nullptr, FXSEL(FX::SEL_LEFTBUTTONPRESS, 0), &on), 1);
  EXPECT_EQ(target.urls, (std::vector<std::string>{"http://example.org/"}));
  EXPECT_TRUE(launcher.runs.empty());
  // A target that lets it pass sees the click, and the view opens the link.
  target.handles = false;
  s.view->handle(nullptr, FXSEL(FX::SEL_LEFTBUTTONPRESS, 0), &on);
  EXPECT_EQ(target.urls.size(), 2u);
  EXPECT_EQ(launcher.runs.size(), 1u);
  s.window.reset();
}

// None of these is opened: an https address, an upper-case scheme, an address with a right-to-left
// override character and a link with no url.
TEST(TextViewLinks, AddressesOutsideTheRuleAreNotOpened) {
  GUI_APP(app, Screen::Depth24);
  LauncherStub launcher;
  Shown s = showText(app,
                     u"<link url=https://example.org/>a</link> <link url=HTTP://X/>b</link> "
                     u"<link url=http://x/\u202Egpj.exe>c</link> <link>d</link>",
                     400, 60);
  const auto& records = s.view->getRecords();
  for (FXint j = 0; j < static_cast<FXint>(records.size()); ++j) {
    if (!(textStyleAt(s.view->getStyles(), records[j].start).flags & TEXTSTYLE_LINK)) continue;
    FX::FXEvent on = pointerOn(s.view, j);
    s.view->handle(nullptr, FXSEL(FX::SEL_LEFTBUTTONPRESS, 0), &on);
  }
  EXPECT_TRUE(launcher.runs.empty());
}

TEST(TextViewLinks, LinkInTheLastRunWithoutClosingTagIsFound) {
  GUI_APP(app, Screen::Depth24);
  LauncherStub launcher;
  Shown s = showText(app, u"plain <link url=http://example.org/end>end", 400, 60);
  // Record 1 is "end"; the link style without a closing tag runs to the end of the text.
  FX::FXEvent on = pointerOn(s.view, 1);
  s.view->handle(nullptr, FXSEL(FX::SEL_LEFTBUTTONPRESS, 0), &on);
  ASSERT_EQ(launcher.runs.size(), 1u);
  EXPECT_EQ(launcher.runs[0][1], "http://example.org/end");
}

TEST(TextViewLinks, CursorIsTheHandOverALinkAndTheArrowElsewhere) {
  GUI_APP(app, Screen::Depth24);
  Shown s = showText(app, u"<link url=http://example.org/>site</link> plain", 400, 60);
  FX::FXCursor* hand = app->getDefaultCursor(FX::DEF_HAND_CURSOR);
  FX::FXCursor* arrow = app->getDefaultCursor(FX::DEF_ARROW_CURSOR);
  FX::FXEvent onLink = pointerOn(s.view, 0);
  // Over a link the view takes the motion and sets both the default and the drag cursor to the
  // hand.
  EXPECT_EQ(s.view->handle(nullptr, FXSEL(FX::SEL_MOTION, 0), &onLink), 1);
  EXPECT_EQ(s.view->getDefaultCursor(), hand);
  EXPECT_EQ(s.view->getDragCursor(), hand);
  FX::FXEvent onPlain = pointerOn(s.view, static_cast<FXint>(s.view->getRecords().size()) - 1);
  EXPECT_EQ(s.view->handle(nullptr, FXSEL(FX::SEL_MOTION, 0), &onPlain), 0);
  EXPECT_EQ(s.view->getDefaultCursor(), arrow);
  // A disabled view shows no link.
  s.view->disable();
  // Disabled, the view ignores motion even over the link and keeps the arrow.
  EXPECT_EQ(s.view->handle(nullptr, FXSEL(FX::SEL_MOTION, 0), &onLink), 0);
  EXPECT_EQ(s.view->getDefaultCursor(), arrow);
}

// Only the key code is set; the handlers under test read nothing else.
FX::FXEvent key(FXuint code) {
  FX::FXEvent e{};
  e.code = code;
  return e;
}

// Forty lines overflow 100 pixels, so the vertical bar is shown and the view accepts focus.
TEST(TextViewKeys, ScrollOnlyWhileTheirScrollBarIsShown) {
  GUI_APP(app, Screen::Depth24);
  std::u16string many;
  for (int i = 0; i < 40; ++i) many += u"line\n";
  Shown s = showText(app, many.c_str(), 200, 100);
  ASSERT_TRUE(s.view->verticalScrollBar()->shown());
  EXPECT_TRUE(s.view->canFocus());
  const FXint step = s.view->getNormalFont()->getFontHeight();
  // A line of scrolling is one font height.
  EXPECT_EQ(s.view->verticalScrollBar()->getLine(), step);
  FX::FXEvent down = key(FX::KEY_Down);
  EXPECT_EQ(s.view->handle(nullptr, FXSEL(FX::SEL_KEYPRESS, 0), &down), 1);
  // Scrolling down makes the position negative: the content moves up.
  EXPECT_EQ(s.view->getYPosition(), -step);
  FX::FXEvent pageDown = key(FX::KEY_KP_Page_Down);
  EXPECT_EQ(s.view->handle(nullptr, FXSEL(FX::SEL_KEYPRESS, 0), &pageDown), 1);
  EXPECT_EQ(s.view->getYPosition(), -step - s.view->verticalScrollBar()->getPage());
  FX::FXEvent up = key(FX::KEY_Up);
  // The release of a key the view scrolls with is also reported as handled.
  EXPECT_EQ(s.view->handle(nullptr, FXSEL(FX::SEL_KEYRELEASE, 0), &up), 1);
  // The horizontal bar is not shown: its keys are not the view's.
  FX::FXEvent left = key(FX::KEY_Left);
  EXPECT_EQ(s.view->handle(nullptr, FXSEL(FX::SEL_KEYPRESS, 0), &left), 0);
  FX::FXEvent other = key(FX::KEY_a);
  EXPECT_EQ(s.view->handle(nullptr, FXSEL(FX::SEL_KEYPRESS, 0), &other), 0);

  // Here the text fits, no bar is shown, and the view neither takes focus nor scrolls.
  Shown small = showText(app, u"short", 200, 100);
  EXPECT_FALSE(small.view->canFocus());
  EXPECT_EQ(small.view->handle(nullptr, FXSEL(FX::SEL_KEYPRESS, 0), &down), 0);
  EXPECT_EQ(small.view->getYPosition(), 0);
}

// Marking N as the hot key gives the view the hot key &N; creating the window registers it as an
// accelerator.
TEST(TextViewKeys, HotKeyMovesTheFocusOnAndLeavesWithTheView) {
  GUI_APP(app, Screen::Depth24);
  auto window = std::make_unique<FXZMainWindow>(app, "hot", nullptr, nullptr, FX::DECOR_NONE, 0, 0, 300, 100);
  auto* before = new FX::FXButton(window.get(), "before");
  auto* view = new FXZTextView(window.get(), nullptr, 0, FX::LAYOUT_FILL_X);
  auto* after = new FX::FXButton(window.get(), "after");
  ASSERT_TRUE(view->setText(FXString(u"<hotkey>N</hotkey>ext field")));
  const FX::FXHotKey code = FX::parseHotKey("&N");
  EXPECT_EQ(view->getHotKey(), code);
  window->create();
  window->show(FX::PLACEMENT_DEFAULT);
  pump(app);
  EXPECT_TRUE(window->getAccelTable()->hasAccel(code));
  before->setFocus();
  ASSERT_EQ(window->getFocus(), before);
  FX::FXEvent press = key(FX::KEY_n);
  // The press comes with the hot key id, as the accelerator would send it.
  EXPECT_EQ(view->handle(nullptr, FXSEL(FX::SEL_KEYPRESS, FX::FXWindow::ID_HOTKEY), &press), 1);
  // The window's focus child moves on (the window itself need not have
  // the server's focus).
  EXPECT_EQ(window->getFocus(), after);
  view->destroy();
  // Destroying the view removes its accelerator from the window.
  EXPECT_FALSE(window->getAccelTable()->hasAccel(code));
}

TEST(TextViewOptions, BackColourAndSmoothingFollowTheSettings) {
  GUI_APP(app, Screen::Depth24);
  auto window = std::make_unique<FXZMainWindow>(app, "opts", nullptr, nullptr, FX::DECOR_NONE, 0, 0, 300, 100);
  bool smoothing = true;
  // A static pointer, because the lambda must not capture to convert to the SmoothingQuery
  // function pointer.
  static bool* current = nullptr;
  current = &smoothing;
  const FXZTextView::SmoothingQuery saved = FXZTextView::subpixelSmoothing;
  FXZTextView::subpixelSmoothing = [](FX::FXApp*) { return *current; };
  auto* plain = new FXZTextView(window.get(), nullptr, 0, FX::LAYOUT_FILL_X);
  auto* dialogLike =
      new FXZTextView(window.get(), nullptr, 0, FXuint(FX::LAYOUT_FILL_X) | TEXTVIEW_BASECOLOR | TEXTVIEW_JUSTIFY);
  EXPECT_EQ(plain->getBackColor(), app->getBackColor());
  EXPECT_EQ(dialogLike->getBackColor(), app->getBaseColor());
  ASSERT_TRUE(dialogLike->setText(FXString(u"x")));
  EXPECT_EQ(dialogLike->getStyles().at(0).flags & TEXTSTYLE_JUSTIFY, TEXTSTYLE_JUSTIFY);
  EXPECT_TRUE(plain->drawsThroughLineImage());
  // The smoothing is read again when the display changes.
  smoothing = false;
  window->create();
  // The query is called again here and now answers false, so the plain view stops drawing through
  // the line image.
  app->displayChanged(24, window.get());
  EXPECT_FALSE(plain->drawsThroughLineImage());
  // Restored by hand, since this test does not use SmoothingOverride.
  FXZTextView::subpixelSmoothing = saved;
}

TEST(TextViewSizes, DefaultSizesFollowTheLayout) {
  GUI_APP(app, Screen::Depth24);
  Shown s = showText(app, u"one two three four five six seven eight nine ten", 600, 60);
  const FXint h = s.view->getNormalFont()->getFontHeight();
  const FXint full = s.view->getDefaultWidth();
  // One line without a limit, margins of 4 on each side.
  EXPECT_EQ(s.view->getHeightForWidth(full), h + 8);
  // Half as wide: at least two lines.
  EXPECT_GE(s.view->getHeightForWidth(full / 2), 2 * h + 8);
  // A rejected text keeps what the view showed.
  EXPECT_FALSE(s.view->setText(FXString(u"broken <b")));
  EXPECT_EQ(u8(s.view->getText()), "one two three four five six seven eight nine ten");
}

}  // namespace
