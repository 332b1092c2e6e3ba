// The 64-bit scroll area on the test X server: which scrollbars it shows,
// reaching the end of contents far taller than 2^32 pixels, what the
// viewport shows after moves of every size, tracking, the wheel and
// autoscroll.
#include "editor/views/FXScrollAreaLong.h"
#include "platform/look/FXDCWindow.h"
#include "platform/support/gui_harness.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

namespace {

using testgui::mouseEvent;
using testgui::pump;

// The shell is AreaW by AreaH pixels. Each shown scrollbar takes Bar pixels off the viewport, so a
// viewport beside the vertical bar is 285 wide and one above the horizontal bar is 185 tall.
constexpr FXint AreaW = 300, AreaH = 200, Bar = 15;
// These powers of two give heights and moves whose pixel counts cannot be held in 32 bits.
constexpr FXlong TwoTo32 = FXlong(1) << 32;
constexpr FXlong TwoTo40 = FXlong(1) << 40;
constexpr FXlong TwoTo41 = FXlong(1) << 41;

// A content of bands `band` pixels tall, coloured by their index from the
// content's top, so that what the viewport shows tells which rows it
// shows.
class BandedArea : public FXScrollAreaLong {
 public:
  // The fill options are always added, so the area fills the shell whatever opts the test passes.
  // Without them the viewport sizes the tests expect would not hold.
  BandedArea(FX::FXComposite* parent, FXuint opts, FXint w, FXlong h, FXint band)
      : FXScrollAreaLong(parent, opts | FXuint(FX::LAYOUT_FILL_X) | FXuint(FX::LAYOUT_FILL_Y)),
        contentWidth(w),
        contentHeight(h),
        band(band) {}

  // Three colours taken by index modulo 3, so two neighbouring bands always differ. For example,
  // index 4 gives palette[1].
  static FX::FXColor colourOf(FXlong index) {
    static const FX::FXColor palette[] = {FXRGB(200, 30, 30), FXRGB(30, 160, 40), FXRGB(40, 60, 220)};
    return palette[index % 3];
  }
  // pos_y is the negative of the scroll offset, as the tests compare getYPosition with minus the
  // scrollbar position. So y - pos_y is the content row. With pos_y = -1000, band 16 and y = 5,
  // the row is 1005, in band 62, which gives colour 62 % 3 = 2.
  FX::FXColor expectedAt(FXint y) const { return colourOf((y - pos_y) / band); }

  FXint getContentWidth() override { return contentWidth; }
  FXlong getContentHeight() override { return contentHeight; }

  // Fills the damaged rectangle in runs that stop at each band boundary or at the rectangle's end.
  // The row and band are worked out in FXlong because the offset can exceed 2^31.
  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override {
    // Content rows in 64 bits, drawn at viewport rows.
    FXint y = rect.y;
    const FXint end = rect.y + rect.h;
    while (y < end) {
      const FXlong row = y - pos_y;
      const FXlong index = row / band;
      // With row 1005 and band 16, 1005 % 16 = 13, so the run is min(3, end - y). The run never
      // exceeds end - y, so the cast back to FXint cannot lose anything.
      const FXint run = static_cast<FXint>(std::min<FXlong>(band - row % band, end - y));
      dc->setForeground(colourOf(index));
      dc->fillRectangle(rect.x, y, rect.w, run);
      // Keeps the highest band ever painted. The end test uses it to show that the content's last
      // row really reached the screen.
      lastBandPainted = std::max(lastBandPainted, index);
      y += run;
    }
  }

  using FXScrollAreaLong::startAutoScroll;
  // Exposes the protected viewport size so that expectations can be written against it.
  FXint viewportWidth() const { return viewport_w; }
  FXint viewportHeight() const { return viewport_h; }

  FXint contentWidth;
  FXlong contentHeight;
  FXint band;
  // -1 means nothing has been painted yet.
  FXlong lastBandPainted = -1;
};

class ScrollAreaLongTest : public testing::Test {
 protected:
  void SetUp() override { GUI_SETUP_APP(app, testgui::Screen::Depth24, testgui::toolkitApplication); }
  // Resetting the shell deletes the area inside it. The pump then lets the window's last events
  // drain before the next test.
  void TearDown() override {
    shell.reset();
    if (app) pump(app);
  }

  // The area is not deleted here; it goes when the shell is reset. create, show and pump come
  // before the return so that layout has placed the scrollbars and sized the viewport before the
  // test reads them.
  BandedArea* make(FXint w, FXlong h, FXint band = 16, FXuint opts = 0) {
    shell = std::make_unique<FX::FXMainWindow>(app, "area", nullptr, nullptr, FX::DECOR_NONE, 40, 40, AreaW, AreaH);
    auto* area = new BandedArea(shell.get(), opts, w, h, band);
    shell->create();
    shell->show();
    pump(app);
    return area;
  }

