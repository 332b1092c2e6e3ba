// The 64-bit scrollbar on the test X server: presses, drags, repeats, the
// gliding wheel, the messages to its target, its drawing and its stream.
#include "editor/views/FXScrollbarLong.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXZPainter.h"
#include "platform/look/FXZSkinPainter.h"
#include "platform/support/gui_harness.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

namespace {

using testgui::fireTimer;
using testgui::mouseEvent;
using testgui::pump;
using testgui::runChore;

// Breadth is both the bar's thickness and each arrow button's length along it, so the trough
// starts at 15 and a 200-pixel bar has a 170-pixel trough.
constexpr FXlong TwoTo40 = FXlong(1) << 40;
constexpr FXint Breadth = 15;
constexpr FXint Length = 200;
constexpr FXuint FillBoth = FXuint(FX::LAYOUT_FILL_X) | FXuint(FX::LAYOUT_FILL_Y);

// Stands for the scroll area: records what the scrollbar tells it and, when
// asked to, takes the presses itself.
class ScrollbarProbe : public FX::FXObject {
  FXDECLARE(ScrollbarProbe)
 public:
  // The id the scrollbars send under, matching the entries in the message map below.
  enum { ID_BAR = 1 };
  struct Note {
    FXuint type;
    FXlong position;
  };
  // The scrollbar passes a pointer to its 64-bit position with both changed and command messages.
  long onChanged(FX::FXObject*, FX::FXSelector, void* ptr) {
    notes.push_back({FX::SEL_CHANGED, *static_cast<FXlong*>(ptr)});
    return 1;
  }
  long onCommand(FX::FXObject*, FX::FXSelector, void* ptr) {
    notes.push_back({FX::SEL_COMMAND, *static_cast<FXlong*>(ptr)});
    return 1;
  }
  // Counts each press it is offered. Returning 1 tells the scrollbar the target took the press,
  // and the press test shows the bar then does nothing with it.
  long onPress(FX::FXObject*, FX::FXSelector, void*) {
    ++pressesOffered;
    return takesPresses ? 1 : 0;
  }
  // The recorded positions of one message type, in the order they arrived.
  std::vector<FXlong> positions(FXuint type) const {
    std::vector<FXlong> out;
    for (const Note& n : notes)
      if (n.type == type) out.push_back(n.position);
    return out;
  }
  std::vector<Note> notes;
  bool takesPresses = false;
  int pressesOffered = 0;
};

// Routes changed, command and the three button presses from ID_BAR to the handlers above.
FXDEFMAP(ScrollbarProbe) ScrollbarProbeMap[] = {
    FXMAPFUNC(FX::SEL_CHANGED, ScrollbarProbe::ID_BAR, ScrollbarProbe::onChanged),
    FXMAPFUNC(FX::SEL_COMMAND, ScrollbarProbe::ID_BAR, ScrollbarProbe::onCommand),
    FXMAPFUNC(FX::SEL_LEFTBUTTONPRESS, ScrollbarProbe::ID_BAR, ScrollbarProbe::onPress),
    FXMAPFUNC(FX::SEL_MIDDLEBUTTONPRESS, ScrollbarProbe::ID_BAR, ScrollbarProbe::onPress),
    FXMAPFUNC(FX::SEL_RIGHTBUTTONPRESS, ScrollbarProbe::ID_BAR, ScrollbarProbe::onPress),
};
FXIMPLEMENT(ScrollbarProbe, FX::FXObject, ScrollbarProbeMap, ARRAYNUMBER(ScrollbarProbeMap))

// A look for the tests: draws the scrollbar in one colour when told to and
// says what it was asked.
class ProbeLook : public FXZPainter {
 public:
  // Reports 17 pixels. A looked bar's breadth becomes 17, and its default length becomes 2 × 17 +
  // 8 = 42.
  FXbool getScrollbarSize(FXint* size) override {
    *size = 17;
    return true;
  }
  // Records the mode, thumb size and thumb start it is asked with. It returns draws, and the look
  // test shows the bar draws its classic look itself when this is false.
  FXbool drawScrollbar(FXDCWindow* dc, FX::FXWindow* bar, FXuint m, FXint size, FXint start) override {
    ++calls;
    mode = m;
    thumbSize = size;
    thumbPos = start;
    if (!draws) return false;
    dc->setForeground(FXRGB(10, 200, 30));
    dc->fillRectangle(0, 0, bar->getWidth(), bar->getHeight());
    return true;
  }
  bool draws = true;
  int calls = 0;
  // 99 stays until the first call, so a test can tell whether drawScrollbar was ever asked.
  FXuint mode = 99;
  FXint thumbSize = 0;
  FXint thumbPos = 0;
};

// Passes everything a scrollbar asks on to another look and keeps its
// drawing answers.
class ForwardingLook : public FXZPainter {
 public:
  // Passes each request on to the inner look and keeps every drawing answer, so the skin test can
  // check that each paint was done by the skin.
  explicit ForwardingLook(FXZPainter* inner) : inner(inner) {}
  FXbool getScrollbarSize(FXint* size) override { return inner->getScrollbarSize(size); }
  FXbool wantsHoverRepaint(FXint i) override { return inner->wantsHoverRepaint(i); }
  FXbool drawScrollbar(FXDCWindow* dc, FX::FXWindow* bar, FXuint m, FXint size, FXint start) override {
    answers.push_back(inner->drawScrollbar(dc, bar, m, size, start));
    return answers.back();
  }
  FXZPainter* inner;
  std::vector<bool> answers;
};

// A scrollbar drawn by a look of the test's; and one made as a stream
// makes it.
class LookedScrollbar : public FXScrollbarLong {
 public:
  using FXScrollbarLong::FXScrollbarLong;
  // Returns look to the bar as its painter. It is null until a test sets it.
  FXZPainter* look = nullptr;

