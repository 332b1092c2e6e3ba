// The browser's selection model without a display: choosing items in each
// selection mode (the selection, the current item and the exact order of
// what views and target are told), the lists of clones, disabled items,
// marking, the messages views send, and the document's views.
#include "browser/framework/FXZBrowser.h"
#include "browser/framework/FXZDocument.h"
#include "browser/support/named_items.h"
#include "platform/fxstring_convert.h"

#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

using browsertest::NamedItem;
using browsertest::nameOf;
using browsertest::names;
using browsertest::RecordedBrowser;
using browsertest::TreeBrowser;

using Log = std::vector<std::string>;
using Names = std::vector<std::string>;

namespace {

// Key masks passed to select, as a click with Shift or Control held would give them.
constexpr FXuint Shift = FX::SHIFTMASK;
constexpr FXuint Control = FX::CONTROLMASK;

// One call of select: toggle and keys are passed through as given.
struct Choice {
  std::string name;
  bool toggle = false;
  FXuint keys = 0;
};

// selectedBefore is set directly without telling anyone. selection is the expected list in its
// order, current is the expected current item, and told is the full log of views' and target's
// messages in order.
struct SelectCase {
  const char* what;
  FXuint mode;
  Names selectedBefore;
  std::vector<Choice> choices;
  Names selection;
  std::string current;
  Log told;
};

// gtest prints a failing parameter as its label alone.
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.what; }

class Choosing : public ::testing::TestWithParam<SelectCase> {};

TEST_P(Choosing, GivesTheSelectionTheCurrentItemAndTheNotificationsInOrder) {
  const SelectCase& c = GetParam();
  TreeBrowser browser;
  browser.setMode(c.mode);
  RecordedBrowser recorded(browser);
  // setSelected with notify false puts items in the selection without logging, so told holds only
  // what the choices cause.
  for (const std::string& name : c.selectedBefore) {
    NamedItem item(name);
    browser.setSelected(&item, true, false);
  }
  for (const Choice& choice : c.choices) {
    NamedItem item(choice.name);
    // Every choice in these cases is expected to be accepted.
    EXPECT_TRUE(browser.select(&item, choice.toggle, choice.keys, true));
  }
  EXPECT_EQ(names(browser.getList(FXZBrowser::LIST_SELECTION)), c.selection);
  EXPECT_EQ(nameOf(browser.getCurrentItem()), c.current);
  EXPECT_EQ(recorded.log, c.told);
}

// The log of a choice that only makes A current: the views' change notice, then the target's
// message for A.
const Log chooseA{"changed 32", "target A"};

