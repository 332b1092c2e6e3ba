// The drawing context of the system on real X drawables: the moved origin,
// clip regions in the context's coordinates, region fills, image copies,
// software alpha blending and its dithering on a palette display, with the
// pixels read back from the server.
#include "platform/FXString.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/image_options.h"
#include "platform/look/pixel_blend.h"
#include "platform/support/gui_harness.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

namespace {

using testgui::Screen;

// Opaque colours (text drawing honours alpha); pixels read back are opaque.
constexpr FXColor White = FXRGB(255, 255, 255);
constexpr FXColor Red = FXRGB(255, 0, 0);
constexpr FXColor Green = FXRGB(0, 255, 0);
constexpr FXColor Blue = FXRGB(0, 0, 255);

// Forces the alpha byte to 255, so a pixel read back compares equal to the opaque constants
// whatever alpha the server leaves.
FXColor rgbOf(FXColor c) { return c | FXRGBA(0, 0, 0, 255); }

// An image on the server filled with one colour, read back on demand.
class Surface {
 public:
  // The image owns the pixel buffer through IMAGE_OWNED and keeps it through IMAGE_KEEP, so
  // restore has client memory to read the server's pixels into.
  Surface(FX::FXApp* app, FXint w, FXint h, FXColor fill) {
    FXColor* pixels = nullptr;
    // The buffer starts undefined; the fill below sets every pixel on the server.
    FXMALLOC(&pixels, FXColor, w * h);
    image = std::make_unique<FX::FXImage>(app, pixels, FX::IMAGE_KEEP | FX::IMAGE_OWNED, w, h);
    image->create();
    FXDCWindow dc(image.get());
    dc.setForeground(fill);
    dc.fillRectangle(0, 0, w, h);
  }
  FX::FXImage* get() const { return image.get(); }
  // restore copies the server's pixels into the client buffer, so each read sees everything drawn
  // so far.
  FXColor at(FXint x, FXint y) {
    image->restore();
    return rgbOf(image->getPixel(x, y));
  }
  std::vector<FXColor> all() {
    image->restore();
    std::vector<FXColor> out;
    // Every pixel in row-major order, made opaque for comparison.
    for (FXint i = 0; i < image->getWidth() * image->getHeight(); ++i) out.push_back(rgbOf(image->getData()[i]));
    return out;
  }