 protected:
  FXZPainter* lookPainter() const override { return look; }
};

class LoadedScrollbar : public FXScrollbarLong {
 public:
  // A public default constructor, so a test can make the bar empty and fill it from a stream.
  LoadedScrollbar() = default;
};

class ScrollbarLongTest : public testing::Test {
 protected:
  void SetUp() override { GUI_SETUP_APP(app, testgui::Screen::Depth24, testgui::toolkitApplication); }

  // Runs before the shell is reset, because lastBar is deleted with the shell.
  void TearDown() override {
    // No timer or idle task outlives what started it.
    if (lastBar) {
      // Checks every timer and idle-task id from ID_TIMEWHEEL up to ID_LAST.
      for (FXuint id = FXScrollbarLong::ID_TIMEWHEEL; id < FXScrollbarLong::ID_LAST; ++id) {
        EXPECT_FALSE(app->hasTimeout(lastBar, id)) << "timer " << id - FXScrollbarLong::ID_TIMEWHEEL;
        EXPECT_FALSE(app->hasChore(lastBar, id)) << "idle task " << id - FXScrollbarLong::ID_TIMEWHEEL;
      }
    }
    shell.reset();
    if (app) pump(app);
  }

  // A scrollbar filling a window of its own, laid out and shown.
  template <class Bar = FXScrollbarLong>
  Bar* make(bool horizontal = false) {
    // The window is the bar's own size and the bar fills it, so the bar is exactly Breadth ×
    // Length.
    const FXint w = horizontal ? Length : Breadth, h = horizontal ? Breadth : Length;
    shell = std::make_unique<FX::FXMainWindow>(app, "scrollbar", nullptr, nullptr, FX::DECOR_NONE, 40, 40, w, h);
    // The probe is the target under ID_BAR. The shell deletes the bar when it goes.
    auto* bar = new Bar(shell.get(), &probe, ScrollbarProbe::ID_BAR,
                        FXuint(horizontal ? FX::SCROLLBAR_HORIZONTAL : FX::SCROLLBAR_VERTICAL) | FillBoth);
    shell->create();
    shell->show();
    pump(app);
    lastBar = bar;
    return bar;
  }

  // Puts c along the bar's axis. The cross coordinate, 7, is inside the 15-pixel breadth.
  long press(FXScrollbarLong* bar, FXuint type, FXint c, FXuint state = 0) {
    FX::FXEvent ev = bar->isHorizontal() ? mouseEvent(type, c, 7, state) : mouseEvent(type, 7, c, state);
    return bar->handle(app, FXSEL(type, 0), &ev);
  }
  // Puts c on y only, so it fits vertical bars. last_y gives the point the drag moves from.
  long moveTo(FXScrollbarLong* bar, FXint c, FXint previous, FXuint state = 0) {
    FX::FXEvent ev = mouseEvent(FX::SEL_MOTION, 7, c, state);
    ev.last_y = previous;
    return bar->handle(app, FXSEL(FX::SEL_MOTION, 0), &ev);
  }
  // Sends a wheel event with the given code at (7, 100). Each 120 is one notch, and a negative
  // code moves forward.
  long wheel(FXScrollbarLong* bar, FXint code, FXuint state = 0) {
    FX::FXEvent ev = mouseEvent(FX::SEL_MOUSEWHEEL, 7, 100, state);
    ev.code = code;
    return bar->handle(app, FXSEL(FX::SEL_MOUSEWHEEL, 0), &ev);
  }
  bool timerPending(FXScrollbarLong* bar, FXuint id) const { return app->hasTimeout(bar, id); }
  bool chorePending(FXScrollbarLong* bar, FXuint id) const { return app->hasChore(bar, id); }

  FX::FXApp* app = nullptr;
  FXScrollbarLong* lastBar = nullptr;
  ScrollbarProbe probe;
  std::unique_ptr<FX::FXMainWindow> shell;
};

// ---------------------------------------------------------------------------
// Dragging and paging over a range of 2^40

TEST_F(ScrollbarLongTest, DraggingTheThumbToTheTroughEndGivesTheLastPosition) {
  // With a page of 100 in 2^40 the thumb is at its 8-pixel minimum, at the trough's start.
  FXScrollbarLong* bar = make();
  bar->setRange(TwoTo40);
  bar->setPage(100);
  ASSERT_EQ(bar->getThumbSize(), 8);
  ASSERT_EQ(bar->getThumbPosition(), Breadth);

  // Breadth + 3 lands on the thumb, so the press starts a drag.
  press(bar, FX::SEL_LEFTBUTTONPRESS, Breadth + 3);
  EXPECT_EQ(bar->getMode(), FXScrollbarLong::MODE_DRAG);
  // The motion goes 50 pixels past the bar's end. The thumb stops at 200 - 15 - 8 = 177, and the
  // position at exactly 2^40 - 100.
  EXPECT_EQ(moveTo(bar, Length + 50, Breadth + 3), 1);
  EXPECT_EQ(bar->getPosition(), TwoTo40 - 100);
  EXPECT_EQ(bar->getThumbPosition(), Length - Breadth - 8);
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);

