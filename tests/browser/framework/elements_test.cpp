// The windowless elements and the browser view without a display: turned
// rectangles, hit-testing, geometry, elements far beyond the toolkit's
// 16-bit coordinates, the neighbour search, and building a view from its
// browser.
#include "browser/framework/FXZBrowserView.h"
#include "browser/framework/FXZContainer.h"
#include "browser/framework/FXZContainerWindow.h"
#include "browser/framework/FXZTerminal.h"
#include "browser/support/named_items.h"

#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

using browsertest::NamedItem;
using browsertest::nameOf;
using browsertest::TreeBrowser;

namespace {

// The null pointer is typed as a container pointer, so each top element below is built with a null
// parent of that type.
FXZContainer* detached() { return static_cast<FXZContainer*>(nullptr); }

// An element that counts its layouts.
class Counted : public FXZTerminal {
 public:
  using FXZTerminal::FXZTerminal;
  // Only counts calls and does not run the base layout, so the tests see exactly when setGeometry
  // decides to lay out.
  void layout() override { ++layouts; }
  int layouts = 0;
};

// One row of the turning table: a direction and the window rectangle expected once turned that
// way.
struct TurnCase {
  FXint direction;
  FXZElementRect turned;
};

// The element sits at (2, 3) inside a top at (3, 4), so its window rectangle starts at (5, 7).
// Each direction turns that rectangle so that the direction points up.
TEST(Elements, TurnTheirRectangleSoThatTheDirectionIsUp) {
  FXZContainer top(detached());
  top.setGeometry(3, 4, 500, 500);
  FXZTerminal element(&top);
  element.setGeometry(2, 3, 20, 10);  // (5, 7) to (25, 17) in window coordinates
  // DOWN flips y to -(7 + 10) = -17. LEFT swaps the axes and the sizes, giving (7, 5, 10, 20).
  // RIGHT swaps as well and then flips: y = -(5 + 20) = -25. UP leaves the window rectangle as it
  // is.
  const std::vector<TurnCase> cases{
      {FXZTerminal::DIRECTION_UP, {5, 7, 20, 10}},
      {FXZTerminal::DIRECTION_DOWN, {5, -17, 20, 10}},
      {FXZTerminal::DIRECTION_LEFT, {7, 5, 10, 20}},
      {FXZTerminal::DIRECTION_RIGHT, {7, -25, 10, 20}},
  };
  for (const TurnCase& c : cases) {
    FXZElementRect r;
    // getRectFor fills the rectangle passed in rather than returning one, so r is overwritten on
    // every pass.
    element.getRectFor(r, c.direction);
    EXPECT_EQ(r, c.turned) << "direction " << c.direction;
  }
}

TEST(Elements, FindTheDeepestChildUnderAPoint) {
  FXZContainer top(detached());
  // Children are made with new and handed to their parent; the top on the stack takes them with it
  // at the end of the test.
  auto* group = new FXZContainer(&top);
  group->setGeometry(10, 10, 100, 50);
  auto* inner = new FXZTerminal(group);
  // In top coordinates inner covers (15, 15) to (35, 35), because its offset adds to the group's
  // (10, 10).
  inner->setGeometry(5, 5, 20, 20);
  auto* beside = new FXZTerminal(&top);
  beside->setGeometry(200, 10, 30, 30);
  // The point (16, 16) lies in inner, so the search goes down through the group. (60, 40) lies in
  // the group but outside inner, so the group itself is the answer.
  EXPECT_EQ(top.findChild(16, 16), inner);
  EXPECT_EQ(top.findChild(60, 40), group);
  EXPECT_EQ(top.findChild(205, 15), beside);
  // (150, 15) falls between the group, which ends at x = 110, and beside, which starts at 200, so
  // no child is hit.
  EXPECT_EQ(top.findChild(150, 15), nullptr);
  // A terminal has no children, so it finds nothing even at a point inside itself.
  EXPECT_EQ(inner->findChild(1, 1), nullptr);
  // Containers are not selectable, so the hit test can return an element that selection does not
  // accept.
  EXPECT_FALSE(group->isSelectable());
  EXPECT_TRUE(inner->isSelectable());
}

TEST(Elements, LayOutOnlyWhenTheirGeometryChangesOrALayoutIsPending) {
  FXZContainer top(detached());
  auto* element = new Counted(&top);
  // A new element starts dirty, so its first setGeometry lays out even though nothing was compared
  // yet.
  EXPECT_TRUE(element->getElementFlags() & FXZTerminal::ELEMENT_DIRTY);
  element->setGeometry(0, 0, 10, 10);
  EXPECT_EQ(element->layouts, 1);
  EXPECT_FALSE(element->getElementFlags() & FXZTerminal::ELEMENT_DIRTY);
  // Same geometry and no pending layout: the count stays at 1.
  element->setGeometry(0, 0, 10, 10);
  EXPECT_EQ(element->layouts, 1);
  // recalc marks the parent dirty as well. The unchanged setGeometry that follows still lays out,
  // so a pending layout counts as much as a changed geometry.
  element->recalc();
  EXPECT_TRUE(top.getElementFlags() & FXZTerminal::ELEMENT_DIRTY);
  element->setGeometry(0, 0, 10, 10);
  EXPECT_EQ(element->layouts, 2);
  // Moving x by one is a changed geometry and lays out again.
  element->setGeometry(1, 0, 10, 10);
  EXPECT_EQ(element->layouts, 3);
}

TEST(Elements, HoldCoordinatesFarBeyondSixteenBits) {
  FXZContainer top(detached());
  auto* line = new FXZContainer(&top);
  // The line starts at y = 30000, inside 16 bits, but spans 100000 wide and 50000 high, beyond the
  // 32767 limit.
  line->setGeometry(0, 30000, 100000, 50000);
  auto* block = new FXZTerminal(line);
  block->setGeometry(70000, 40000, 24, 58);
  // 70000 + 0 in x and 40000 + 30000 in y: the offsets add up without being cut to 16 bits.
  EXPECT_EQ(block->getWindowRect(), (FXZElementRect{70000, 70000, 24, 58}));
  EXPECT_EQ(top.findChild(70010, 70010), block);
  // y = 70058 is one past the block's last row (70000 + 58 is exclusive), so the hit falls through
  // to the line.
  EXPECT_EQ(top.findChild(70010, 70000 + 58), line);
  FXZElementRect r;
  block->getRectFor(r, FXZTerminal::DIRECTION_DOWN);
  // DOWN: y becomes -(70000 + 58) = -70058.
  EXPECT_EQ(r, (FXZElementRect{70000, -70058, 24, 58}));
  block->getRectFor(r, FXZTerminal::DIRECTION_RIGHT);
  // RIGHT swaps the axes: x = 70000 from the window y, and y = -(70000 + 24) = -70024, with the
  // sizes swapped to 58 x 24.
  EXPECT_EQ(r, (FXZElementRect{70000, -70024, 58, 24}));
}

TEST(Elements, LeaveTheirParentWhenDeletedAndContainersDeleteTheirChildren) {
  FXZContainer top(detached());
  auto* group = new FXZContainer(&top);
  auto* first = new FXZTerminal(group);
  auto* second = new FXZTerminal(group);
  ASSERT_EQ(group->getChildCount(), 2);
  // Deleting a child takes it out of its parent's list and leaves its sibling's parent unchanged.
  delete first;
  EXPECT_EQ(group->getChildren(), std::vector<FXZTerminal*>{second});
  EXPECT_EQ(second->getParent(), group);
  // Deleting a container takes it out of the top's list as well.
  delete group;
  EXPECT_EQ(top.getChildCount(), 0);
}

TEST(Elements, CreatingAContainerCreatesItsChildren) {
  FXZContainer top(detached());
  auto* group = new FXZContainer(&top);
  auto* leaf = new FXZTerminal(group);
  EXPECT_FALSE(leaf->getElementFlags() & FXZTerminal::ELEMENT_CREATED);
  // create on the top goes down through the group to the leaf; nothing was marked created before.
  top.create();
  EXPECT_TRUE(leaf->getElementFlags() & FXZTerminal::ELEMENT_CREATED);
  EXPECT_TRUE(group->getElementFlags() & FXZTerminal::ELEMENT_CREATED);
}

// ---------------------------------------------------------------------------
// Views without a display: the toolkit's objects exist, nothing is created.

class HeadlessView : public ::testing::Test {
 protected:
  // The toolkit keeps a single application per process. If one exists already, app stays null and
  // every test's SetUp fails with the message below instead of making a second one.
  static void SetUpTestSuite() {
    if (!FX::FXApp::instance()) app = new FX::FXApp("BrowserTest", "BrowserTestVendor");
  }
  // Runs once after the whole suite; the application outlives all shells and views made in
  // between.
  static void TearDownTestSuite() {
    delete app;
    app = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(app, nullptr) << "a toolkit application exists already in this process";
    // Each test gets a fresh main window as parent for its views. It is declared after browser, so
    // it and the views under it go before the browser they point at.
    shell = std::make_unique<FX::FXMainWindow>(app, "view");
  }

