// The themed widgets on a real X server, read back pixel by pixel: a skinned
// button in each of its states, a check box, a scrollbar, a progress bar
// and the composited status bar at 24 bits per pixel, and the same widgets
// falling back to the toolkit's classic drawing on an 8-bit display.
#include "platform/look/FXButton.h"
#include "platform/look/FXCheckButton.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXMenuTitle.h"
#include "platform/look/FXProgressBar.h"
#include "platform/look/FXScrollbar.h"
#include "platform/look/FXStatusbar.h"
#include "platform/look/FXZApp.h"
#include "platform/look/FXZSkinPainter.h"
#include "platform/look/paint_dispatch.h"
#include "platform/look/pixel_blend.h"
#include "platform/look/skin_drawing.h"
#include "platform/look/skin_image_specs.h"
#include "platform/support/gui_harness.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>

namespace {

using testgui::Screen;
using testgui::TestWindow;

FXColor rgbOf(FXColor c) { return c & 0x00FFFFFF; }

// The colour a pixel of a skin image shows over `background`.
FXColor skinPixel(FX::FXImage* image, FXint x, FXint y, FXColor background) {
  const FXColor p = image->getPixel(x, y);
  if (!(image->getOptions() & IMAGE_ALPHA)) return rgbOf(p);
  FXZBlendInputs in;
  in.options.blend = 0;
  in.background = background | FXRGBA(0, 0, 0, 255);
  return rgbOf(fxBlendPixel(p, 0, in));
}

FXColor shown(FX::FXWindow* w, FXint x, FXint y) { return rgbOf(testgui::pixel(w, x, y)); }

bool near(FXColor a, FXColor b, FXint tolerance) {
  return std::abs(FXint(FXREDVAL(a)) - FXint(FXREDVAL(b))) <= tolerance &&
         std::abs(FXint(FXGREENVAL(a)) - FXint(FXGREENVAL(b))) <= tolerance &&
         std::abs(FXint(FXBLUEVAL(a)) - FXint(FXBLUEVAL(b))) <= tolerance;
}

constexpr FXuint Fixed = FX::LAYOUT_FIX_WIDTH | FX::LAYOUT_FIX_HEIGHT;

void warpPointer(FX::FXWindow* w, FXint x, FXint y) {
  testgui::warpPointer(w, x, y);
  testgui::pump(w->getApp());
}

void focusTopLevel(FX::FXWindow* top) {
  Display* d = static_cast<Display*>(top->getApp()->getDisplay());
  XSetInputFocus(d, static_cast<Window>(top->id()), RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  testgui::pump(top->getApp());
}

// ---------------------------------------------------------------------------
// Skinned look (24 bits per pixel)

TEST(SkinnedButton, ShowsTheFrameOfEachStateStretchedOverTheButton) {
  GUI_APP(app, Screen::Depth24);
  ASSERT_TRUE(fxSkinnedLook());
  TestWindow win(app);
  auto* other = new FXButton(win.box(), u"Other", nullptr, nullptr, 0, FX::BUTTON_NORMAL | Fixed, 0, 0, 80, 30);
  auto* button = new FXButton(win.box(), u"", nullptr, nullptr, 0, FX::BUTTON_NORMAL | Fixed, 0, 0, 80, 30);
  win.show();
  warpPointer(win.top(), 300, 190);
  ASSERT_NE(FXButton::getFramedStrip(), nullptr);
  FX::FXImage* strip = FXButton::getFramedStrip();
  const FXColor back = button->getBackColor();
  // Interior pixels of a stretched 20 x 23 frame: the centre, a point of
  // the left band and one of the top band.
  auto expectFrame = [&](FXint frame, const char* what) {
    const FXint top = frame * 23;
    EXPECT_EQ(shown(button, 40, 15), skinPixel(strip, 10, top + 11, back)) << what << " centre";
    EXPECT_EQ(shown(button, 1, 15), skinPixel(strip, 1, top + 11, back)) << what << " left band";
    EXPECT_EQ(shown(button, 40, 1), skinPixel(strip, 10, top + 1, back)) << what << " top band";
    EXPECT_EQ(shown(button, 1, 1), skinPixel(strip, 1, top + 1, back)) << what << " corner";
  };
  EXPECT_EQ(button->getSkinState(), 0);
  expectFrame(0, "normal");

  warpPointer(button, 40, 15);
  EXPECT_EQ(button->getSkinState(), 1);
  expectFrame(1, "hot");

  button->setState(FX::STATE_DOWN);
  testgui::pump(app);
  EXPECT_EQ(button->getSkinState(), 2);
  expectFrame(2, "pressed");
  button->setState(FX::STATE_UP);
  warpPointer(win.top(), 300, 190);

  button->disable();
  testgui::pump(app);
  EXPECT_EQ(button->getSkinState(), 3);
  expectFrame(3, "disabled");
  button->enable();

  // The default button of the active window shows frame 4 while no other
  // button has the focus.
  button->setDefault(TRUE);
  focusTopLevel(win.top());
  if (app->getActiveWindow() != win.top()) GUI_SKIP_OR_FAIL("the server gave the window no focus");
  EXPECT_EQ(button->getSkinState(), 4);
  button->update();
  testgui::pump(app);
  expectFrame(4, "default");
  other->setFocus();
  testgui::pump(app);
  EXPECT_EQ(button->getSkinState(), 0);
}

TEST(SkinnedButton, StripsAreMadeAgainAfterTheLastButtonIsDestroyed) {
  GUI_APP(app, Screen::Depth24);
  {
    TestWindow win(app);
    new FXButton(win.box(), u"One", nullptr, nullptr, 0, FX::BUTTON_NORMAL | Fixed, 0, 0, 60, 24);
    win.show();
    EXPECT_EQ(FXButton::getCreatedCount(), 1);
    EXPECT_NE(FXButton::getFramedStrip(), nullptr);
  }
  EXPECT_EQ(FXButton::getCreatedCount(), 0);
  EXPECT_EQ(FXButton::getFramedStrip(), nullptr);
  TestWindow again(app);
  auto* b = new FXButton(again.box(), u"Two", nullptr, nullptr, 0, FX::BUTTON_NORMAL | Fixed, 0, 0, 60, 24);
  again.show();
  ASSERT_NE(FXButton::getFramedStrip(), nullptr);
  EXPECT_EQ(shown(b, 2, 12), skinPixel(FXButton::getFramedStrip(), 2, 11, b->getBackColor()));
}

TEST(SkinnedCheckButton, DrawsItsSixteenPixelBoxFromTheSkin) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app);
  auto* check = new FXCheckButton(win.box(), u"&Check me");
  win.show();
  warpPointer(win.top(), 300, 190);
  EXPECT_EQ(check->getIconWidth(), 16);
  EXPECT_EQ(check->getIndicatorWidth(), 16);
  const FXZLabelRect ind = check->getIconRect();
  ASSERT_EQ(ind.w, 16);
  ASSERT_EQ(ind.h, 16);
  FX::FXImage* boxes = FXZSkinPainter::image(SKIN_CHECK_BOX);
  ASSERT_NE(boxes, nullptr);
  const FXColor back = check->getBackColor();
  // Where the check mark goes, and the box's border.
  for (const bool checked : {false, true}) {
    check->setCheck(checked);
    testgui::pump(app);
    const FXint frame = checked ? 4 : 0;
    for (const auto& [x, y] : std::vector<std::pair<FXint, FXint>>{{7, 10}, {8, 8}, {1, 8}, {11, 6}}) {
      EXPECT_EQ(shown(check, ind.x + x, ind.y + y), skinPixel(boxes, x, frame * 16 + y, back))
          << (checked ? "checked" : "unchecked") << " at " << x << "," << y;
    }
  }
  EXPECT_NE(skinPixel(boxes, 7, 10, back), skinPixel(boxes, 7, 4 * 16 + 10, back));
  // The hot-key character is underlined below the text.
  const FXZLabelRect text = check->getTextRect();
  const FXint underline = text.y + check->getFont()->getFontAscent() + 1;
  EXPECT_EQ(shown(check, text.x + 2, underline), rgbOf(check->getTextColor()));
}