  EXPECT_EQ(bar->getPosition(), TwoTo40 - 100);
  EXPECT_EQ(bar->getThumbPosition(), Length - Breadth - 8);
  // The drag sends one changed message and the release one command, both with the last position.
  EXPECT_EQ(probe.positions(FX::SEL_CHANGED), std::vector<FXlong>{TwoTo40 - 100});
  EXPECT_EQ(probe.positions(FX::SEL_COMMAND), std::vector<FXlong>{TwoTo40 - 100});

  // And all the way back.
  press(bar, FX::SEL_LEFTBUTTONPRESS, Length - Breadth - 4);
  moveTo(bar, -30, Length - Breadth - 4);
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);
  EXPECT_EQ(bar->getPosition(), 0);
  EXPECT_EQ(probe.positions(FX::SEL_COMMAND), (std::vector<FXlong>{TwoTo40 - 100, 0}));
}

TEST_F(ScrollbarLongTest, ATroughClickMovesOnePage) {
  FXScrollbarLong* bar = make();
  bar->setRange(TwoTo40);
  bar->setPage(100);
  bar->setPosition(TwoTo40 / 2);
  const FXlong start = bar->getPosition();
  // The first pixel past the thumb, so thumbEnd + 10 is in the trough below it.
  const FXint thumbEnd = static_cast<FXint>(bar->getThumbPosition()) + bar->getThumbSize();

  // A trough press moves a whole page at once, before any release.
  press(bar, FX::SEL_LEFTBUTTONPRESS, thumbEnd + 10);
  EXPECT_EQ(bar->getMode(), FXScrollbarLong::MODE_INC_PAGE);
  EXPECT_EQ(bar->getPosition(), start + 100);
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);

  // Ten pixels above the thumb, which pages back to the start.
  press(bar, FX::SEL_LEFTBUTTONPRESS, static_cast<FXint>(bar->getThumbPosition()) - 10);
  EXPECT_EQ(bar->getMode(), FXScrollbarLong::MODE_DEC_PAGE);
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);
  EXPECT_EQ(bar->getPosition(), start);

  EXPECT_EQ(probe.positions(FX::SEL_CHANGED), (std::vector<FXlong>{start + 100, start}));
  EXPECT_EQ(probe.positions(FX::SEL_COMMAND), (std::vector<FXlong>{start + 100, start}));
  // A press and release with no timer firing leaves no repeat armed.
  EXPECT_FALSE(timerPending(bar, FXScrollbarLong::ID_AUTOINC_PAGE));
  EXPECT_FALSE(timerPending(bar, FXScrollbarLong::ID_AUTODEC_PAGE));
}

TEST_F(ScrollbarLongTest, ARangeNotAboveThePageKeepsPositionZero) {
  FXScrollbarLong* bar = make();
  // A range smaller than the page cuts the page down to the range, so position 0 is the only one.
  bar->setRange(50);
  bar->setPage(100);
  EXPECT_EQ(bar->getPage(), 50);
  bar->setPosition(10);
  EXPECT_EQ(bar->getPosition(), 0);
  EXPECT_EQ(bar->getThumbPosition(), Breadth);
  // The thumb fills the whole trough: 200 - 2 × 15 = 170.
  EXPECT_EQ(bar->getThumbSize(), Length - 2 * Breadth);

  // Neither a drag nor a press on the down arrow can move the bar, and no message is sent at all.
  press(bar, FX::SEL_LEFTBUTTONPRESS, Breadth + 50);
  moveTo(bar, Length - 20, Breadth + 50);
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);
  press(bar, FX::SEL_LEFTBUTTONPRESS, Length - 3);
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);
  EXPECT_EQ(bar->getPosition(), 0);
  EXPECT_TRUE(probe.notes.empty());
}

TEST_F(ScrollbarLongTest, ATinyPageKeepsAnEightPixelThumbAlongTheWholeRange) {
  FXScrollbarLong* bar = make(true);
  bar->setRange(TwoTo40);
  bar->setPage(1);
  // Positions at the start, a third of the way and near the end. At each, the thumb keeps 8 pixels
  // and stays between the arrows, 15 to 185.
  for (const FXlong p : {FXlong(0), TwoTo40 / 3, TwoTo40 - 1}) {
    bar->setPosition(p);
    EXPECT_EQ(bar->getThumbSize(), 8);
    EXPECT_GE(bar->getThumbPosition(), Breadth);
    EXPECT_LE(bar->getThumbPosition() + bar->getThumbSize(), Length - Breadth);
  }
}

TEST_F(ScrollbarLongTest, MiddleButtonCentresTheThumbOnThePointer) {
  FXScrollbarLong* bar = make();
  bar->setRange(1000);
  bar->setPage(100);
  // 100 / 1000 of the 170-pixel trough is 17.
  ASSERT_EQ(bar->getThumbSize(), 17);
  press(bar, FX::SEL_MIDDLEBUTTONPRESS, 100);
  // Centring 17 pixels on 100 gives 100 - 17 / 2 = 92.
  EXPECT_EQ(bar->getThumbPosition(), 92);
  // 900 positions over a travel of 153: 77 pixels in.
  EXPECT_EQ(bar->getPosition(), 452);
  bar->handle(app, FXSEL(FX::SEL_MIDDLEBUTTONRELEASE, 0), nullptr);
  EXPECT_EQ(probe.positions(FX::SEL_COMMAND), std::vector<FXlong>{452});
}

