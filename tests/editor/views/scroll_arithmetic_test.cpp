// The scrollbar's and scroll area's arithmetic without a display: thumb
// geometry, thumb drags, the gliding wheel, autoscroll steps and which
// scrollbars a content needs.
#include "editor/views/scroll_arithmetic.h"

#include <limits>
#include <ostream>
#include <string>

#include <fxdefs.h>
#include <gtest/gtest.h>

namespace {

namespace sa = scroll_arithmetic;

// Powers of two for ranges whose products or quotients leave 32 bits.
constexpr FXlong TwoTo40 = FXlong(1) << 40;
constexpr FXlong TwoTo62 = FXlong(1) << 62;

template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// ---------------------------------------------------------------------------
// Thumb size

struct ThumbSizeCase {
  const char* name;
  friend void PrintTo(const ThumbSizeCase& c, std::ostream* os) { *os << c.name; }
  FXint page;
  FXint trough;
  FXlong range;
  FXint expected;
};

class ScrollThumbSize : public testing::TestWithParam<ThumbSizeCase> {};

// Each case gives page, trough and range. The thumb is page / range of the trough, raised to at
// least 8. For example, 50 of 100 over 200 gives 100, and 1 of 2^40 over 170 gives 0, which is
// raised to 8.
TEST_P(ScrollThumbSize, IsThePageShareOfTheTroughButNeverUnderEight) {
  const ThumbSizeCase& c = GetParam();
  EXPECT_EQ(sa::thumbSize(c.page, c.trough, c.range), c.expected);
}

// A page that covers the range gives the whole trough, 170. A negative trough also gives 8. In
// ProductBeyond32Bits, 2^30 × 30000 / 2^31 = 15000.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollThumbSize,
                         testing::Values(ThumbSizeCase{"HalfThePage", 50, 200, 100, 100},
                                         ThumbSizeCase{"PageCoversRange", 100, 170, 100, 170},
                                         ThumbSizeCase{"TinyPageOfHugeRange", 1, 170, TwoTo40, 8},
                                         ThumbSizeCase{"PageOf100In2To40", 100, 170, TwoTo40, 8},
                                         // page x trough is past 2^31: a 32-bit product would wrap.
                                         ThumbSizeCase{"ProductBeyond32Bits", 1 << 30, 30000, FXlong(1) << 31, 15000},
                                         ThumbSizeCase{"NoTroughLeft", 10, -5, 100, 8}),
                         caseName<ThumbSizeCase>);

// ---------------------------------------------------------------------------
// Thumb position and the position a thumb stands for

TEST(ScrollThumbPosition, SitsAfterTheNearButtonWhenThePageCoversTheRange) {
  // The arguments are breadth, trough, thumb, position, range and page. When the thumb fills the
  // trough, it starts right after the near arrow whatever the range.
  EXPECT_EQ(sa::thumbPosition(15, 170, 170, 0, 100, 100), 15);
  EXPECT_EQ(sa::thumbPosition(15, 170, 170, 0, 50, 100), 15);
}

// The 8-pixel thumb in a 170-pixel trough can travel 162 pixels. Position 0 puts it at 15, and the
// last position, range - page, puts it at 15 + 162 = 177.
TEST(ScrollThumbPosition, SpansTheTravelFromFirstToLastPosition) {
  const FXint breadth = 15, trough = 170, thumb = 8;
  EXPECT_EQ(sa::thumbPosition(breadth, trough, thumb, 0, TwoTo40, 100), breadth);
  EXPECT_EQ(sa::thumbPosition(breadth, trough, thumb, TwoTo40 - 100, TwoTo40, 100), breadth + trough - thumb);
  // travel x position is about 2^70 here.
  const FXlong last = std::numeric_limits<FXlong>::max() - 100;
  // The range here is the largest FXlong, so travel × position is about 2^70. The expected pixel
  // shows the mapping avoids a 64-bit overflow.
  EXPECT_EQ(sa::thumbPosition(breadth, trough, thumb, last, std::numeric_limits<FXlong>::max(), 100),
            breadth + trough - thumb);
  // last - last/2 is half the positions, so the thumb sits halfway along: 15 + 162 / 2 = 96.
  EXPECT_EQ(sa::thumbPosition(breadth, trough, thumb, last - last / 2, std::numeric_limits<FXlong>::max(), 100),
            breadth + (trough - thumb) / 2);
}

TEST(ScrollThumbPosition, IsKeptBetweenTheArrowButtons) {
  // The arguments are thumb position, breadth, bar length and thumb size. The position is held
  // between 15 and 200 - 15 - 8 = 177.
  EXPECT_EQ(sa::clampThumbPosition(-40, 15, 200, 8), 15);
  EXPECT_EQ(sa::clampThumbPosition(500, 15, 200, 8), 177);
  EXPECT_EQ(sa::clampThumbPosition(100, 15, 200, 8), 100);
  // A thumb longer than the trough starts after the near button.
  EXPECT_EQ(sa::clampThumbPosition(100, 15, 200, 190), 15);
}

