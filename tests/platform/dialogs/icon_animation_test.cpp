// The icon animation: frames from its strip, and when its timer runs.
#include "platform/dialogs/FXZIconAnimation.h"
#include "platform/dialogs/busy_animation.h"
#include "platform/look/image_options.h"
#include "platform/support/gui_harness.h"

#include <chrono>
#include <memory>

#include <fx.h>
#include <gtest/gtest.h>

using testgui::Screen;
using namespace std::chrono_literals;

namespace {

// A strip that counts its deletions.
class CountedStrip : public FX::FXImage {
 public:
  CountedStrip(FX::FXApp* app, FXint w, FXint h, int* deleted)
      : FX::FXImage(app, nullptr, FX::IMAGE_OWNED | FX::IMAGE_KEEP, w, h), deleted(deleted) {}
  ~CountedStrip() override { ++*deleted; }

 private:
  int* deleted;
};

// A shown window holding the animation under test.
struct Stage {
  explicit Stage(FX::FXApp* app, FXuint opts = 0) {
    main = new FX::FXMainWindow(app, "stage", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 100);
    frame = new FXZHorizontalFrame(main, FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y);
    animation = new FXZIconAnimation(frame, opts);
    main->create();
    main->show(FX::PLACEMENT_SCREEN);
  }
  ~Stage() { delete main; }
  FX::FXMainWindow* main;
  FXZHorizontalFrame* frame;
  FXZIconAnimation* animation;
};

void tick(FXZIconAnimation* a) { a->handle(nullptr, FXSEL(FX::SEL_TIMEOUT, FXZIconAnimation::ID_TIMER), nullptr); }

struct StripCase {
  const char* name;
  FXint width, height, frames;
  FXint count, frameWidth;
  bool timer;
};

class IconAnimationStrip : public ::testing::TestWithParam<StripCase> {};

}  // namespace

TEST_P(IconAnimationStrip, FramesAndTimer) {
  GUI_APP(app, Screen::Depth24);
  const StripCase& c = GetParam();
  Stage stage(app);
  FXZIconAnimation* a = stage.animation;
  auto* strip = new FX::FXImage(app, nullptr, FX::IMAGE_OWNED | FX::IMAGE_KEEP, c.width, c.height);
  a->setImage(strip, c.frames);
  EXPECT_EQ(a->getFrameCount(), c.count);
  EXPECT_EQ(a->getFrameWidth(), c.frameWidth);
  EXPECT_EQ(a->getFrameHeight(), c.height);
  EXPECT_EQ(a->getFrame(), 0);
  EXPECT_TRUE(a->isRunning());
  EXPECT_EQ(a->isTimerPending(), c.timer);
  EXPECT_EQ(a->getDefaultWidth(), c.frameWidth);
  EXPECT_EQ(a->getDefaultHeight(), c.height);
  // A tick moves on (one frame stays), and re-arms only with frames to go to.
  tick(a);
  EXPECT_EQ(a->getFrame(), c.count > 1 ? 1 : 0);
  EXPECT_EQ(a->isTimerPending(), c.timer);
  a->setImage(nullptr, 0);
  EXPECT_FALSE(a->isRunning());
  EXPECT_FALSE(a->isTimerPending());
  EXPECT_EQ(a->getDefaultWidth(), 0);
  delete strip;
}

INSTANTIATE_TEST_SUITE_P(Strips, IconAnimationStrip,
                         ::testing::Values(StripCase{"BuiltInSize", 384, 32, 0, 12, 32, true},
                                           StripCase{"OneSquareFrame", 32, 32, 0, 1, 32, false},
                                           StripCase{"GivenFrameCount", 100, 10, 4, 4, 25, true},
                                           StripCase{"GivenOneFrame", 90, 30, 1, 1, 90, false},
                                           StripCase{"NarrowerThanHigh", 20, 32, 0, 0, 0, false}),
                         [](const ::testing::TestParamInfo<StripCase>& info) { return info.param.name; });

TEST(IconAnimation, BuiltInStripPlaysTwelveFramesEveryTwoHundredMilliseconds) {
  GUI_APP(app, Screen::Depth24);
  Stage stage(app);
  FX::FXImage* strip = makeBusyAnimationStrip(app);
  ASSERT_NE(strip, nullptr);
  FXZIconAnimation* a = stage.animation;
  const auto armed = std::chrono::steady_clock::now();
  a->setImage(strip, 0);
  EXPECT_EQ(a->getFrameCount(), 12);
  EXPECT_EQ(a->getFrameWidth(), 32);
  EXPECT_EQ(a->getInterval(), 200);
  for (int i = 0; i < 13; ++i) tick(a);
  EXPECT_EQ(a->getFrame(), 1);
  // The toolkit's timer moves it on by itself, one frame at a time and
  // no sooner than an interval after the last: three frames take three
  // intervals at least, however long a busy machine makes them.
  const FXint before = a->getFrame();
  const auto advanced = [&] { return (a->getFrame() - before + 12) % 12; };
  ASSERT_TRUE(testgui::pumpUntil(
      app, [&] { return advanced() >= 3; }, 10s))
      << "the timer does not move it";
  EXPECT_EQ(advanced(), 3);
  // The toolkit counts its timers in whole milliseconds.
  EXPECT_GE(std::chrono::steady_clock::now() - armed, 3 * 200ms - 3ms);
  a->setImage(nullptr, 0);
  delete strip;
}