TEST_F(ScrollbarLongTest, FineDragMovesOnePositionPerPixel) {
  FXScrollbarLong* bar = make();
  bar->setRange(TwoTo40);
  bar->setPage(100);
  bar->setPosition(TwoTo40 / 2);
  const FXlong start = bar->getPosition();
  const FXint thumb = static_cast<FXint>(bar->getThumbPosition()) + 2;

  // The right button on the thumb starts a fine drag, moving one position per pixel instead of
  // scaling over 2^40.
  press(bar, FX::SEL_RIGHTBUTTONPRESS, thumb);
  EXPECT_EQ(bar->getMode(), FXScrollbarLong::MODE_FINE_DRAG);
  // Down 5, then back 2, gives a net of +3 positions.
  moveTo(bar, thumb + 5, thumb);
  moveTo(bar, thumb + 3, thumb + 5);
  bar->handle(app, FXSEL(FX::SEL_RIGHTBUTTONRELEASE, 0), nullptr);
  EXPECT_EQ(bar->getPosition(), start + 3);

  // Shift with the left button on a vertical bar does the same.
  press(bar, FX::SEL_LEFTBUTTONPRESS, thumb, FX::SHIFTMASK);
  EXPECT_EQ(bar->getMode(), FXScrollbarLong::MODE_FINE_DRAG);
  // Seven pixels up from the thumb ends 7 below start + 3, at start - 4.
  moveTo(bar, thumb - 7, thumb, FX::SHIFTMASK);
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);
  EXPECT_EQ(bar->getPosition(), start - 4);
}

TEST_F(ScrollbarLongTest, APressTheTargetTakesLeavesTheScrollbarAlone) {
  FXScrollbarLong* bar = make();
  bar->setRange(1000);
  bar->setPage(100);
  probe.takesPresses = true;
  // Both presses are offered to the probe, which takes them. The bar neither moves nor enters a
  // mode, and no line repeat is armed.
  press(bar, FX::SEL_LEFTBUTTONPRESS, Length - 3);
  press(bar, FX::SEL_RIGHTBUTTONPRESS, 150);
  EXPECT_EQ(probe.pressesOffered, 2);
  EXPECT_EQ(bar->getPosition(), 0);
  EXPECT_EQ(bar->getMode(), FXScrollbarLong::MODE_NONE);
  EXPECT_FALSE(timerPending(bar, FXScrollbarLong::ID_AUTOINC_LINE));
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);
}

// ---------------------------------------------------------------------------
// Repeats

TEST_F(ScrollbarLongTest, LineRepeatStopsAtTheEnd) {
  FXScrollbarLong* bar = make();
  // The last position is 110 - 100 = 10, with 4-position steps.
  bar->setRange(110);
  bar->setPage(100);
  bar->setLine(4);

  // Length - 3 is on the down arrow. The press steps once at once and arms the repeat timer.
  press(bar, FX::SEL_LEFTBUTTONPRESS, Length - 3);
  EXPECT_EQ(bar->getMode(), FXScrollbarLong::MODE_INC_LINE);
  EXPECT_EQ(bar->getPosition(), 4);
  EXPECT_TRUE(timerPending(bar, FXScrollbarLong::ID_AUTOINC_LINE));
  EXPECT_EQ(fireTimer(bar, FXScrollbarLong::ID_AUTOINC_LINE), 1);
  EXPECT_EQ(bar->getPosition(), 8);
  EXPECT_TRUE(timerPending(bar, FXScrollbarLong::ID_AUTOINC_LINE));
  EXPECT_EQ(fireTimer(bar, FXScrollbarLong::ID_AUTOINC_LINE), 1);
  // The third step would reach 12, so it is clamped to 10, and the timer is not armed again at the
  // end.
  EXPECT_EQ(bar->getPosition(), 10);
  EXPECT_FALSE(timerPending(bar, FXScrollbarLong::ID_AUTOINC_LINE));
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);
  // Every step sends a changed message, and only the release sends a command.
  EXPECT_EQ(probe.positions(FX::SEL_CHANGED), (std::vector<FXlong>{4, 8, 10}));
  EXPECT_EQ(probe.positions(FX::SEL_COMMAND), std::vector<FXlong>{10});
}

TEST_F(ScrollbarLongTest, RightButtonOnAnArrowStepsSinglePositionsDownToZero) {
  FXScrollbarLong* bar = make();
  bar->setRange(1000);
  bar->setPage(100);
  bar->setLine(20);
  bar->setPosition(2);
  // y = 3 is on the up arrow. The right button steps by one position instead of the line of 20,
  // using the pixel repeat timer ID_AUTODEC_PIX.
  press(bar, FX::SEL_RIGHTBUTTONPRESS, 3);
  EXPECT_EQ(bar->getMode(), FXScrollbarLong::MODE_DEC_LINE);
  EXPECT_EQ(bar->getPosition(), 1);
  EXPECT_TRUE(timerPending(bar, FXScrollbarLong::ID_AUTODEC_PIX));
  fireTimer(bar, FXScrollbarLong::ID_AUTODEC_PIX);
  EXPECT_EQ(bar->getPosition(), 0);
  // At 0 there is nothing left to step, so the timer is not armed again.
  EXPECT_FALSE(timerPending(bar, FXScrollbarLong::ID_AUTODEC_PIX));
  bar->handle(app, FXSEL(FX::SEL_RIGHTBUTTONRELEASE, 0), nullptr);
  EXPECT_EQ(probe.positions(FX::SEL_COMMAND), std::vector<FXlong>{0});
}

