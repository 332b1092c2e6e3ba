// The pending-operations dialog on the test server: the time-left texts,
// when the estimate changes, the pages, Cancel with its confirmation (No
// leaves the run alone, Yes tells the engine before the flag is set), the
// final step's timer, and setters called from another thread.
#include "browser/app/pending_step_list.h"
#include "browser/dialogs/FXZDaPendingDialog.h"
#include "browser/support/fake_engine.h"
#include "da_test_app.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXProgressBar.h"
#include "platform/resources/message_catalog.h"
#include "platform/textview/FXZTextView.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <fx.h>
#include <gtest/gtest.h>

namespace {

using daapp::utf8;

// Starting values for the fake clocks. FakeClocks puts them back at construction so each test
// begins from 1000 s and 500000 ms.
std::int64_t fakeSeconds = 1000;
std::int64_t fakeMilliseconds = 500000;
std::int64_t readFakeSeconds() { return fakeSeconds; }
std::int64_t readFakeMilliseconds() { return fakeMilliseconds; }

// The clocks are the test's while it runs.
struct FakeClocks {
  // The real clock functions are saved here and restored by the destructor, so tests that run
  // later get the real clocks back.
  FXZPendingDialog::Clock seconds = FXZPendingDialog::clockSeconds;
  FXZDaPendingDialog::ClockMs milliseconds = FXZDaPendingDialog::clockMilliseconds;
  FakeClocks() {
    fakeSeconds = 1000;
    fakeMilliseconds = 500000;
    FXZPendingDialog::clockSeconds = &readFakeSeconds;
    FXZDaPendingDialog::clockMilliseconds = &readFakeMilliseconds;
  }
  ~FakeClocks() {
    FXZPendingDialog::clockSeconds = seconds;
    FXZDaPendingDialog::clockMilliseconds = milliseconds;
  }
};

std::string labelText(FXLabel* label) { return utf8(label->getText()); }

TEST(PendingDialog, TimeLeftTexts) {
  DA_APP(app);
  // 3725 s is over an hour, so it shows hours and minutes. Exactly 3600 still shows minutes and
  // seconds, and exactly 86400 still shows hours, while 86401 gives "more than 1 day". A minute or
  // less ends with a space, 0.4 truncates to 0 sec, and 0 gives no text.
  const std::pair<double, const char*> cases[] = {
      {3725, "Estimated time left: 1 hours 2 min"},
      {125, "Estimated time left: 2 min 5 sec"},
      {86401, "Estimated time left: more than 1 day"},
      {86400, "Estimated time left: 24 hours 0 min"},
      {3600, "Estimated time left: 60 min 0 sec"},
      {60, "Estimated time left: 60 sec "},
      {0.4, "Estimated time left: 0 sec "},
      {0, ""},
  };
  for (const auto& [seconds, text] : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(utf8(FXZPendingDialog::timeLeftText(seconds)), text);
  }
}

// The application's own dialog, created and shown, and put back at the end.
struct ShownDialog {
  DaTestApp* app;
  std::unique_ptr<FXZDaPendingDialog> dialog;
  explicit ShownDialog(DaTestApp* app) : app(app) {
    // createPendingDialog returns the base type. The cast leaves a null pointer if it is some
    // other dialog, and each test asserts on that before use.
    dialog.reset(dynamic_cast<FXZDaPendingDialog*>(app->createPendingDialog()));
    if (!dialog) return;
    dialog->create();
    dialog->show(FX::PLACEMENT_SCREEN);
    // Registering the dialog routes the app's progress calls to it. The destructor body
    // unregisters it before the unique_ptr member deletes the dialog.
    app->setPendingDialog(dialog.get());
    // Pumping processes the create and show events before the test reads any widget.
    testgui::pump(app);
  }
  ~ShownDialog() { app->setPendingDialog(nullptr); }
};

// The banner's pictures come from the application's cache, and go back
// there with the dialog.
TEST(PendingDialog, HandsTheBannerAndLogoIconsBackWhenItGoes) {
  DA_APP(app);
  fake_engine engine;
  app->bannerPictures = true;
  std::unique_ptr<FXZDaPendingDialog> dialog(dynamic_cast<FXZDaPendingDialog*>(app->createPendingDialog()));
  ASSERT_TRUE(dialog);
  ASSERT_NE(dialog->getBanner(), nullptr) << "the banner with its pictures";
  dialog->create();
  testgui::pump(app);
  // Releases from creation are cleared, so only those caused by destroying the dialog are
  // compared.
  app->released.clear();
  dialog.reset();
  std::vector<FX::FXImage*> expected = {app->bannerIcon(), app->logoIcon()};
  std::vector<FX::FXImage*> released = app->released;
  // Both lists are sorted because the order of the release calls is not part of the check.
  std::sort(expected.begin(), expected.end());
  std::sort(released.begin(), released.end());
  EXPECT_EQ(released, expected);
}

TEST(PendingDialog, TheEstimateShowsAfterTwoSecondsThenWhenItDropsOrEveryTenSeconds) {
  DA_APP(app);
  fake_engine engine;
  FakeClocks clocks;
  ShownDialog shown(app);
  ASSERT_TRUE(shown.dialog);
  FXZDaPendingDialog* d = shown.dialog.get();
  EXPECT_EQ(labelText(d->getTimeLeftLabel()), "Estimated time: computing...");
  d->setOverallTotal(100);

  // One second in, the estimate is still withheld; it first appears once 2 s have passed.
  fakeSeconds = 1001;
  d->setOverallProgress(10);
  EXPECT_EQ(labelText(d->getTimeLeftLabel()), "Estimated time: computing...");
  EXPECT_EQ(d->getOverallBar()->getProgress(), 10u);

  // 20 of 100 in 2 s projects 10 s in total, leaving 8.
  fakeSeconds = 1002;  // 2 s for 20: 8 s more
  d->setOverallProgress(20);
  EXPECT_EQ(labelText(d->getTimeLeftLabel()), "Estimated time left: 8 sec ");

  // 25 in 10 s projects 40 s, leaving 30. That is higher than the 8 shown, and only 8 s have
  // passed since it was shown, so the label keeps 8.
  fakeSeconds = 1010;  // 10 s for 25: 30 s, higher, not shown yet
  d->setOverallProgress(25);
  EXPECT_EQ(labelText(d->getTimeLeftLabel()), "Estimated time left: 8 sec ");
  // The ends move the bar but not the estimate.
  d->setOverallProgress(0);
  EXPECT_EQ(d->getOverallBar()->getProgress(), 0u);
  fakeSeconds = 1030;
  d->setOverallProgress(100);
  EXPECT_EQ(d->getOverallBar()->getProgress(), 100u);
  EXPECT_EQ(labelText(d->getTimeLeftLabel()), "Estimated time left: 8 sec ");

  // 1013 is 11 s after the estimate shown at 1002, so a new one is shown even though it is not
  // lower: 50 in 13 s leaves 13.
  fakeSeconds = 1013;  // more than 10 s after the last: 13 s for 50
  d->setOverallProgress(50);
  EXPECT_EQ(labelText(d->getTimeLeftLabel()), "Estimated time left: 13 sec ");
  // 80 in 14 s projects 17.5 s, leaving 3.5. Because it is lower it shows at once, truncated to 3.
  fakeSeconds = 1014;  // 14 s for 80: 3.5 s, lower
  d->setOverallProgress(80);
  EXPECT_EQ(labelText(d->getTimeLeftLabel()), "Estimated time left: 3 sec ");
}

TEST(PendingDialog, PagesCaptionAndTheCancelableMessageThatChangesNothing) {
  DA_APP(app);
  fake_engine engine;
  ShownDialog shown(app);
  ASSERT_TRUE(shown.dialog);
  FXZDaPendingDialog* d = shown.dialog.get();
  EXPECT_EQ(d->getDefaultWidth(), FXZPendingDialog::defaultWidth);
  EXPECT_EQ(d->getDefaultHeight(), FXZPendingDialog::defaultHeight);
  EXPECT_EQ(utf8(fromFox(d->getTitle())), utf8(catalogString(1436)));
  d->setCaption(FXString(u"Locking partition F:..."));
  EXPECT_EQ(labelText(d->getCaptionLabel()), "Locking partition F:...");
  d->showCheckingPage();
  // The checking page is page 1 of the switcher, and showing it replaces the caption with its own
  // text.
  EXPECT_EQ(d->getSwitcher()->getCurrent(), 1);
  EXPECT_EQ(labelText(d->getCaptionLabel()), "Current operation progress:");
  // setCancelable(0) while the checking page is up changes neither the page nor the Cancel button.
  d->setCancelable(0);
  EXPECT_EQ(d->getSwitcher()->getCurrent(), 1);
  EXPECT_TRUE(d->getCancelButton()->isEnabled());
  d->showProgressPage();
  EXPECT_EQ(d->getSwitcher()->getCurrent(), 0);
  d->setStepTotal(8);
  d->setStepProgress(3);
  EXPECT_EQ(d->getStepBar()->getTotal(), 8u);
  EXPECT_EQ(d->getStepBar()->getProgress(), 3u);
  // A description that is no markup shows as it is.
  d->setDescription(FXString(u"Moving <b"));
  // "Moving <b" is not valid markup, so the view must start with the literal text rather than drop
  // it.
  EXPECT_EQ(utf8(d->getDescriptionView()->getText()).find("Moving <"), 0u);
}

TEST(PendingDialog, CancelAsksFirstNoLeavesTheRunAndYesTellsTheEngineFirst) {
  DA_APP(app);
  fake_engine engine;
  ShownDialog shown(app);
  ASSERT_TRUE(shown.dialog);
  FXZDaPendingDialog* d = shown.dialog.get();
  // The Cancel command goes straight to the button's target, as a click would, and the pump then
  // lets the dialog react.
  const auto cancel = [&] {
    d->getCancelButton()->getTarget()->handle(d->getCancelButton(), FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL),
                                              nullptr);
    testgui::pump(app);
  };