  // The view is made with new under the shell and shows the fixture's browser. opts are the view's
  // option bits, none by default.
  FXZBrowserView* makeView(FXuint opts = 0) { return new FXZBrowserView(shell.get(), &browser, opts); }

  static FX::FXApp* app;
  TreeBrowser browser;
  std::unique_ptr<FX::FXMainWindow> shell;
};

// Set by SetUpTestSuite and cleared again by TearDownTestSuite.
FX::FXApp* HeadlessView::app = nullptr;

struct Cell {
  const char* name;
  FXZElementRect rect;
};

// Items of one group placed by hand:
//
//   A [0,0 20x10]   B [30,0 20x10]
//   C [0,20 20x10]  D [30,20 20x10]
//       E [10,40 30x10]             F [60,40 20x10]
std::vector<FXZBrowserViewItem*> placeCells(FXZBrowserView* view) {
  // Built once and kept for all calls. Only the rectangles matter to the neighbour search; the
  // names let the tests find the items again.
  static const std::vector<Cell> cells{
      {"A", {0, 0, 20, 10}},   {"B", {30, 0, 20, 10}},  {"C", {0, 20, 20, 10}},
      {"D", {30, 20, 20, 10}}, {"E", {10, 40, 30, 10}}, {"F", {60, 40, 20, 10}},
  };
  // One group, with key 0, covering all the cells so that every item lies inside it.
  auto* group = new FXZBrowserViewGroup(view, 0);
  group->setGeometry(0, 0, 100, 100);
  std::vector<FXZBrowserViewItem*> items;
  for (const Cell& c : cells) {
    // The model lives only for this pass of the loop. The view item is built from it, and the
    // tests later read the name back through getItem().
    NamedItem model(c.name);
    auto* item = new FXZBrowserViewItem(group, &model);
    item->setGeometry(c.rect.x, c.rect.y, c.rect.w, c.rect.h);
    items.push_back(item);
  }
  return items;
}

struct NeighbourCase {
  const char* from;
  FXint direction;
  // nameOf(nullptr) is compared with "-" when no neighbour is found.
  const char* found;  // "-" for none
};

TEST_F(HeadlessView, FindsTheNearestNeighbourInEachDirection) {
  FXZBrowserView* view = makeView();
  placeCells(view);
  // Neighbours must overlap the start on the other axis. E, spanning x 10 to 40, overlaps both C
  // (0 to 20) and D (30 to 50), each 10 above it. F, spanning x 60 to 80, overlaps nothing above.
  const std::vector<NeighbourCase> cases{
      {"D", FXZTerminal::DIRECTION_UP, "B"},
      {"C", FXZTerminal::DIRECTION_UP, "A"},
      // C and D lie equally near above E: the one further left.
      {"E", FXZTerminal::DIRECTION_UP, "C"},
      // Above F lies nothing that overlaps it.
      {"F", FXZTerminal::DIRECTION_UP, "-"},
      {"A", FXZTerminal::DIRECTION_DOWN, "C"},
      {"D", FXZTerminal::DIRECTION_DOWN, "E"},
      {"E", FXZTerminal::DIRECTION_DOWN, "-"},
      {"B", FXZTerminal::DIRECTION_LEFT, "A"},
      {"D", FXZTerminal::DIRECTION_LEFT, "C"},
      {"A", FXZTerminal::DIRECTION_LEFT, "-"},
      {"A", FXZTerminal::DIRECTION_RIGHT, "B"},
      {"E", FXZTerminal::DIRECTION_RIGHT, "F"},
      {"B", FXZTerminal::DIRECTION_RIGHT, "-"},
  };
  for (const NeighbourCase& c : cases) {
    // Finds the start cell by its model's name with a plain scan of the view's items.
    FXZBrowserViewItem* from = nullptr;
    for (FXZBrowserViewItem* item : view->getItems())
      if (nameOf(item->getItem()) == c.from) from = item;
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(
        nameOf(view->findNeighbour(from, c.direction) ? view->findNeighbour(from, c.direction)->getItem() : nullptr),
        c.found)
        << c.from << " direction " << c.direction;
  }
  // With no start item there is no neighbour.
  EXPECT_EQ(view->findNeighbour(nullptr, FXZTerminal::DIRECTION_UP), nullptr);
}

TEST_F(HeadlessView, LeavesTheFocusedItemOutOfTheSearch) {
  FXZBrowserView* view = makeView();
  placeCells(view);
  NamedItem c("C"), e("E");
  // Focus is set through a model found by name, not through a view item.
  view->focusItem(&c);
  ASSERT_EQ(nameOf(view->getFocusedItem()->getItem()), "C");
  // From E upwards C would win; as the focused item it is no candidate.
  EXPECT_EQ(nameOf(view->findNeighbour(view->findViewItem(&e), FXZTerminal::DIRECTION_UP)->getItem()), "D");
}

// The root holds A, B and C and the container sub; only sub holds S1.
TEST_F(HeadlessView, BuildsGroupsAndItemsFromTheBrowser) {
  for (const char* name : {"A", "B", "C"}) browser.add("root", name);
  browser.add("root", "sub", true);
  browser.add("sub", "S1");
  FXZBrowserView* view = makeView();
  // All rebuild bits set: the view builds its groups and items from the browser's root.
  view->rebuild(~0u);
  std::vector<std::string> shown;
  for (FXZBrowserViewItem* item : view->getItems()) shown.push_back(nameOf(item->getItem()));
  // Only the root's own children appear, and sub stands as a single item; S1 is not shown.
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "C", "sub"}));
  EXPECT_EQ(view->getRootContainer()->getChildCount(), 1);
  EXPECT_EQ(nameOf(view->getShownItem()), "root");
  // After a rebuild both the focus and the navigation start rest on the first item.
  EXPECT_EQ(view->getFocusedItem(), view->getFirstItem());
  EXPECT_EQ(view->getNavigationStart(), view->getFirstItem());

  // The same root again without a rebuild flag: nothing is built.
  const int before = browser.enumeratorsMade;
  // The root has not changed, so a change of the current item alone builds nothing.
  view->rebuild(FXZBrowser::CHANGED_CURRENT);
  EXPECT_EQ(browser.enumeratorsMade, before);
}

