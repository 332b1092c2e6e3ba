// The browser view on a display: built at its first update pass, clicks
// that choose, double clicks, the focus following the browser, repaints of
// exactly the items that changed, the context menu, the toolkit's status
// line and tool tip queries, and a map taller than 16-bit coordinates.
#include "browser/framework/FXZBrowserView.h"
#include "browser/framework/FXZContainerWindow.h"
#include "browser/framework/FXZTerminal.h"
#include "browser/support/grid_view.h"
#include "browser/support/named_items.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXStatusbar.h"
#include "platform/look/FXZWindow.h"
#include "platform/support/gui_harness.h"

#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>

using browsertest::GridView;
using browsertest::NamedItem;
using browsertest::nameOf;
using browsertest::TreeBrowser;
using testgui::settle;
// The test screens are named in full (testgui::Screen): Xlib has a type
// Screen of its own.

using Names = std::vector<std::string>;

namespace {

// Selector id the view sends to its target; handle ignores messages with any other id.
constexpr FX::FXSelector ViewMessage = 9;

// The view's target: records the clicks it is sent, and may take them.
class ClickTarget : public FX::FXObject {
 public:
  // Answers only click and double-click messages carrying ViewMessage and returns 0 for all
  // others. It logs each one by the name of the clicked cell's item.
  long handle(FX::FXObject*, FX::FXSelector sel, void* ptr) override {
    const FXuint type = FXSELTYPE(sel);
    if (FXSELID(sel) != ViewMessage || (type != FX::SEL_CLICKED && type != FX::SEL_DOUBLECLICKED)) return 0;
    const auto* item = static_cast<FXZBrowserViewItem*>(ptr);
    // A null item is logged as "-".
    const std::string name = item ? nameOf(item->getItem()) : "-";
    if (FXSELTYPE(sel) == FX::SEL_CLICKED) {
      log.push_back("clicked " + name);
      // Returning 1 takes the click: later tests check that the browser then keeps its earlier
      // current item.
      return takeClicks ? 1 : 0;
    }
    if (FXSELTYPE(sel) == FX::SEL_DOUBLECLICKED) {
      log.push_back("double-clicked " + name);
      return 1;
    }
    return 0;
  }
  // Messages in the order they arrived, e.g. "clicked B", then "double-clicked B".
  std::vector<std::string> log;
  // When true, single clicks are taken, so the view does not choose the item.
  bool takeClicks = false;
};

// A top-level window with a grid view of the browser, shown and settled.
struct Shown {
  // The target and selector are set before create(), and settle() runs the event loop, so the view
  // is built and painted before the constructor returns.
  Shown(FX::FXApp* app, FXZBrowser& browser, FXuint opts = 0, FXint w = 420, FXint h = 160) {
    top = std::make_unique<FXZMainWindow>(app, "browser", nullptr, nullptr, FX::DECOR_ALL, 0, 0, w, h);
    // No padding or spacing, so the view starts at the frame's corner with the status line
    // directly below it.
    frame = new FXZVerticalFrame(top.get(), FXuint(FX::LAYOUT_FILL) | FX::FRAME_NONE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    view = new GridView(frame, &browser, opts);
    status = new FXStatusline(frame);
    status->setLayoutHints(FX::LAYOUT_FILL_X);
    view->setTarget(&target);
    view->setSelector(ViewMessage);
    top->create();
    top->show(FX::PLACEMENT_DEFAULT);
    settle(app);
  }
  std::unique_ptr<FXZMainWindow> top;
  FXZVerticalFrame* frame = nullptr;
  GridView* view = nullptr;
  FXStatusline* status = nullptr;
  ClickTarget target;
};

// Each name is added under "root" in the order given, which is the order the cells appear.
void fill(TreeBrowser& browser, std::initializer_list<const char*> names) {
  for (const char* name : names) browser.add("root", name);
}

// middleOf gives a negative x when no cell has that name. The tests treat a false from
// testgui::click as the server lacking its test extension.
bool clickOn(FX::FXApp* app, GridView* view, const std::string& name) {
  FXint x = 0, y = 0;
  view->middleOf(name, x, y);
  if (x < 0) return false;
  return testgui::click(app, view, x, y);
}

std::string current(const FXZBrowser& browser) { return nameOf(browser.getCurrentItem()); }

Names selection(const FXZBrowser& browser) { return browsertest::names(browser.getList(FXZBrowser::LIST_SELECTION)); }

// clears == 1 shows that the view was built exactly once during the first settle.
TEST(BrowserView, IsBuiltAtItsFirstUpdatePassAndFocusesTheFirstItem) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  fill(browser, {"A", "B", "C"});
  Shown shown(app, browser);
  GridView* view = shown.view;
  ASSERT_EQ(view->getItems().size(), 3u);
  EXPECT_EQ(view->clears, 1);
  EXPECT_EQ(nameOf(view->getFocusedItem()->getItem()), "A");
  EXPECT_EQ(browser.getViews(), std::vector<FX::FXObject*>{view});
  // Every cell was drawn.
  EXPECT_EQ(view->painted(), (Names{"A", "B", "C"}));
  // The corner outside every cell keeps the grid's background colour.
  EXPECT_EQ(testgui::pixel(view, 1, 1), GridView::Background);
}

TEST(BrowserView, AClickChoosesTheItemAfterTheTargetSawIt) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  fill(browser, {"A", "B", "C"});
  Shown shown(app, browser);
  // The log holding only "clicked B" shows the target got the click, and the browser then made B
  // current and the only selection.
  if (!clickOn(app, shown.view, "B")) GUI_SKIP_OR_FAIL("no test extension on the server");
  EXPECT_EQ(shown.target.log, Names{"clicked B"});
  EXPECT_EQ(current(browser), "B");
  EXPECT_EQ(selection(browser), Names{"B"});
  FXint x = 0, y = 0;
  shown.view->middleOf("B", x, y);
  // 30 pixels right of the cell's middle lies inside the cell's fill, away from its text.
  EXPECT_EQ(testgui::pixel(shown.view, x + 30, y), GridView::Chosen);

