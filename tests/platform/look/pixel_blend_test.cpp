// The software blend and the reduction to 16-bit and palette displays, as
// pure functions on pixel buffers.
#include "platform/look/pixel_blend.h"

#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace {

FXColor rgb(FXint r, FXint g, FXint b) { return FXRGBA(r, g, b, 255); }
FXColor rgba(FXint r, FXint g, FXint b, FXint a) { return FXRGBA(r, g, b, a); }

struct BlendCase {
  const char* what;
  FXColor source;  // colour already multiplied by alpha
  FXColor destination;
  FXuchar blend;
  bool foregroundAlpha;
  FXColor expected;
};

void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.what; }

// A dark background and a blue foreground.
constexpr FXColor Background = FXRGBA(16, 32, 48, 255);
constexpr FXColor Foreground = FXRGBA(0, 0, 200, 255);

class BlendFormula : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendFormula, GivesTheDocumentedColour) {
  const BlendCase& c = GetParam();
  FXZBlendInputs in;
  in.options.blend = c.blend;
  in.foregroundAlpha = c.foregroundAlpha;
  in.foreground = Foreground;
  in.background = Background;
  EXPECT_EQ(fxBlendPixel(c.source, c.destination, in), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Formulas, BlendFormula,
    ::testing::Values(BlendCase{"transparent over the destination leaves it", rgba(0, 0, 0, 0), rgb(200, 100, 50), 1,
                                false, rgb(200, 100, 50)},
                      BlendCase{"transparent without blending shows the background", rgba(0, 0, 0, 0),
                                rgb(200, 100, 50), 0, false, Background},
                      BlendCase{"opaque writes the source", rgb(1, 2, 3), rgb(200, 100, 50), 1, false, rgb(1, 2, 3)},
                      BlendCase{"opaque mask writes the foreground", rgb(1, 2, 3), rgb(200, 100, 50), 1, true,
                                Foreground},
                      // a = 128: source + D * 127 / 256
                      BlendCase{"half alpha over the destination", rgba(64, 32, 0, 128), rgb(200, 100, 50), 1, false,
                                rgb(64 + 200 * 127 / 256, 32 + 100 * 127 / 256, 0 + 50 * 127 / 256)},
                      BlendCase{"half alpha over the background", rgba(64, 32, 0, 128), rgb(200, 100, 50), 0, false,
                                rgb(64 + 16 * 127 / 256, 32 + 32 * 127 / 256, 48 * 127 / 256)},
                      // a = 64 mask: (D * 191 + foreground * 64) / 256
                      BlendCase{"quarter alpha mask", rgba(0, 0, 0, 64), rgb(200, 100, 50), 1, true,
                                rgb(200 * 191 / 256, 100 * 191 / 256, (50 * 191 + 200 * 64) / 256)}));

TEST(BlendFormula, ConstantAlphaReplacesEachPixelsOwn) {
  FXZBlendInputs in;
  in.options.constantAlpha = 1;
  in.options.alpha = 100;
  in.background = Background;
  // The source's own alpha (0 here) does not count.
  const FXColor got = fxBlendPixel(rgba(250, 0, 10, 0), rgb(10, 200, 30), in);
  EXPECT_EQ(got, rgb((250 * 100 + 10 * 155) / 256, (0 * 100 + 200 * 155) / 256, (10 * 100 + 30 * 155) / 256));
}

TEST(BlendFormula, BlockWalksRowsWithTheirOwnStrides) {
  // A 2 x 2 source inside a 3-wide image onto a 2 x 2 block inside a 4-wide buffer.
  std::vector<FXColor> source = {rgb(1, 1, 1), rgb(2, 2, 2), rgb(9, 9, 9), rgb(3, 3, 3), rgb(4, 4, 4), rgb(9, 9, 9)};
  std::vector<FXColor> destination(8, rgb(7, 7, 7));
  FXZBlendInputs in;
  fxBlendBlock(destination.data(), 4, source.data(), 3, 2, 2, in);
  EXPECT_EQ(destination, (std::vector<FXColor>{rgb(1, 1, 1), rgb(2, 2, 2), rgb(7, 7, 7), rgb(7, 7, 7), rgb(3, 3, 3),
                                               rgb(4, 4, 4), rgb(7, 7, 7), rgb(7, 7, 7)}));
}

TEST(Premultiply, ScalesColourByAlphaAndKeepsOpaquePixels) {
  std::vector<FXColor> px = {rgba(255, 128, 0, 128), rgba(200, 100, 50, 255), rgba(90, 90, 90, 0)};
  fxPremultiplyAlpha(px.data(), static_cast<FXint>(px.size()));
  EXPECT_EQ(px[0], rgba(128, 64, 0, 128));
  EXPECT_EQ(px[1], rgba(200, 100, 50, 255));
  EXPECT_EQ(px[2], rgba(0, 0, 0, 0));
}

// 5-6-5: red and blue keep 5 bits (multiples of 8), green 6 (multiples of 4).
TEST(DitherTruncate, CarriesHalfTheCutOffToTheRightAndHalfDown) {
  // Red 6 everywhere in a 3 x 2 block: first pixel 6 -> 0, error 6: 3 to
  // the right, 3 below.  Second 6 + 3 = 9 -> 8, error 1: 0 right, 1 below.
  // Third 6 + 0 -> 0, error 6.  Next row: 6 + 3 = 9 -> 8 (error 1: 0 right,
  // 1 below); 6 + 0 + 1 = 7 -> 0 (error 7: 3 right); 6 + 3 + 3 = 12 -> 8.
  std::vector<FXColor> px(6, rgb(6, 0, 0));
  fxDitherTruncate(px.data(), 3, 2, 3, 5, 6, 5);
  const std::vector<FXint> reds = {FXREDVAL(px[0]), FXREDVAL(px[1]), FXREDVAL(px[2]),
                                   FXREDVAL(px[3]), FXREDVAL(px[4]), FXREDVAL(px[5])};
  EXPECT_EQ(reds, (std::vector<FXint>{0, 8, 0, 8, 0, 8}));
}

TEST(DitherTruncate, EveryChannelLandsOnItsOwnGrid) {
  std::vector<FXColor> px;
  for (int i = 0; i < 64; ++i) px.push_back(rgb(i * 4 + 1, 255 - i * 3, i * 2 + 3));
  fxDitherTruncate(px.data(), 8, 8, 8, 5, 6, 5);
  for (const FXColor c : px) {
    EXPECT_EQ(FXREDVAL(c) % 8, 0);
    EXPECT_EQ(FXGREENVAL(c) % 4, 0);
    EXPECT_EQ(FXBLUEVAL(c) % 8, 0);
    EXPECT_EQ(FXALPHAVAL(c), 255);
  }
}

TEST(DitherTruncate, KeepsTheAverageOfAFlatArea) {
  // Without carrying, red 12 would become 8 everywhere; carried, the
  // area's average stays near 12.
  const FXint w = 16, h = 16;
  std::vector<FXColor> px(w * h, rgb(12, 0, 0));
  fxDitherTruncate(px.data(), w, h, w, 5, 6, 5);
  long sum = 0;
  for (const FXColor c : px) sum += FXREDVAL(c);
  EXPECT_NEAR(static_cast<double>(sum) / (w * h), 12.0, 1.0);
}

TEST(DitherTruncate, HonoursTheRowStride) {
  // The block is 2 wide in a buffer of 3: the third column is not touched.
  std::vector<FXColor> px(6, rgb(6, 6, 6));
  fxDitherTruncate(px.data(), 2, 2, 3, 5, 6, 5);
  EXPECT_EQ(px[2], rgb(6, 6, 6));
  EXPECT_EQ(px[5], rgb(6, 6, 6));
}

TEST(NearestLevel, PicksTheClosestOfEvenlySpacedLevels) {
  struct Case {
    FXint value, levels, expected;
  };
  // Five levels: 0, 63, 127, 191, 255.
  for (const Case& c : {Case{0, 5, 0}, Case{31, 5, 0}, Case{32, 5, 63}, Case{100, 5, 127}, Case{254, 5, 255},
                        Case{128, 2, 255}, Case{127, 2, 0}, Case{77, 256, 77}}) {
    EXPECT_EQ(fxNearestLevel(c.value, c.levels), c.expected) << c.value << " of " << c.levels;
  }
}

TEST(DitherToLevels, CarriesSignedErrors) {
  // Five levels.  100 -> 127 (error -27: -13 right, -14 below); 100 - 13 =
  // 87 -> 63 (error 24: 12 right); 100 + 12 = 112 -> 127.
  std::vector<FXColor> px(3, rgb(100, 100, 100));
  fxDitherToLevels(px.data(), 3, 1, 3, 5, 5, 5);
  EXPECT_EQ(px[0], rgb(127, 127, 127));
  EXPECT_EQ(px[1], rgb(63, 63, 63));
  EXPECT_EQ(px[2], rgb(127, 127, 127));
}

TEST(DitherToLevels, OnlyPaletteColoursComeOut) {
  std::vector<FXColor> px;
  for (int i = 0; i < 100; ++i) px.push_back(rgb(i * 2, 255 - i, (i * 37) % 256));
  fxDitherToLevels(px.data(), 10, 10, 10, 5, 5, 5);
  auto onGrid = [](FXint v) { return v == 0 || v == 63 || v == 127 || v == 191 || v == 255; };
  for (const FXColor c : px) {
    EXPECT_TRUE(onGrid(FXREDVAL(c)) && onGrid(FXGREENVAL(c)) && onGrid(FXBLUEVAL(c)));
  }
}

}  // namespace
