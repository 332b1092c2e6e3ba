// Busy sections: the dialog made modal at the first begin and shown at the
// first update, the nesting of begin and end, and what an update sets.
#include "own_app.h"
#include "platform/dialogs/FXZIconAnimation.h"
#include "platform/dialogs/FXZProgressDialog.h"
#include "platform/dialogs/FXZSplashDialog.h"
#include "platform/fxstring_convert.h"
#include "platform/resources/message_catalog.h"
#include "platform/resources/resource_store.h"
#include "platform/support/gui_harness.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Counts SEL_COMMAND messages with id 1, which is the selector the buttons below send to it.
class Clicks : public FX::FXObject {
  FXDECLARE(Clicks)
 public:
  long onCommand(FX::FXObject*, FX::FXSelector, void*) {
    ++count;
    return 1;
  }
  int count = 0;
};

FXDEFMAP(Clicks) ClicksMap[] = {FXMAPFUNC(FX::SEL_COMMAND, 1, Clicks::onCommand)};
FXIMPLEMENT(Clicks, FX::FXObject, ClicksMap, ARRAYNUMBER(ClicksMap))

bool viewable(FX::FXWindow* w) {
  // A window with no id has not been created and cannot be mapped.
  if (!w || !w->id()) return false;
  Display* d = static_cast<Display*>(w->getApp()->getDisplay());
  XWindowAttributes attributes{};
  // XSync makes the server process pending map and unmap requests before their state is queried.
  // IsViewable also requires every ancestor to be mapped.
  XSync(d, False);
  return XGetWindowAttributes(d, static_cast<Window>(w->id()), &attributes) && attributes.map_state == IsViewable;
}

// Every section still open is closed, whatever a failed test left.
struct BusyReset {
  OwnTestApp* app;
  // endBusy(0) closes the innermost section, so this loop runs until the level reaches zero.
  ~BusyReset() {
    while (app->getBusyLevel() > 0) app->endBusy(0);
  }
};

}  // namespace

TEST(Busy, DialogStaysHiddenUntilTheFirstUpdateAndKeepsInputFromOtherWindows) {
  OWN_APP(app);
  BusyReset reset{app};
  Clicks clicks;
  auto* main = new FX::FXMainWindow(app, "main", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 120);
  auto* button = new FX::FXButton(
      main, "Press", nullptr, &clicks, 1,
      FXuint(FX::BUTTON_NORMAL) | FX::LAYOUT_FIX_X | FX::LAYOUT_FIX_Y | FX::LAYOUT_FIX_WIDTH | FX::LAYOUT_FIX_HEIGHT,
      10, 10, 100, 40);
  // A window that is not the dialog's owner, whichever window that is.
  Clicks otherClicks;
  auto* other = new FX::FXMainWindow(app, "other", nullptr, nullptr, FX::DECOR_ALL, 300, 0, 200, 120);
  auto* otherButton = new FX::FXButton(
      other, "Other", nullptr, &otherClicks, 1,
      FXuint(FX::BUTTON_NORMAL) | FX::LAYOUT_FIX_X | FX::LAYOUT_FIX_Y | FX::LAYOUT_FIX_WIDTH | FX::LAYOUT_FIX_HEIGHT,
      10, 10, 100, 40);
  other->create();
  other->show(FX::PLACEMENT_DEFAULT);
  main->create();
  main->show(FX::PLACEMENT_SCREEN);
  testgui::pump(app);
  // A server without simulated input makes the click fail. The windows are deleted first so that
  // skipping leaves none behind.
  if (!testgui::click(app, button, 50, 20)) {
    delete main;
    delete other;
    GUI_SKIP_OR_FAIL("no simulated input on this server");
  }
  ASSERT_EQ(clicks.count, 1);

  const FXint level = app->beginBusy();
  // The first begin opens level 1.
  EXPECT_EQ(level, 1);
  FXZProgressDialog* dialog = app->getBusyDialog();
  ASSERT_NE(dialog, nullptr);
  testgui::pump(app);
  EXPECT_FALSE(dialog->shown());
  EXPECT_FALSE(viewable(dialog));
  // The dialog is still hidden, yet the click on main is swallowed: input is shut out from the
  // first begin on, not from the first update.
  testgui::click(app, button, 50, 20);
  EXPECT_EQ(clicks.count, 1) << "the main window took input during a busy section";
  testgui::click(app, otherButton, 50, 20);
  EXPECT_EQ(otherClicks.count, 0) << "another window took input during a busy section";

  FXZBusyInfo info;
  info.flags = FXZBusyInfo::BUSY_TEXT;
  info.text = FXString(u"Reading the disks");
  // Only BUSY_TEXT is set, and this first update shows the dialog.
  app->updateBusy(info);
  testgui::pump(app);
  EXPECT_TRUE(dialog->shown());
  EXPECT_TRUE(viewable(dialog));
  EXPECT_EQ(dialog->getText(), FXString(u"Reading the disks"));
  testgui::click(app, button, 50, 20);
  EXPECT_EQ(clicks.count, 1);

  // Ending level 1 closes the outermost section. The dialog goes away and both windows take input
  // again.
  app->endBusy(level);
  EXPECT_EQ(app->getBusyDialog(), nullptr);
  testgui::pump(app);
  testgui::click(app, button, 50, 20);
  EXPECT_EQ(clicks.count, 2);
  testgui::click(app, otherButton, 50, 20);
  EXPECT_EQ(otherClicks.count, 1);
  delete main;
  delete other;
}