  // A target that takes the click takes the choice over.
  shown.target.takeClicks = true;
  ASSERT_TRUE(clickOn(app, shown.view, "C"));
  EXPECT_EQ(current(browser), "B");
}

// The point (300, 20) lies right of the single cell, on empty space.
TEST(BrowserView, ClicksOnEmptySpaceOrOnADisplayOnlyViewChooseNothing) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  fill(browser, {"A"});
  {
    Shown shown(app, browser);
    if (!testgui::click(app, shown.view, 300, 20)) GUI_SKIP_OR_FAIL("no test extension on the server");
    EXPECT_EQ(browser.getCurrentItem(), nullptr);
    EXPECT_TRUE(shown.target.log.empty());
  }
  Shown displayOnly(app, browser, BROWSERVIEW_DISPLAYONLY);
  // In display-only mode the click still reaches the window but does not select: browser.selects
  // stays 0.
  ASSERT_TRUE(clickOn(app, displayOnly.view, "A"));
  EXPECT_EQ(browser.getCurrentItem(), nullptr);
  EXPECT_EQ(browser.selects, 0);
}

TEST(BrowserView, ADoubleClickSendsItsMessageWithoutChoosingAgain) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  fill(browser, {"A", "B"});
  Shown shown(app, browser);
  if (!clickOn(app, shown.view, "B")) GUI_SKIP_OR_FAIL("no test extension on the server");
  // The second click on the same spot makes a double click. The log and selects == 1 show it sends
  // only its message and does not choose again.
  ASSERT_TRUE(clickOn(app, shown.view, "B"));
  EXPECT_EQ(shown.target.log, (Names{"clicked B", "double-clicked B"}));
  EXPECT_EQ(browser.selects, 1);
  EXPECT_EQ(current(browser), "B");
}