// Holding the mouse in the trough: a page step that comes due before the
// event loop was idle again waits for that idle moment.
TEST_F(ScrollbarLongTest, PageRepeatWaitsForTheEventLoopToBeIdle) {
  FXScrollbarLong* bar = make();
  bar->setRange(100000);
  bar->setPage(100);
  constexpr FXuint Page = FXScrollbarLong::ID_AUTOINC_PAGE;

  // Length - Breadth - 5 = 180 is in the trough below the 8-pixel thumb, so the press pages
  // forward at once.
  press(bar, FX::SEL_LEFTBUTTONPRESS, Length - Breadth - 5);
  EXPECT_EQ(bar->getPosition(), 100);
  EXPECT_TRUE(timerPending(bar, Page));
  EXPECT_TRUE(chorePending(bar, Page));

  // Idle while the first delay runs: nothing.
  runChore(bar, Page);
  EXPECT_EQ(bar->getPosition(), 100);
  // The delay ends: a page, then both the timer and the idle task again.
  fireTimer(bar, Page);
  EXPECT_EQ(bar->getPosition(), 200);
  EXPECT_TRUE(timerPending(bar, Page));
  EXPECT_TRUE(chorePending(bar, Page));
  // The view is slow: the timer comes due before the loop was idle.  It
  // pages, but arms no further timer.
  fireTimer(bar, Page);
  EXPECT_EQ(bar->getPosition(), 300);
  EXPECT_FALSE(timerPending(bar, Page));
  EXPECT_TRUE(chorePending(bar, Page));
  // The idle moment takes the next step and starts the repeat again.
  runChore(bar, Page);
  EXPECT_EQ(bar->getPosition(), 400);
  EXPECT_TRUE(timerPending(bar, Page));
  EXPECT_TRUE(chorePending(bar, Page));

  // The release cancels both the timer and the idle task, and sends the only command, with the
  // final position.
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);
  EXPECT_FALSE(timerPending(bar, Page));
  EXPECT_FALSE(chorePending(bar, Page));
  EXPECT_EQ(probe.positions(FX::SEL_COMMAND), std::vector<FXlong>{400});
}

TEST_F(ScrollbarLongTest, PageRepeatEndsAtTheLastPosition) {
  FXScrollbarLong* bar = make();
  // The last position is 350 - 100 = 250. The repeat must end there and not arm another timer.
  bar->setRange(350);
  bar->setPage(100);
  constexpr FXuint Page = FXScrollbarLong::ID_AUTOINC_PAGE;
  press(bar, FX::SEL_LEFTBUTTONPRESS, Length - Breadth - 5);
  runChore(bar, Page);
  fireTimer(bar, Page);
  EXPECT_EQ(bar->getPosition(), 200);
  runChore(bar, Page);
  fireTimer(bar, Page);
  EXPECT_EQ(bar->getPosition(), 250);
  EXPECT_FALSE(timerPending(bar, Page));
  // The idle task left over finds nothing more to do.
  if (chorePending(bar, Page)) {
    EXPECT_EQ(runChore(bar, Page), 1);
  }
  EXPECT_EQ(bar->getPosition(), 250);
  EXPECT_FALSE(timerPending(bar, Page));
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);
}

TEST_F(ScrollbarLongTest, LosingTheGrabEndsThePressWithoutACommand) {
  FXScrollbarLong* bar = make();
  bar->setRange(100000);
  bar->setPage(100);
  constexpr FXuint Page = FXScrollbarLong::ID_AUTOINC_PAGE;
  // A trough press below the thumb. It pages once at once and starts the repeat.
  press(bar, FX::SEL_LEFTBUTTONPRESS, Length - Breadth - 5);
  ASSERT_EQ(bar->getPosition(), 100);
  // Losing the grab ends the press without a release. The mode returns to none, and the repeat
  // timer and idle task are gone.
  bar->handle(app, FXSEL(FX::SEL_UNGRABBED, 0), nullptr);
  EXPECT_EQ(bar->getMode(), FXScrollbarLong::MODE_NONE);
  EXPECT_FALSE(timerPending(bar, Page));
  EXPECT_FALSE(chorePending(bar, Page));
  EXPECT_TRUE(probe.positions(FX::SEL_COMMAND).empty());
  // A release after that has nothing left to report.
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);
  EXPECT_TRUE(probe.positions(FX::SEL_COMMAND).empty());
  // The page the press made stays.
  EXPECT_EQ(bar->getPosition(), 100);
}

// ---------------------------------------------------------------------------
// The gliding wheel

