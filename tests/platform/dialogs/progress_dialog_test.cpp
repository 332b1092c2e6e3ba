// The progress dialog (grows, never shrinks by itself, cannot be closed
// from the title bar, keeps its strips) and the splash drawn over its
// background image.
#include "platform/dialogs/FXZIconAnimation.h"
#include "platform/dialogs/FXZProgressDialog.h"
#include "platform/dialogs/FXZSplashDialog.h"
#include "platform/support/gui_harness.h"

#include <fx.h>
#include <gtest/gtest.h>

namespace {

// An image that counts its own destruction through an int owned by the test, so the tests can see
// which strips the dialog deleted.
class CountedStrip : public FX::FXImage {
 public:
  CountedStrip(FX::FXApp* app, FXint w, FXint h, int* deleted)
      : FX::FXImage(app, nullptr, FX::IMAGE_OWNED | FX::IMAGE_KEEP, w, h), deleted(deleted) {}
  ~CountedStrip() override { ++*deleted; }

 private:
  // Points at the test's counter, which must outlive every strip made with it.
  int* deleted;
};

// Turns a UTF-16 literal into an FXString for the dialog calls.
FXString text(const char16_t* s) { return FXString(s); }

}  // namespace

// The height follows the text upward and then holds: shorter text and a hidden bar both leave it.
// The width stays at the 250 given to the constructor.
TEST(ProgressDialog, GrowsForLongerTextAndTheBarButNeverShrinks) {
  GUI_APP(app, testgui::Screen::Depth24);
  auto* dialog = new FXZProgressDialog(app, text(u"Working"), FX::DECOR_TITLE | FX::DECOR_BORDER, 0, 0, 250, 0);
  dialog->create();
  dialog->setText(text(u"Short."));
  const FXint oneLine = dialog->getHeight();
  EXPECT_GT(oneLine, 0);
  dialog->setText(
      text(u"A much longer text that cannot fit on one line of a dialog this narrow, so that "
           u"the label wraps it over several lines at the break opportunities."));
  const FXint wrapped = dialog->getHeight();
  EXPECT_GT(wrapped, oneLine);
  EXPECT_EQ(dialog->getWidth(), 250);
  // Laid out, the label has room for every line of its wrapped text.
  dialog->layout();
  // Walks down the first-child chain, laying out each level, so the nested label has its final
  // size before it is measured.
  for (FX::FXWindow* w = dialog->getContent(); w; w = w->getFirst()) w->layout();
  FXZProgressLabel* label = dialog->getLabel();
  EXPECT_GE(label->getHeight(), label->getHeightForWidth(label->getWidth()));
  // At a width of 10000 the text fits on one line. A height above twice that one-line height means
  // the label holds at least three lines.
  EXPECT_GT(label->getHeight(), 2 * label->getHeightForWidth(10000));
  dialog->setText(text(u"Short again."));
  EXPECT_EQ(dialog->getHeight(), wrapped);
  dialog->setProgress(30);
  EXPECT_TRUE(dialog->getProgressBar()->shown());
  EXPECT_EQ(dialog->getProgressBar()->getProgress(), 30u);
  const FXint withBar = dialog->getHeight();
  EXPECT_GE(withBar, wrapped);
  dialog->hideProgress();
  EXPECT_FALSE(dialog->getProgressBar()->shown());
  EXPECT_EQ(dialog->getHeight(), withBar);
  delete dialog;
}

// Starts from single-line text, so the growth seen comes from the bar alone and not from wrapping.
TEST(ProgressDialog, BarMakesAOneLineDialogTaller) {
  GUI_APP(app, testgui::Screen::Depth24);
  auto* dialog = new FXZProgressDialog(app, text(u"Working"), FX::DECOR_TITLE | FX::DECOR_BORDER, 0, 0, 250, 0);
  dialog->create();
  dialog->setText(text(u"One line."));
  const FXint before = dialog->getHeight();
  dialog->setProgress(10);
  // The bar is 20 pixels high with its padding, below the text.
  EXPECT_GE(dialog->getHeight(), before + 20);
  delete dialog;
}

namespace {

// handled is the value the dialog's SEL_CLOSE handler must return: 1 when the close box is in the
// decorations, 0 when it is not.
struct CloseCase {
  const char* name;
  FXuint decorations;
  long handled;
};

class ProgressDialogClose : public ::testing::TestWithParam<CloseCase> {};

}  // namespace