struct DragCase {
  const char* name;
  friend void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }
  FXlong range;
  FXint page;
  FXint travel;
};

class ScrollDragToEnd : public testing::TestWithParam<DragCase> {};

// A thumb moved through its full travel gives exactly range - page, whether rounding or
// truncating, and a thumb at 0 gives 0. Nothing lost in the scaling may leave the end out of
// reach.
TEST_P(ScrollDragToEnd, GivesExactlyTheLastPosition) {
  const DragCase& c = GetParam();
  EXPECT_EQ(sa::positionForThumb(c.travel, c.travel, c.range, c.page, true), c.range - c.page);
  EXPECT_EQ(sa::positionForThumb(c.travel, c.travel, c.range, c.page, false), c.range - c.page);
  EXPECT_EQ(sa::positionForThumb(0, c.travel, c.range, c.page, true), 0);
}

// The travels go from 1 to 32000 pixels, and the ranges from 1000 to 2^62.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollDragToEnd,
                         testing::Values(DragCase{"Range2To40Travel162", TwoTo40, 100, 162},
                                         DragCase{"Range2To40TravelOne", TwoTo40, 100, 1},
                                         DragCase{"Range2To40WideScreen", TwoTo40, 100, 32000},
                                         DragCase{"Range2To62", TwoTo62, 100, 32000},
                                         DragCase{"SmallRange", 1000, 100, 153}),
                         caseName<DragCase>);

// 77 × 900 / 153 = 452.94. Rounding gives 453 and truncating gives 452.
TEST(ScrollPositionForThumb, RoundsWhileDraggingAndTruncatesOnAJump) {
  // 900 positions over a travel of 153: 77 pixels in stand for 452.94...
  EXPECT_EQ(sa::positionForThumb(77, 153, 1000, 100, true), 453);
  EXPECT_EQ(sa::positionForThumb(77, 153, 1000, 100, false), 452);
}

// A travel of zero or less gives 0 instead of a division by that travel.
TEST(ScrollPositionForThumb, IsZeroWhenTheThumbCannotTravel) {
  EXPECT_EQ(sa::positionForThumb(10, 0, TwoTo40, 100, true), 0);
  EXPECT_EQ(sa::positionForThumb(10, -20, TwoTo40, 100, false), 0);
}

// The arguments are position, range and page. Anything below 0 becomes 0, anything past range -
// page becomes range - page, and a range not above the page leaves only 0.
TEST(ScrollClampPosition, KeepsZeroWhenTheRangeIsNotAboveThePage) {
  EXPECT_EQ(sa::clampPosition(50, 100, 100), 0);
  EXPECT_EQ(sa::clampPosition(50, 60, 100), 0);
  EXPECT_EQ(sa::clampPosition(-5, TwoTo40, 100), 0);
  EXPECT_EQ(sa::clampPosition(TwoTo40, TwoTo40, 100), TwoTo40 - 100);
}

// ---------------------------------------------------------------------------
// The gliding wheel

struct NotchCase {
  const char* name;
  friend void PrintTo(const NotchCase& c, std::ostream* os) { *os << c.name; }
  FXuint state;
  FXint page;
  FXint line;
  FXint wheelLines;
  FXint expected;
};

class ScrollWheelNotch : public testing::TestWithParam<NotchCase> {};

// The arguments are modifier state, page, line and wheel lines.
TEST_P(ScrollWheelNotch, StepsByTheModifiersChoice) {
  const NotchCase& c = GetParam();
  EXPECT_EQ(sa::wheelNotchStep(c.state, c.page, c.line, c.wheelLines), c.expected);
}

// Plain is line × wheel lines, capped at the page: 16 × 3 = 48, and 16 × 10 = 160 becomes 100. Alt
// gives 1 and Control gives a page. In the last case 2^30 × 10 is past 32 bits and is still capped
// to 1000.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollWheelNotch,
                         testing::Values(NotchCase{"PlainIsWheelLines", 0, 500, 16, 3, 48},
                                         NotchCase{"PlainNeverBeyondAPage", 0, 100, 16, 10, 100},
                                         NotchCase{"AltIsOnePixel", FX::ALTMASK, 500, 16, 3, 1},
                                         NotchCase{"ControlIsAPage", FX::CONTROLMASK, 500, 16, 3, 500},
                                         NotchCase{"LinesTimesLinesPast32Bits", 0, 1000, 1 << 30, 10, 1000}),
                         caseName<NotchCase>);

