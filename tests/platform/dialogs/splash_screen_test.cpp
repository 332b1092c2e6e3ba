// The splash as the busy dialog shows it before the event loop runs (its
// text and bar set before it is made on the display), and the progress
// dialog, read back from the screen at 24 and 8 bits per pixel: the splash
// is as large as its image, its status text keeps every line it wraps to
// and is drawn as text, its bar is drawn, and neither dialog uses the
// processor while it waits.
#include "platform/dialogs/FXZProgressDialog.h"
#include "platform/dialogs/FXZSplashDialog.h"
#include "platform/look/image_options.h"
#include "platform/support/gui_harness.h"
#include "platform/support/idle_cpu.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

namespace {

using testgui::Screen;

constexpr FXint SplashWidth = 400;
constexpr FXint SplashHeight = 240;
constexpr FXColor SplashEdge = FXRGB(255, 0, 0);
// Unlike any colour the toolkit draws bars or text in.
constexpr FXColor SplashBody = FXRGB(0, 160, 80);

// A splash image with a one-pixel edge of its own colour, with the
// options the application gives the splash's image.
FX::FXImage* splashImage(FX::FXApp* app) {
  FXColor* pixels = nullptr;
  FXMALLOC(&pixels, FXColor, SplashWidth * SplashHeight);
  for (FXint y = 0; y < SplashHeight; ++y)
    for (FXint x = 0; x < SplashWidth; ++x)
      pixels[y * SplashWidth + x] =
          (x == 0 || y == 0 || x == SplashWidth - 1 || y == SplashHeight - 1) ? SplashEdge : SplashBody;
  return new FX::FXImage(app, pixels, FXuint(IMAGE_ALPHA) | FX::IMAGE_OPAQUE | FX::IMAGE_KEEP | FX::IMAGE_OWNED,
                         SplashWidth, SplashHeight);
}

// A dialog as the busy section shows it: text and bar first, then made on
// the display and shown, and drawn.
template <class Dialog>
std::unique_ptr<Dialog> showBusy(std::unique_ptr<Dialog> dialog, const char16_t* text, FXint progress) {
  dialog->setText(FXString(text));
  if (progress >= 0) dialog->setProgress(static_cast<FXuint>(progress));
  dialog->create();
  dialog->show(FX::PLACEMENT_SCREEN);
  testgui::pump(dialog->getApp());
  return dialog;
}

std::unique_ptr<FXZSplashDialog> showSplash(FX::FXApp* app, const char16_t* text, FXint progress) {
  return showBusy(std::make_unique<FXZSplashDialog>(app, FXString(u"Please wait"), splashImage(app),
                                                    FXZSplashDialog::SPLASH_OWNSBACKGROUND),
                  text, progress);
}

// What a window that has no X window of its own shows: read from the
// window its parent paints it into.
std::vector<FXColor> shownPixels(FX::FXWindow* w, FXint x, FXint y, FXint width, FXint height) {
  for (; w && !w->id(); w = w->getParent()) {
    x += w->getX();
    y += w->getY();
  }
  return w ? testgui::pixels(w, x, y, width, height) : std::vector<FXColor>{};
}

const char16_t* const twoLineStatus =
    u"Reading the partition tables of every disk of this computer, one after the other";

class SplashScreen : public testgui::OnEachScreen {};

TEST_P(SplashScreen, IsAsLargeAsItsImageAndShowsAllOfIt) {
  GUI_APP(app, GetParam());
  // Text and bar come before the dialog is made on the display, as at the
  // program's start.
  auto splash = showSplash(app, u"Starting", 30);
  EXPECT_EQ(splash->getWidth(), SplashWidth);
  EXPECT_EQ(splash->getHeight(), SplashHeight);
  const FXColor edge = testgui::pixel(splash.get(), 0, 0);
  EXPECT_GT(FXREDVAL(edge), 200u);
  EXPECT_LT(FXBLUEVAL(edge), 60u);
  for (const auto& [x, y] : {std::pair{SplashWidth - 1, 0},
                             {0, SplashHeight - 1},
                             {SplashWidth - 1, SplashHeight - 1},
                             {SplashWidth / 2, SplashHeight - 1}})
    EXPECT_EQ(testgui::pixel(splash.get(), x, y), edge) << x << ", " << y;
  // A longer text later leaves the size alone.
  splash->setText(FXString(twoLineStatus));
  splash->setProgress(60);
  testgui::pump(app);
  EXPECT_EQ(splash->getHeight(), SplashHeight);
  EXPECT_EQ(testgui::pixel(splash.get(), SplashWidth / 2, SplashHeight - 1), edge);
}

TEST_P(SplashScreen, StatusTextThatWrapsKeepsBothLinesInTheTextColour) {
  GUI_APP(app, GetParam());
  auto splash = showSplash(app, twoLineStatus, 50);
  FXZProgressLabel* label = splash->getLabel();
  const FXint lineHeight = label->getFont()->getFontHeight();
  const FXZLabelRect text = label->getTextRect();
  ASSERT_EQ(text.h, 2 * lineHeight) << "the status does not wrap to two lines at this width";
  EXPECT_GE(label->getHeight(), text.y + text.h);
  // Each line: text pixels in the text colour (smoothed edges aside), but
  // no solid bar of it.
  const FXColor ink = label->getTextColor();
  const auto isInk = [ink](FXColor p) {
    return std::abs(FXint(FXREDVAL(p)) - FXint(FXREDVAL(ink))) < 64 &&
           std::abs(FXint(FXGREENVAL(p)) - FXint(FXGREENVAL(ink))) < 64 &&
           std::abs(FXint(FXBLUEVAL(p)) - FXint(FXBLUEVAL(ink))) < 64;
  };
  for (FXint line = 0; line < 2; ++line) {
    const std::vector<FXColor> row = shownPixels(label, text.x, text.y + line * lineHeight, text.w, lineHeight);
    ASSERT_EQ(row.size(), static_cast<size_t>(text.w * lineHeight));
    const auto inked = std::count_if(row.begin(), row.end(), isInk);
    EXPECT_GT(inked, 20) << "line " << line;
    EXPECT_LT(inked, static_cast<std::ptrdiff_t>(row.size() / 2)) << "line " << line << " is a bar, not text";
  }
}

TEST_P(SplashScreen, ProgressBarIsDrawnOverTheImage) {
  GUI_APP(app, GetParam());
  auto splash = showSplash(app, u"Copying", 50);
  FXZProgressBar* bar = splash->getProgressBar();
  ASSERT_TRUE(bar->shown());
  const FXint w = bar->getWidth(), mid = bar->getHeight() / 2;
  const std::vector<FXColor> row = shownPixels(bar, 0, mid, w, 1);
  ASSERT_EQ(row.size(), static_cast<size_t>(w));
  // The image as the display shows it, beside the bar.
  const FXColor image = shownPixels(bar, -3, mid, 1, 1).at(0);
  const FXColor done = row[static_cast<size_t>(w / 4)];
  const FXColor rest = row[static_cast<size_t>(w * 3 / 4)];
  EXPECT_NE(done, image);
  EXPECT_NE(rest, image);
  EXPECT_NE(done, rest);
}

TEST_P(SplashScreen, WaitingBusyDialogsUseNoProcessorTime) {
  GUI_APP(app, GetParam());
  {
    auto splash = showSplash(app, twoLineStatus, 40);
    EXPECT_LT(testgui::idleCpuShare(app), testgui::idleCpuLimit) << "splash";
  }
  // The progress dialog with its animation.
  auto progress = showBusy(std::make_unique<FXZProgressDialog>(app, FXString(u"Please wait")), twoLineStatus, 40);
  EXPECT_LT(testgui::idleCpuShare(app), testgui::idleCpuLimit) << "progress dialog";
}

GUI_ON_EACH_SCREEN(SplashScreen);

}  // namespace