  // The viewport's column at x, against what the content has there.
  static void expectViewportShowsContent(BandedArea* area, FXint x = 100) {
    // Reads one pixel column of the area, from the viewport's top down to its height.
    const std::vector<FX::FXColor> shown = testgui::column(area, x, 0, area->viewportHeight());
    ASSERT_EQ(shown.size(), static_cast<size_t>(area->viewportHeight()));
    // Counts every mismatching row and keeps the first one, so a failure shows both how much of
    // the view is wrong and where it starts at the current offset.
    int wrong = 0, first = -1;
    for (FXint y = 0; y < area->viewportHeight(); ++y) {
      if (shown[y] != area->expectedAt(y)) {
        if (first < 0) first = y;
        ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "rows not showing the content, the first at " << first << " (offset " << area->getYPosition()
                        << ")";
  }

  // Sends a synthetic mouse event straight to the scrollbar at x = 7, which is inside its 15-pixel
  // breadth. last_y carries where a motion comes from, so a drag can move by the difference.
  long toBar(FXScrollbarLong* bar, FXuint type, FXint y, FXint previous = 0) {
    FX::FXEvent ev = mouseEvent(type, 7, y);
    ev.last_y = previous;
    return bar->handle(app, FXSEL(type, 0), &ev);
  }

  FX::FXApp* app = nullptr;
  std::unique_ptr<FX::FXMainWindow> shell;
};

template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// ---------------------------------------------------------------------------
// Which scrollbars show

struct BarsCase {
  const char* name;
  // Lets gtest print the case by its name instead of as raw bytes.
  friend void PrintTo(const BarsCase& c, std::ostream* os) { *os << c.name; }
  FXint contentWidth;
  FXlong contentHeight;
  bool horizontal;
  bool vertical;
};

class ScrollAreaBars : public ScrollAreaLongTest, public testing::WithParamInterface<BarsCase> {};

// sh and sv are the thicknesses the case expects to be taken by the horizontal and vertical bars,
// 0 when hidden.
TEST_P(ScrollAreaBars, ShowOnlyWhatTheContentNeeds) {
  const BarsCase& c = GetParam();
  BandedArea* area = make(c.contentWidth, c.contentHeight);
  const FXint sh = c.horizontal ? Bar : 0, sv = c.vertical ? Bar : 0;
  EXPECT_EQ(area->horizontalScrollBar()->shown(), c.horizontal);
  EXPECT_EQ(area->verticalScrollBar()->shown(), c.vertical);
  EXPECT_EQ(area->scrollCorner()->shown(), c.horizontal && c.vertical);
  EXPECT_EQ(area->viewportWidth(), AreaW - sv);
  EXPECT_EQ(area->viewportHeight(), AreaH - sh);
  if (c.vertical) {
    EXPECT_EQ(area->verticalScrollBar()->getX(), AreaW - Bar);
    EXPECT_EQ(area->verticalScrollBar()->getHeight(), AreaH - sh);
    // The vertical bar's range is the full content height, even for 2^41, so the bar holds the
    // position in 64 bits.
    EXPECT_EQ(area->verticalScrollBar()->getRange(), c.contentHeight);
    EXPECT_EQ(area->verticalScrollBar()->getPage(), AreaH - sh);
  }
  if (c.horizontal) {
    EXPECT_EQ(area->horizontalScrollBar()->getY(), AreaH - Bar);
    EXPECT_EQ(area->horizontalScrollBar()->getWidth(), AreaW - sv);
  }
  expectViewportShowsContent(area);
}

// The middle cases need both bars only because of the other bar. A width of 290 fits 300 but not
// the 285 left beside the vertical bar, and a height of 190 fits 200 but not the 185 left above
// the horizontal bar. Widths of AreaW - Bar and heights of AreaH - Bar fit exactly beside the one
// bar that is shown.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollAreaBars,
                         testing::Values(BarsCase{"ContentFits", AreaW, AreaH, false, false},
                                         BarsCase{"TallContentOnlyVertical", AreaW - Bar, 1000, false, true},
                                         BarsCase{"VerticalBarMakesHorizontalNeeded", AreaW - 10, 1000, true, true},
                                         BarsCase{"HorizontalBarMakesVerticalNeeded", 1000, AreaH - 10, true, true},
                                         BarsCase{"WideContentOnlyHorizontal", 1000, AreaH - Bar, true, false},
                                         BarsCase{"ContentOf2To41", AreaW - Bar, TwoTo41, false, true}),
                         caseName<BarsCase>);

// ---------------------------------------------------------------------------
// The end of very tall contents

struct EndCase {
  const char* name;
  friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
  FXlong contentHeight;
  FXint band;  // pixel rows per content row
};

class ScrollAreaEnd : public ScrollAreaLongTest, public testing::WithParamInterface<EndCase> {};

TEST_P(ScrollAreaEnd, IsReachedToThePixelAndShowsTheLastRow) {
  const EndCase& c = GetParam();
  // The width is AreaW - Bar, so only the vertical bar shows and the viewport stays 200 tall.
  BandedArea* area = make(AreaW - Bar, c.contentHeight, c.band);
  // last is the largest offset. For JustAbove2To31 it is 2^31 + 7 - 200 = 2^31 - 193.
  const FXlong last = c.contentHeight - area->viewportHeight();
  // The content row under the bottom pixel at the end. For JustAbove2To31 it is (2^31 + 6) / 16 =
  // 2^27, and for TwoTebibyteDiskInHexRows it is (2^41 - 1) / 16 = 2^37 - 1.
  const FXlong lastRow = (c.contentHeight - 1) / c.band;

  // The most negative offset asks to go past the end. The expectations below show it is clamped to
  // exactly -last.
  area->setPosition(0, std::numeric_limits<FXlong>::min());
  pump(app);
  EXPECT_EQ(area->getYPosition(), -last);
  EXPECT_EQ(area->verticalScrollBar()->getPosition(), last);
  EXPECT_EQ(area->lastBandPainted, lastRow);
  EXPECT_EQ(testgui::pixel(area, 100, area->viewportHeight() - 1), BandedArea::colourOf(lastRow));
  expectViewportShowsContent(area);

  // Back to the top, then down again by the thumb, dragged past the end.
  area->setPosition(0, 0);
  pump(app);
  EXPECT_EQ(area->getYPosition(), 0);
  FXScrollbarLong* bar = area->verticalScrollBar();
  // Bar + 2 is just below the up arrow, where the 8-pixel thumb sits at position 0. The drag then
  // goes 100 pixels past the area's bottom and is released there, so it must end on the last
  // position to the pixel.
  toBar(bar, FX::SEL_LEFTBUTTONPRESS, Bar + 2);
  toBar(bar, FX::SEL_MOTION, AreaH + 100, Bar + 2);
  toBar(bar, FX::SEL_LEFTBUTTONRELEASE, AreaH + 100);
  pump(app);
  EXPECT_EQ(bar->getPosition(), last);
  EXPECT_EQ(area->getYPosition(), -last);
  EXPECT_EQ(testgui::pixel(area, 100, area->viewportHeight() - 1), BandedArea::colourOf(lastRow));
  expectViewportShowsContent(area);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollAreaEnd,
                         testing::Values(EndCase{"FiveTimes2To32Plus123", 5 * TwoTo32 + 123, 16},
                                         // The hex view of a 2 TiB disk: 2^37 rows of 16 bytes, 16 pixels each.
                                         EndCase{"TwoTebibyteDiskInHexRows", (TwoTo41 / 16) * 16, 16},
                                         EndCase{"JustAbove2To31", (FXlong(1) << 31) + 7, 16}),
                         caseName<EndCase>);

// ---------------------------------------------------------------------------
// What the viewport shows after a move of any size

struct JumpCase {
  const char* name;
  friend void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }
  FXlong start;  // position before
  FXlong jump;   // added to it
};

class ScrollAreaJump : public ScrollAreaLongTest, public testing::WithParamInterface<JumpCase> {};

TEST_P(ScrollAreaJump, LeavesNoStalePixels) {
  const JumpCase& c = GetParam();
  // A 2^42-pixel content in 8-pixel bands, so every jump below stays inside it.
  BandedArea* area = make(AreaW - Bar, FXlong(1) << 42, 8);
  area->setPosition(0, -c.start);
  pump(app);
  ASSERT_EQ(area->getYPosition(), -c.start);
  expectViewportShowsContent(area);

  // The way a released thumb moves the content.
  FXlong to = c.start + c.jump;
  area->verticalScrollBar()->setPosition(to);
  area->handle(area->verticalScrollBar(), FXSEL(FX::SEL_COMMAND, FX::FXWindow::ID_VSCROLLED), &to);
  EXPECT_EQ(area->getYPosition(), -to);
  expectViewportShowsContent(area);
}

// The moves reach just under, exactly at and over the viewport height, and 2^31, 2^32 and 2^32 ±
// 16 in both directions. A difference held in 32 bits would be wrong for the largest of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollAreaJump,
    testing::Values(JumpCase{"SixteenDown", TwoTo32 * 2, 16}, JumpCase{"SixteenUp", TwoTo32 * 2, -16},
                    JumpCase{"JustUnderAViewport", TwoTo32 * 2, AreaH - 1}, JumpCase{"OneViewport", TwoTo32 * 2, AreaH},
                    JumpCase{"TwoTo31Down", TwoTo32 * 2, FXlong(1) << 31},
                    JumpCase{"TwoTo32Down", TwoTo32 * 2, TwoTo32}, JumpCase{"TwoTo32Up", TwoTo32 * 2, -TwoTo32},
                    JumpCase{"TwoTo32Plus16Down", TwoTo32 * 2, TwoTo32 + 16},
                    JumpCase{"TwoTo32Minus16Up", TwoTo32 * 2, -(TwoTo32 - 16)},
                    JumpCase{"ThreeTimes2To40Down", 1000, 3 * TwoTo40 + 48}),
    caseName<JumpCase>);