// The arguments are current, step, code, range and page. Each 120 of code is one notch, and a
// negative code moves forward: -360 gives 1000 + 3 × 48 = 1144. The result is clamped to 0 and to
// range - page, here 9900.
TEST(ScrollWheelTarget, MovesAgainstTheNotchAndStaysInRange) {
  EXPECT_EQ(sa::wheelTarget(1000, 48, -120, 10000, 100), 1048);
  EXPECT_EQ(sa::wheelTarget(1000, 48, 120, 10000, 100), 952);
  EXPECT_EQ(sa::wheelTarget(1000, 48, -360, 10000, 100), 1144);
  EXPECT_EQ(sa::wheelTarget(20, 48, 120, 10000, 100), 0);
  EXPECT_EQ(sa::wheelTarget(9890, 48, -120, 10000, 100), 9900);
}

// The arguments are target and current. Distances of 16 are taken at once. Longer ones move by a
// sixteenth, truncated: 320 gives 20 and 17 gives 1.
TEST(ScrollWheelTick, TakesShortWaysAtOnceAndLongOnesInSixteenths) {
  EXPECT_EQ(sa::wheelTick(1016, 1000), 16);
  EXPECT_EQ(sa::wheelTick(984, 1000), -16);
  EXPECT_EQ(sa::wheelTick(1320, 1000), 20);
  EXPECT_EQ(sa::wheelTick(680, 1000), -20);
  EXPECT_EQ(sa::wheelTick(1017, 1000), 1);
}

// 2^45 / 16 does not fit an FXint, so the tick is clamped to the FXint maximum with the distance's
// sign.
TEST(ScrollWheelTick, KeepsItsDirectionOnWaysBeyond32Bits) {
  const FXlong far = FXlong(1) << 45;
  EXPECT_EQ(sa::wheelTick(far, 0), std::numeric_limits<FXint>::max());
  EXPECT_EQ(sa::wheelTick(0, far), -std::numeric_limits<FXint>::max());
  // 3 x 2^31 / 16 would wrap in 32 bits.
  EXPECT_EQ(sa::wheelTick(3 * (FXlong(1) << 31), 0), 3 * (FXlong(1) << 27));
}

// The arguments are current, tick and target. It is true once current + tick reaches or passes the
// target, in either direction. The last case adds 20 next to the FXlong maximum, where a plain sum
// would overflow.
TEST(ScrollWheelTick, ArrivesWhenReachingOrPassingTheTarget) {
  EXPECT_FALSE(sa::wheelTickArrives(1000, 20, 1040));
  EXPECT_TRUE(sa::wheelTickArrives(1020, 20, 1040));
  EXPECT_TRUE(sa::wheelTickArrives(1030, 20, 1040));
  EXPECT_FALSE(sa::wheelTickArrives(1000, -20, 960));
  EXPECT_TRUE(sa::wheelTickArrives(970, -20, 960));
  EXPECT_TRUE(sa::wheelTickArrives(std::numeric_limits<FXlong>::max() - 1, 20, std::numeric_limits<FXlong>::max()));
}

// ---------------------------------------------------------------------------
// Autoscroll

struct AutoScrollCase {
  const char* name;
  friend void PrintTo(const AutoScrollCase& c, std::ostream* os) { *os << c.name; }
  FXint c;
  FXint extent;
  FXint expected;
};

class ScrollAutoScrollStep : public testing::TestWithParam<AutoScrollCase> {};

// The arguments are the pointer's coordinate and the viewport's extent.
TEST_P(ScrollAutoScrollStep, GrowsTowardAndPastTheEdges) {
  const AutoScrollCase& c = GetParam();
  EXPECT_EQ(sa::autoScrollDelta(c.c, c.extent), c.expected);
}

// The expected values fit a 10-pixel band at each edge. Near the start the step is 10 - c: 3 gives
// 7, 0 gives 10, -20 gives 30. Near the end it is (extent - 10) - c: 395 gives -5, 450 gives -60.
// From 10 up to and including extent - 10 the step is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollAutoScrollStep,
    testing::Values(AutoScrollCase{"ThreeBelowTheTop", 3, 400, 7}, AutoScrollCase{"OnTheTopEdge", 0, 400, 10},
                    AutoScrollCase{"LastOfTheNearBand", 9, 400, 1}, AutoScrollCase{"Middle", 10, 400, 0},
                    AutoScrollCase{"FirstOfTheFarBand", 390, 400, 0}, AutoScrollCase{"InTheFarBand", 395, 400, -5},
                    AutoScrollCase{"AboveTheViewport", -20, 400, 30},
                    AutoScrollCase{"BelowTheViewport", 450, 400, -60}),
    caseName<AutoScrollCase>);