TEST(SkinnedScrollbar, DrawsButtonsTroughAndThumbFromTheSkin) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app);
  auto* bar =
      new FXScrollbar(win.box(), nullptr, 0, FXuint(FX::SCROLLBAR_VERTICAL) | FX::LAYOUT_FIX_HEIGHT, 0, 0, 0, 180);
  bar->setRange(100);
  bar->setPage(20);
  bar->setPosition(0);
  win.show();
  warpPointer(win.top(), 300, 190);
  EXPECT_EQ(bar->getDefaultWidth(), 17);
  ASSERT_EQ(bar->getWidth(), 17);
  const FXColor back = bar->getBackColor();
  FX::FXImage* buttons = FXZSkinPainter::image(SKIN_ARROW_BUTTON);
  FX::FXImage* trough = FXZSkinPainter::image(SKIN_TROUGH_V);
  FX::FXImage* thumb = FXZSkinPainter::image(SKIN_THUMB_V);
  ASSERT_TRUE(buttons && trough && thumb);
  // The arrow buttons are 17 x 17: the frame one to one, beside the glyph.
  EXPECT_EQ(shown(bar, 1, 8), skinPixel(buttons, 1, 8, back));
  EXPECT_EQ(shown(bar, 1, 180 - 17 + 8), skinPixel(buttons, 1, 8, back));
  // The thumb near its top edge, and the trough after it.
  const FXint pos = bar->getThumbPos(), size = bar->getThumbSize();
  ASSERT_GT(size, 10);
  EXPECT_EQ(shown(bar, 1, pos + 2), skinPixel(thumb, 1, 2, back));
  const FXint troughY = (pos + size + 180 - 17) / 2;
  EXPECT_EQ(shown(bar, 8, troughY), skinPixel(trough, 8, 8, back));
  // The pointer over the scrollbar shows the hot frames.
  warpPointer(bar, 8, troughY);
  EXPECT_EQ(shown(bar, 1, 8), skinPixel(buttons, 1, 17 + 8, back));
  EXPECT_EQ(shown(bar, 8, troughY), skinPixel(trough, 8, 17 + 8, back));
}

