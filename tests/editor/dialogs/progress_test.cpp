// The block operations' progress dialog: no dialog below 100 units, one bar
// step per hundredth of the work with the sectors left (each step a batch
// of sectors crossed), Cancel (the button,
// Escape, the close box) setting the caller's flag while the dialog stays,
// other windows kept from input meanwhile (the close box of the window it
// belongs to counting as Cancel, the others' waiting), and that owner.
#include "editor/core/block_progress.h"
#include "editor/core/core_user.h"
#include "editor/dialogs/qv_dialog_user.h"
#include "editor/dialogs/qv_progress.h"
#include "platform/look/FXButton.h"
#include "platform/support/gui_harness.h"

#include <memory>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

using testgui::Screen;

namespace {

FXuint barOf(qv_progress* dialog) { return dialog->getProgressBar()->getProgress(); }

// A main window that counts the close requests it gets and stays.
class counting_window : public FX::FXMainWindow {
  FXDECLARE(counting_window)
 public:
  explicit counting_window(FX::FXApp* app)
      : FX::FXMainWindow(app, "main", nullptr, nullptr, FX::DECOR_ALL, 20, 20, 300, 200) {}
  long onClose(FX::FXObject*, FX::FXSelector, void*) {
    ++closes;
    return 1;
  }
  int closes = 0;

 protected:
  counting_window() = default;
};

FXDEFMAP(counting_window) counting_windowMap[] = {
    FXMAPFUNC(FX::SEL_CLOSE, 0, counting_window::onClose),
};
FXIMPLEMENT(counting_window, FX::FXMainWindow, counting_windowMap, ARRAYNUMBER(counting_windowMap))

std::string textOf(qv_progress* dialog) {
  std::string out;
  dialog->getText().toUTF8String(out);
  return out;
}

// The program's dialogs installed as the user of the editor's core while a
// test runs, as the application installs them.
class installed_dialog {
 private:
  qv_dialog_user user_;
  qv_core_user_install installed_{&user_};
};

}  // namespace

TEST(Progress, NoDialogBelowAHundredUnits) {
  GUI_APP(app, Screen::Depth24);
  installed_dialog display;
  bool cancel = false;
  {
    qv_progress_run run(FXString(u"Filling"), 99, &cancel);
    EXPECT_FALSE(run.shown());
    EXPECT_EQ(run.step(), 0u);
    EXPECT_EQ(qv_currentProgress(), nullptr);
    for (uint64_t i = 1; i <= 99; ++i) run.advance(i);
    EXPECT_EQ(qv_currentProgress(), nullptr);
  }
  EXPECT_FALSE(cancel);
}

TEST(Progress, TheBarStepsOncePerHundredthWithTheSectorsLeft) {
  GUI_APP(app, Screen::Depth24);
  installed_dialog display;
  bool cancel = false;
  {
    qv_progress_run run(FXString(u"Filling"), 100, &cancel);
    qv_progress* dialog = qv_currentProgress();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->shown());
    EXPECT_EQ(dialog->getWidth(), qv_progress::Width);
    EXPECT_EQ(textOf(dialog), "100 sectors left");
    // One sector, one step.
    run.advance(1);
    EXPECT_EQ(barOf(dialog), 1u);
    EXPECT_EQ(textOf(dialog), "99 sectors left");
    for (uint64_t i = 2; i <= 100; ++i) run.advance(i);
    EXPECT_EQ(barOf(dialog), 100u);
    EXPECT_EQ(textOf(dialog), "0 sectors left");
  }
  EXPECT_EQ(qv_currentProgress(), nullptr) << "the dialog goes with the operation";

  qv_progress_run run(FXString(u"Searching"), 250, &cancel, false);
  qv_progress* dialog = qv_currentProgress();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(run.step(), 2u);
  run.advance(1);
  EXPECT_EQ(barOf(dialog), 0u);
  run.advance(2);
  EXPECT_EQ(barOf(dialog), 1u);
  EXPECT_EQ(textOf(dialog), "") << "search shows the sectors left itself";
  qv_setProgressText(1000);
  EXPECT_EQ(textOf(dialog), "1,000 sectors left");
}

// An operation that tells its progress once for a batch of sectors: the bar
// takes each step the batch crossed, and shows the sectors left at the
// last of them.
TEST(Progress, ABatchTakesEveryStepItCrossed) {
  GUI_APP(app, Screen::Depth24);
  installed_dialog display;
  bool cancel = false;
  qv_progress_run run(FXString(u"Pasting"), 1000, &cancel);
  qv_progress* dialog = qv_currentProgress();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(run.step(), 10u);
  run.advance(35);
  EXPECT_EQ(barOf(dialog), 3u);
  EXPECT_EQ(textOf(dialog), "970 sectors left");
  run.advance(39);
  EXPECT_EQ(barOf(dialog), 3u);
  run.advance(40);
  EXPECT_EQ(barOf(dialog), 4u);
  run.advance(1000);
  EXPECT_EQ(barOf(dialog), 100u);
  EXPECT_EQ(textOf(dialog), "0 sectors left");
}