// Each choice first moves the current item (change notice, then target), and only after that
// changes the selection. Every view notice of selecting or deselecting is followed by a target
// message for the same item.
INSTANTIATE_TEST_SUITE_P(
    Modes, Choosing,
    ::testing::Values(SelectCase{"single selection keeps only the last choice",
                                 FXZBrowser::SingleSelection,
                                 {},
                                 {{"A"}, {"B"}},
                                 {"B"},
                                 "B",
                                 {"changed 32", "target A", "selected A", "target A", "changed 32", "target B",
                                  "deselected A", "target A", "selected B", "target B"}},
                      SelectCase{"choosing the current item again tells nothing",
                                 FXZBrowser::SingleSelection,
                                 {},
                                 {{"A"}, {"A"}},
                                 {"A"},
                                 "A",
                                 {"changed 32", "target A", "selected A", "target A"}},
                      SelectCase{"mode 0 only moves the current item", 0, {"C"}, {{"A"}}, {"C"}, "A", chooseA},
                      SelectCase{"dropping without adding empties the selection",
                                 FXZBrowser::SELECT_DROP,
                                 {"C"},
                                 {{"A"}},
                                 {},
                                 "A",
                                 {"changed 32", "target A", "deselected C", "target C"}},
                      SelectCase{"extended with Control keeps the selection and adds nothing",
                                 FXZBrowser::SELECT_EXTENDED,
                                 {"C"},
                                 {{"A", false, Control}},
                                 {"C"},
                                 "A",
                                 chooseA},
                      SelectCase{"extended without keys drops the others",
                                 FXZBrowser::SELECT_EXTENDED,
                                 {"C"},
                                 {{"A"}},
                                 {},
                                 "A",
                                 {"changed 32", "target A", "deselected C", "target C"}},
                      SelectCase{"extended adding with Shift adds beside the others",
                                 FXZBrowser::SELECT_EXTENDED | FXZBrowser::SELECT_ADD,
                                 {"C"},
                                 {{"A", false, Shift}},
                                 {"C", "A"},
                                 "A",
                                 {"changed 32", "target A", "selected A", "target A"}},
                      SelectCase{"extended adding without keys replaces the others",
                                 FXZBrowser::SELECT_EXTENDED | FXZBrowser::SELECT_ADD,
                                 {"C", "D"},
                                 {{"A"}},
                                 {"A"},
                                 "A",
                                 {"changed 32", "target A", "deselected C", "target C", "deselected D", "target D",
                                  "selected A", "target A"}},
                      SelectCase{"toggling removes a selected item",
                                 FXZBrowser::SELECT_TOGGLE,
                                 {"A", "C"},
                                 {{"A"}},
                                 {"C"},
                                 "A",
                                 {"changed 32", "target A", "deselected A", "target A"}},
                      SelectCase{"toggling adds an unselected item",
                                 FXZBrowser::SELECT_TOGGLE,
                                 {"C"},
                                 {{"A"}},
                                 {"C", "A"},
                                 "A",
                                 {"changed 32", "target A", "selected A", "target A"}},
                      SelectCase{"the toggle flag leaves the selection alone",
                                 FXZBrowser::SELECT_TOGGLE,
                                 {"C"},
                                 {{"A", true}},
                                 {"C"},
                                 "A",
                                 chooseA},
                      SelectCase{"toggling ignores the other bits",
                                 0xF,
                                 {"C"},
                                 {{"A"}},
                                 {"C", "A"},
                                 "A",
                                 {"changed 32", "target A", "selected A", "target A"}}));

// With notify false the selection notices stay silent, but the move of the current item is still
// told to the views and the target.
TEST(Choosing, AChoiceWithoutNotifyStillTellsTheNewCurrentItem) {
  TreeBrowser browser;
  RecordedBrowser recorded(browser);
  NamedItem a("A"), b("B");
  browser.select(&a, false, 0, true);
  recorded.log.clear();
  EXPECT_TRUE(browser.select(&b, false, 0, false));
  EXPECT_EQ(names(browser.getList(FXZBrowser::LIST_SELECTION)), Names{"B"});
  EXPECT_EQ(recorded.log, (Log{"changed 32", "target B"}));
}

TEST(Choosing, DisabledItemsAreRefusedByChoosingAndMarking) {
  TreeBrowser browser;
  browser.setMode(FXZBrowser::SingleSelection | FXZBrowser::SELECT_MARKING);
  RecordedBrowser recorded(browser);
  NamedItem d("D");
  browser.addToList(FXZBrowser::LIST_DISABLED, &d, false);
  EXPECT_FALSE(browser.isEnabled(&d));
  // A disabled item is refused: select and toggleMark both return false and move not even the
  // current item, unlike the enabled item at the start of the Marking test. Nothing is logged.
  EXPECT_FALSE(browser.select(&d, false, 0, true));
  EXPECT_FALSE(browser.toggleMark(&d, 0, true));
  EXPECT_EQ(browser.getCurrentItem(), nullptr);
  EXPECT_TRUE(browser.isListEmpty(FXZBrowser::LIST_SELECTION));
  EXPECT_TRUE(browser.isListEmpty(FXZBrowser::LIST_MARKED));
  EXPECT_TRUE(recorded.log.empty());
  // Setting the selection directly does not ask.
  browser.setSelected(&d, true, false);
  // setSelected does not check the disabled list.
  EXPECT_TRUE(browser.isSelected(&d));
}