TEST(SkinnedProgressBar, FillsCellsInItsGrooveAndDeclinesVerticalBars) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app);
  auto* bar = new FXProgressBar(win.box(), nullptr, 0, FX::PROGRESSBAR_NORMAL | Fixed, 0, 0, 200, 22);
  auto* vertical = new FXProgressBar(win.box(), nullptr, 0, FX::PROGRESSBAR_VERTICAL | Fixed, 0, 0, 20, 60);
  bar->setTotal(100);
  win.show();
  bar->setProgress(50);
  testgui::pump(app);
  FX::FXImage* groove = FXZSkinPainter::image(SKIN_PROGRESS_GROOVE);
  FX::FXImage* cell = FXZSkinPainter::image(SKIN_PROGRESS_CELL);
  ASSERT_TRUE(groove && cell);
  const FXColor base = app->getBaseColor();
  const FXZProgressCells cells = fxProgressCells(200, groove->getWidth());
  ASSERT_EQ(fxProgressFilled(cells, 50, 100), 9);
  FXint x0, x1;
  fxProgressCellSpan(cells, 1, x0, x1);
  EXPECT_EQ(shown(bar, (x0 + x1) / 2, 11), skinPixel(cell, 5, 6, base));
  fxProgressCellSpan(cells, 15, x0, x1);
  EXPECT_EQ(shown(bar, (x0 + x1) / 2, 11), skinPixel(groove, 4, 9, base));
  bar->setProgress(100);
  testgui::pump(app);
  EXPECT_EQ(shown(bar, (x0 + x1) / 2, 11), skinPixel(cell, 5, 6, base));
  EXPECT_EQ(bar->getProgress(), 100u);
  // Values beyond the total are capped.
  bar->setProgress(500);
  EXPECT_EQ(bar->getProgress(), 100u);
  // A vertical bar is the toolkit's.
  FXDCWindow dc(vertical);
  EXPECT_FALSE(fxPainterOf(vertical)->drawProgressBar(&dc, vertical));
}