TEST(Progress, CancelSetsTheFlagAndTheDialogStays) {
  GUI_APP(app, Screen::Depth24);
  bool cancel = false;
  qv_beginProgress(nullptr, FXString(u"Copying"), &cancel);
  qv_progress* dialog = qv_currentProgress();
  ASSERT_NE(dialog, nullptr);
  FXButton* button = dialog->getCancelButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->getParent(), dialog->getContent());
  testgui::pump(app);
  ASSERT_TRUE(testgui::click(app, button, button->getWidth() / 2, button->getHeight() / 2));
  EXPECT_TRUE(cancel);
  EXPECT_EQ(qv_currentProgress(), dialog);
  EXPECT_TRUE(dialog->shown());
  // The close box and Escape say the same.
  cancel = false;
  dialog->handle(dialog, FXSEL(FX::SEL_CLOSE, 0), nullptr);
  EXPECT_TRUE(cancel);
  cancel = false;
  FX::FXEvent escape{};
  escape.type = FX::SEL_KEYPRESS;
  escape.code = FX::KEY_Escape;
  dialog->handle(dialog, FXSEL(FX::SEL_KEYPRESS, 0), &escape);
  EXPECT_TRUE(cancel);
  EXPECT_TRUE(dialog->shown());
  qv_endProgress();
  EXPECT_EQ(qv_currentProgress(), nullptr);
}

TEST(Progress, OtherWindowsTakeNoInputWhileItIsShown) {
  GUI_APP(app, Screen::Depth24);
  auto* main = new FX::FXMainWindow(app, "main", nullptr, nullptr, FX::DECOR_ALL, 20, 20, 300, 200);
  main->create();
  main->show();
  testgui::pump(app);
  bool cancel = false;
  qv_beginProgress(main, FXString(u"Reading"), &cancel);
  qv_progress* dialog = qv_currentProgress();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->getOwner(), main);
  EXPECT_EQ(app->getModalWindow(), dialog);
  EXPECT_TRUE(app->isInputBlocked(main));
  EXPECT_FALSE(app->isInputBlocked(dialog));
  qv_stepProgress();
  EXPECT_EQ(barOf(dialog), 1u);
  qv_endProgress();
  EXPECT_FALSE(app->isInputBlocked(main));
  EXPECT_NE(app->getModalWindow(), dialog);
  // Steps and texts without a dialog do nothing.
  qv_stepProgress();
  qv_setProgressText(5);
  qv_endProgress();
  delete main;
}

// The close box of the window the operation runs for counts as its Cancel
// and never reaches the window; another window's close box waits until the
// operation ends and reaches no window meanwhile, so that closing a window
// that has nothing to do with it never cuts it short.  Neither reaches its
// window from the events still waiting when the dialog goes, while the
// operation's command still runs.  Afterwards both windows take them again.
TEST(Progress, OnlyTheRunningWindowsCloseRequestCountsAsItsCancel) {
  GUI_APP(app, Screen::Depth24);
  auto* main = new counting_window(app);
  auto* other = new counting_window(app);
  main->create();
  other->create();
  main->show();
  other->show();
  testgui::pump(app);
  bool cancel = false;
  qv_beginProgress(main, FXString(u"Filling"), &cancel);
  ASSERT_NE(qv_currentProgress(), nullptr);
  ASSERT_TRUE(app->isInputBlocked(other));
  testgui::requestClose(other);
  // The events as the operation's steps let them run.
  testgui::pump(app);
  EXPECT_FALSE(cancel) << "another window's close is not the operation's Cancel";
  EXPECT_EQ(other->closes, 0);
  testgui::requestClose(main);
  testgui::pump(app);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(main->closes, 0);
  EXPECT_NE(qv_currentProgress(), nullptr) << "the dialog stays until the operation ends it";

  testgui::requestClose(main);
  testgui::requestClose(other);
  qv_endProgress();
  EXPECT_EQ(main->closes, 0);
  EXPECT_EQ(other->closes, 0);
  EXPECT_FALSE(app->isInputBlocked(main));
  EXPECT_FALSE(app->isInputBlocked(other));

  testgui::requestClose(main);
  testgui::requestClose(other);
  testgui::pump(app);
  EXPECT_EQ(main->closes, 1);
  EXPECT_EQ(other->closes, 1);
  delete other;
  delete main;
}