TEST_F(ScrollbarLongTest, ThreeQuickNotchesGlideToOneTargetAndEndInOneCommand) {
  FXScrollbarLong* bar = make();
  bar->setRange(100000);
  bar->setPage(100);
  bar->setLine(20);
  bar->setPosition(1000);
  // The notch step is the wheel lines times the line of 20, capped at the page of 100.
  const FXint step = std::min(100, app->getWheelLines() * 20);

  // All three notches come before any glide tick, so they add up to one target.
  for (int notch = 0; notch < 3; ++notch) EXPECT_EQ(wheel(bar, -120), 1);
  // Runs the event loop until the glide timer is no longer pending.
  EXPECT_TRUE(testgui::runWhile(app, [&] { return timerPending(bar, FXScrollbarLong::ID_TIMEWHEEL); }));

  EXPECT_EQ(bar->getPosition(), 1000 + 3 * step);
  // The whole glide ends in one command, at the target for three notches.
  EXPECT_EQ(probe.positions(FX::SEL_COMMAND), std::vector<FXlong>{1000 + 3 * step});
  // The ticks on the way are changed messages. They rise strictly, and there are at least 2 and at
  // most 20 of them.
  const std::vector<FXlong> glide = probe.positions(FX::SEL_CHANGED);
  ASSERT_GE(glide.size(), 2u);
  EXPECT_LE(glide.size(), 20u);
  for (size_t i = 1; i < glide.size(); ++i) EXPECT_GT(glide[i], glide[i - 1]);
  // The last changed position is short of the target, so the arrival itself is reported only by
  // the command.
  EXPECT_LT(glide.back(), 1000 + 3 * step);
}

TEST_F(ScrollbarLongTest, AWheelEventWithAButtonHeldIsIgnored) {
  FXScrollbarLong* bar = make();
  bar->setRange(100000);
  bar->setPage(100);
  // With any button held, the wheel is not handled and arms no glide.
  for (const FXuint button : {FX::LEFTBUTTONMASK, FX::MIDDLEBUTTONMASK, FX::RIGHTBUTTONMASK}) {
    EXPECT_EQ(wheel(bar, -120, button), 0);
    EXPECT_FALSE(timerPending(bar, FXScrollbarLong::ID_TIMEWHEEL));
  }
  // Nor does it stop the held arrow's repeat.
  press(bar, FX::SEL_LEFTBUTTONPRESS, Length - 3);
  EXPECT_EQ(wheel(bar, -120, FX::LEFTBUTTONMASK), 0);
  EXPECT_TRUE(timerPending(bar, FXScrollbarLong::ID_AUTOINC_LINE));
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);
  // One step from the press and nothing from the wheel.
  EXPECT_EQ(bar->getPosition(), 1);
}

TEST_F(ScrollbarLongTest, AGlideEndsWhereARangeMadeSmallerEnds) {
  FXScrollbarLong* bar = make();
  bar->setRange(100000);
  bar->setPage(100);
  // Control makes each notch a whole page, so two notches aim at 200.
  wheel(bar, -120, FX::CONTROLMASK);
  wheel(bar, -120, FX::CONTROLMASK);
  // Shrinking the range while gliding leaves only position 50, which is 150 - 100.
  bar->setRange(150);
  // The loop is given up to two seconds for the glide to end.
  EXPECT_TRUE(testgui::runWhile(
      app, [&] { return timerPending(bar, FXScrollbarLong::ID_TIMEWHEEL); }, std::chrono::seconds(2)));
  EXPECT_EQ(bar->getPosition(), 50);
  EXPECT_EQ(probe.positions(FX::SEL_COMMAND), std::vector<FXlong>{50});
}

// ---------------------------------------------------------------------------
// Setters, commands, stream

TEST_F(ScrollbarLongTest, SettersKeepEveryValueInBounds) {
  FXScrollbarLong* bar = make();
  // Values below 1 for the range, page and line are raised to 1.
  bar->setRange(-5);
  EXPECT_EQ(bar->getRange(), 1);
  bar->setRange(1000);
  bar->setPage(0);
  EXPECT_EQ(bar->getPage(), 1);
  bar->setLine(-3);
  EXPECT_EQ(bar->getLine(), 1);
  bar->setPage(100);
  bar->setPosition(900);
  EXPECT_EQ(bar->getPosition(), 900);
  // A smaller range moves the end before the position.
  bar->setRange(500);
  EXPECT_EQ(bar->getPosition(), 400);
  // A range of 60 cuts the page to 60, which leaves only position 0.
  bar->setRange(60);
  EXPECT_EQ(bar->getPage(), 60);
  EXPECT_EQ(bar->getPosition(), 0);
}

TEST_F(ScrollbarLongTest, AnswersTheValueAndRangeCommandsIn64Bits) {
  FXScrollbarLong* bar = make();
  // The range command takes two FXlong values, low and high, so a range of 3 × 2^40 fits.
  FXlong range[2] = {0, 3 * TwoTo40};
  EXPECT_EQ(bar->handle(app, FXSEL(FX::SEL_COMMAND, FX::FXWindow::ID_SETINTRANGE), range), 1);
  bar->setPage(100);
  FXlong value = 2 * TwoTo40 + 7;
  // The value commands pass a pointer to an FXlong, so 2 × 2^40 + 7 comes back whole.
  EXPECT_EQ(bar->handle(app, FXSEL(FX::SEL_COMMAND, FX::FXWindow::ID_SETVALUE), &value), 1);
  FXlong read = 0;
  EXPECT_EQ(bar->handle(app, FXSEL(FX::SEL_COMMAND, FX::FXWindow::ID_GETINTVALUE), &read), 1);
  EXPECT_EQ(read, 2 * TwoTo40 + 7);
  // A value past the end is clamped to range - page, that is 3 × 2^40 - 100.
  value = 5 * TwoTo40;
  bar->handle(app, FXSEL(FX::SEL_COMMAND, FX::FXWindow::ID_SETINTVALUE), &value);
  EXPECT_EQ(bar->getPosition(), 3 * TwoTo40 - 100);
  FXlong answer[2] = {-1, -1};
  EXPECT_EQ(bar->handle(app, FXSEL(FX::SEL_COMMAND, FX::FXWindow::ID_GETINTRANGE), answer), 1);
  EXPECT_EQ(answer[0], 0);
  EXPECT_EQ(answer[1], 3 * TwoTo40);
}