TEST(SkinnedStatusbar, IsCompositedOverItsStretchedBackground) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app, 320, 120);
  auto* bar = new FXStatusbar(win.box(), FX::LAYOUT_FILL_X | FX::LAYOUT_FIX_HEIGHT, 0, 0, 0, 24);
  bar->getStatusline()->setNormalText("Ready");
  win.show();
  EXPECT_TRUE(bar->hasLookFlag(FXZWindowHooks::FLAG_COMPOSITE));
  EXPECT_TRUE(bar->hasLookFlag(FXZWindowHooks::FLAG_BUFFERED));
  FXStatusline* line = bar->getStatusline();
  EXPECT_EQ(line->id(), 0u);
  EXPECT_TRUE(line->hasLookFlag(FXZWindowHooks::FLAG_WINDOWLESS));
  FX::FXImage* background = FXStatusbar::getBackgroundImage();
  ASSERT_NE(background, nullptr);
  const FXColor back = bar->getBackColor();
  // Rows of the image are one colour each: the top rows and the middle row
  // stretched over the bar's height.
  const FXint right = bar->getWidth() - 40;
  EXPECT_EQ(shown(bar, right, 0), skinPixel(background, 0, 0, back));
  EXPECT_EQ(shown(bar, right, 1), skinPixel(background, 0, 1, back));
  EXPECT_EQ(shown(bar, right, 12), skinPixel(background, 0, 7, back));
  // The status text is painted into the bar, over the background.
  bool text = false;
  for (FXint x = line->getX(); x < line->getX() + 60 && !text; ++x)
    for (FXint y = 4; y < 20 && !text; ++y) text = shown(bar, x, y) == rgbOf(line->getTextColor());
  EXPECT_TRUE(text);
}

TEST(SkinnedMenuTitle, IsHighlightedWhileItsMenuIsOpen) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app);
  auto* pane = new FX::FXMenuPane(win.top());
  new FX::FXMenuCommand(pane, "Open");
  auto* menubar = new FX::FXMenuBar(win.box(), FX::LAYOUT_FILL_X);
  auto* title = new FXMenuTitle(menubar, u"&File", nullptr, pane);
  win.show();
  EXPECT_EQ(title->getHotOffset(), 0);
  EXPECT_EQ(shown(title, 1, 1), rgbOf(title->getBackColor()));
  // The hot-key character is underlined one pixel below the baseline.
  const FXint y = (title->getHeight() - title->getFont()->getFontHeight()) / 2;
  const FXint underline = y + title->getFont()->getFontAscent() + 1;
  EXPECT_EQ(shown(title, 7, underline), rgbOf(title->getTextColor()));
  title->handle(title, FXSEL(FX::SEL_COMMAND, FX::FXWindow::ID_POST), nullptr);
  testgui::pump(app);
  ASSERT_TRUE(title->isOpen());
  EXPECT_EQ(shown(title, 1, 1), rgbOf(0xffeed2c1));
  EXPECT_EQ(shown(title, 0, 0), rgbOf(0xffc56a31));
  title->handle(title, FXSEL(FX::SEL_COMMAND, FX::FXWindow::ID_UNPOST), nullptr);
  testgui::pump(app);
  EXPECT_EQ(shown(title, 1, 1), rgbOf(title->getBackColor()));
}

// ---------------------------------------------------------------------------
// Classic look (8 bits per pixel)

