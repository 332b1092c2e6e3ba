// Stretching skin images over rectangles, on a small raster: the opaque
// nine-slice with its parts, the nine-slice with alpha, and the skinned
// progress bar's cell arithmetic.
#include "platform/look/skin_drawing.h"

#include "platform/look/pixel_blend.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every destination pixel starts as Paper, so an untouched pixel can be told apart from any drawn
// one.
constexpr FXColor Paper = FXRGB(1, 2, 3);  // the destination before drawing

// An image and a destination of pixels; image pixels of an alpha image are
// premultiplied, as alpha images keep them.
class Raster : public FXZSkinCanvas {
 public:
  // w and h size the destination, and iw and ih size the image. The image starts all zero, which
  // is transparent black, until a test fills it.
  Raster(FXint w, FXint h, FXint iw, FXint ih, bool alpha)
      : w(w), h(h), iw(iw), ih(ih), alpha(alpha), pixels(w * h, Paper), image(iw * ih, 0) {}

  // Goes through imagePixel rather than reading the image directly, so a copied alpha image lands
  // already composed over the background colour.
  void copyImage(FXint dx, FXint dy, FXint cw, FXint chh, FXint sx, FXint sy) override {
    for (FXint y = 0; y < chh; ++y)
      for (FXint x = 0; x < cw; ++x) put(dx + x, dy + y, imagePixel(sx + x, sy + y));
  }
  // Blends each source pixel with the destination pixel already there, using default options
  // except for the background colour.
  void blendImage(FXint dx, FXint dy, FXint cw, FXint chh, FXint sx, FXint sy) override {
    FXZBlendInputs in;
    in.background = background;
    for (FXint y = 0; y < chh; ++y)
      for (FXint x = 0; x < cw; ++x)
        put(dx + x, dy + y, fxBlendPixel(src(sx + x, sy + y), destinationPixel(dx + x, dy + y), in));
  }
  // For an alpha image, the pixel is blended with blend 0, which composes it over the background
  // colour. The 0 destination is not read that way.
  FXColor imagePixel(FXint x, FXint y) override {
    if (!alpha) return src(x, y);
    FXZBlendInputs in;
    in.options.blend = 0;
    in.background = background;
    return fxBlendPixel(src(x, y), 0, in);
  }
  // An out-of-range read fails the test but returns 0, so the drawing can run on and report
  // further faults.
  FXColor destinationPixel(FXint x, FXint y) override {
    EXPECT_TRUE(x >= 0 && y >= 0 && x < w && y < h) << "read at " << x << "," << y;
    return (x >= 0 && y >= 0 && x < w && y < h) ? pixels[y * w + x] : 0;
  }
  // Filling goes through put(), so its bounds are checked and its writes are counted like any
  // other.
  void fillRectangle(FXint x, FXint y, FXint fw, FXint fh, FXColor c) override {
    for (FXint j = 0; j < fh; ++j)
      for (FXint i = 0; i < fw; ++i) put(x + i, y + j, c);
  }

  // Checks the image bounds. The tests also use it to compute the expected colours.
  FXColor src(FXint x, FXint y) const {
    EXPECT_TRUE(x >= 0 && y >= 0 && x < iw && y < ih) << "image read at " << x << "," << y;
    return (x >= 0 && y >= 0 && x < iw && y < ih) ? image[y * iw + x] : 0;
  }
  FXColor at(FXint x, FXint y) const { return pixels[y * w + x]; }
  // The ASSERT returns from put() on a bad write, so that pixel is neither stored nor counted.
  void put(FXint x, FXint y, FXColor c) {
    ASSERT_TRUE(x >= 0 && y >= 0 && x < w && y < h) << "write at " << x << "," << y;
    pixels[y * w + x] = c;
    ++writes;
  }

  FXint w, h, iw, ih;
  bool alpha;
  FXColor background = FXRGB(200, 210, 220);
  std::vector<FXColor> pixels;
  std::vector<FXColor> image;
  // Counts every stored pixel. The tiny-size tests require it to stay 0.
  int writes = 0;
};