TEST_P(ProgressDialogClose, CloseRequestIsIgnored) {
  GUI_APP(app, testgui::Screen::Depth24);
  const CloseCase& c = GetParam();
  auto* dialog = new FXZProgressDialog(app, text(u"Working"), c.decorations, 0, 0, 250, 0);
  dialog->create();
  dialog->show(FX::PLACEMENT_SCREEN);
  testgui::pump(app);
  // The handler is called directly, and its return value is compared before any close request goes
  // through the event loop.
  EXPECT_EQ(dialog->handle(nullptr, FXSEL(FX::SEL_CLOSE, 0), nullptr), c.handled);
  testgui::requestClose(dialog);
  testgui::pump(app);
  // Still there and shown (the toolkit would have hidden or deleted it).
  EXPECT_TRUE(dialog->shown());
  EXPECT_NE(app->findWindowWithId(dialog->id()), nullptr);
  delete dialog;
}

// The last argument names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(Decorations, ProgressDialogClose,
                         ::testing::Values(CloseCase{"WithCloseBox",
                                                     FX::DECOR_TITLE | FX::DECOR_BORDER | FX::DECOR_CLOSE, 1},
                                           CloseCase{"WithoutCloseBox", FX::DECOR_TITLE | FX::DECOR_BORDER, 0}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// Before create the animation is hidden and has no image. create makes a 384 × 32 strip of 12
// frames, which is 384 / 12 = 32 pixels per frame, and attaches it.
TEST(ProgressDialog, DefaultAnimationComesWithCreate) {
  GUI_APP(app, testgui::Screen::Depth24);
  auto* dialog = new FXZProgressDialog(app, text(u"Working"));
  FXZIconAnimation* animation = dialog->getAnimation();
  EXPECT_FALSE(animation->shown());
  dialog->create();
  ASSERT_NE(dialog->getDefaultStrip(), nullptr);
  EXPECT_EQ(animation->getImage(), dialog->getDefaultStrip());
  EXPECT_TRUE(animation->shown());
  EXPECT_EQ(animation->getFrameCount(), 12);
  EXPECT_EQ(dialog->getDefaultStrip()->getWidth(), 384);
  EXPECT_EQ(dialog->getDefaultStrip()->getHeight(), 32);
  // Asking for the default again changes nothing.
  animation->handle(nullptr, FXSEL(FX::SEL_TIMEOUT, FXZIconAnimation::ID_TIMER), nullptr);
  dialog->setAnimation(nullptr, 0, 0);
  EXPECT_EQ(animation->getFrame(), 1);
  delete dialog;
}

namespace {

// Running totals of deleted CountedStrips at three points. The default strip is no CountedStrip
// and is never counted.
struct OwnershipCase {
  const char* name;
  FXuint opts;
  int deletedWhenReplaced;  // after the first strip gave way to the second
  int deletedByDefault;     // after the second gave way to the default strip
  int deletedAtTheEnd;      // after the dialog went with the third
};

class ProgressDialogStrips : public ::testing::TestWithParam<OwnershipCase> {};

}  // namespace

// A frame count of 0 is worked out from the strip. The 64 × 32 strip gives 2, which matches square
// frames of the strip's height. An explicit count and interval, such as 3 and 70, are used as
// given.
TEST_P(ProgressDialogStrips, StripsGivenAreKeptOrDeletedByTheOption) {
  GUI_APP(app, testgui::Screen::Depth24);
  const OwnershipCase& c = GetParam();
  int deleted = 0;
  auto* first = new CountedStrip(app, 64, 32, &deleted);
  auto* second = new CountedStrip(app, 96, 32, &deleted);
  auto* third = new CountedStrip(app, 32, 32, &deleted);
  auto* dialog = new FXZProgressDialog(app, text(u"Working"), FX::DECOR_TITLE | c.opts);
  dialog->create();
  FX::FXImage* defaultStrip = dialog->getDefaultStrip();
  dialog->setAnimation(first, 0, 0);
  EXPECT_EQ(dialog->getAnimation()->getImage(), first);
  EXPECT_EQ(dialog->getAnimation()->getFrameCount(), 2);
  dialog->setAnimation(second, 3, 70);
  EXPECT_EQ(dialog->getAnimation()->getFrameCount(), 3);
  EXPECT_EQ(dialog->getAnimation()->getInterval(), 70);
  // With PROGRESSDIALOG_OWNSTRIPS the first strip is deleted when the second replaces it, giving
  // 1. Without the option nothing is deleted.
  EXPECT_EQ(deleted, c.deletedWhenReplaced);
  // Back to the default: the dialog's own strip, which it keeps.
  dialog->setAnimation(nullptr, 0, 0);
  EXPECT_EQ(dialog->getAnimation()->getImage(), defaultStrip);
  // An owning dialog also deletes the second strip when it falls back to its own default, giving
  // 2. The default itself survives, since getImage still returns it.
  EXPECT_EQ(deleted, c.deletedByDefault);
  dialog->setAnimation(third, 0, 0);
  delete dialog;
  // Deleting the owning dialog takes the third strip with it, giving 3.
  EXPECT_EQ(deleted, c.deletedAtTheEnd);
  // When the dialog does not own the strips, the test frees all three itself, after the dialog is
  // gone.
  if (!(c.opts & FXZProgressDialog::PROGRESSDIALOG_OWNSTRIPS)) {
    delete first;
    delete second;
    delete third;
  }
}

INSTANTIATE_TEST_SUITE_P(Options, ProgressDialogStrips,
                         ::testing::Values(OwnershipCase{"OwnsStrips", FXZProgressDialog::PROGRESSDIALOG_OWNSTRIPS, 1,
                                                         2, 3},
                                           OwnershipCase{"KeepsThemForTheCaller", 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<OwnershipCase>& info) { return info.param.name; });

// The splash takes its default size from the 300 × 180 background, has no animation of its own,
// and, with SPLASH_OWNSBACKGROUND, releases the image on destroy, so getBackground returns null
// afterwards.
TEST(SplashDialog, DrawsItsImageWithTheContentAtTheBottom) {
  GUI_APP(app, testgui::Screen::Depth24);
  const FX::FXColor backgroundColour = FXRGB(30, 90, 160);
  auto* background = new FX::FXImage(app, nullptr, FX::IMAGE_OWNED | FX::IMAGE_KEEP, 300, 180);
  // A single solid colour, so any pixel that differs from it must have been painted over the
  // image.
  for (FXint y = 0; y < 180; ++y)
    for (FXint x = 0; x < 300; ++x) background->setPixel(x, y, backgroundColour);
  auto* splash = new FXZSplashDialog(app, text(u"Starting"), background, FXZSplashDialog::SPLASH_OWNSBACKGROUND);
  EXPECT_EQ(splash->getDefaultWidth(), 300);
  EXPECT_EQ(splash->getDefaultHeight(), 180);
  splash->create();
  // No default animation of its own.
  EXPECT_EQ(splash->getAnimation()->getImage(), nullptr);
  splash->setText(text(u"Loading"));
  splash->setProgress(50);
  splash->resize(300, 180);
  splash->show(FX::PLACEMENT_SCREEN);
  testgui::pump(app);
  FX::FXWindow* content = splash->getContent();
  // The content is flush with the bottom edge and spans the full width, but begins below the top,
  // leaving the upper part of the image uncovered.
  EXPECT_EQ(content->getY() + content->getHeight(), splash->getHeight());
  EXPECT_EQ(content->getWidth(), splash->getWidth());
  EXPECT_LT(content->getY(), splash->getHeight());
  EXPECT_GT(content->getY(), 0);
  // The children have no windows of their own: the dialog lays them out
  // and paints them over its image.
  EXPECT_EQ(splash->getLabel()->id(), 0u);
  // The label fills the width less 10 pixels on each side: 300 − 20 = 280.
  EXPECT_EQ(splash->getLabel()->getWidth(), 300 - 2 * 10);
  // (5, 5) lies above the content, so the screen shows the image itself there.
  EXPECT_EQ(testgui::pixel(splash, 5, 5), backgroundColour);
  FX::FXWindow* bar = splash->getProgressBar();
  // The bar's centre is moved into splash coordinates by adding each window's offset on the way up
  // the parent chain until the splash is reached.
  FXint barX = bar->getWidth() / 2, barY = bar->getHeight() / 2;
  for (FX::FXWindow* w = bar; w != splash; w = w->getParent()) {
    barX += w->getX();
    barY += w->getY();
  }
  EXPECT_NE(testgui::pixel(splash, barX, barY), backgroundColour);
  splash->destroy();
  EXPECT_EQ(splash->getBackground(), nullptr);
  delete splash;
}