// Starts at 9 × 2^32 in a 10 × 2^32 content, then shrinks the content to 1000. After recalc and a
// pump, both the area and its bar must sit at the new last offset, 1000 - 200 = 800.
TEST_F(ScrollAreaLongTest, AShrinkingContentPullsTheOffsetBack) {
  BandedArea* area = make(AreaW - Bar, 10 * TwoTo32);
  area->setPosition(0, -9 * TwoTo32);
  pump(app);
  area->contentHeight = 1000;
  area->recalc();
  pump(app);
  EXPECT_EQ(area->getYPosition(), -(1000 - AreaH));
  EXPECT_EQ(area->verticalScrollBar()->getPosition(), 1000 - AreaH);
  expectViewportShowsContent(area);
}

// ---------------------------------------------------------------------------
// Dragging, with and without tracking

struct TrackCase {
  const char* name;
  friend void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }
  FXuint options;
  bool followsTheDrag;
};

class ScrollAreaTracking : public ScrollAreaLongTest, public testing::WithParamInterface<TrackCase> {};

// Presses on the thumb just below the up arrow and moves 50 pixels down. The ASSERT makes sure the
// bar moved at all, so the tracking check compares something.
TEST_P(ScrollAreaTracking, MovesWhileDraggingOnlyWhenTracking) {
  const TrackCase& c = GetParam();
  BandedArea* area = make(AreaW - Bar, 100 * TwoTo32, 16, c.options);
  FXScrollbarLong* bar = area->verticalScrollBar();
  toBar(bar, FX::SEL_LEFTBUTTONPRESS, Bar + 2);
  toBar(bar, FX::SEL_MOTION, Bar + 52, Bar + 2);
  ASSERT_GT(bar->getPosition(), 0);
  // With tracking, the content follows every motion. With SCROLLERS_DONT_TRACK it stays at the top
  // until the release.
  EXPECT_EQ(area->getYPosition(), c.followsTheDrag ? -bar->getPosition() : 0);
  toBar(bar, FX::SEL_LEFTBUTTONRELEASE, Bar + 52);
  // After the release the two must agree in both modes.
  EXPECT_EQ(area->getYPosition(), -bar->getPosition());
  expectViewportShowsContent(area);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollAreaTracking,
                         testing::Values(TrackCase{"Tracking", 0, true},
                                         TrackCase{"DoNotTrack", FXuint(FX::SCROLLERS_DONT_TRACK), false}),
                         caseName<TrackCase>);