// Indices 0 to 10 follow the table, any larger index keeps its last entry of 32, and a negative
// index gives 1.
TEST(ScrollAutoScrollAcceleration, FollowsTheTableAndKeepsItsLastEntryBeyond) {
  const FXint table[] = {1, 1, 1, 2, 3, 4, 6, 7, 8, 16, 32};
  for (FXint i = 0; i <= 10; ++i) EXPECT_EQ(sa::autoScrollAcceleration(i), table[i]) << i;
  EXPECT_EQ(sa::autoScrollAcceleration(11), 32);
  EXPECT_EQ(sa::autoScrollAcceleration(60), 32);
  EXPECT_EQ(sa::autoScrollAcceleration(std::numeric_limits<FXint>::max()), 32);
  EXPECT_EQ(sa::autoScrollAcceleration(-4), 1);
}

// ---------------------------------------------------------------------------
// Which scrollbars a content needs

struct LayoutCase {
  // The first two thicknesses are expected bar sizes. The two After fields are the content size
  // once raised or fitted to the viewport.
  const char* name;
  friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
  sa::ScrollOptions options;
  FXint contentWidth;
  FXlong contentHeight;
  FXint horizontalHeight;  // expected thicknesses, 0 hidden
  FXint verticalWidth;
  FXint contentWidthAfter;
  FXlong contentHeightAfter;
};

constexpr FXint ViewW = 300, ViewH = 200, Bar = 15;

// Builds options from four flags, for showing each bar always and for never showing it.
sa::ScrollOptions opts(bool ha, bool hn, bool va, bool vn) {
  sa::ScrollOptions o;
  o.horizontalAlways = ha;
  o.horizontalNever = hn;
  o.verticalAlways = va;
  o.verticalNever = vn;
  return o;
}

class ScrollbarChoice : public testing::TestWithParam<LayoutCase> {};

TEST_P(ScrollbarChoice, ShowsWhatTheContentNeeds) {
  const LayoutCase& c = GetParam();
  // Lays out a 300 × 200 view with 15-pixel bars for the case's content and options.
  const sa::ScrollLayout l = sa::layoutScrollbars(c.options, ViewW, ViewH, c.contentWidth, c.contentHeight, Bar, Bar);
  EXPECT_EQ(l.horizontalHeight, c.horizontalHeight);
  EXPECT_EQ(l.verticalWidth, c.verticalWidth);
  EXPECT_EQ(l.viewportWidth, ViewW - c.verticalWidth);
  EXPECT_EQ(l.viewportHeight, ViewH - c.horizontalHeight);
  EXPECT_EQ(l.contentWidth, c.contentWidthAfter);
  EXPECT_EQ(l.contentHeight, c.contentHeightAfter);
}

// A content smaller than the viewport is raised to it. Always with a fitting 10 × 10 content gives
// 285 × 185. Never on both axes keeps the content as it is. An axis with both Always and Never set
// shows no bar, and its content is fitted to the viewport: 185 tall or 285 wide. The other axis is
// laid out as usual.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollbarChoice,
    testing::Values(
        LayoutCase{"ContentFitsExactly", {}, 300, 200, 0, 0, 300, 200},
        LayoutCase{"SmallContentIsRaisedToTheViewport", {}, 10, 10, 0, 0, 300, 200},
        LayoutCase{"TallContentBesideTheBar", {}, 285, 1000, 0, Bar, 285, 1000},
        // The vertical bar takes 15 pixels the content needed.
        LayoutCase{"VerticalBarMakesHorizontalNeeded", {}, 290, 1000, Bar, Bar, 290, 1000},
        LayoutCase{"HorizontalBarMakesVerticalNeeded", {}, 1000, 190, Bar, Bar, 1000, 190},
        LayoutCase{"WideContentAboveTheBar", {}, 1000, 185, Bar, 0, 1000, 185},
        LayoutCase{"AlwaysShowsBothThoughItFits", opts(true, false, true, false), 10, 10, Bar, Bar, 285, 185},
        LayoutCase{"NeverShowsNone", opts(false, true, false, true), 5000, FXlong(1) << 41, 0, 0, 5000,
                   FXlong(1) << 41},
        LayoutCase{"ContentOf2To41", {}, 285, FXlong(1) << 41, 0, Bar, 285, FXlong(1) << 41},
        LayoutCase{"HeightAboveTheLow32Bits", {}, 285, (FXlong(1) << 32) + 100, 0, Bar, 285, (FXlong(1) << 32) + 100},
        LayoutCase{"VerticalScrollingOffFitsTheViewport", opts(false, false, true, true), 1000, FXlong(1) << 40, Bar, 0,
                   1000, 185},
        LayoutCase{"HorizontalScrollingOffFitsTheViewport", opts(true, true, false, false), 5000, 1000, 0, Bar, 285,
                   1000}),
    caseName<LayoutCase>);

}  // namespace