TEST(ItemLists, HoldClonesThatOutliveTheArgument) {
  TreeBrowser browser;
  // Runs over every list index from 0 to LIST_COUNT - 1.
  for (FXint list = 0; list < FXZBrowser::LIST_COUNT; ++list) {
    auto item = std::make_unique<NamedItem>("A");
    const FXZBrowserItem* given = item.get();
    // Each list stores its own clone: the entry's address differs from the argument and outlives
    // it. Membership is then found by equality with a third item of the same name.
    browser.addToList(list, item.get(), false);
    item.reset();
    ASSERT_EQ(browser.getList(list).size(), 1u);
    EXPECT_NE(browser.getList(list)[0], given);
    EXPECT_EQ(nameOf(browser.getList(list)[0]), "A");
    NamedItem again("A");
    EXPECT_TRUE(browser.isInList(list, &again));
  }
  auto item = std::make_unique<NamedItem>("B");
  // The current item and the root are held as clones too. The current item is set again after the
  // root, because a new root drops the current item.
  browser.setCurrentItem(item.get(), false);
  auto root = std::make_unique<NamedItem>("R", true);
  browser.setRootItem(root.get(), false);
  browser.setCurrentItem(item.get(), false);
  item.reset();
  root.reset();
  EXPECT_EQ(nameOf(browser.getCurrentItem()), "B");
  EXPECT_EQ(nameOf(browser.getRootItem()), "R");
}

TEST(ItemLists, AddingAnItemAlreadyThereChangesAndTellsNothing) {
  TreeBrowser browser;
  RecordedBrowser recorded(browser);
  NamedItem a("A"), alsoA("A");
  browser.addToList(FXZBrowser::LIST_MARKED, &a, true);
  recorded.log.clear();
  // An equal item already in the list is not added twice and tells nothing.
  browser.addToList(FXZBrowser::LIST_MARKED, &alsoA, true);
  EXPECT_EQ(browser.getList(FXZBrowser::LIST_MARKED).size(), 1u);
  EXPECT_TRUE(recorded.log.empty());
  // Removing what is not there tells nothing either.
  NamedItem b("B");
  // Unlike the ID_REMOVE_SELECTION message further on, removing an absent item through the list
  // tells nothing.
  browser.removeFromList(FXZBrowser::LIST_MARKED, &b, true);
  EXPECT_TRUE(recorded.log.empty());
}

TEST(ItemLists, ClearingTellsEachEntryAndTheTargetWithoutAnItem) {
  TreeBrowser browser;
  RecordedBrowser recorded(browser);
  for (const char* name : {"A", "B"}) {
    NamedItem item(name);
    browser.setSelected(&item, true, false);
  }
  // Each cleared entry is told to the views in list order. Each is followed by a target message
  // that carries no item, logged as "-".
  browser.clearList(FXZBrowser::LIST_SELECTION, true);
  EXPECT_TRUE(browser.isListEmpty(FXZBrowser::LIST_SELECTION));
  EXPECT_EQ(recorded.log, (Log{"deselected A", "target -", "deselected B", "target -"}));
}

TEST(ItemLists, OnlyTheFourListsAnswerWhetherTheyAreEmpty) {
  TreeBrowser browser;
  NamedItem a("A");
  // Every real list starts empty and stops being empty after one add.
  for (FXint list = 0; list < FXZBrowser::LIST_COUNT; ++list) {
    EXPECT_TRUE(browser.isListEmpty(list)) << list;
    browser.addToList(list, &a, false);
    EXPECT_FALSE(browser.isListEmpty(list)) << list;
  }
  // Indices outside 0 to LIST_COUNT - 1 never answer empty. Adding at LIST_COUNT stores nothing,
  // and getList there returns an empty list.
  EXPECT_FALSE(browser.isListEmpty(-1));
  EXPECT_FALSE(browser.isListEmpty(FXZBrowser::LIST_COUNT));
  browser.addToList(FXZBrowser::LIST_COUNT, &a, true);
  EXPECT_TRUE(browser.getList(FXZBrowser::LIST_COUNT).empty());
}

// An item that claims to be the same as the item of another name, while
// that item does not claim the same of it: equals need not be symmetric.
class Claimant : public FXZBrowserItem {
 public:
  explicit Claimant(std::string n) : claims(std::move(n)) {}
  // Same when the other item is a Claimant with the same claim, or a NamedItem whose name equals
  // the claim; anything else is not the same.
  FXint equals(const FXZBrowserItem* other) const override {
    if (const auto* twin = dynamic_cast<const Claimant*>(other)) return twin->claims == claims ? SameItem : NotSame;
    const auto* named = dynamic_cast<const NamedItem*>(other);
    return named && named->name == claims ? SameItem : NotSame;
  }
  // The clone keeps the claim, so a list entry made from a Claimant compares as its source does.
  FXZBrowserItem* clone() const override { return new Claimant(*this); }
  std::string claims;
};