 private:
  std::unique_ptr<FX::FXImage> image;
};

// An image with per-pixel alpha, every pixel `straight` (not premultiplied).
std::unique_ptr<FX::FXImage> alphaImage(FX::FXApp* app, FXint w, FXint h, FXColor straight, FXuint extra = 0) {
  // The caller gives a straight colour; it is premultiplied here before the image takes over the
  // buffer.
  FXColor* pixels = nullptr;
  FXMALLOC(&pixels, FXColor, w * h);
  for (FXint i = 0; i < w * h; ++i) pixels[i] = straight;
  fxPremultiplyAlpha(pixels, w * h);
  // extra adds flags such as IMAGE_OPAQUE or IMAGE_ALPHA_FOREGROUND for the callers below.
  auto image = std::make_unique<FX::FXImage>(app, pixels, FX::IMAGE_KEEP | FX::IMAGE_OWNED | IMAGE_ALPHA | extra, w, h);
  image->create();
  return image;
}

TEST(DrawingContext, OriginMovesWhereDrawingLands) {
  GUI_APP(app, Screen::Depth24);
  Surface s(app, 40, 40, White);
  {
    FXDCWindow dc(s.get());
    dc.setForeground(Red);
    // With the origin at (10,20), drawing at (0,0) lands on device (10,20); translateOrigin then
    // adds (5,5), giving (15,25).
    dc.setOrigin(10, 20);
    dc.fillRectangle(0, 0, 1, 1);
    FXint x = 0, y = 0;
    dc.getOrigin(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    dc.translateOrigin(5, 5);
    dc.getOrigin(x, y);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 25);
    dc.setForeground(Blue);
    dc.fillRectangle(0, 0, 1, 1);
    // readPixelRaw works in context coordinates: (-5,-5) from origin (15,25) is device (10,20),
    // where red was drawn.
    EXPECT_EQ(rgbOf(dc.readPixelRaw(-5, -5)), Red);
  }
  EXPECT_EQ(s.at(10, 20), Red);
  // The red pixel's neighbours are still white, so the fill covered exactly 1x1.
  EXPECT_EQ(s.at(9, 20), White);
  EXPECT_EQ(s.at(10, 19), White);
  EXPECT_EQ(s.at(11, 21), White);
  EXPECT_EQ(s.at(15, 25), Blue);
}

// A rectangle read in one go gives what reading its pixels one by one
// gives, at the moved origin, with 0 for the part off the surface, on a
// true-colour and on a palette display.
class DrawingContextRead : public testgui::OnEachScreen {};

TEST_P(DrawingContextRead, RectangleReadsAsItsPixelsOneByOne) {
  GUI_APP(app, GetParam());
  Surface s(app, 12, 10, White);
  FXDCWindow dc(s.get());
  const FXColor colours[] = {Red, Green, Blue, FXRGB(200, 120, 40), FXRGB(17, 99, 230)};
  // Vertical stripes: column i has colour i mod 5 and starts at row i mod 3, so neighbouring
  // pixels differ in both directions.
  for (FXint i = 0; i < 12; ++i) {
    dc.setForeground(colours[i % 5]);
    dc.fillRectangle(i, i % 3, 1, 10 - i % 3);
  }
  dc.setOrigin(3, 2);
  // In device terms the rectangle runs from (-2,-2) to (13,10), past the 12x10 surface on all four
  // sides.
  constexpr FXint x = -5, y = -4, w = 16, h = 13;  // reaches past every edge
  // Filled with 1 so any entry the read leaves alone shows up as a mismatch.
  std::vector<FXColor> got(w * h, 1);
  dc.readPixels(x, y, w, h, got.data());
  for (FXint j = 0; j < h; ++j)
    for (FXint i = 0; i < w; ++i) {
      // The context point (x+i, y+j) plus the origin (3,2) gives the device pixel.
      const FXint sx = x + i + 3, sy = y + j + 2;
      const bool on = sx >= 0 && sy >= 0 && sx < 12 && sy < 10;
      // Pixels off the surface are expected to read as 0.
      const FXColor wanted = on ? dc.readPixel(x + i, y + j) : 0;
      EXPECT_EQ(got[j * w + i], wanted) << "at " << x + i << "," << y + j;
    }
}

GUI_ON_EACH_SCREEN(DrawingContextRead);

// Each toolkit operation drawn in a moved context equals the same operation
// drawn without one at the moved coordinates: none is moved twice or not
// at all.
TEST(DrawingContext, EveryOperationFollowsTheOrigin) {
  GUI_APP(app, Screen::Depth24);
  auto icon = std::make_unique<FX::FXIcon>(app, nullptr, 0, FX::IMAGE_OWNED, 6, 6);
  {
    FXColor* px = nullptr;
    FXMALLOC(&px, FXColor, 36);
    // Every seventh pixel differs, so the icon is not a flat block and a misplaced copy would
    // show.
    for (int i = 0; i < 36; ++i) px[i] = (i % 7 == 0) ? FXRGB(192, 192, 192) : FXRGB(10, 200, 90);
    icon->setData(px, FX::IMAGE_OWNED, 6, 6);
  }
  icon->create();
  Surface source(app, 8, 8, Green);
  {
    FXDCWindow dc(source.get());
    dc.setForeground(Blue);
    dc.fillRectangle(0, 0, 4, 4);
  }
  FX::FXFont* font = app->getNormalFont();
  // Created on the server before the text operations use it.
  font->create();

  using Op = std::function<void(FXDCWindow&, FXint, FXint)>;
  // Each op draws at the (x, y) it is given; in the Rel variants only the first point is absolute
  // and the rest are offsets from the point before.
  const std::vector<std::pair<std::string, Op>> ops = {
      {"drawPoint", [](FXDCWindow& dc, FXint x, FXint y) { dc.drawPoint(x, y); }},
      {"drawLine", [](FXDCWindow& dc, FXint x, FXint y) { dc.drawLine(x, y, x + 9, y + 5); }},
      {"drawRectangle", [](FXDCWindow& dc, FXint x, FXint y) { dc.drawRectangle(x, y, 8, 6); }},
      {"fillRectangle", [](FXDCWindow& dc, FXint x, FXint y) { dc.fillRectangle(x, y, 8, 6); }},
      {"fillRectangles",
       [](FXDCWindow& dc, FXint x, FXint y) {
         FX::FXRectangle r[2] = {FX::FXRectangle(x, y, 3, 3), FX::FXRectangle(x + 5, y + 4, 2, 6)};
         dc.fillRectangles(r, 2);
       }},
      {"drawArc", [](FXDCWindow& dc, FXint x, FXint y) { dc.drawArc(x, y, 10, 8, 0, 300 * 64); }},
      {"fillArc", [](FXDCWindow& dc, FXint x, FXint y) { dc.fillArc(x, y, 10, 8, 30 * 64, 200 * 64); }},
      {"drawLines",
       [](FXDCWindow& dc, FXint x, FXint y) {
         FX::FXPoint p[3] = {FX::FXPoint(x, y), FX::FXPoint(x + 6, y + 2), FX::FXPoint(x + 1, y + 9)};
         dc.drawLines(p, 3);
       }},
      {"drawLinesRel",
       [](FXDCWindow& dc, FXint x, FXint y) {
         FX::FXPoint p[3] = {FX::FXPoint(x, y), FX::FXPoint(6, 2), FX::FXPoint(-5, 7)};
         dc.drawLinesRel(p, 3);
       }},
      {"fillPolygon",
       [](FXDCWindow& dc, FXint x, FXint y) {
         FX::FXPoint p[3] = {FX::FXPoint(x, y), FX::FXPoint(x + 9, y + 1), FX::FXPoint(x + 3, y + 8)};
         dc.fillPolygon(p, 3);
       }},
      {"fillPolygonRel",
       [](FXDCWindow& dc, FXint x, FXint y) {
         FX::FXPoint p[3] = {FX::FXPoint(x, y), FX::FXPoint(9, 1), FX::FXPoint(-6, 7)};
         dc.fillPolygonRel(p, 3);
       }},
      {"drawHashBox", [](FXDCWindow& dc, FXint x, FXint y) { dc.drawHashBox(x, y, 9, 7, 2); }},
      {"drawFocusRectangle", [](FXDCWindow& dc, FXint x, FXint y) { dc.drawFocusRectangle(x, y, 9, 7); }},
      {"drawHLine", [](FXDCWindow& dc, FXint x, FXint y) { dc.drawHLine(x + 7, x, y); }},
      {"drawVLine", [](FXDCWindow& dc, FXint x, FXint y) { dc.drawVLine(y, y + 7, x); }},
      {"drawText",
       [font](FXDCWindow& dc, FXint x, FXint y) {
         dc.setFont(font);
         dc.drawText(x, y + 10, FXString(u"Ag"));
       }},
      {"drawText of a toolkit string",
       [font](FXDCWindow& dc, FXint x, FXint y) {
         dc.setFont(font);
         dc.drawText(x, y + 10, FX::FXString("Ag"));
       }},
      {"drawImageText of a toolkit string",
       [font](FXDCWindow& dc, FXint x, FXint y) {
         dc.setFont(font);
         dc.drawImageText(x, y + 10, FX::FXString("Ag"));
       }},
      {"drawImage", [&source](FXDCWindow& dc, FXint x, FXint y) { dc.drawImage(source.get(), x, y); }},
      {"drawImage part",
       [&source](FXDCWindow& dc, FXint x, FXint y) { dc.drawImage(FX::FXRectangle(x, y, 5, 5), source.get(), 2, 2); }},
      {"drawArea", [&source](FXDCWindow& dc, FXint x, FXint y) { dc.drawArea(source.get(), 1, 1, 6, 6, x, y); }},
      {"drawIcon", [&icon](FXDCWindow& dc, FXint x, FXint y) { dc.drawIcon(icon.get(), x, y); }},
      {"fillRegion",
       [](FXDCWindow& dc, FXint x, FXint y) { dc.fillRegion(FX::FXRegion(x, y, 6, 3) + FX::FXRegion(x, y, 2, 9)); }},
  };
  for (const auto& [name, op] : ops) {
    Surface moved(app, 40, 40, White), plain(app, 40, 40, White);
    {
      FXDCWindow dc(moved.get());
      dc.setForeground(Red);
      dc.setBackground(Green);
      // The origin (7,5) plus the op's (3,4) equals the (10,9) the plain context is given, so both
      // surfaces must match pixel for pixel.
      dc.setOrigin(7, 5);
      op(dc, 3, 4);
    }
    {
      FXDCWindow dc(plain.get());
      dc.setForeground(Red);
      dc.setBackground(Green);
      op(dc, 10, 9);
    }
    const auto a = moved.all(), b = plain.all();
    EXPECT_EQ(a, b) << name;
    // Guards against an op that drew nothing, which would pass the comparison trivially.
    EXPECT_NE(a, std::vector<FXColor>(a.size(), White)) << name << " drew nothing";
  }
}

TEST(DrawingContext, ClipRegionIsKeptInContextCoordinates) {
  GUI_APP(app, Screen::Depth24);
  Surface s(app, 40, 40, White);
  const FX::FXRegion ell = FX::FXRegion(0, 0, 10, 3) + FX::FXRegion(0, 0, 3, 10);
  {
    FXDCWindow dc(s.get());
    dc.setOrigin(20, 10);
    // The region is given in context coordinates and reads back unchanged, even though drawing
    // lands 20 to the right and 10 down.
    dc.setClipRegion(ell);
    FX::FXRegion back;
    dc.getClipRegion(back);
    EXPECT_TRUE(back == ell);
    // The clip rectangle is the L's bounding box, also in context coordinates.
    const FX::FXRectangle box = dc.getClipRectangle();
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.w, 10);
    EXPECT_EQ(box.h, 10);
    dc.setForeground(Red);
    // In context terms this fill covers the whole surface; only the L at device (20,10) is
    // painted.
    dc.fillRectangle(-20, -10, 40, 40);
  }
  EXPECT_EQ(s.at(20, 10), Red);
  EXPECT_EQ(s.at(29, 12), Red);
  EXPECT_EQ(s.at(22, 19), Red);
  EXPECT_EQ(s.at(25, 15), White);  // inside the box, outside the L
  EXPECT_EQ(s.at(19, 10), White);
  EXPECT_EQ(s.at(30, 10), White);
}