TEST(BrowserView, ANoticeForTheFocusedItemNeitherRebuildsNorMovesTheFocus) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  fill(browser, {"A", "B", "C"});
  Shown shown(app, browser);
  GridView* view = shown.view;
  ASSERT_EQ(nameOf(view->getFocusedItem()->getItem()), "A");
  // Counters are read before the select, so only what the notice causes is compared.
  const int clears = view->clears;
  const int focusCalls = view->focusCalls;
  const size_t rebuilds = view->rebuilds.size();

  NamedItem a("A"), c("C");
  browser.select(&a, false, 0, true);
  settle(app);
  // The notice does cause one rebuild carrying CHANGED_CURRENT, but no clear and no focus call,
  // since A is already focused.
  ASSERT_EQ(view->rebuilds.size(), rebuilds + 1);
  EXPECT_EQ(view->rebuilds.back(), FXZBrowser::CHANGED_CURRENT);
  EXPECT_EQ(view->clears, clears);
  EXPECT_EQ(view->focusCalls, focusCalls);
  EXPECT_EQ(nameOf(view->getFocusedItem()->getItem()), "A");

  // Another item: the focus follows it, still without a rebuild.
  browser.select(&c, false, 0, true);
  settle(app);
  EXPECT_EQ(view->clears, clears);
  EXPECT_EQ(view->focusCalls, focusCalls + 1);
  EXPECT_EQ(nameOf(view->getFocusedItem()->getItem()), "C");
}

TEST(BrowserView, NoticesSentOneAfterAnotherAreAppliedAsOneRebuild) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  fill(browser, {"A"});
  Shown shown(app, browser);
  const size_t rebuilds = shown.view->rebuilds.size();
  // Three changes before one settle: the rebuilds are gathered into one. Its flags are the OR of
  // the two notices, and the add contributes no flag beyond these.
  browser.notifyChanged(FXZBrowser::CHANGED_MARKS);
  browser.notifyChanged(FXZBrowserView::REBUILD_CONTENT);
  browser.add("root", "B");
  settle(app);
  ASSERT_EQ(shown.view->rebuilds.size(), rebuilds + 1);
  EXPECT_EQ(shown.view->rebuilds.back(), FXuint(FXZBrowser::CHANGED_MARKS) | FXZBrowserView::REBUILD_CONTENT);
  EXPECT_EQ(shown.view->getItems().size(), 2u);
}

TEST(BrowserView, ChoosingRepaintsExactlyTheItemsWhoseStateChanged) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  fill(browser, {"A", "B", "C", "D"});
  Shown shown(app, browser);
  GridView* view = shown.view;
  NamedItem a("A"), c("C");

  // Both records are emptied first, so only the repaints caused by this select are counted.
  view->paints.clear();
  view->invalidated.clear();
  browser.select(&a, false, 0, true);
  settle(app);
  // Only A is invalidated and painted, since no other cell's state changed.
  EXPECT_EQ(view->invalidatedCells(), Names{"A"});
  EXPECT_EQ(view->painted(), Names{"A"});

  // Single selection: the item left and the item chosen (which also takes
  // the focus from the other).  The toolkit may join the two areas into
  // one repaint, so what the view asked for is what counts.
  view->invalidated.clear();
  browser.select(&c, false, 0, true);
  settle(app);
  EXPECT_EQ(view->invalidatedCells(), (Names{"A", "C"}));
}

// A browser that offers one command for the item of a context menu.
class MenuBrowser : public TreeBrowser {
 public:
  using TreeBrowser::TreeBrowser;
  // Logs which item the menu is asked for, adds one "Open <name>" command and returns true,
  // meaning the menu was filled.
  FXbool onItemCommand(FX::FXMenuPane* pane, FXZBrowserItem* item) override {
    asked.push_back(nameOf(item));
    new FX::FXMenuCommand(pane, ("Open " + nameOf(item)).c_str());
    return true;
  }
  Names asked;
};

// Fills both window and root coordinates. toScreen converts a copy of the point, so the popup's
// position can be compared with root_x and root_y.
FX::FXEvent rightRelease(FX::FXWindow* view, FXint x, FXint y) {
  FX::FXEvent ev{};
  ev.type = FX::SEL_RIGHTBUTTONRELEASE;
  ev.code = FX::RIGHTBUTTON;
  ev.win_x = x;
  ev.win_y = y;
  FXint rx = x, ry = y;
  FXZWindowHooks::toScreen(view, rx, ry);
  ev.root_x = rx;
  ev.root_y = ry;
  return ev;
}

