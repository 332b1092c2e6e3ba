// The volume-lock question: the choices it offers for the volume, the
// engine's decision for each answer, what it keeps for the list of opened
// files, and the busy dialog out of the way while it is asked.
#include "browser/app/lock_choices.h"
#include "browser/app/wait_cursor.h"
#include "browser/dialogs/FXZDaLockDialog.h"
#include "browser/support/fake_engine.h"
#include "da_test_app.h"
#include "engine/model/opened_files.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/dialogs/FXZProgressDialog.h"
#include "platform/resources/message_catalog.h"

#include <gtest/gtest.h>

namespace {

using daapp::utf8;

// The fake engine holds one local computer with plain disk 1 and partition 31, lettered F. Each
// test passes 31 to onVolumeLocked as the volume.
struct Volume {
  fake_engine engine;
  Volume() { engine.add_local_computer().add_plain_disk(1).add_partition(31, 'F'); }
};

TEST(LockQuestion, OffersDismountOnlyForAVolumeThatCanBeAndRebootInTheAskedForm) {
  DA_APP(app);
  Volume volume;
  // With recordLockDialog set, the test reads the offered choices from lockChoices and gives its
  // answer through lockAnswer, without the real dialog.
  app->recordLockDialog = true;
  struct choice_case {
    FXuint lockFlags;
    FXint rebootMode;
    FXuint choices;
  };
  // Retry and the decorations come in every case. lockFlags 1 adds Dismount, rebootMode 1 adds
  // Reboot now, and rebootMode 2 adds Reboot at boot, e.g. {1, 2} expects base | DISMOUNT |
  // REBOOT_AT_BOOT.
  const FXuint base = lockQuestionDecorations | LOCK_CHOICE_RETRY;
  const choice_case cases[] = {
      {0, 0, base},
      {1, 0, base | LOCK_CHOICE_DISMOUNT},
      {0, 1, base | LOCK_CHOICE_REBOOT_NOW},
      {1, 2, base | LOCK_CHOICE_DISMOUNT | LOCK_CHOICE_REBOOT_AT_BOOT},
  };
  for (const choice_case& c : cases) {
    SCOPED_TRACE(c.choices);
    // The mode is set before each call because the choices are built during onVolumeLocked.
    app->rebootMode = c.rebootMode;
    app->onVolumeLocked(31, c.lockFlags, nullptr);
    EXPECT_EQ(app->lockChoices, c.choices);
    // The choose-another-disk choice comes with the close box.
    EXPECT_NE(app->lockChoices & LOCK_CHOICE_CHOOSE_OTHER, 0u);
  }
}

TEST(LockQuestion, EachAnswerGivesItsDecision) {
  DA_APP(app);
  Volume volume;
  app->recordLockDialog = true;
  // An answer that is none of the known ones, such as 9, falls to the fail decision just as
  // closing does.
  const std::pair<FXint, FXint> cases[] = {
      {LOCK_ANSWER_RETRY, LOCK_DECISION_RETRY},
      {LOCK_ANSWER_DISMOUNT, LOCK_DECISION_DISMOUNT},
      {LOCK_ANSWER_REBOOT, LOCK_DECISION_PROCEED_ALL},  // the reboot result
      {LOCK_ANSWER_CHOOSE_OTHER, LOCK_DECISION_FAIL},   // also closing the dialog
      {9, LOCK_DECISION_FAIL},
  };
  for (const auto& [answer, decision] : cases) {
    SCOPED_TRACE(answer);
    app->lockAnswer = answer;
    // lockFlags 1 offers Dismount, so the dismount answer is one the question actually showed.
    EXPECT_EQ(app->onVolumeLocked(31, 1, nullptr), decision);
  }
}

TEST(LockQuestion, KeepsTheFilesAndTheLetterForTheListOfOpenedFiles) {
  DA_APP(app);
  Volume volume;
  app->recordLockDialog = true;
  opened_files_list files;
  // The app keeps the caller's list by address, which is why the check compares pointers.
  app->onVolumeLocked(31, 0, &files);
  EXPECT_EQ(app->getOpenedFiles(), &files);
  EXPECT_EQ(utf8(app->getDriveLetter()), "F");  // without the colon
  // Looking up the letter of partition 31 must leave the fake engine with no recorded problems.
  EXPECT_EQ(volume.engine.problems(), "");
}

TEST(LockQuestion, TheBusyDialogStepsAsideWhileTheQuestionIsUp) {
  DA_APP(app);
  Volume volume;
  RecordingPending pending;
  // A recording pending dialog shows whether the lock question closes its confirmation first.
  app->setPendingDialog(&pending);
  app->beginBusy();
  FXZBusyInfo info;
  info.flags = FXZBusyInfo::BUSY_TEXT;
  info.text = FXString(u"Locking");
  app->updateBusy(info);
  bool busyShown = true;
  FXuint waitCursor = 1;
  // This runs while the real lock dialog is up. It records whether the busy dialog is visible and
  // the wait-cursor depth, then closes the dialog through SEL_CLOSE, which yields the fail
  // decision.
  daapp::whenShows<FXZDaLockDialog>([&](FXZDaLockDialog* dialog) {
    busyShown = app->getBusyDialog()->shown() != 0;
    waitCursor = waitCursorDepth(app);
    dialog->handle(dialog, FXSEL(FX::SEL_CLOSE, 0), nullptr);
  });
  // One wait-cursor level before the question: it must drop to 0 while asking and come back to 1
  // afterwards.
  app->beginWaitCursor();
  EXPECT_EQ(app->onVolumeLocked(31, 0, nullptr), LOCK_DECISION_FAIL);
  EXPECT_FALSE(busyShown);
  EXPECT_EQ(waitCursor, 0u);
  EXPECT_EQ(waitCursorDepth(app), 1u);
  EXPECT_TRUE(app->getBusyDialog()->shown());
  // The pending dialog's first recorded event is closing its confirmation, so no second question
  // stays open under the lock dialog.
  ASSERT_FALSE(pending.events.empty());
  EXPECT_EQ(pending.events.front(), "close confirmation");
}

}  // namespace