TEST(ItemLists, MembershipDoesNotDependOnWhichItemIsTheEntry) {
  NamedItem a("A");
  Claimant claimsA("A");
  // The assertion makes sure the two items answer equals differently, which the test needs.
  ASSERT_NE(a.equals(&claimsA), claimsA.equals(&a));
  const std::vector<std::pair<FXZBrowserItem*, FXZBrowserItem*>> pairs{{&a, &claimsA}, {&claimsA, &a}};
  // Each pair is tried both ways round: one item as the stored entry, the other as the item asked
  // about.
  for (const auto& [entry, asked] : pairs) {
    TreeBrowser browser;
    browser.addToList(FXZBrowser::LIST_SELECTION, entry, false);
    // In either order membership is denied, so equals holding from one side only is not enough.
    EXPECT_FALSE(browser.isSelected(asked));
    // What is not in the list cannot be taken out of it, and comes in as
    // an entry of its own.
    browser.removeFromList(FXZBrowser::LIST_SELECTION, asked, false);
    // Removing the asked item leaves the entry in place, and adding it afterwards gives a second
    // entry.
    EXPECT_TRUE(browser.isSelected(entry));
    browser.addToList(FXZBrowser::LIST_SELECTION, asked, false);
    EXPECT_EQ(browser.getList(FXZBrowser::LIST_SELECTION).size(), 2u);
    // The current item follows the same rule.
    browser.setCurrentItem(entry, false);
    const FXZBrowserItem* before = browser.getCurrentItem();
    // The asked item is taken as a change, so the current clone is replaced by a new one.
    browser.setCurrentItem(asked, false);
    EXPECT_NE(browser.getCurrentItem(), before);
  }
}

TEST(SelectionMode, TheSameModeKeepsTheSelection) {
  TreeBrowser browser;
  RecordedBrowser recorded(browser);
  NamedItem a("A"), c("C");
  browser.setSelected(&a, true, false);
  browser.setSelected(&c, true, false);
  // Setting the mode the browser already has leaves even a two-item selection untouched and tells
  // nothing.
  browser.setSelectionMode(FXZBrowser::SingleSelection);
  EXPECT_EQ(names(browser.getList(FXZBrowser::LIST_SELECTION)), (Names{"A", "C"}));
  EXPECT_TRUE(recorded.log.empty());
}

TEST(SelectionMode, AnotherModeChoosesOnlyTheCurrentItemAgain) {
  TreeBrowser browser;
  browser.setMode(FXZBrowser::SELECT_EXTENDED | FXZBrowser::SELECT_ADD);
  RecordedBrowser recorded(browser);
  NamedItem a("A"), b("B");
  browser.select(&a, false, 0, true);
  // Shift in extended-add mode adds B beside A, so two items are selected before the mode changes.
  browser.select(&b, false, Shift, true);
  ASSERT_EQ(names(browser.getList(FXZBrowser::LIST_SELECTION)), (Names{"A", "B"}));
  recorded.log.clear();
  // A different mode clears the selection without telling and then selects only the current item
  // B. That choice is told: the views first, then the target.
  browser.setSelectionMode(FXZBrowser::SingleSelection);
  EXPECT_EQ(names(browser.getList(FXZBrowser::LIST_SELECTION)), Names{"B"});
  EXPECT_EQ(recorded.log, (Log{"selected B", "target B"}));
  EXPECT_EQ(browser.getSelectionMode(), FXZBrowser::SingleSelection);
}

TEST(SelectionMode, WithoutACurrentItemTheSelectionIsOnlyCleared) {
  TreeBrowser browser;
  NamedItem a("A");
  browser.setSelected(&a, true, false);
  // With no current item nothing is chosen again, so the selection simply ends up empty.
  browser.setSelectionMode(0);
  EXPECT_TRUE(browser.isListEmpty(FXZBrowser::LIST_SELECTION));
  EXPECT_EQ(browser.getCurrentItem(), nullptr);
}