TEST(BrowserView, ARightClickChoosesTheItemAndShowsTheMenuTheBrowserFills) {
  GUI_APP(app, testgui::Screen::Depth24);
  MenuBrowser browser(app);
  fill(browser, {"A", "B"});
  Shown shown(app, browser);
  GridView* view = shown.view;
  FXint x = 0, y = 0;
  view->middleOf("B", x, y);
  FX::FXEvent ev = rightRelease(view, x, y);
  // The release is sent straight to the view's handler, so this test needs no pointer-synthesizing
  // extension.
  view->handle(view, FXSEL(FX::SEL_RIGHTBUTTONRELEASE, 0), &ev);
  EXPECT_EQ(current(browser), "B");
  EXPECT_EQ(browser.asked, Names{"B"});
  FX::FXMenuPane* pane = view->getPopup();
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->shown());
  EXPECT_EQ(static_cast<FX::FXMenuCommand*>(pane->getFirst())->getText(), FX::FXString("Open B"));
  // The popup opens at the pointer's screen position.
  EXPECT_EQ(pane->getX(), ev.root_x);
  EXPECT_EQ(pane->getY(), ev.root_y);
  pane->popdown();

  // From the keyboard: at the focused item, which follows the choice.
  settle(app);
  ASSERT_EQ(nameOf(view->getFocusedItem()->getItem()), "B");
  // The context-menu command is sent with -1 in place of an event. It returns 1 and shows the menu
  // at the focused item, B, after the right click chose it.
  const long shownMenu = view->handle(app, FXSEL(FX::SEL_COMMAND, FXZWindowHooks::ID_CONTEXTMENU),
                                      reinterpret_cast<void*>(static_cast<FXival>(-1)));
  EXPECT_EQ(shownMenu, 1);
  EXPECT_EQ(browser.asked, (Names{"B", "B"}));
  FXint ix = 0, iy = 0;
  const FXZElementRect r = view->getFocusedItem()->getWindowRect();
  ix = r.x;
  iy = r.y;
  // The expected popup position is the top-left corner of the focused cell, converted to screen
  // coordinates.
  FXZWindowHooks::toScreen(view, ix, iy);
  EXPECT_EQ(view->getPopup()->getX(), ix);
  EXPECT_EQ(view->getPopup()->getY(), iy);
  view->getPopup()->popdown();
}

TEST(BrowserView, ABrowserThatFillsNoMenuShowsNone) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  fill(browser, {"A"});
  Shown shown(app, browser);
  FXint x = 0, y = 0;
  shown.view->middleOf("A", x, y);
  FX::FXEvent ev = rightRelease(shown.view, x, y);
  // The browser adds no command, so the command returns 0 and no popup is shown.
  EXPECT_EQ(shown.view->handle(shown.view, FXSEL(FX::SEL_COMMAND, FXZWindowHooks::ID_CONTEXTMENU), &ev), 0);
  EXPECT_TRUE(!shown.view->getPopup() || !shown.view->getPopup()->shown());
}

// Moves the real X pointer to the cell's middle. XSync makes the server act on the move before
// settle() handles the enter and motion events it causes.
void pointAt(FX::FXApp* app, GridView* view, const std::string& name) {
  FXint x = 0, y = 0;
  view->middleOf(name, x, y);
  Display* d = static_cast<Display*>(app->getDisplay());
  XWarpPointer(d, None, static_cast<Window>(view->id()), 0, 0, 0, 0, x, y);
  XSync(d, False);
  settle(app);
}

TEST(BrowserView, TheStatusLineShowsTheCurrentItemsDescription) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  fill(browser, {"A", "B"});
  Shown shown(app, browser);
  NamedItem b("B");
  browser.select(&b, false, 0, true);
  pointAt(app, shown.view, "A");
  // Checked first, so a warp that missed the view fails here and not at the text.
  ASSERT_EQ(app->getCursorWindow(), shown.view);
  // The status line shows the current item B's description, even though the pointer is over A.
  EXPECT_EQ(shown.status->getText(), FX::FXString("About B"));
}

TEST(BrowserView, TheToolTipShowsTheTextOfTheItemUnderThePointer) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  fill(browser, {"A", "B"});
  // The tooltip exists and is created before the view is shown, so the view's tip query can reach
  // it when the pointer arrives.
  auto* tip = new FX::FXToolTip(app);
  tip->create();
  Shown shown(app, browser);
  pointAt(app, shown.view, "B");
  ASSERT_EQ(app->getCursorWindow(), shown.view);
  EXPECT_EQ(tip->getText(), FX::FXString("Tip of B"));
  // A click puts tips away until the pointer comes again.
  FX::FXEvent press{};
  press.type = FX::SEL_LEFTBUTTONPRESS;
  press.click_count = 1;
  shown.view->handle(shown.view, FXSEL(FX::SEL_LEFTBUTTONPRESS, 0), &press);
  // After a press, the view no longer answers the tip query (it returns 0).
  EXPECT_EQ(shown.view->handle(tip, FXSEL(FX::SEL_QUERY_TIP, 0), nullptr), 0);
  delete tip;
}