// ---------------------------------------------------------------------------
// The wheel

TEST_F(ScrollAreaLongTest, TheWheelGoesToTheVerticalScrollbarAndGlides) {
  BandedArea* area = make(AreaW - Bar, TwoTo40);
  FXScrollbarLong* bar = area->verticalScrollBar();
  // A line of 16 pixels makes the notch step 16 times the wheel lines, capped at the viewport.
  bar->setLine(16);
  FX::FXEvent ev = mouseEvent(FX::SEL_MOUSEWHEEL, 100, 100);
  // -120 is one notch. At the scrollbar it raises the position.
  ev.code = -120;
  // The wheel is sent to the area, not the bar. The bar's glide timer being armed shows the area
  // passed it on.
  EXPECT_EQ(area->handle(app, FXSEL(FX::SEL_MOUSEWHEEL, 0), &ev), 1);
  // Runs the event loop until the bar's glide timer is no longer pending, that is, until the glide
  // has arrived.
  EXPECT_TRUE(testgui::runWhile(app, [&] { return app->hasTimeout(bar, FXScrollbarLong::ID_TIMEWHEEL); }));
  // With 3 wheel lines, for example, the step is min(48, 200) = 48.
  const FXlong step = std::min<FXlong>(16 * app->getWheelLines(), area->viewportHeight());
  EXPECT_EQ(bar->getPosition(), step);
  EXPECT_EQ(area->getYPosition(), -step);
  expectViewportShowsContent(area);

  // Turned with a button held: answered, but nothing moves.
  ev.state = FX::LEFTBUTTONMASK;
  EXPECT_EQ(area->handle(app, FXSEL(FX::SEL_MOUSEWHEEL, 0), &ev), 1);
  EXPECT_FALSE(app->hasTimeout(bar, FXScrollbarLong::ID_TIMEWHEEL));
  EXPECT_EQ(area->getYPosition(), -step);
}