TEST(RootItem, ANewRootDropsTheCurrentItemAndTheSelection) {
  TreeBrowser browser;
  RecordedBrowser recorded(browser);
  NamedItem a("A"), disk("disk", true);
  browser.select(&a, false, 0, true);
  recorded.log.clear();
  // A new root deselects the selection, telling the target with no item, and clears the current
  // item. The root change notice comes last.
  browser.setRootItem(&disk, true);
  EXPECT_EQ(nameOf(browser.getRootItem()), "disk");
  EXPECT_EQ(browser.getCurrentItem(), nullptr);
  EXPECT_TRUE(browser.isListEmpty(FXZBrowser::LIST_SELECTION));
  EXPECT_EQ(recorded.log, (Log{"deselected A", "target -", "changed 32"}));
  recorded.log.clear();
  NamedItem sameDisk("disk", true);
  // A root equal to the present one, a container with the same name, changes and tells nothing.
  browser.setRootItem(&sameDisk, true);
  EXPECT_TRUE(recorded.log.empty());
  // The current item itself may become the root.
  browser.select(&a, false, 0, true);
  // The argument here is the browser's own current clone, which the new root drops; the root still
  // ends up named A.
  browser.setRootItem(browser.getCurrentItem(), true);
  EXPECT_EQ(nameOf(browser.getRootItem()), "A");
}

TEST(Marking, NeedsTheMarkingModeButMovesTheCurrentItemFirst) {
  TreeBrowser browser;
  RecordedBrowser recorded(browser);
  NamedItem a("A");
  // Without the marking mode toggleMark refuses the mark, but it has already made A current and
  // told so.
  EXPECT_FALSE(browser.toggleMark(&a, 0, true));
  EXPECT_EQ(nameOf(browser.getCurrentItem()), "A");
  EXPECT_EQ(recorded.log, chooseA);
  EXPECT_TRUE(browser.isListEmpty(FXZBrowser::LIST_MARKED));

  browser.setMode(FXZBrowser::SingleSelection | FXZBrowser::SELECT_MARKING);
  recorded.log.clear();
  // A is current already, so no move is told. The mark is told as a select or deselect notice with
  // its target message, followed by a change notice.
  EXPECT_TRUE(browser.toggleMark(&a, 0, true));
  EXPECT_TRUE(browser.isMarked(&a));
  EXPECT_EQ(recorded.log, (Log{"selected A", "target A", "changed 128"}));
  recorded.log.clear();
  EXPECT_TRUE(browser.toggleMark(&a, 0, true));
  EXPECT_FALSE(browser.isMarked(&a));
  EXPECT_EQ(recorded.log, (Log{"deselected A", "target A", "changed 128"}));
  // Marks are not the selection.
  EXPECT_TRUE(browser.isListEmpty(FXZBrowser::LIST_SELECTION));
}

// ---------------------------------------------------------------------------
// Messages

void* itemData(FXZBrowserItem* item) { return item; }

TEST(BrowserMessages, ASelectedNoticeMakesTheItemCurrentAndSelectedByMode) {
  TreeBrowser browser;
  RecordedBrowser recorded(browser);
  NamedItem a("A"), b("B");
  // A selected notice from a view makes A current and selects it under the starting mode. The
  // selection notices come first here and the change notice last, the reverse of select.
  browser.handle(nullptr, FXSEL(FX::SEL_SELECTED, 0), itemData(&a));
  EXPECT_EQ(nameOf(browser.getCurrentItem()), "A");
  EXPECT_EQ(recorded.log, (Log{"selected A", "target A", "changed 32"}));

  browser.setMode(0);
  recorded.log.clear();
  // In mode 0 the notice only moves the current item. A stays selected, and only the views' change
  // notice is logged, with no target message.
  browser.handle(nullptr, FXSEL(FX::SEL_SELECTED, 0), itemData(&b));
  EXPECT_EQ(nameOf(browser.getCurrentItem()), "B");
  EXPECT_EQ(names(browser.getList(FXZBrowser::LIST_SELECTION)), Names{"A"});
  EXPECT_EQ(recorded.log, Log{"changed 32"});
}