// Rows far below what 16-bit window coordinates reach.
constexpr FXint TallRows = 1200;

// Row names "R0", "R1", and so on; the same names key the grid's rows map.
std::string rowName(FXint row) { return "R" + std::to_string(row); }

TEST(BrowserView, ChoosesAndPaintsItemsFarBeyondSixteenBitCoordinates) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  for (FXint row = 0; row < TallRows; ++row) browser.add("root", rowName(row));
  Shown shown(app, browser, 0, 420, 200);
  GridView* view = shown.view;
  // Each name is given its row index, and the REBUILD_CONTENT notice makes the view lay the cells
  // out again by those rows.
  for (FXint row = 0; row < TallRows; ++row) view->rows[rowName(row)] = row;
  browser.notifyChanged(FXZBrowserView::REBUILD_CONTENT);
  settle(app);
  ASSERT_EQ(view->getRootContainer()->getChildCount(), TallRows);
  // More than 40000 pixels, beyond the signed 16-bit limit of 32767.
  ASSERT_GT(view->getContentHeight(), 40000);

  // Scrolling by 1100 rows puts R1100 at the top: its window y becomes Gap / 2 and R1101 sits one
  // RowHeight lower. Hit testing, clicking and painting all work in these window coordinates.
  view->setPosition(0, -1100 * GridView::RowHeight);
  settle(app);
  ASSERT_EQ(view->getYPosition(), -1100 * GridView::RowHeight);
  EXPECT_EQ(view->cell("R1100")->getWindowRect().y, GridView::Gap / 2);
  EXPECT_EQ(view->findItem(20, GridView::RowHeight + 10), view->cell("R1101"));
  if (!clickOn(app, view, "R1101")) GUI_SKIP_OR_FAIL("no test extension on the server");
  EXPECT_EQ(current(browser), "R1101");
  FXint x = 0, y = 0;
  view->middleOf("R1101", x, y);
  EXPECT_EQ(testgui::pixel(view, x + 30, y), GridView::Chosen);
  view->middleOf("R1100", x, y);
  // The row above stays plain, so only the clicked cell was drawn as chosen.
  EXPECT_EQ(testgui::pixel(view, x + 30, y), GridView::Plain);
}

TEST(BrowserView, TheFocusedItemIsDrawnFocusedOnlyWhileTheViewHasTheFocus) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  fill(browser, {"A", "B"});
  Shown shown(app, browser);
  GridView* view = shown.view;
  FXZBrowserViewItem* a = view->cell("A");
  ASSERT_EQ(view->getFocusedItem(), a);
  view->invalidated.clear();
  // Focus messages are sent to the handler directly. Each one invalidates only the focused cell A,
  // which is drawn focused only between focus-in and focus-out.
  view->handle(view, FXSEL(FX::SEL_FOCUSIN, 0), nullptr);
  EXPECT_TRUE(view->isItemFocused(a));
  EXPECT_FALSE(view->isItemFocused(view->cell("B")));
  EXPECT_EQ(view->invalidatedCells(), Names{"A"});
  view->invalidated.clear();
  view->handle(view, FXSEL(FX::SEL_FOCUSOUT, 0), nullptr);
  EXPECT_FALSE(view->isItemFocused(a));
  EXPECT_EQ(view->invalidatedCells(), Names{"A"});

  Shown displayOnly(app, browser, BROWSERVIEW_DISPLAYONLY);
  displayOnly.view->handle(displayOnly.view, FXSEL(FX::SEL_FOCUSIN, 0), nullptr);
  // A display-only view never draws its focused item focused, even while it has the focus.
  EXPECT_FALSE(displayOnly.view->isItemFocused(displayOnly.view->getFocusedItem()));
}

// A single press at the cell's middle with the given modifier state; click_count 1 keeps it from
// counting as a double click.
FX::FXEvent leftPress(GridView* view, const std::string& name, FXuint state) {
  FX::FXEvent ev{};
  ev.type = FX::SEL_LEFTBUTTONPRESS;
  ev.code = FX::LEFTBUTTON;
  ev.click_count = 1;
  ev.state = state;
  view->middleOf(name, ev.win_x, ev.win_y);
  return ev;
}