TEST(DrawingContext, ClipRectangleIsReadBackInContextCoordinates) {
  GUI_APP(app, Screen::Depth24);
  Surface s(app, 40, 40, White);
  FXDCWindow dc(s.get());
  dc.setOrigin(5, 6);
  // The rectangle reads back as it was set, not shifted by the origin (5,6).
  dc.setClipRectangle(1, 2, 7, 8);
  const FX::FXRectangle r = dc.getClipRectangle();
  EXPECT_EQ(r.x, 1);
  EXPECT_EQ(r.y, 2);
  EXPECT_EQ(r.w, 7);
  EXPECT_EQ(r.h, 8);
  FX::FXRegion region;
  dc.getClipRegion(region);
  EXPECT_TRUE(region == FX::FXRegion(1, 2, 7, 8));
}

TEST(DrawingContext, RegionFillStaysInsideTheClip) {
  GUI_APP(app, Screen::Depth24);
  Surface s(app, 30, 30, White);
  {
    FXDCWindow dc(s.get());
    dc.setClipRectangle(0, 0, 10, 10);
    dc.setForeground(Red);
    // The region fill is clipped to 0..9 in both directions, so only (5,5) to (9,9) turns red.
    dc.fillRegion(FX::FXRegion(5, 5, 10, 10));
    // The clip rectangle is back in force afterwards.
    dc.fillRectangle(12, 0, 5, 5);
  }
  EXPECT_EQ(s.at(5, 5), Red);
  EXPECT_EQ(s.at(9, 9), Red);
  EXPECT_EQ(s.at(10, 10), White);
  EXPECT_EQ(s.at(4, 4), White);
  // x 13 lies outside the clip, so the later fill left it white.
  EXPECT_EQ(s.at(13, 1), White);
}