TEST(BrowserMessages, AddingToTheSelectionTellsTheViewsButNotTheTarget) {
  TreeBrowser browser;
  RecordedBrowser recorded(browser);
  NamedItem a("A"), d("D");
  // Each add returns 1 and tells the views, even when A is selected already. The list still holds
  // one A, and the target is never told.
  EXPECT_EQ(browser.handle(nullptr, FXSEL(FX::SEL_COMMAND, FXZBrowser::ID_ADD_SELECTION), itemData(&a)), 1);
  EXPECT_EQ(browser.handle(nullptr, FXSEL(FX::SEL_COMMAND, FXZBrowser::ID_ADD_SELECTION), itemData(&a)), 1);
  EXPECT_EQ(names(browser.getList(FXZBrowser::LIST_SELECTION)), Names{"A"});
  EXPECT_EQ(recorded.log, (Log{"selected A", "selected A"}));

  browser.addToList(FXZBrowser::LIST_DISABLED, &d, false);
  recorded.log.clear();
  // A disabled item is not selected and nothing is logged, yet the message still returns 1.
  EXPECT_EQ(browser.handle(nullptr, FXSEL(FX::SEL_COMMAND, FXZBrowser::ID_ADD_SELECTION), itemData(&d)), 1);
  EXPECT_FALSE(browser.isSelected(&d));
  EXPECT_TRUE(recorded.log.empty());
}

TEST(BrowserMessages, RemovingFromTheSelectionTellsTheViewsEvenWhenAbsent) {
  TreeBrowser browser;
  RecordedBrowser recorded(browser);
  NamedItem a("A"), b("B");
  browser.setSelected(&a, true, false);
  const FX::FXSelector remove = FXSEL(FX::SEL_DESELECTED, FXZBrowser::ID_REMOVE_SELECTION);
  // Removing tells the views even for B, which was never selected, and returns 1 both times.
  EXPECT_EQ(browser.handle(nullptr, remove, itemData(&a)), 1);
  EXPECT_EQ(browser.handle(nullptr, remove, itemData(&b)), 1);
  EXPECT_TRUE(browser.isListEmpty(FXZBrowser::LIST_SELECTION));
  EXPECT_EQ(recorded.log, (Log{"deselected A", "deselected B"}));
}

TEST(BrowserMessages, ADeselectedNoticeDropsTheCurrentItemOnlyWhenItIsThatItem) {
  TreeBrowser browser;
  RecordedBrowser recorded(browser);
  NamedItem a("A"), b("B");
  browser.setCurrentItem(&a, false);
  // A deselected notice for another item leaves the current item alone and tells nothing.
  browser.handle(nullptr, FXSEL(FX::SEL_DESELECTED, 0), itemData(&b));
  EXPECT_EQ(nameOf(browser.getCurrentItem()), "A");
  EXPECT_TRUE(recorded.log.empty());
  browser.handle(nullptr, FXSEL(FX::SEL_DESELECTED, 0), itemData(&a));
  EXPECT_EQ(browser.getCurrentItem(), nullptr);
  EXPECT_EQ(recorded.log, Log{"changed 32"});
}

// Takes what a status line would be given.
class TextTaker : public FX::FXObject {
 public:
  // Accepts only the command that sets a string value, and copies the text out of the FXString it
  // is given.
  long handle(FX::FXObject*, FX::FXSelector sel, void* ptr) override {
    if (sel != FXSEL(FX::SEL_COMMAND, FX::FXWindow::ID_SETSTRINGVALUE)) return 0;
    text = static_cast<FX::FXString*>(ptr)->text();
    return 1;
  }
  std::string text;
};

TEST(BrowserMessages, TheDescriptionQueryAnswersTheCurrentItemsDescription) {
  TreeBrowser browser;
  TextTaker status;
  const FX::FXSelector query = FXSEL(FX::SEL_UPDATE, FXZBrowser::ID_QUERY_DESCRIPTION);
  // Without a current item the query answers 0 and sends no text.
  EXPECT_EQ(browser.handle(&status, query, nullptr), 0);
  EXPECT_TRUE(status.text.empty());
  NamedItem a("Ä partition");
  browser.setCurrentItem(&a, false);
  // With a current item the description is sent to the asking object and the query answers 1. The
  // non-ASCII name comes through byte for byte.
  EXPECT_EQ(browser.handle(&status, query, nullptr), 1);
  EXPECT_EQ(status.text, "About Ä partition");
}