TEST_F(HeadlessView, ShowsTheChildrenOfTheCurrentItemWhenAskedTo) {
  browser.add("root", "disk", true);
  browser.add("disk", "P1");
  browser.add("disk", "P2");
  // With this option the view shows the current item's children instead of the root's.
  FXZBrowserView* view = makeView(BROWSERVIEW_CURRENTCHILDREN);
  NamedItem disk("disk", true);
  // Making disk current is what the option follows; P1 and P2 keep the order they were added in.
  browser.select(&disk, false, 0, true);
  view->rebuild(FXZBrowser::CHANGED_CURRENT);
  ASSERT_EQ(view->getItems().size(), 2u);
  EXPECT_EQ(nameOf(view->getItems()[0]->getItem()), "P1");
}

TEST_F(HeadlessView, DrillingDownMakesAChosenContainerTheRoot) {
  browser.add("root", "disk", true);
  browser.add("disk", "P1");
  FXZBrowserView* view = makeView(BROWSERVIEW_DRILLDOWN);
  view->rebuild(~0u);
  NamedItem disk("disk", true), p1("P1");
  // With drill-down, choosing a container makes it the browser's root instead of only the current
  // item.
  view->selectItem(&disk, false, 0);
  EXPECT_EQ(nameOf(browser.getRootItem()), "disk");
  // The view follows the new root only on its next rebuild.
  view->rebuild(FXZBrowser::CHANGED_CURRENT);
  ASSERT_EQ(view->getItems().size(), 1u);
  EXPECT_EQ(nameOf(view->getItems()[0]->getItem()), "P1");
  // A plain item stays a plain choice.
  view->selectItem(&p1, false, 0);
  EXPECT_EQ(nameOf(browser.getRootItem()), "disk");
  EXPECT_EQ(nameOf(browser.getCurrentItem()), "P1");
}