// The toolkit's contexts share one graphics context and put it back to its
// defaults when they end; ours keeps its colour and clip through that.
TEST(DrawingContext, AnotherContextDoesNotDisturbThisOne) {
  GUI_APP(app, Screen::Depth24);
  Surface s(app, 30, 30, White), other(app, 10, 10, White);
  {
    FXDCWindow dc(s.get());
    dc.setForeground(Red);
    dc.setClipRectangle(0, 0, 10, 10);
    {
      // This context ends before dc draws again, so any reset it makes would show in the fill
      // below.
      FX::FXDCWindow toolkits(other.get());
      toolkits.setForeground(Blue);
      toolkits.fillRectangle(0, 0, 10, 10);
    }
    {
      FXDCWindow ours(other.get());
      ours.setForeground(Green);
      ours.fillRectangle(0, 0, 5, 5);
    }
    // Still red and still clipped to 10x10 after both other contexts have ended.
    dc.fillRectangle(0, 0, 30, 30);
  }
  EXPECT_EQ(s.at(5, 5), Red);
  EXPECT_EQ(s.at(15, 15), White);
  EXPECT_EQ(other.at(8, 8), Blue);
  EXPECT_EQ(other.at(1, 1), Green);
}

TEST(DrawingContext, ClipRegionSurvivesDrawingAnIcon) {
  GUI_APP(app, Screen::Depth24);
  Surface s(app, 30, 30, White);
  FX::FXIcon icon(app, nullptr, 0, 0, 4, 4);
  icon.create();
  {
    FXDCWindow dc(s.get());
    dc.setClipRegion(FX::FXRegion(0, 0, 10, 2) + FX::FXRegion(0, 0, 2, 10));
    // An icon is drawn between setting the clip and filling; the L-shaped clip must still hold
    // afterwards.
    dc.drawIcon(&icon, 0, 0);
    dc.setForeground(Red);
    dc.fillRectangle(0, 0, 30, 30);
  }
  EXPECT_EQ(s.at(8, 1), Red);
  // (5,5) lies inside the L's bounding box but outside the L itself.
  EXPECT_EQ(s.at(5, 5), White);
  EXPECT_EQ(s.at(20, 20), White);
}