TEST(IconAnimation, SameStripAgainDoesNotRestart) {
  GUI_APP(app, Screen::Depth24);
  Stage stage(app);
  auto* strip = new FX::FXImage(app, nullptr, FX::IMAGE_OWNED | FX::IMAGE_KEEP, 96, 32);
  FXZIconAnimation* a = stage.animation;
  a->setImage(strip, 0);
  tick(a);
  tick(a);
  a->setImage(strip, 0);
  EXPECT_EQ(a->getFrame(), 2);
  a->start();
  EXPECT_EQ(a->getFrame(), 0);
  a->setImage(nullptr, 0);
  delete strip;
}

TEST(IconAnimation, IntervalRules) {
  GUI_APP(app, Screen::Depth24);
  Stage stage(app);
  FXZIconAnimation* a = stage.animation;
  auto* strip = new FX::FXImage(app, nullptr, FX::IMAGE_OWNED | FX::IMAGE_KEEP, 96, 32);
  a->setInterval(0);
  EXPECT_EQ(a->getInterval(), 200);
  a->setImage(strip, 0);
  app->removeTimeout(a, FXZIconAnimation::ID_TIMER);
  // The same value again changes nothing, not even the timer.
  a->setInterval(200);
  EXPECT_FALSE(a->isTimerPending());
  // A new value re-arms at once.
  a->setInterval(50);
  EXPECT_EQ(a->getInterval(), 50);
  EXPECT_TRUE(a->isTimerPending());
  a->setImage(nullptr, 0);
  delete strip;
}

TEST(IconAnimation, HidingStopsAndParentHidingPauses) {
  GUI_APP(app, Screen::Depth24);
  Stage stage(app);
  FXZIconAnimation* a = stage.animation;
  auto* strip = new FX::FXImage(app, nullptr, FX::IMAGE_OWNED | FX::IMAGE_KEEP, 128, 32);
  a->setImage(strip, 0);
  tick(a);
  tick(a);
  ASSERT_EQ(a->getFrame(), 2);

  // The parent composite hidden: paused, still running, same frame after.
  stage.frame->hide();
  EXPECT_FALSE(a->isTimerPending());
  EXPECT_TRUE(a->isRunning());
  stage.frame->show();
  EXPECT_TRUE(a->isTimerPending());
  EXPECT_EQ(a->getFrame(), 2);

  // The animation itself hidden: stopped; showing does not start it again.
  a->hide();
  EXPECT_FALSE(a->isTimerPending());
  EXPECT_FALSE(a->isRunning());
  a->show();
  EXPECT_FALSE(a->isTimerPending());
  a->start();
  EXPECT_TRUE(a->isTimerPending());
  EXPECT_EQ(a->getFrame(), 0);
  a->setImage(nullptr, 0);
  delete strip;
}

TEST(IconAnimation, OwnedStripIsDeletedWhenReplacedAndAtTheEnd) {
  GUI_APP(app, Screen::Depth24);
  int deleted = 0;
  {
    Stage stage(app, FXZIconAnimation::ICONANIMATION_OWNSTRIP);
    stage.animation->setImage(new CountedStrip(app, 64, 32, &deleted), 0);
    stage.animation->setImage(new CountedStrip(app, 64, 32, &deleted), 0);
    EXPECT_EQ(deleted, 1);
  }
  EXPECT_EQ(deleted, 2);
  {
    Stage stage(app);
    CountedStrip kept(app, 64, 32, &deleted);
    stage.animation->setImage(&kept, 0);
    stage.animation->setImage(nullptr, 0);
    EXPECT_EQ(deleted, 2);
  }
}

TEST(IconAnimation, PaintsTheCurrentFrame) {
  GUI_APP(app, Screen::Depth24);
  Stage stage(app);
  // Three opaque frames: red, green, blue.
  const FX::FXColor colours[3] = {FXRGB(220, 0, 0), FXRGB(0, 200, 0), FXRGB(0, 0, 230)};
  auto* strip = new FX::FXImage(app, nullptr, FX::IMAGE_OWNED | FX::IMAGE_KEEP | IMAGE_ALPHA, 48, 16);
  for (FXint y = 0; y < 16; ++y)
    for (FXint x = 0; x < 48; ++x) strip->setPixel(x, y, colours[x / 16]);
  FXZIconAnimation* a = stage.animation;
  a->setImage(strip, 0);
  // Only the ticks below move it: its own timer does not come due while
  // the test runs, however slow the machine.
  a->setInterval(3600 * 1000);
  a->recalc();
  stage.main->layout();
  stage.frame->layout();
  testgui::pump(app);
  ASSERT_EQ(a->getWidth(), 16);
  ASSERT_EQ(a->getHeight(), 16);
  EXPECT_EQ(testgui::pixel(a, 8, 8), colours[0]);
  tick(a);
  tick(a);
  testgui::pump(app);
  EXPECT_EQ(testgui::pixel(a, 8, 8), colours[2]);
  a->setImage(nullptr, 0);
  delete strip;
}

// The strip the program carries, drawn at build time, holds the pixels the
// drawing gives, as an alpha image kept on the client.
TEST(IconAnimation, BuiltInStripHoldsTheDrawnPixels) {
  GUI_APP(app, Screen::Depth24);
  std::unique_ptr<FX::FXImage> strip(makeBusyAnimationStrip(app));
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(strip->getData(), nullptr);
  EXPECT_EQ(strip->getWidth(), busyAnimationFrames * busyAnimationFrameSize);
  EXPECT_EQ(strip->getHeight(), busyAnimationFrameSize);
  EXPECT_NE(strip->getOptions() & IMAGE_ALPHA, 0u);
  const std::vector<FX::FXColor> drawn = makeBusyAnimationPixels();
  EXPECT_EQ(std::vector<FX::FXColor>(strip->getData(), strip->getData() + drawn.size()), drawn);
}