TEST(BrowserView, AClickMarksInAMarkingModeAndPassesTheKeysOn) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  browser.setMode(FXZBrowser::SELECT_EXTENDED | FXZBrowser::SELECT_ADD | FXZBrowser::SELECT_MARKING);
  fill(browser, {"A", "B"});
  Shown shown(app, browser);
  FX::FXEvent ev = leftPress(shown.view, "A", 0);
  shown.view->handle(shown.view, FXSEL(FX::SEL_LEFTBUTTONPRESS, 0), &ev);
  ev = leftPress(shown.view, "B", FX::SHIFTMASK);
  shown.view->handle(shown.view, FXSEL(FX::SEL_LEFTBUTTONPRESS, 0), &ev);
  // The plain click on A and the shift-click on B both select and mark A and B.
  EXPECT_EQ(selection(browser), (Names{"A", "B"}));
  EXPECT_EQ(browsertest::names(browser.getList(FXZBrowser::LIST_MARKED)), (Names{"A", "B"}));
  ev = leftPress(shown.view, "A", 0);
  shown.view->handle(shown.view, FXSEL(FX::SEL_LEFTBUTTONPRESS, 0), &ev);
  // A plain click on A again leaves only A selected while A's mark goes and B's stays.
  EXPECT_EQ(selection(browser), Names{"A"});
  EXPECT_EQ(browsertest::names(browser.getList(FXZBrowser::LIST_MARKED)), Names{"B"});
}

// A view whose containers' backgrounds it paints itself, recording where.
class PaintedBackground : public GridView {
 public:
  static constexpr FX::FXColor Colour = FXRGB(30, 140, 60);
  using GridView::GridView;
  // Returning true has the view call drawBackground for its containers.
  FXbool hasBackgroundPainter() const override { return true; }
  // Records each rectangle asked for, then fills it, so the colour can be found on screen.
  void drawBackground(FXDCWindow* dc, const FXZElementRect& rect) override {
    asked.push_back(rect);
    dc->setForeground(Colour);
    dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
  }
  std::vector<FXZElementRect> asked;
};

TEST(BrowserView, ABackgroundPainterIsAskedInWindowCoordinatesAlsoFarDown) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  for (FXint row = 0; row < TallRows; ++row) browser.add("root", rowName(row));
  auto top = std::make_unique<FXZMainWindow>(app, "browser", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 420, 200);
  auto* view = new PaintedBackground(top.get(), &browser);
  for (FXint row = 0; row < TallRows; ++row) view->rows[rowName(row)] = row;
  top->create();
  top->show(FX::PLACEMENT_DEFAULT);
  settle(app);
  // Scrolled 1150 rows down, so unconverted content coordinates would lie far outside the window.
  view->setPosition(0, -1150 * GridView::RowHeight);
  settle(app);
  view->asked.clear();
  view->update();
  settle(app);
  ASSERT_FALSE(view->asked.empty());
  const FXZElementRect window{0, 0, view->getWidth(), view->getHeight()};
  // Every rectangle the painter gets lies inside the window: intersecting with the window leaves
  // it unchanged.
  for (const FXZElementRect& r : view->asked) EXPECT_EQ(r.intersect(window), r);
  // Right of the cells the painter's colour shows, while the cell itself keeps its plain fill.
  EXPECT_EQ(testgui::pixel(view, 300, GridView::RowHeight + 10), PaintedBackground::Colour);
  FXint x = 0, y = 0;
  view->middleOf("R1151", x, y);
  EXPECT_EQ(testgui::pixel(view, x + 30, y), GridView::Plain);
}

// Elements of one solid colour each.
class Solid : public FXZTerminal {
 public:
  Solid(FXZContainerWindow* window, FX::FXColor c) : FXZTerminal(window), colour(c) {}
  // Fills the whole rectangle it is given with its one colour.
  void paint(FXDCWindow* dc, const FXZElementRect& rect, FX::FXRegion&) override {
    dc->setForeground(colour);
    dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
  }
  FX::FXColor colour;
};