TEST(DrawingContext, ImageCopyTakesThePartAtTheSourceOffset) {
  GUI_APP(app, Screen::Depth24);
  Surface source(app, 20, 20, Green);
  {
    FXDCWindow dc(source.get());
    dc.setForeground(Blue);
    dc.fillRectangle(10, 0, 10, 10);  // top-right quarter
  }
  Surface s(app, 30, 30, White);
  {
    FXDCWindow dc(s.get());
    // The destination is 10x10 at (3,4) and the source offset (10,0) is the blue quarter, so (3,4)
    // to (12,13) turns blue.
    dc.drawImage(FX::FXRectangle(3, 4, 10, 10), source.get(), 10, 0);
  }
  EXPECT_EQ(s.at(3, 4), Blue);
  EXPECT_EQ(s.at(12, 13), Blue);
  EXPECT_EQ(s.at(13, 13), White);
  EXPECT_EQ(s.at(2, 4), White);
}

TEST(DrawingContext, LeaveDestinationFunctionCopiesNothing) {
  GUI_APP(app, Screen::Depth24);
  Surface source(app, 10, 10, Blue), s(app, 10, 10, White);
  {
    FXDCWindow dc(s.get());
    // BLT_DST keeps the destination, so the blue source leaves no mark.
    dc.setFunction(FX::BLT_DST);
    dc.drawImage(source.get(), 0, 0);
  }
  EXPECT_EQ(s.at(5, 5), White);
}