// Every image pixel a colour of its own (opaque).
void distinctImage(Raster& r) {
  // Red grows by 20 per column and green by 9 per row, so every pixel of the image widths used
  // here (up to 8) differs. A pixel taken from the wrong source position therefore mismatches.
  for (FXint y = 0; y < r.ih; ++y)
    for (FXint x = 0; x < r.iw; ++x) r.image[y * r.iw + x] = FXRGB(10 + x * 20, 10 + y * 9, 77);
}

// The source position a stretched pixel takes its colour from: corners map
// one to one, bands repeat the line next to the corner, the centre is the
// pixel at the corner's inner edge.
FXint sourceAlong(FXint d, FXint dstStart, FXint dstSize, FXint srcStart, FXint srcSize, FXint corner) {
  // k is the offset into the destination. With dst x 2, width 12, src x 0, width 6 and corner 3: d
  // 2 gives k 0, source 0. d 13 gives k 11, and 11 >= 9 gives 0 + 6 - 1 = 5. d 7 gives k 5, which
  // maps to source 3.
  const FXint k = d - dstStart;
  if (k < corner) return srcStart + k;
  if (k >= dstSize - corner) return srcStart + srcSize - (dstSize - k);
  return srcStart + corner;
}

// The image holds two 6 x 6 frames stacked vertically, and src picks the lower one at rows 6 to
// 11.
TEST(SkinSliced, StretchKeepsCornersAndRepeatsTheLinesNextToThem) {
  Raster r(16, 12, 6, 12, false);
  distinctImage(r);
  const FXZSkinRect dst{2, 1, 12, 9}, src{0, 6, 6, 6};  // the image's second frame
  fxDrawSkinSliced(r, r.iw, r.ih, dst, src, SKIN_PART_ALL);
  // The corners are expected to be half of the 6-pixel source on each axis.
  const FXint cw = 3, ch = 3;
  for (FXint y = 0; y < r.h; ++y)
    for (FXint x = 0; x < r.w; ++x) {
      // Pixels outside dst must still be Paper.
      const bool inside = x >= dst.x && y >= dst.y && x < dst.x + dst.w && y < dst.y + dst.h;
      if (!inside) {
        ASSERT_EQ(r.at(x, y), Paper) << x << "," << y;
        continue;
      }
      const FXint sx = sourceAlong(x, dst.x, dst.w, src.x, src.w, cw);
      // Vertically, with dst y 1, height 9 and corner 3: rows 1 to 3 map to source rows 6 to 8,
      // and rows 7 to 9 map to 9 to 11. The middle rows 4 to 6 repeat row 9.
      const FXint sy = sourceAlong(y, dst.y, dst.h, src.y, src.h, ch);
      ASSERT_EQ(r.at(x, y), r.src(sx, sy)) << x << "," << y;
    }
}

// Which of the nine areas a pixel of the destination is in.
enum Area { TL, T, TR, L, C, R, BL, B, BR };

Area areaOf(FXint x, FXint y, const FXZSkinRect& d, FXint cw, FXint ch) {
  // With d.x 1, width 12 and cw 4: x below 5 is column 0, x from 9 up is column 2, and the rest is
  // column 1. Rows follow the same rule.
  const int col = x < d.x + cw ? 0 : x >= d.x + d.w - cw ? 2 : 1;
  const int row = y < d.y + ch ? 0 : y >= d.y + d.h - ch ? 2 : 1;
  return static_cast<Area>(row * 3 + col);
}

// A corner is drawn only when both edges that meet there are selected. The centre depends on its
// own flag alone.
bool areaDrawn(Area a, FXuint parts) {
  const bool l = parts & SKIN_PART_LEFT, t = parts & SKIN_PART_TOP, r = parts & SKIN_PART_RIGHT,
             b = parts & SKIN_PART_BOTTOM, c = parts & SKIN_PART_CENTER;
  switch (a) {
    case TL: return l && t;
    case TR: return t && r;
    case BR: return r && b;
    case BL: return b && l;
    case L: return l;
    case T: return t;
    case R: return r;
    case B: return b;
    case C: return c;
  }
  // Reached only for a value outside the enum.
  return false;
}

struct PartsCase {
  const char* name;
  FXuint parts;
};