// ---------------------------------------------------------------------------
// Autoscroll

struct AutoScrollCase {
  const char* name;
  friend void PrintTo(const AutoScrollCase& c, std::ostream* os) { *os << c.name; }
  // 1000 is a marker, replaced in the test by a y that depends on the viewport.
  FXint pointerY;  // in the area; 1000: the viewport's bottom edge less 3
  bool insideOnly;
  FXlong start;  // offset before
  FXlong moved;  // change of the offset after one tick
  bool again;    // the timer is armed for another tick
};

class ScrollAreaAutoScroll : public ScrollAreaLongTest, public testing::WithParamInterface<AutoScrollCase> {};

// A 100000-pixel content leaves room to scroll in both directions from the start offset of -1000.
TEST_P(ScrollAreaAutoScroll, StepsByTheDistanceFromTheEdge) {
  const AutoScrollCase& c = GetParam();
  BandedArea* area = make(AreaW - Bar, 100000);
  // start is the y position itself: negative, or 0 at the top.
  area->setPosition(0, c.start);
  pump(app);
  // Turns the 1000 marker into the row three pixels above the viewport's bottom.
  const FXint y = c.pointerY == 1000 ? area->viewportHeight() - 3 : c.pointerY;

  FX::FXEvent ev = mouseEvent(FX::SEL_MOTION, 100, y);
  // startAutoScroll reports whether the pointer position calls for a move, and it arms the
  // autoscroll timer only in that case.
  EXPECT_EQ(area->startAutoScroll(&ev, c.insideOnly), c.moved != 0);
  EXPECT_EQ(app->hasTimeout(area, FX::FXWindow::ID_AUTOSCROLL), c.moved != 0);

  // The tick reads the pointer again, so the pointer is warped to the same spot first.
  testgui::warpPointer(area, 100, y);
  testgui::fireTimer(area, FX::FXWindow::ID_AUTOSCROLL);
  EXPECT_EQ(area->getYPosition(), c.start + c.moved);
  EXPECT_EQ(app->hasTimeout(area, FX::FXWindow::ID_AUTOSCROLL), c.again);
  // Checks that the viewport shows the content at its new offset after the tick.
  expectViewportShowsContent(area);
  // Drops a timer that is still armed so it cannot fire after the shell is gone.
  app->removeTimeout(area, FX::FXWindow::ID_AUTOSCROLL);
}

// The plain cases match the arithmetic of a 10-pixel band at each edge: 3 below the top gives 10 -
// 3 = 7, and -5 gives 15. insideOnly changes the expected move: it gives larger moves inside the
// band and no move above the viewport. The middle of the viewport, or a start already at the top,
// moves nothing and arms no timer.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollAreaAutoScroll,
                         testing::Values(AutoScrollCase{"ThreeBelowTheTop", 3, false, -1000, 7, true},
                                         AutoScrollCase{"ThreeBelowTheTopInsideOnly", 3, true, -1000, 49, true},
                                         AutoScrollCase{"ThreeAboveTheBottomInsideOnly", 1000, true, -1000, -49, true},
                                         AutoScrollCase{"OnTheTopEdgeInsideOnly", 0, true, -1000, 320, true},
                                         AutoScrollCase{"AboveTheViewport", -5, false, -1000, 15, true},
                                         AutoScrollCase{"AboveTheViewportInsideOnly", -5, true, -1000, 0, false},
                                         AutoScrollCase{"InTheMiddle", 100, false, -1000, 0, false},
                                         AutoScrollCase{"AtTheTopAlready", 3, false, 0, 0, false}),
                         caseName<AutoScrollCase>);

}  // namespace
