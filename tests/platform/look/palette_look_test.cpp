// What windows show where the display's colours are few, read back from a
// palette screen of 8 bits per pixel (and the same on 24 bits): text over
// any background is text, the clear parts of alpha pictures and menu marks
// show exactly the colour around them, a disabled icon shows both halves of
// its etching.
#include "platform/look/FXButton.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXMenuCommand.h"
#include "platform/look/image_options.h"
#include "platform/look/pixel_blend.h"
#include "platform/support/gui_harness.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

namespace {

using testgui::Screen;
using testgui::TestWindow;

bool near(FXColor a, FXColor b, FXint tolerance) {
  return std::abs(FXint(FXREDVAL(a)) - FXint(FXREDVAL(b))) < tolerance &&
         std::abs(FXint(FXGREENVAL(a)) - FXint(FXGREENVAL(b))) < tolerance &&
         std::abs(FXint(FXBLUEVAL(a)) - FXint(FXBLUEVAL(b))) < tolerance;
}

// A window whose drawing is the test's.
class Canvas : public FXZPlainWindow {
 public:
  using Drawing = std::function<void(FXDCWindow*)>;
  Canvas(FX::FXComposite* parent, FXint w, FXint h, Drawing drawing)
      : FXZPlainWindow(parent, FX::LAYOUT_FIX_WIDTH | FX::LAYOUT_FIX_HEIGHT, 0, 0, w, h), drawing(std::move(drawing)) {}
  void paint(FXDCWindow* dc, const FX::FXRectangle&) override { drawing(dc); }