// Test names and failure messages show the case's name (not its bytes).
void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.name; }

class SkinSlicedParts : public ::testing::TestWithParam<PartsCase> {};

// Every destination pixel must be drawn exactly when its area is selected. Corners are taken as 4,
// half of the 8-pixel source.
TEST_P(SkinSlicedParts, DrawOnlyTheSelectedEdgesAndTheCornersBetweenThem) {
  Raster r(14, 12, 8, 8, false);
  distinctImage(r);
  const FXZSkinRect dst{1, 1, 12, 10}, src{0, 0, 8, 8};
  fxDrawSkinSliced(r, r.iw, r.ih, dst, src, GetParam().parts);
  for (FXint y = dst.y; y < dst.y + dst.h; ++y)
    for (FXint x = dst.x; x < dst.x + dst.w; ++x) {
      const Area a = areaOf(x, y, dst, 4, 4);
      EXPECT_EQ(r.at(x, y) != Paper, areaDrawn(a, GetParam().parts)) << x << "," << y << " area " << a;
    }
}

// The lambda turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(Cases, SkinSlicedParts,
                         ::testing::Values(PartsCase{"left", SKIN_PART_LEFT}, PartsCase{"top", SKIN_PART_TOP},
                                           PartsCase{"top_left", SKIN_PART_LEFT | SKIN_PART_TOP},
                                           PartsCase{"bottom_right", SKIN_PART_RIGHT | SKIN_PART_BOTTOM},
                                           PartsCase{"bottom_left", SKIN_PART_BOTTOM | SKIN_PART_LEFT},
                                           PartsCase{"top_right", SKIN_PART_TOP | SKIN_PART_RIGHT},
                                           PartsCase{"centre", SKIN_PART_CENTER},
                                           PartsCase{"frame", SKIN_PART_ALL & ~SKIN_PART_CENTER},
                                           PartsCase{"all", SKIN_PART_ALL}),
                         [](const ::testing::TestParamInfo<PartsCase>& info) { return std::string(info.param.name); });

struct TinyCase {
  const char* name;
  FXint imageW, imageH;
  FXZSkinRect dst, src;
  FXuint parts;
};

void PrintTo(const TinyCase& c, std::ostream* os) { *os << c.name; }

class SkinSlicedTiny : public ::testing::TestWithParam<TinyCase> {};