// A view that sorts its groups by key and its items by name, going down,
// shows the children of containers too, and puts a placeholder where a
// container shows nothing.
class SortingView : public FXZBrowserView {
 public:
  using FXZBrowserView::FXZBrowserView;
  // The group key is 1 for names starting with 'x' and 2 for the rest. compareGroups returns b -
  // a, so the key-2 group comes first.
  FXbool isSortEnabled() override { return true; }
  FXbool rebuildsDeep() override { return deep; }
  FXint getGroupKey(FXZBrowserItem* item) override { return nameOf(item)[0] == 'x' ? 1 : 2; }
  FXint compareGroups(FXZBrowserViewGroup* a, FXZBrowserViewGroup* b) override { return b->getKey() - a->getKey(); }
  // Compares b with a, so names go in descending order; the two trailing arguments are ignored.
  FXint compareItems(FXZBrowserViewItem* a, FXZBrowserViewItem* b, FXint, FXint) override {
    return nameOf(b->getItem()).compare(nameOf(a->getItem()));
  }
  // Records which container asked and returns null, so no placeholder item is shown.
  FXZBrowserViewItem* createEmptyItem(FXZBrowserItem* item) override {
    emptied.push_back(nameOf(item));
    return nullptr;
  }
  bool deep = false;
  std::vector<std::string> emptied;
};