TEST(ClassicLook, WidgetsKeepTheToolkitsDrawingAndSizes) {
  GUI_APP(app, Screen::Depth8);
  ASSERT_FALSE(fxSkinnedLook());
  TestWindow win(app);
  auto* button = new FXButton(win.box(), u"", nullptr, nullptr, 0, FX::BUTTON_NORMAL | Fixed, 0, 0, 80, 30);
  auto* check = new FXCheckButton(win.box(), u"Check");
  auto* scroll =
      new FXScrollbar(win.box(), nullptr, 0, FXuint(FX::SCROLLBAR_VERTICAL) | FX::LAYOUT_FIX_HEIGHT, 0, 0, 0, 80);
  auto* bar = new FXStatusbar(win.box(), FX::LAYOUT_FILL_X);
  win.show();
  EXPECT_EQ(check->getIconWidth(), 13);
  EXPECT_EQ(check->getIndicatorWidth(), 13);
  EXPECT_EQ(scroll->getDefaultWidth(), 15);
  EXPECT_EQ(FXButton::getFramedStrip(), nullptr);
  EXPECT_FALSE(bar->hasLookFlag(FXZWindowHooks::FLAG_COMPOSITE));
  EXPECT_NE(bar->getStatusline()->id(), 0u);
  // The button's face is its back colour, as the window around it.
  EXPECT_EQ(shown(button, 40, 15), shown(win.top(), 318, 198));
  // Its raised frame: the highlight at the top left.
  EXPECT_EQ(shown(button, 0, 0), shown(button, 0, 10));
  EXPECT_NE(shown(button, 0, 0), shown(button, 40, 15));
}

TEST(ClassicLook, SwitchingToADeepDisplayCompositesTheStatusBar) {
  GUI_APP(app, Screen::Depth8);
  TestWindow win(app, 320, 120);
  auto* bar = new FXStatusbar(win.box(), FX::LAYOUT_FILL_X);
  win.show();
  FXStatusline* line = bar->getStatusline();
  ASSERT_FALSE(bar->hasLookFlag(FXZWindowHooks::FLAG_COMPOSITE));
  ASSERT_NE(line->getFrameStyle() & FX::FRAME_SUNKEN, 0u);
  app->displayChanged(32);
  EXPECT_TRUE(fxSkinnedLook());
  EXPECT_TRUE(bar->hasLookFlag(FXZWindowHooks::FLAG_COMPOSITE));
  EXPECT_TRUE(bar->hasLookFlag(FXZWindowHooks::FLAG_BUFFERED));
  EXPECT_TRUE(line->hasLookFlag(FXZWindowHooks::FLAG_WINDOWLESS));
  EXPECT_EQ(line->id(), 0u);
  EXPECT_EQ(line->getFrameStyle() & (FX::FRAME_SUNKEN | FX::FRAME_RAISED | FX::FRAME_THICK), 0u);
  // Back to the classic look: the bar stays composited.
  app->displayChanged(8);
  EXPECT_FALSE(fxSkinnedLook());
  EXPECT_TRUE(bar->hasLookFlag(FXZWindowHooks::FLAG_COMPOSITE));
}

// Disabled text is etched: the text in the shadow colour over a copy in the
// highlight colour one pixel right and down.  Where the highlight shows in
// full, the pixel up and left of it is text in full.
TEST(LabelLook, DisabledLabelShowsEtchedText) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app);
  auto* label = new FXLabel(win.box(), u"Etched Text");
  label->disable();
  win.show();
  const FXZLabelRect r = label->getTextRect();
  const FXColor light = rgbOf(label->getHiliteColor()), dark = rgbOf(label->getShadowColor());
  ASSERT_NE(light, dark);
  FXint lights = 0, darks = 0;
  for (FXint y = r.y; y <= r.y + r.h; ++y)
    for (FXint x = r.x; x <= r.x + r.w; ++x) {
      const FXColor c = shown(label, x, y);
      if (c == dark) ++darks;
      if (c != light) continue;
      ++lights;
      // Smoothed glyphs cover a pixel almost, not always quite, in full.
      EXPECT_TRUE(near(shown(label, x - 1, y - 1), dark, 12)) << x << "," << y;
    }
  EXPECT_GT(lights, 0);
  EXPECT_GT(darks, 0);
  // Enabled, the text is in the text colour and nothing is etched.
  label->enable();
  testgui::pump(app);
  FXint etched = 0;
  for (FXint y = r.y; y <= r.y + r.h; ++y)
    for (FXint x = r.x; x <= r.x + r.w; ++x) {
      etched += shown(label, x, y) == light;
    }
  EXPECT_EQ(etched, 0);
}

}  // namespace