// In each case, half of some size is at most one pixel, or no parts are selected: destination
// width 3, destination height 2, source width 3, image width 3, or parts 0. Not even a fill may be
// written.
TEST_P(SkinSlicedTiny, HalfSizeOfOnePixelOrLessDrawsNothing) {
  const TinyCase& c = GetParam();
  Raster r(20, 20, c.imageW, c.imageH, false);
  distinctImage(r);
  fxDrawSkinSliced(r, r.iw, r.ih, c.dst, c.src, c.parts);
  EXPECT_EQ(r.writes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinSlicedTiny,
    ::testing::Values(TinyCase{"narrow_destination", 8, 8, {0, 0, 3, 10}, {0, 0, 8, 8}, SKIN_PART_ALL},
                      TinyCase{"low_destination", 8, 8, {0, 0, 10, 2}, {0, 0, 8, 8}, SKIN_PART_ALL},
                      TinyCase{"narrow_source", 8, 8, {0, 0, 10, 10}, {0, 0, 3, 8}, SKIN_PART_ALL},
                      TinyCase{"narrow_image", 3, 8, {0, 0, 10, 10}, {0, 0, 3, 8}, SKIN_PART_ALL},
                      TinyCase{"no_parts", 8, 8, {0, 0, 10, 10}, {0, 0, 8, 8}, 0}),
    [](const ::testing::TestParamInfo<TinyCase>& info) { return std::string(info.param.name); });

// The image is uniform, so corners, bands and centre must all show the same colour: half-alpha red
// composed over the background.
TEST(SkinSliced, AlphaImageIsReadOverTheBackgroundColour) {
  Raster r(10, 10, 6, 6, true);
  for (auto& p : r.image) p = FXRGBA(255, 0, 0, 128);
  fxPremultiplyAlpha(r.image.data(), static_cast<FXint>(r.image.size()));
  fxDrawSkinSliced(r, 6, 6, {0, 0, 10, 10}, {0, 0, 6, 6}, SKIN_PART_ALL);
  FXZBlendInputs in;
  in.options.blend = 0;
  in.background = r.background;
  const FXColor expected = fxBlendPixel(r.image[0], 0, in);
  // Guards against a background colour that would make the expected colour equal to plain red,
  // which would hide a raw copy.
  EXPECT_NE(expected, FXRGB(255, 0, 0));
  for (FXint y = 0; y < 10; ++y)
    for (FXint x = 0; x < 10; ++x) ASSERT_EQ(r.at(x, y), expected) << x << "," << y;
}

// A half-transparent image with uniform edges: every pixel of the result is
// the image blended onto what was there, the bands included, whose colours
// come back from the blended corners.
TEST(SkinBlended, BandsTakeTheBlendedColoursNextToTheCorners) {
  // The image's outer ring is blue at alpha 100 and its inside is green at alpha 200. The
  // destination is then set to orange, so a copied pixel differs from a blended one.
  Raster r(18, 14, 6, 6, true);
  for (FXint y = 0; y < 6; ++y)
    for (FXint x = 0; x < 6; ++x) {
      const bool edgeX = x == 0 || x == 5, edgeY = y == 0 || y == 5;
      r.image[y * 6 + x] = edgeX || edgeY ? FXRGBA(0, 0, 255, 100) : FXRGBA(0, 255, 0, 200);
    }
  fxPremultiplyAlpha(r.image.data(), 36);
  for (auto& p : r.pixels) p = FXRGB(250, 100, 50);
  const FXZSkinRect dst{2, 2, 14, 10}, src{0, 0, 6, 6};
  fxDrawSkinBlended(r, 6, 6, dst, src);
  // The expectation blends with default inputs, which the destination colour decides, matching
  // blendImage's defaults.
  FXZBlendInputs in;
  for (FXint y = 0; y < r.h; ++y)
    for (FXint x = 0; x < r.w; ++x) {
      const bool inside = x >= dst.x && y >= dst.y && x < dst.x + dst.w && y < dst.y + dst.h;
      if (!inside) {
        ASSERT_EQ(r.at(x, y), FXRGB(250, 100, 50)) << x << "," << y;
        continue;
      }
      // Corners are half of the 6-pixel source, so 3.
      const FXint sx = sourceAlong(x, dst.x, dst.w, src.x, src.w, 3);
      const FXint sy = sourceAlong(y, dst.y, dst.h, src.y, src.h, 3);
      ASSERT_EQ(r.at(x, y), fxBlendPixel(r.src(sx, sy), FXRGB(250, 100, 50), in)) << x << "," << y;
    }
}

// A 2-wide destination leaves 1-pixel corners. These must be drawn, and the bottom-right pixel
// (1,5) must be opaque black, with nothing written right of x 1. At width 1 nothing is written at
// all.
TEST(SkinBlended, DrawsDownToOnePixelCornersButNotBelow) {
  {
    Raster r(10, 10, 6, 6, true);
    for (auto& p : r.image) p = FXRGBA(0, 0, 0, 255);
    fxDrawSkinBlended(r, 6, 6, {0, 0, 2, 6}, {0, 0, 6, 6});
    EXPECT_GT(r.writes, 0);
    EXPECT_EQ(r.at(1, 5), FXRGBA(0, 0, 0, 255));
    EXPECT_EQ(r.at(2, 0), Paper);
  }
  {
    Raster r(10, 10, 6, 6, true);
    fxDrawSkinBlended(r, 6, 6, {0, 0, 1, 6}, {0, 0, 6, 6});
    EXPECT_EQ(r.writes, 0);
  }
}

// ---------------------------------------------------------------------------

TEST(SkinProgress, CellsFitBetweenTheGroovesCorners) {
  // For a 200 x 9 bar, the tests expect corner 4, inner 192 and 19 cells. The loop checks that
  // cells 1 to 19 follow one another without gaps, that each is at least ProgressCellWidth wide,
  // and that together they end at corner + inner.
  const FXZProgressCells c = fxProgressCells(200, 9);
  EXPECT_EQ(c.corner, 4);
  EXPECT_EQ(c.inner, 192);
  EXPECT_EQ(c.cells, 19);
  // previousEnd starts at the corner, so cell 1 must begin at the corner's inner edge.
  FXint x0 = 0, x1 = 0, previousEnd = c.corner;
  for (FXint i = 1; i <= c.cells; ++i) {
    fxProgressCellSpan(c, i, x0, x1);
    EXPECT_EQ(x0, previousEnd) << i;
    EXPECT_GE(x1 - x0, ProgressCellWidth) << i;
    previousEnd = x1;
  }
  EXPECT_EQ(previousEnd, c.corner + c.inner);
}

TEST(SkinProgress, BarNarrowerThanOneCellShowsTheGrooveOnlyAndNeverRepaints) {
  // At width 17 no cell fits, so even full progress fills nothing and nothing repaints. Width 18
  // gives exactly one cell.
  const FXZProgressCells c = fxProgressCells(8 + 9, 9);
  EXPECT_EQ(c.cells, 0);
  EXPECT_EQ(fxProgressFilled(c, 100, 100), 0);
  FXint x0 = -1, x1 = -1;
  EXPECT_FALSE(fxProgressChangedBand(c, 0, 100, 100, x0, x1));
  EXPECT_EQ(fxProgressCells(8 + 10, 9).cells, 1);
}

TEST(SkinProgress, FilledCellsUseWideArithmetic) {
  // Each result matches cells * progress / total rounded down. For example, 6 of 100 gives 1.14,
  // so 1, and 0xFFFFFFFE of 0xFFFFFFFF gives 18.99, so 18. A product such as 3000000000 * 19 needs
  // more than 32 bits. A total of 0 fills nothing, and progress above the total is capped at 19.
  const FXZProgressCells c = fxProgressCells(200, 9);  // 19 cells
  struct Case {
    FXuint progress, total;
    FXint filled;
  };
  for (const Case& k : {Case{0, 100, 0}, Case{5, 100, 0}, Case{6, 100, 1}, Case{50, 100, 9}, Case{100, 100, 19},
                        Case{3000000000u, 4000000000u, 14}, Case{0xFFFFFFFFu, 0xFFFFFFFFu, 19},
                        Case{0xFFFFFFFEu, 0xFFFFFFFFu, 18}, Case{7, 0, 0}, Case{200, 100, 19}}) {
    EXPECT_EQ(fxProgressFilled(c, k.progress, k.total), k.filled) << k.progress << "/" << k.total;
  }
}

TEST(SkinProgress, OnlyAChangeOfFilledCellsRepaintsAndOnlyBetweenThem) {
  const FXZProgressCells c = fxProgressCells(200, 9);
  FXint x0 = -1, x1 = -1;
  // Progress 6 and 10 of 100 both fill 1 cell (1.14 and 1.9), so nothing repaints and x0 is left
  // untouched.
  EXPECT_FALSE(fxProgressChangedBand(c, 6, 10, 100, x0, x1));  // 1 cell either way
  EXPECT_EQ(x0, -1);
  // Going from 1 to 9 filled cells, the band must run from the start of cell 2 to the end of cell
  // 9, so only the cells that changed are repainted.
  ASSERT_TRUE(fxProgressChangedBand(c, 10, 50, 100, x0, x1));  // 1 -> 9 cells
  FXint a0, a1, b0, b1;
  fxProgressCellSpan(c, 2, a0, a1);
  fxProgressCellSpan(c, 9, b0, b1);
  EXPECT_EQ(x0, a0);
  EXPECT_EQ(x1, b1);
  ASSERT_TRUE(fxProgressChangedBand(c, 50, 10, 100, x0, x1));  // going back repaints the same band
  EXPECT_EQ(x0, a0);
  EXPECT_EQ(x1, b1);
  // A bar without a total has nothing filled, whatever the values.
  EXPECT_FALSE(fxProgressChangedBand(c, 10, 50, 0, x0, x1));
}

}  // namespace