std::vector<std::string> shownNames(const FXZBrowserView* view) {
  std::vector<std::string> out;
  for (FXZBrowserViewItem* item : view->getItems()) out.push_back(nameOf(item->getItem()));
  return out;
}

TEST_F(HeadlessView, SortsGroupsAndItemsWhenTheViewSorts) {
  // Descending names within each group, with the key-2 group first: c, b, a, then xb, xa.
  for (const char* name : {"b", "xa", "c", "a", "xb"}) browser.add("root", name);
  auto* view = new SortingView(shell.get(), &browser);
  view->rebuild(~0u);
  EXPECT_EQ(shownNames(view), (std::vector<std::string>{"c", "b", "a", "xb", "xa"}));
}

TEST_F(HeadlessView, GoesDownIntoContainersOnlyWhenItRebuildsDeep) {
  browser.add("root", "disk", true);
  browser.add("disk", "p1");
  browser.add("root", "empty", true);
  auto* view = new SortingView(shell.get(), &browser);
  view->rebuild(~0u);
  // Without deep rebuilding only the root's children are shown. Sorted descending, "empty" comes
  // before "disk".
  EXPECT_EQ(shownNames(view), (std::vector<std::string>{"empty", "disk"}));
  EXPECT_TRUE(view->emptied.empty());
  view->deep = true;
  // A content rebuild with deep on goes into disk and finds p1. Sorted descending, "p1" > "empty"
  // > "disk".
  view->rebuild(FXZBrowserView::REBUILD_CONTENT);
  EXPECT_EQ(shownNames(view), (std::vector<std::string>{"p1", "empty", "disk"}));
  // A container without children gets the chance of a placeholder.
  EXPECT_EQ(view->emptied, std::vector<std::string>{"empty"});
}