TEST_F(ScrollbarLongTest, SaveAndLoadKeepColoursRangeAndPosition) {
  FXScrollbarLong* bar = make();
  // Values past 32 bits, so the stream must carry the range and position in 64 bits.
  bar->setRange(3 * TwoTo40 + 11);
  bar->setPage(250);
  bar->setLine(16);
  bar->setPosition(2 * TwoTo40 + 5);

  // The application is the stream's container: the window part refers to
  // it, and a stream without it would make an application of its own.
  FX::FXMemoryStream out(app);
  ASSERT_TRUE(out.open(FX::FXStreamSave, nullptr));
  bar->save(out);
  FXuchar* data = nullptr;
  FX::FXuval size = 0;
  // takeBuffer hands the saved bytes to the test. They are freed with fxfree once the copy has
  // loaded them.
  out.takeBuffer(data, size);
  out.close();

  FX::FXMemoryStream in(app);
  ASSERT_TRUE(in.open(FX::FXStreamLoad, size, data));
  // Made as a stream makes it: every field has a value before load fills
  // it in.  (A window is only deleted once loaded: before that it has no
  // application.)
  LoadedScrollbar copy;
  EXPECT_EQ(copy.getRange(), 100);
  EXPECT_EQ(copy.getPage(), 1);
  EXPECT_EQ(copy.getLine(), 1);
  EXPECT_EQ(copy.getPosition(), 0);
  EXPECT_EQ(copy.getThumbSize(), 8);
  EXPECT_EQ(copy.getThumbPosition(), 15);
  EXPECT_EQ(copy.getMode(), 0u);
  EXPECT_EQ(copy.getHiliteColor(), 0u);
  EXPECT_TRUE(copy.shown());
  EXPECT_TRUE(copy.isEnabled());
  copy.load(in);
  in.close();
  FX::fxfree(reinterpret_cast<void**>(&data));
  EXPECT_EQ(copy.getApp(), app);
  // The target came back as an object of its own, and so did the visual
  // and the cursor, which no window owns.
  if (copy.getTarget() != &probe) delete copy.getTarget();
  std::unique_ptr<FX::FXVisual> loadedVisual(copy.getVisual() != bar->getVisual() ? copy.getVisual() : nullptr);
  std::unique_ptr<FX::FXCursor> loadedCursor(
      copy.getDefaultCursor() != bar->getDefaultCursor() ? copy.getDefaultCursor() : nullptr);
  // The drag cursor is also skipped when it is the same object as the loaded default cursor, which
  // loadedCursor already deletes.
  std::unique_ptr<FX::FXCursor> loadedDragCursor(copy.getDragCursor() != bar->getDragCursor() &&
                                                         copy.getDragCursor() != copy.getDefaultCursor()
                                                     ? copy.getDragCursor()
                                                     : nullptr);

  EXPECT_EQ(copy.getRange(), 3 * TwoTo40 + 11);
  EXPECT_EQ(copy.getPage(), 250);
  EXPECT_EQ(copy.getLine(), 16);
  EXPECT_EQ(copy.getPosition(), 2 * TwoTo40 + 5);
  EXPECT_EQ(copy.getHiliteColor(), bar->getHiliteColor());
  EXPECT_EQ(copy.getShadowColor(), bar->getShadowColor());
  EXPECT_EQ(copy.getBorderColor(), bar->getBorderColor());
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(ScrollbarLongTest, ClassicDrawingShowsThumbTroughAndPressedParts) {
  // A range of 1000 with a page of 100 gives a 17-pixel thumb. Position 450 puts it near the
  // middle of the trough.
  FXScrollbarLong* bar = make();
  bar->setRange(1000);
  bar->setPage(100);
  bar->setPosition(450);
  const FXint top = static_cast<FXint>(bar->getThumbPosition());
  const FXint size = bar->getThumbSize();
  const FX::FXColor back = bar->getBackColor(), hilite = bar->getHiliteColor();
  const FX::FXColor shadow = bar->getShadowColor(), border = bar->getBorderColor();

  // The raised thumb: highlight inside its top-left edge, border on its
  // bottom edge, the back colour within.
  EXPECT_EQ(testgui::pixel(bar, 1, top + 1), hilite);
  EXPECT_EQ(testgui::pixel(bar, 7, top + size - 1), border);
  EXPECT_EQ(testgui::pixel(bar, 7, top + size / 2), back);
  // The trough: a gray stipple of highlight on back.
  const FX::FXColor a = testgui::pixel(bar, 6, Breadth + 20), b = testgui::pixel(bar, 7, Breadth + 20);
  EXPECT_NE(a, b);
  EXPECT_TRUE((a == hilite && b == back) || (a == back && b == hilite));
  // The arrow buttons: raised, with their triangles in the border colour.
  EXPECT_EQ(testgui::pixel(bar, 0, 0), back);
  EXPECT_EQ(testgui::pixel(bar, 7, 6), border);
  EXPECT_EQ(testgui::pixel(bar, 7, Length - 8), border);

  // Paging back: the part before the thumb turns back colour on shadow
  // while the button is held.
  press(bar, FX::SEL_LEFTBUTTONPRESS, Breadth + 4);
  ASSERT_EQ(bar->getMode(), FXScrollbarLong::MODE_DEC_PAGE);
  const FX::FXColor c = testgui::pixel(bar, 6, Breadth + 2), d = testgui::pixel(bar, 7, Breadth + 2);
  EXPECT_NE(c, d);
  EXPECT_TRUE((c == shadow && d == back) || (c == back && d == shadow));
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);

  // A pressed arrow is sunken: border on its outer top-left.
  press(bar, FX::SEL_LEFTBUTTONPRESS, 3);
  EXPECT_EQ(testgui::pixel(bar, 0, 0), border);
  EXPECT_EQ(testgui::pixel(bar, 0, Length - Breadth), back);
  bar->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);
  EXPECT_EQ(testgui::pixel(bar, 0, 0), back);
}