// first covers x 10–59, y 10–39 and second covers x 40–89, y 20–49, so (45, 25) lies in both. Hit
// testing and painting both give it to first, the one added earlier. (100, 80) lies in neither, so
// it shows the window's white background.
TEST(ContainerWindow, WhereElementsOverlapTheEarlierOneShows) {
  GUI_APP(app, testgui::Screen::Depth24);
  auto top = std::make_unique<FXZMainWindow>(app, "elements", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 100);
  auto* window = new FXZContainerWindow(top.get(), FX::LAYOUT_FILL);
  window->setBackColor(FXRGB(255, 255, 255));
  auto* first = new Solid(window, FXRGB(200, 0, 0));
  auto* second = new Solid(window, FXRGB(0, 0, 200));
  auto* unpainted = new FXZTerminal(window);
  first->setGeometry(10, 10, 50, 30);
  second->setGeometry(40, 20, 50, 30);
  unpainted->setGeometry(120, 10, 30, 30);
  top->create();
  top->show(FX::PLACEMENT_DEFAULT);
  settle(app);
  EXPECT_EQ(window->findElement(45, 25), first);
  EXPECT_EQ(window->findElement(80, 45), second);
  EXPECT_EQ(window->findElement(100, 80), nullptr);
  EXPECT_EQ(testgui::pixel(window, 45, 25), FXRGB(200, 0, 0));
  EXPECT_EQ(testgui::pixel(window, 80, 45), FXRGB(0, 0, 200));
  EXPECT_EQ(testgui::pixel(window, 100, 80), FXRGB(255, 255, 255));
  // An element nobody draws shows itself: red, framed in green.
  EXPECT_EQ(testgui::pixel(window, 130, 20), FXRGB(255, 0, 0));
  EXPECT_EQ(testgui::pixel(window, 120, 20), FXRGB(0, 255, 0));
}

TEST(BrowserView, MakesAFocusedItemVisibleFromEitherSide) {
  GUI_APP(app, testgui::Screen::Depth24);
  TreeBrowser browser(app);
  for (FXint row = 0; row < 50; ++row) browser.add("root", rowName(row));
  Shown shown(app, browser, 0, 420, 200);
  GridView* view = shown.view;
  for (FXint row = 0; row < 50; ++row) view->rows[rowName(row)] = row;
  browser.notifyChanged(FXZBrowserView::REBUILD_CONTENT);
  settle(app);
  // Height left for rows: the view's height minus the horizontal scroll bar when that is shown.
  const FXint visible =
      view->getHeight() - (view->horizontalScrollBar()->shown() ? view->horizontalScrollBar()->getHeight() : 0);

  // Choosing an item moves the focus to it, which brings it into view.
  NamedItem far("R40"), near("R2");
  browser.select(&far, false, 0, true);
  settle(app);
  ASSERT_EQ(view->getFocusedItem(), view->cell("R40"));
  FXZElementRect r = view->cell("R40")->getWindowRect();
  // R40 starts below the visible area, so the view scrolls just enough to bring its bottom edge to
  // the visible bottom.
  EXPECT_EQ(r.y + r.h, visible);
  browser.select(&near, false, 0, true);
  settle(app);
  r = view->cell("R2")->getWindowRect();
  // R2 is above the visible area, so the view scrolls until its top edge is at 0.
  EXPECT_EQ(r.y, 0);
}

TEST(BrowserView, PaintsInTheClassicLookOnAPaletteDisplay) {
  // An 8-bit palette display, where the classic look is used.
  GUI_APP(app, testgui::Screen::Depth8);
  TreeBrowser browser(app);
  fill(browser, {"A", "B"});
  Shown shown(app, browser);
  NamedItem b("B");
  browser.select(&b, false, 0, true);
  settle(app);
  FXint x = 0, y = 0;
  shown.view->middleOf("B", x, y);
  const FX::FXColor chosen = testgui::pixel(shown.view, x + 30, y);
  shown.view->middleOf("A", x, y);
  const FX::FXColor plain = testgui::pixel(shown.view, x + 30, y);
  // Ranges instead of exact colours, since the palette gives only an approximate blue for the
  // chosen cell.
  EXPECT_GT(FXBLUEVAL(chosen), 100u);
  EXPECT_LT(FXREDVAL(chosen), 60u);
  EXPECT_EQ(plain, FXRGB(255, 255, 255));
}

}  // namespace