// Both items sit in one group, and the rebuild focuses the first of them.
TEST_F(HeadlessView, DeletingAnItemRemovesItFromItsGroupAndFromTheFocus) {
  for (const char* name : {"A", "B"}) browser.add("root", name);
  FXZBrowserView* view = makeView();
  view->rebuild(~0u);
  FXZBrowserViewItem* first = view->getFirstItem();
  ASSERT_EQ(view->getFocusedItem(), first);
  auto* group = static_cast<FXZContainer*>(first->getParent());
  // Deleting the focused view item clears the view's focus rather than leaving it on a deleted
  // item. The next item becomes the first.
  delete first;
  EXPECT_EQ(group->getChildCount(), 1);
  EXPECT_EQ(view->getFocusedItem(), nullptr);
  EXPECT_EQ(nameOf(view->getFirstItem()->getItem()), "B");
}

TEST_F(HeadlessView, StateQueriesFollowTheBrowserAndTheOptions) {
  browser.add("root", "A");
  browser.add("root", "D");
  NamedItem a("A"), d("D");
  // D is disabled through the browser's list of disabled items; notify is false.
  browser.addToList(FXZBrowser::LIST_DISABLED, &d, false);
  FXZBrowserView* plain = makeView();
  plain->rebuild(~0u);
  browser.select(&a, false, 0, true);
  // Selection and enablement are both read from the browser, through the view's items.
  EXPECT_TRUE(plain->isItemSelected(plain->findViewItem(&a)));
  EXPECT_FALSE(plain->isItemEnabled(plain->findViewItem(&d)));

  FXZBrowserView* displayOnly = makeView(BROWSERVIEW_DISPLAYONLY);
  displayOnly->rebuild(~0u);
  // A display-only view reports even the disabled D as enabled.
  EXPECT_TRUE(displayOnly->isItemEnabled(displayOnly->findViewItem(&d)));

  // Showing the current item's children, the current item is not drawn
  // as selected.
  FXZBrowserView* children = makeView(BROWSERVIEW_CURRENTCHILDREN);
  // A gets a child named A, so the current item's children include an item equal by name to the
  // selected current item A.
  browser.add("A", "A");
  children->rebuild(~0u);
  ASSERT_NE(children->findViewItem(&a), nullptr);
  // The child named A is equal to the selected current item, yet this view does not report it as
  // selected.
  EXPECT_FALSE(children->isItemSelected(children->findViewItem(&a)));
}

TEST_F(HeadlessView, ForgetsItsDocumentWhenTheDocumentGoes) {
  // This browser is made with the application, and the unique pointer owns it, not the view.
  auto owned = std::make_unique<TreeBrowser>(app);
  auto* view = new FXZBrowserView(shell.get(), owned.get());
  // The view is attached by hand, through the same message that attaches any view to a document.
  owned->handle(view, FXSEL(SEL_ATTACH, 0), nullptr);
  // Destroying the browser tells the attached view, which drops its document.
  owned.reset();
  EXPECT_EQ(view->getDocument(), nullptr);
  // With no document, rebuilding builds nothing.
  view->rebuild(~0u);
  EXPECT_TRUE(view->getItems().empty());
}

}  // namespace