// The classic look is 15 across. Its default length is two 15-pixel arrows plus the 8-pixel
// minimum thumb: 38.
TEST_F(ScrollbarLongTest, TheClassicLookIsFifteenPixelsAcross) {
  FXScrollbarLong* bar = make();
  EXPECT_EQ(bar->getDefaultWidth(), 15);
  EXPECT_EQ(bar->getDefaultHeight(), 38);
}

struct LookCase {
  const char* name;
  friend void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }
  bool lookDraws;
};

class ScrollbarLook : public ScrollbarLongTest, public testing::WithParamInterface<LookCase> {};

TEST_P(ScrollbarLook, IsAskedFirstAndTheClassicDrawingIsTheFallback) {
  ProbeLook look;
  look.draws = GetParam().lookDraws;
  // The look is set before the window is made, so that its first paint
  // already asks it.
  shell = std::make_unique<FX::FXMainWindow>(app, "looked", nullptr, nullptr, FX::DECOR_NONE, 40, 40, Breadth, Length);
  auto* looked =
      new LookedScrollbar(shell.get(), &probe, ScrollbarProbe::ID_BAR, FXuint(FX::SCROLLBAR_VERTICAL) | FillBoth);
  looked->look = &look;
  // The look's 17 sets the breadth, and the default length is 2 × 17 + 8 = 42.
  EXPECT_EQ(looked->getDefaultWidth(), 17);
  EXPECT_EQ(looked->getDefaultHeight(), 42);
  shell->create();
  shell->show();
  looked->setRange(1000);
  looked->setPage(100);
  looked->setPosition(500);
  // Length - 3 is on the down arrow, so the mode the look is asked with is MODE_INC_LINE.
  press(looked, FX::SEL_LEFTBUTTONPRESS, Length - 3);

  const FX::FXColor top = testgui::pixel(looked, 0, 0);
  EXPECT_GT(look.calls, 0);
  EXPECT_EQ(look.mode, FXuint(FXScrollbarLong::MODE_INC_LINE));
  EXPECT_EQ(look.thumbSize, looked->getThumbSize());
  EXPECT_EQ(look.thumbPos, looked->getThumbPosition());
  // The pixel at (0, 0) is the look's green when it draws. When it declines, that pixel is the
  // back colour, from the raised arrow of the classic drawing.
  if (GetParam().lookDraws)
    EXPECT_EQ(top, FXRGB(10, 200, 30));
  else
    EXPECT_EQ(top, looked->getBackColor());
  looked->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollbarLook,
                         testing::Values(LookCase{"LookDraws", true}, LookCase{"LookDeclines", false}),
                         [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

TEST_F(ScrollbarLongTest, TheSkinnedLookDrawsBothOrientations) {
  // The skin's resources are made before any bar asks it and freed only after the last shell is
  // gone.
  FXZSkinPainter skin(app);
  skin.createResources();
  ForwardingLook look(&skin);
  // Each orientation gets a shell of its own, 17 pixels across, the skin's breadth.
  for (const bool horizontal : {false, true}) {
    LookedScrollbar* bar = nullptr;
    shell = std::make_unique<FX::FXMainWindow>(app, "skinned", nullptr, nullptr, FX::DECOR_NONE, 40, 40,
                                               horizontal ? Length : 17, horizontal ? 17 : Length);
    bar = new LookedScrollbar(shell.get(), &probe, ScrollbarProbe::ID_BAR,
                              FXuint(horizontal ? FX::SCROLLBAR_HORIZONTAL : FX::SCROLLBAR_VERTICAL) | FillBoth);
    bar->look = &look;
    EXPECT_EQ(horizontal ? bar->getDefaultHeight() : bar->getDefaultWidth(), 17);
    shell->create();
    shell->show();
    bar->setRange(1000);
    bar->setPage(100);
    bar->setPosition(300);
    // Clears the answers after the setters, so only the paints the pump runs are checked.
    look.answers.clear();
    pump(app);
    ASSERT_FALSE(look.answers.empty()) << (horizontal ? "horizontal" : "vertical");
    for (const bool drew : look.answers) EXPECT_TRUE(drew);
    // Deletes this bar before the next one is made, while the look and skin still exist.
    shell.reset();
  }
  skin.destroyResources();
}

}  // namespace