TEST(BrowserMessages, TheMessageIdsFollowTheToolkitDocuments) {
  // The browser's command ids start right after those of the toolkit's document, and the attach
  // message type lies beyond the toolkit's own types, so neither collides.
  EXPECT_EQ(static_cast<FXuint>(FXZBrowser::ID_ADD_SELECTION), static_cast<FXuint>(FX::FXDocument::ID_LAST));
  EXPECT_LT(static_cast<FXuint>(FX::SEL_LAST), static_cast<FXuint>(SEL_ATTACH));
}

// ---------------------------------------------------------------------------
// Documents and their views

TEST(Document, KeepsEachViewOnceInTheOrderTheyAttached) {
  // The views outlive the document, which tells those still attached at
  // its end.
  Log log;
  browsertest::Recorder first(log, false), second(log, false);
  FXZDocument document;
  document.handle(&first, FXSEL(SEL_ATTACH, 0), nullptr);
  document.handle(&second, FXSEL(SEL_ATTACH, 0), nullptr);
  // Attaching a view a second time adds no second entry.
  document.handle(&first, FXSEL(SEL_ATTACH, 0), nullptr);
  EXPECT_EQ(document.getViews(), (std::vector<FX::FXObject*>{&first, &second}));
  // The data pointer is passed on as it is: the recorders log the value 4 as their change code.
  EXPECT_EQ(document.notifyViews(FX::SEL_CHANGED, reinterpret_cast<void*>(4)), 0);
  EXPECT_EQ(log, (Log{"changed 4", "changed 4"}));
  // Detaching takes the view out and keeps the order of the rest.
  document.handle(&first, FXSEL(SEL_DETACH, 0), nullptr);
  EXPECT_EQ(document.getViews(), (std::vector<FX::FXObject*>{&second}));
}

// A view that detaches itself when told, or records that its document went.
class LeavingView : public FX::FXObject {
 public:
  // A detach message only records its sender. Any other message is counted and, if leave is set,
  // the view detaches itself from the document while that document is still telling its views.
  long handle(FX::FXObject* sender, FX::FXSelector sel, void*) override {
    if (FXSELTYPE(sel) == SEL_DETACH) {
      goneFrom = sender;
      return 1;
    }
    ++told;
    if (leave) static_cast<FXZDocument*>(sender)->handle(this, FXSEL(SEL_DETACH, 0), nullptr);
    return 0;
  }
  bool leave = false;
  int told = 0;
  FX::FXObject* goneFrom = nullptr;
};

TEST(Document, AViewLeavingWhileItIsToldDoesNotDisturbTheOthers) {
  LeavingView leaving, staying;
  FXZDocument document;
  leaving.leave = true;
  document.handle(&leaving, FXSEL(SEL_ATTACH, 0), nullptr);
  document.handle(&staying, FXSEL(SEL_ATTACH, 0), nullptr);
  // The first view leaves during the first round, yet the second view is still told in both
  // rounds. It gets no second notice and is not skipped.
  document.notifyViews(FX::SEL_CHANGED, nullptr);
  document.notifyViews(FX::SEL_CHANGED, nullptr);
  EXPECT_EQ(leaving.told, 1);
  EXPECT_EQ(staying.told, 2);
}

TEST(Document, TellsTheViewsStillAttachedThatItIsGone) {
  LeavingView view;
  const FX::FXObject* address = nullptr;
  {
    // The browser is made with a null argument. It is attached to one view and destroyed at the
    // end of the block.
    auto document = std::make_unique<FXZBrowser>(nullptr);
    address = document.get();
    document->handle(&view, FXSEL(SEL_ATTACH, 0), nullptr);
  }
  // The view is told with the document as sender. Only its address is compared; the document no
  // longer exists.
  EXPECT_EQ(view.goneFrom, address);
}

}  // namespace