namespace {

// One step of a nesting run: 'b' begins a section, a number n ends level n
// (0: the innermost); then the level and whether a dialog exists.
struct Step {
  // Values: -1 begins a section, 0 ends the innermost one, and n of 1 or more ends level n
  // together with every section inside it.
  int end;  // -1 begin
  FXint level;
  bool dialog;
};
constexpr int Begin = -1;

struct NestingCase {
  const char* name;
  std::vector<Step> steps;
};

class BusyNesting : public ::testing::TestWithParam<NestingCase> {};

}  // namespace

TEST_P(BusyNesting, LevelsAndDialog) {
  OWN_APP(app);
  BusyReset reset{app};
  ASSERT_EQ(app->getBusyLevel(), 0);
  FXZProgressDialog* first = nullptr;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    if (step.end == Begin) {
      EXPECT_EQ(app->beginBusy(), step.level) << "step " << index;
    } else {
      app->endBusy(step.end);
    }
    EXPECT_EQ(app->getBusyLevel(), step.level) << "step " << index;
    EXPECT_EQ(app->getBusyDialog() != nullptr, step.dialog) << "step " << index;
    if (step.end == Begin && step.level > 1) {
      // Deeper levels reuse the dialog made when level 1 began.
      EXPECT_EQ(app->getBusyDialog(), first) << "one dialog for all levels";
    }
    // first is recorded again at every new level 1, since a run can close everything and open a
    // fresh section.
    if (step.level == 1 && step.end == Begin) first = app->getBusyDialog();
    ++index;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sections, BusyNesting,
    ::testing::Values(
        NestingCase{"InnerEndKeepsTheDialog", {{Begin, 1, true}, {Begin, 2, true}, {0, 1, true}, {1, 0, false}}},
        NestingCase{"OuterEndClosesEverySectionInside", {{Begin, 1, true}, {Begin, 2, true}, {1, 0, false}}},
        NestingCase{"EndWithoutASectionStaysAtZero", {{0, 0, false}, {Begin, 1, true}, {0, 0, false}, {0, 0, false}}},
        // A level above the current one closes nothing that is open.
        NestingCase{"LevelAboveTheCurrentOne", {{Begin, 1, true}, {5, 1, true}, {0, 0, false}}},
        // An inner end that comes after its outer end leaves the count
        // right, so that the next section shows a dialog again.
        NestingCase{
            "LateInnerEnd",
            {{Begin, 1, true}, {Begin, 2, true}, {1, 0, false}, {2, 0, false}, {Begin, 1, true}, {0, 0, false}}},
        NestingCase{"NegativeLevelIsIgnored", {{Begin, 1, true}, {-3, 1, true}, {1, 0, false}}}),
    [](const ::testing::TestParamInfo<NestingCase>& info) { return info.param.name; });

namespace {

struct UpdateCase {
  const char* name;
  FXuint flags;
  bool barShown;
  // Checked only when barShown is true.
  FXuint barValue;  // when shown
  bool iconSet;
  bool customStrip;  // the animation plays the strip given
};

class BusyUpdate : public ::testing::TestWithParam<UpdateCase> {};

}  // namespace