TEST(DrawingContext, BlendsOntoTheDestinationOrOntoTheBackground) {
  GUI_APP(app, Screen::Depth24);
  const auto red = alphaImage(app, 6, 6, FXRGBA(255, 0, 0, 128));
  FXZBlendInputs onDestination;
  FXZBlendInputs onBackground;
  // With blend 0 the expected pixel uses the background colour and ignores the destination, which
  // is passed as 0.
  onBackground.options.blend = 0;
  onBackground.background = Green;
  FXColor premultiplied = FXRGBA(255, 0, 0, 128);
  fxPremultiplyAlpha(&premultiplied, 1);
  // The expected pixels come from the blend function itself, applied to a single premultiplied
  // pixel.
  const FXColor expectDestination = rgbOf(fxBlendPixel(premultiplied, Blue, onDestination));
  const FXColor expectBackground = rgbOf(fxBlendPixel(premultiplied, 0, onBackground));

  Surface s(app, 20, 20, Blue);
  {
    FXDCWindow dc(s.get());
    dc.setBackground(Green);
    FXZBlendOptions blend;
    // The options are passed as a byte pointer, so the struct's address is cast.
    dc.drawImageBlendedAt(red.get(), 0, 0, reinterpret_cast<const FXuchar*>(&blend));
    FXZBlendOptions overBackground;
    overBackground.blend = 0;
    dc.drawImageBlended(FX::FXRectangle(10, 0, 6, 6), red.get(), 0, 0,
                        reinterpret_cast<const FXuchar*>(&overBackground));
  }
  EXPECT_EQ(s.at(2, 2), expectDestination);
  EXPECT_EQ(s.at(12, 2), expectBackground);  // the blue below does not show
  // (7,2) lies between the two 6-wide images and stays blue.
  EXPECT_EQ(s.at(7, 2), Blue);
}

TEST(DrawingContext, AlphaImagesBlendWhenDrawnAsImages) {
  GUI_APP(app, Screen::Depth24);
  const auto overDestination = alphaImage(app, 4, 4, FXRGBA(0, 0, 0, 0));
  // With IMAGE_OPAQUE, the plain drawImage path blends over the background colour instead of over
  // the destination.
  const auto overBackground = alphaImage(app, 4, 4, FXRGBA(0, 0, 0, 0), FX::IMAGE_OPAQUE);
  Surface s(app, 20, 20, Blue);
  {
    FXDCWindow dc(s.get());
    dc.setBackground(Green);
    dc.drawImage(overDestination.get(), 0, 0);
    dc.drawImage(overBackground.get(), 10, 0);
  }
  EXPECT_EQ(s.at(1, 1), Blue);    // fully transparent over what was there
  EXPECT_EQ(s.at(11, 1), Green);  // fully transparent over the background colour
}

TEST(DrawingContext, AlphaMaskIsPaintedInTheForegroundColour) {
  GUI_APP(app, Screen::Depth24);
  // IMAGE_ALPHA_FOREGROUND takes only the alpha from the image and paints in the context's
  // foreground colour.
  const auto mask = alphaImage(app, 4, 4, FXRGBA(255, 255, 255, 255), IMAGE_ALPHA_FOREGROUND);
  Surface s(app, 10, 10, White);
  {
    FXDCWindow dc(s.get());
    dc.setForeground(Red);
    dc.drawImage(mask.get(), 0, 0);
  }
  EXPECT_EQ(s.at(1, 1), Red);
}