 private:
  Drawing drawing;
};

class PaletteLook : public testgui::OnEachScreen {};

// ---------------------------------------------------------------------------
// Text

TEST_P(PaletteLook, TextOverAnyFillIsDrawnAsTextNotAsABar) {
  GUI_APP(app, GetParam());
  TestWindow win(app, 360, 120);
  const FXColor fills[] = {FXRGB(0, 160, 80), FXRGB(255, 255, 0), FXRGB(40, 60, 160), app->getBaseColor()};
  constexpr FXint band = 28;
  const FX::FXString text("Sector 0123456789");
  auto* canvas = new Canvas(win.box(), 340, band * 4, [&](FXDCWindow* dc) {
    dc->setFont(app->getNormalFont());
    for (FXint i = 0; i < 4; ++i) {
      dc->setForeground(fills[i]);
      dc->fillRectangle(0, i * band, 340, band);
      dc->setForeground(FXRGB(0, 0, 0));
      dc->drawText(4, i * band + 20, text);
    }
  });
  canvas->show();
  win.show();
  FX::FXFont* font = app->getNormalFont();
  const FXint tw = font->getTextWidth(text), th = font->getFontHeight();
  for (FXint i = 0; i < 4; ++i) {
    // The fill as the display shows it, right of the text.
    const FXColor fill = testgui::pixel(canvas, 335, i * band + 2);
    const std::vector<FXColor> box = testgui::pixels(canvas, 4, i * band + 20 - font->getFontAscent(), tw, th);
    ASSERT_EQ(box.size(), static_cast<size_t>(tw * th));
    const auto background = std::count(box.begin(), box.end(), fill);
    const auto ink = std::count_if(box.begin(), box.end(), [](FXColor p) { return near(p, FXRGB(0, 0, 0), 64); });
    EXPECT_GT(background, static_cast<std::ptrdiff_t>(box.size() / 2))
        << "fill " << i << ": the text box lost its fill";
    EXPECT_GT(ink, 30) << "fill " << i << ": no text";
  }
}

// ---------------------------------------------------------------------------
// Alpha pictures and menu marks

struct ClearCase {
  const char* name;
  Screen screen;
  FXuchar blend;  // onto what is drawn already, or onto the background colour
};

class AlphaPicture : public ::testing::TestWithParam<ClearCase> {};

TEST_P(AlphaPicture, ClearPartsShowTheColourAroundIt) {
  const ClearCase& c = GetParam();
  GUI_APP(app, c.screen);
  // A 24 x 24 picture: a clear edge of 6 pixels around a half-covered
  // square, an opaque dot in the middle.
  constexpr FXint size = 24, edge = 6;
  std::vector<FXColor> pixels(size * size, 0);
  for (FXint y = edge; y < size - edge; ++y)
    for (FXint x = edge; x < size - edge; ++x) pixels[y * size + x] = FXRGBA(90, 20, 10, 128);
  for (FXint y = 10; y < 14; ++y)
    for (FXint x = 10; x < 14; ++x) pixels[y * size + x] = FXRGBA(200, 40, 20, 255);
  FX::FXImage picture(app, pixels.data(), FXuint(IMAGE_ALPHA) | FX::IMAGE_KEEP, size, size);
  picture.create();
  // A colour the palette has no entry for.
  const FXColor around = FXRGB(212, 205, 190);
  TestWindow win(app, 200, 100);
  auto* canvas = new Canvas(win.box(), 80, 40, [&](FXDCWindow* dc) {
    dc->setForeground(around);
    dc->fillRectangle(0, 0, 80, 40);
    dc->setBackground(around);
    FXZBlendOptions o;
    o.blend = c.blend;
    o.dither = 1;
    dc->drawImageBlendedAt(&picture, 40, 8, reinterpret_cast<const FXuchar*>(&o));
  });
  canvas->show();
  win.show();
  const FXColor shown = testgui::pixel(canvas, 2, 2);
  const std::vector<FXColor> out = testgui::pixels(canvas, 40, 8, size, size);
  ASSERT_EQ(out.size(), static_cast<size_t>(size * size));
  FXint speckled = 0;
  for (FXint y = 0; y < size; ++y)
    for (FXint x = 0; x < size; ++x)
      if (pixels[y * size + x] == 0 && out[y * size + x] != shown) ++speckled;
  EXPECT_EQ(speckled, 0);
  EXPECT_NE(out[12 * size + 12], shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlphaPicture,
                         ::testing::Values(ClearCase{"OverTheBackground8", Screen::Depth8, 0},
                                           ClearCase{"OverTheBackground24", Screen::Depth24, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PaletteLook, MenuMarksSitOnTheEntrysOwnColour) {
  GUI_APP(app, GetParam());
  TestWindow win(app, 240, 120);
  auto* check = new FXMenuCommand(win.box(), u"Hex view");
  auto* radio = new FXMenuCommand(win.box(), u"Form view");
  win.show();
  check->setCheck(TRUE);
  radio->setRadioCheck(TRUE);
  FX::FXImage* strips[] = {FXMenuCommand::getCheckMark(), FXMenuCommand::getRadioMark()};
  FXMenuCommand* commands[] = {check, radio};
  enum State { Normal, Active, Disabled };
  for (State state : {Normal, Active, Disabled}) {
    for (int k = 0; k < 2; ++k) {
      FXMenuCommand* command = commands[k];
      ASSERT_NE(strips[k], nullptr);
      command->setActive(state == Active);
      if (state == Disabled) command->disable();
      testgui::pump(app);
      // The entry's colour as the display shows it, at its right end.
      const FXColor back = testgui::pixel(command, command->getWidth() - 3, command->getHeight() / 2);
      const FXint mx = command->markX(), my = command->markY();
      const std::vector<FXColor> square = testgui::pixels(command, mx, my, 16, 16);
      ASSERT_EQ(square.size(), 256u);
      FXint speckled = 0, marked = 0;
      for (FXint y = 0; y < 16; ++y)
        for (FXint x = 0; x < 16; ++x) {
          const bool clear = FXALPHAVAL(strips[k]->getPixel(x, y + state * 16)) == 0;
          const FXColor p = square[y * 16 + x];
          if (clear && p != back) ++speckled;
          if (!clear && p != back) ++marked;
        }
      EXPECT_EQ(speckled, 0) << "mark " << k << " state " << state;
      EXPECT_GT(marked, 3) << "mark " << k << " state " << state;
      command->setActive(FALSE);
      command->enable();
    }
  }
}

// A disabled button's icon is etched: a white copy under a shadow darker
// than the button, on a palette display too (where a shadow only a little
// darker than the button shows as the button's own colour).
TEST_P(PaletteLook, ADisabledIconShowsItsShadowAndItsHighlight) {
  GUI_APP(app, GetParam());
  // A dark square on white.
  constexpr FXint size = 16;
  std::vector<FXColor> pixels(size * size, FXRGB(255, 255, 255));
  for (FXint y = 4; y < 12; ++y)
    for (FXint x = 4; x < 12; ++x) pixels[y * size + x] = FXRGB(0, 0, 128);
  FX::FXIcon icon(app, pixels.data(), 0, FX::IMAGE_KEEP, size, size);
  TestWindow win(app, 120, 60);
  // As on a tool bar: no frame until the pointer is over it.
  auto* button = new FXButton(win.box(), FXString(), &icon, nullptr, 0, FXuint(FX::BUTTON_TOOLBAR) | FX::FRAME_RAISED);
  button->disable();
  win.show();
  const FXColor back = testgui::pixel(button, 2, button->getHeight() / 2);
  const std::vector<FXColor> shown = testgui::pixels(button, 0, 0, button->getWidth(), button->getHeight());
  auto brightness = [](FXColor c) { return FXint(FXREDVAL(c)) + FXGREENVAL(c) + FXBLUEVAL(c); };
  const auto shadow =
      std::count_if(shown.begin(), shown.end(), [&](FXColor p) { return brightness(p) < brightness(back) - 48; });
  const auto highlight = std::count(shown.begin(), shown.end(), FXRGB(255, 255, 255));
  EXPECT_GT(shadow, 20) << "the shadow half";
  EXPECT_GT(highlight, 4) << "the white half";
}

GUI_ON_EACH_SCREEN(PaletteLook);

}  // namespace