TEST_P(BusyUpdate, SetsWhatTheFlagsSay) {
  OWN_APP(app);
  BusyReset reset{app};
  const UpdateCase& c = GetParam();
  const FXint level = app->beginBusy();
  FXZProgressDialog* dialog = app->getBusyDialog();
  ASSERT_NE(dialog, nullptr);

  // A bar at 40 first, to see what each update leaves of it.
  FXZBusyInfo before;
  before.flags = FXZBusyInfo::BUSY_PROGRESS;
  // The 40 here differs from the 75 used later. A KEEPBAR case that still reads 40 therefore shows
  // the bar was left alone.
  before.progress = 40;
  app->updateBusy(before);
  ASSERT_TRUE(dialog->getProgressBar()->shown());
  // The dialog's own strip is read before the update, so the case can tell whether the custom
  // strip replaced it.
  FX::FXImage* defaultStrip = dialog->getAnimation()->getImage();
  ASSERT_NE(defaultStrip, nullptr);

  // A stack icon created for real. It must be detached from the dialog before the test returns,
  // and setIcon(nullptr) at the end does that.
  FX::FXIcon icon(app, nullptr, 0, FX::IMAGE_OWNED, 16, 16);
  icon.create();
  // The strip is on the heap because the dialog takes ownership once an animation uses it. A case
  // that does not hand it over deletes it itself.
  auto* strip = new FX::FXImage(app, nullptr, FX::IMAGE_OWNED | FX::IMAGE_KEEP, 64, 16);  // owned by the dialog
  FXZBusyInfo info;
  info.flags = c.flags;
  info.progress = 75;
  info.icon = &icon;
  info.strip = strip;
  info.frames = 4;
  info.interval = 50;
  app->updateBusy(info);

  // Even the update with no flags shows the dialog.
  EXPECT_TRUE(dialog->shown()) << "every update shows the dialog";
  EXPECT_EQ(dialog->getProgressBar()->shown(), c.barShown);
  if (c.barShown) {
    EXPECT_EQ(dialog->getProgressBar()->getProgress(), c.barValue);
  }
  EXPECT_EQ(dialog->getIcon() == &icon, c.iconSet);
  FXZIconAnimation* animation = dialog->getAnimation();
  if (c.customStrip) {
    EXPECT_EQ(animation->getImage(), strip);
    EXPECT_EQ(animation->getFrameCount(), 4);
    EXPECT_EQ(animation->getInterval(), 50);
  } else {
    EXPECT_EQ(animation->getImage(), defaultStrip);
    delete strip;
  }
  dialog->setIcon(nullptr);
  app->endBusy(level);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, BusyUpdate,
    ::testing::Values(UpdateCase{"NoFlagsHidesTheBar", 0, false, 0, false, false},
                      UpdateCase{"ProgressShowsTheBar", FXZBusyInfo::BUSY_PROGRESS, true, 75, false, false},
                      UpdateCase{"KeepBarLeavesIt", FXZBusyInfo::BUSY_KEEPBAR, true, 40, false, false},
                      UpdateCase{"IconWinsOverAnimation",
                                 FXZBusyInfo::BUSY_ICON | FXZBusyInfo::BUSY_ANIMATION | FXZBusyInfo::BUSY_KEEPBAR, true,
                                 40, true, false},
                      UpdateCase{"AnimationWithFramesAndInterval",
                                 FXZBusyInfo::BUSY_ANIMATION | FXZBusyInfo::BUSY_FRAMES | FXZBusyInfo::BUSY_INTERVAL,
                                 false, 0, false, true}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return info.param.name; });

TEST(Busy, AnimationWithoutFramesOrIntervalUsesTheDefaults) {
  OWN_APP(app);
  BusyReset reset{app};
  const FXint level = app->beginBusy();
  FXZProgressDialog* dialog = app->getBusyDialog();
  ASSERT_NE(dialog, nullptr);
  auto* strip = new FX::FXImage(app, nullptr, FX::IMAGE_OWNED | FX::IMAGE_KEEP, 96, 32);
  FXZBusyInfo info;
  info.flags = FXZBusyInfo::BUSY_ANIMATION;
  info.strip = strip;
  // These values are set but must not be used: the expected frame count is 3, not 4, and the
  // interval is the default, not 50.
  info.frames = 4;     // not valid without BUSY_FRAMES
  info.interval = 50;  // not valid without BUSY_INTERVAL
  app->updateBusy(info);
  EXPECT_EQ(dialog->getAnimation()->getFrameCount(), 3);
  EXPECT_EQ(dialog->getAnimation()->getInterval(), FXZIconAnimation::defaultInterval);
  app->endBusy(level);
}