  cancel();
  FXZMessageBox* box = d->getConfirmation();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->shown());
  EXPECT_EQ(FXZApp::of(app)->getModalWindow(), box);
  // The confirmation box is modal and blocks input to the pending dialog while it is open.
  EXPECT_TRUE(FXZApp::of(app)->isInputBlocked(d));
  EXPECT_EQ(utf8(box->getTextView()->getText()), utf8(catalogString(153)));
  // Answering No hides the box, unblocks the dialog, sets no cancel flag and sends the engine no
  // cancel.
  daapp::press(box, MSGBOX_NO);
  testgui::pump(app);
  EXPECT_FALSE(box->shown());
  EXPECT_FALSE(d->isCancelRequested());
  EXPECT_FALSE(FXZApp::of(app)->isInputBlocked(d));
  EXPECT_EQ(engine.commands(CMD_CANCEL), 0u);

  // The log is cleared so that the front entry checked below is the first call made by the Yes
  // path.
  engine.clear_log();
  cancel();
  ASSERT_NE(d->getConfirmation(), nullptr);
  daapp::press(d->getConfirmation(), MSGBOX_YES);
  testgui::pump(app);
  EXPECT_TRUE(d->isCancelRequested());
  // The engine is told first; the final page then finds the cancel under way.
  ASSERT_EQ(engine.commands(CMD_CANCEL), 1u);
  ASSERT_FALSE(engine.calls.empty());
  EXPECT_EQ(engine.calls.front().kind, fake_call::command);
  EXPECT_EQ(engine.calls.front().id, uint32_t(CMD_CANCEL));
  EXPECT_EQ(engine.calls.front().argument, 1u);
  EXPECT_EQ(engine.queries(QUERY_CANCEL_REQUESTED), 1u);
  // The final page: the cancel notice and no more Cancel.
  EXPECT_EQ(utf8(d->getDescriptionView()->getText()), utf8(catalogString(1133)));
  EXPECT_FALSE(d->getCancelButton()->isEnabled());
  // A further Cancel once the cancel is under way reuses the existing box and leaves it hidden.
  const FXZMessageBox* before = d->getConfirmation();
  cancel();
  EXPECT_EQ(d->getConfirmation(), before);
  EXPECT_FALSE(d->getConfirmation()->shown());
}