// Drawn partly outside the surface in a moved context: the visible part is
// the right part of the image, and nothing shifts.
TEST(DrawingContext, BlendPartlyOffTheSurfaceIsClippedNotShifted) {
  GUI_APP(app, Screen::Depth24);
  FXColor* px = nullptr;
  FXMALLOC(&px, FXColor, 20 * 20);
  for (FXint y = 0; y < 20; ++y)
    for (FXint x = 0; x < 20; ++x) px[y * 20 + x] = (x < 10) ? FXRGBA(255, 0, 0, 255) : FXRGBA(0, 0, 255, 255);
  FX::FXImage image(app, px, FX::IMAGE_KEEP | FX::IMAGE_OWNED | IMAGE_ALPHA, 20, 20);
  image.create();
  Surface s(app, 30, 30, White);
  {
    FXDCWindow dc(s.get());
    dc.setOrigin(10, 10);
    dc.drawImageBlendedAt(&image, -15, -15, nullptr);  // device (-5, -5)
  }
  EXPECT_EQ(s.at(0, 0), Red);     // image column 5
  EXPECT_EQ(s.at(4, 0), Red);     // image column 9
  EXPECT_EQ(s.at(5, 0), Blue);    // image column 10
  EXPECT_EQ(s.at(14, 14), Blue);  // image pixel (19, 19)
  EXPECT_EQ(s.at(15, 15), White);
}

TEST(DrawingContext, ImageWithoutServerSideResourceIsReported) {
  GUI_APP(app, Screen::Depth24);
  Surface s(app, 10, 10, White);
  // Never created, so it has no server-side resource to copy from.
  FX::FXImage notCreated(app, nullptr, 0, 4, 4);
  FXDCWindow dc(s.get());
  ::testing::internal::CaptureStderr();
  dc.drawImage(FX::FXRectangle(0, 0, 4, 4), &notCreated, 0, 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  // The call draws nothing and reports on stderr instead; the capture checks the wording.
  EXPECT_NE(said.find("FXDCWindow::drawImage: illegal image specified.\n"), std::string::npos) << said;
}

// On a palette display a flat half-transparent grey over black lands
// between two palette colours: dithered, both appear and the area's
// average is kept; undithered, one colour fills it all.
TEST(DrawingContextPalette, DitheringMixesNeighbouringPaletteColours) {
  GUI_APP(app, Screen::Depth8);
  // The rest of the test needs a palette visual.
  ASSERT_EQ(app->getDefaultVisual()->getType(), FX::VISUALTYPE_INDEX);
  const auto grey = alphaImage(app, 16, 16, FXRGBA(190, 190, 190, 128), 0);
  FXColor premultiplied = FXRGBA(190, 190, 190, 128);
  fxPremultiplyAlpha(&premultiplied, 1);
  // The red channel of the exact blend over black is the value the dithered area's average must
  // stay within 16 of.
  const FXint wanted = FXREDVAL(fxBlendPixel(premultiplied, FXRGBA(0, 0, 0, 255), FXZBlendInputs{}));

  Surface dithered(app, 16, 16, FXRGB(0, 0, 0)), flat(app, 16, 16, FXRGB(0, 0, 0));
  {
    FXDCWindow dc(dithered.get());
    FXZBlendOptions o;
    o.dither = 1;
    dc.drawImageBlendedAt(grey.get(), 0, 0, reinterpret_cast<const FXuchar*>(&o));
  }
  {
    FXDCWindow dc(flat.get());
    FXZBlendOptions o;
    o.dither = 0;
    dc.drawImageBlendedAt(grey.get(), 0, 0, reinterpret_cast<const FXuchar*>(&o));
  }
  std::set<FXColor> ditheredColours, flatColours;
  long sum = 0;
  for (const FXColor c : dithered.all()) {
    ditheredColours.insert(c);
    sum += FXREDVAL(c);
  }
  for (const FXColor c : flat.all()) flatColours.insert(c);
  EXPECT_GE(ditheredColours.size(), 2u);
  EXPECT_EQ(flatColours.size(), 1u);
  // The average red over all 256 pixels, compared with the exact blend.
  EXPECT_NEAR(static_cast<double>(sum) / 256.0, wanted, 16.0);
}

}  // namespace