TEST(Busy, SectionsFromAWorkerThread) {
  OWN_APP(app);
  BusyReset reset{app};
  // Static, because the worker function is a lambda without captures. The stores before the call
  // reset them in case the test runs more than once in a process.
  static std::atomic<bool> shownInside{false};
  static std::atomic<FXint> levelInside{0};
  shownInside = false;
  const FXint result = app->runInWorkerThread(
      [](FXint) -> FXint {
        OwnTestApp* a = ownapp::app();
        const FXint level = a->beginBusy();
        FXZBusyInfo info;
        info.flags = FXZBusyInfo::BUSY_TEXT | FXZBusyInfo::BUSY_PROGRESS;
        info.text = FXString(u"worker");
        info.progress = 10;
        a->updateBusy(info);
        // The level and the dialog's state are read on the GUI thread, which owns the dialog,
        // while the worker's section is still open.
        levelInside = a->runOnGuiThread([](void*) -> FXint { return ownapp::app()->getBusyLevel(); }, nullptr);
        shownInside = a->runOnGuiThread(
                          [](void*) -> FXint {
                            FXZProgressDialog* d = ownapp::app()->getBusyDialog();
                            return d && d->shown() && d->getText() == FXString(u"worker") ? 1 : 0;
                          },
                          nullptr) == 1;
        a->endBusy(level);
        return level;
      },
      0);
  // The worker returns its own level, so 1 shows that the section it opened was the outermost one.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(levelInside.load(), 1);
  EXPECT_TRUE(shownInside.load());
  EXPECT_EQ(app->getBusyDialog(), nullptr);
  EXPECT_EQ(app->getBusyLevel(), 0);
}

TEST(Busy, SplashIsChosenBeforeTheMainLoopAndFallsBackToTheProgressDialog) {
  OWN_APP(app);
  BusyReset reset{app};
  // Once marked, the main loop stays running for the rest of the process, as the next test does by
  // calling setMainLoopRunning. When the flag is already set, the splash path cannot be reached.
  if (app->isMainLoopRunning()) GTEST_SKIP() << "an earlier test of this process marked the main loop running";
  // The counters are compared as differences, because earlier tests in the process have already
  // raised them.
  const int splashes = app->splashes;
  const int progress = app->progressDialogs;
  const FXint level = app->beginBusy();
  EXPECT_EQ(app->splashes, splashes + 1);
  // The resource archive holds no splash image.
  EXPECT_EQ(app->progressDialogs, progress + 1);
  EXPECT_EQ(dynamic_cast<FXZSplashDialog*>(app->getBusyDialog()), nullptr);
  EXPECT_NE(app->getBusyDialog(), nullptr);
  app->endBusy(level);
}

TEST(Busy, ProgressDialogOnceTheMainLoopRuns) {
  OWN_APP(app);
  BusyReset reset{app};
  // This flag persists in the process, which is why the splash test skips when it runs afterwards.
  app->setMainLoopRunning();
  const int splashes = app->splashes;
  const int progress = app->progressDialogs;
  const FXint level = app->beginBusy();
  EXPECT_EQ(app->splashes, splashes);
  EXPECT_EQ(app->progressDialogs, progress + 1);
  FXZProgressDialog* dialog = app->getBusyDialog();
  ASSERT_NE(dialog, nullptr);
  // Title and border, no close box; the dialog owns the strips it is given.
  EXPECT_EQ(dialog->getDecorations() & FX::DECOR_CLOSE, 0u);
  EXPECT_NE(dialog->getDecorations() & FX::DECOR_TITLE, 0u);
  EXPECT_EQ(dialog->getWidth(), 250);
  EXPECT_STREQ(dialog->getTitle().text(), "Processing, please wait...");
  app->endBusy(level);
}

TEST(Busy, SplashWithItsImage) {
  OWN_APP(app);
  std::string pattern = (fs::temp_directory_path() / "qv-splash-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::vector<unsigned char> png = ownapp::makePng(120, 80, FXRGB(10, 20, 200));
  {
    std::ofstream out(pattern + "/splash.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  // The catalog comes from the program's own resources: loaded before the
  // store is swapped for the test's.
  initMessageCatalog();
  // Static, so that the capture-less opener lambda can reach the store on the stack.
  static resource_store* store = nullptr;
  resource_store own(fromFox((pattern + "/program").c_str()));
  store = &own;
  const resource_open_function saved = resourceOpener;
  resourceOpener = [](const char* name) { return store->open(name); };
  FXZProgressDialog* made = app->createSplash();
  // The opener is restored right after the one call that needs it. A failed ASSERT below would
  // return while resourceOpener still pointed at the stack store otherwise.
  resourceOpener = saved;
  auto* splash = dynamic_cast<FXZSplashDialog*>(made);
  ASSERT_NE(splash, nullptr);
  ASSERT_NE(splash->getBackground(), nullptr);
  // The splash takes its default size from the 120x80 image.
  EXPECT_EQ(splash->getDefaultWidth(), 120);
  EXPECT_EQ(splash->getDefaultHeight(), 80);
  // The splash has no default animation.
  splash->create();
  EXPECT_EQ(splash->getAnimation()->getImage(), nullptr);
  EXPECT_FALSE(splash->getAnimation()->shown());
  delete splash;
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
}