TEST(PendingDialog, AQuestionAboutTheEngineTakesTheConfirmationAway) {
  DA_APP(app);
  fake_engine engine;
  ShownDialog shown(app);
  ASSERT_TRUE(shown.dialog);
  FXZDaPendingDialog* d = shown.dialog.get();
  // The close box opens the same confirmation as Cancel.
  d->handle(d, FXSEL(FX::SEL_CLOSE, 0), nullptr);  // the close box asks as Cancel does
  ASSERT_NE(d->getConfirmation(), nullptr);
  EXPECT_TRUE(d->getConfirmation()->shown());
  // Closing the confirmation from code hides it, releases the modal window and requests no cancel.
  d->closeConfirmation();
  EXPECT_FALSE(d->getConfirmation()->shown());
  EXPECT_NE(FXZApp::of(app)->getModalWindow(), d->getConfirmation());
  EXPECT_FALSE(d->isCancelRequested());
}

TEST(PendingDialog, TheFinalStepsTimerAdvancesBothBarsByTheTimePassed) {
  DA_APP(app);
  fake_engine engine;
  FakeClocks clocks;
  // The step list is shared by the whole program, so it is cleared before the test and again at
  // its end.
  pending_step_list& steps = pending_step_list::steps();
  steps.clear();
  // Weights 60 and 40 sum to 100. Two advances make "Finish" current with the 60 of "Move" already
  // done.
  steps.add(FXString(u"Move"), 60);
  steps.add(FXString(u"Finish"), 40);
  steps.advance();
  steps.advance();  // the last step is current, 60 done
  ShownDialog shown(app);
  ASSERT_TRUE(shown.dialog);
  FXZDaPendingDialog* d = shown.dialog.get();
  d->setOverallTotal(100);
  d->setOverallProgress(60);
  // With a step total of 10000, 2500 ms later the step bar reads 2500 and the overall bar reads 60
  // + 40 * 2500 / 10000 = 70.
  d->setStepTotal(10000);
  d->startTimer();
  EXPECT_TRUE(d->isTimerRunning());
  fakeMilliseconds += 2500;
  testgui::fireTimer(d, FXZDaPendingDialog::ID_TIMER);
  EXPECT_EQ(d->getStepBar()->getProgress(), 2500u);
  EXPECT_EQ(d->getOverallBar()->getProgress(), 70u);
  // 22500 ms is past the step's total of 10000, and the timer then leaves both bars where they
  // were.
  fakeMilliseconds += 20000;  // past the step's length: the bars stay
  testgui::fireTimer(d, FXZDaPendingDialog::ID_TIMER);
  EXPECT_EQ(d->getStepBar()->getProgress(), 2500u);
  EXPECT_EQ(d->getOverallBar()->getProgress(), 70u);
  steps.clear();
}

TEST(PendingDialog, SettersFromAnotherThreadActInTheirOrderOnTheGuiThread) {
  DA_APP(app);
  fake_engine engine;
  ShownDialog shown(app);
  ASSERT_TRUE(shown.dialog);
  FXZDaPendingDialog* d = shown.dialog.get();
  std::atomic<bool> done{false};
  // The setters are called off the GUI thread. The checks expect the last step value (20 of 50)
  // and the caption once the GUI thread has handled them.
  std::thread worker([&] {
    d->setStepTotal(50);
    for (FXuint i = 1; i <= 20; ++i) d->setStepProgress(i);
    const FXString caption(u"From the worker");
    d->setCaption(caption);
    done = true;
  });
  // The app is pumped until the worker has made all its calls, so queued updates get handled
  // before the join and the checks.
  EXPECT_TRUE(testgui::pumpUntil(app, [&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(d->getStepBar()->getProgress(), 20u);
  EXPECT_EQ(labelText(d->getCaptionLabel()), "From the worker");
}

}  // namespace
