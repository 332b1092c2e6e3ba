// The volume-lock question: the choices it offers for the volume, the
// engine's decision for each answer, what it keeps for the list of opened
// files, and the message box that asks it for now.
#include "da_test_app.h"

#include "browser/app/lock_choices.h"
#include "browser/support/fake_engine.h"
#include "engine/model/opened_files.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/dialogs/FXZProgressDialog.h"
#include "platform/resources/message_catalog.h"

#include <gtest/gtest.h>

namespace {

using daapp::utf8;

struct Volume {
  fake_engine engine;
  Volume() { engine.add_local_computer().add_plain_disk(1).add_partition(31, 'F'); }
};

TEST(LockQuestion, OffersDismountOnlyForAVolumeThatCanBeAndRebootInTheAskedForm) {
  DA_APP(app);
  Volume volume;
  app->recordLockDialog = true;
  struct choice_case {
    FXuint lockFlags;
    FXint rebootMode;
    FXuint choices;
  };
  const FXuint base = lockQuestionDecorations | LOCK_CHOICE_RETRY;
  const choice_case cases[] = {
      {0, 0, base},
      {1, 0, base | LOCK_CHOICE_DISMOUNT},
      {0, 1, base | LOCK_CHOICE_REBOOT_NOW},
      {1, 2, base | LOCK_CHOICE_DISMOUNT | LOCK_CHOICE_REBOOT_AT_BOOT},
  };
  for (const choice_case& c : cases) {
    SCOPED_TRACE(c.choices);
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
    EXPECT_EQ(app->onVolumeLocked(31, 1, nullptr), decision);
  }
}

TEST(LockQuestion, KeepsTheFilesAndTheLetterForTheListOfOpenedFiles) {
  DA_APP(app);
  Volume volume;
  app->recordLockDialog = true;
  opened_files_list files;
  app->onVolumeLocked(31, 0, &files);
  EXPECT_EQ(app->getOpenedFiles(), &files);
  EXPECT_EQ(utf8(app->getDriveLetter()), "F");  // without the colon
  EXPECT_EQ(volume.engine.problems(), "");
}

TEST(LockQuestion, AsksInAMessageBoxWithOneButtonPerChoice) {
  DA_APP(app);
  Volume volume;
  struct box_case {
    FXuint lockFlags;
    FXint rebootMode;
    FXuint buttons;
    const char* rebootLabel;
  };
  const box_case cases[] = {
      {0, 0, MSGBOX_CUSTOM1 | MSGBOX_CUSTOM4, "Re&boot (recommended)"},
      {1, 1, MSGBOX_CUSTOM1 | MSGBOX_CUSTOM2 | MSGBOX_CUSTOM3 | MSGBOX_CUSTOM4, "Re&boot (recommended)"},
  };
  for (const box_case& c : cases) {
    SCOPED_TRACE(c.buttons);
    app->messages.clear();
    app->rebootMode = c.rebootMode;
    app->onVolumeLocked(31, c.lockFlags, nullptr);
    ASSERT_EQ(app->messages.size(), 1u);
    const DaTestApp::Message& m = app->messages[0];
    EXPECT_EQ(m.type, MSGBOX_TYPE_CONFIRMATION);
    EXPECT_EQ(utf8(m.title), "Confirmation");
    EXPECT_EQ(utf8(m.text), utf8(catalogString(819)));
    EXPECT_EQ(m.flags, c.buttons);
    EXPECT_EQ(utf8(m.labels),
              std::string("&Retry\t&Dismount\t") + c.rebootLabel + "\t&Choose another disk.");
  }
  const std::pair<FXuint, FXint> answers[] = {{MSGBOX_CUSTOM1, LOCK_DECISION_RETRY},
                                              {MSGBOX_CUSTOM2, LOCK_DECISION_DISMOUNT},
                                              {MSGBOX_CUSTOM4, LOCK_DECISION_FAIL},
                                              {MSGBOX_CANCEL, LOCK_DECISION_FAIL}};
  for (const auto& [pressed, decision] : answers) {
    SCOPED_TRACE(pressed);
    app->answers = {pressed};
    EXPECT_EQ(app->onVolumeLocked(31, 1, nullptr), decision);
  }
}

TEST(LockQuestion, TheBusyDialogStepsAsideWhileTheQuestionIsUp) {
  DA_APP(app);
  Volume volume;
  RecordingPending pending;
  app->setPendingDialog(&pending);
  app->beginBusy();
  FXZBusyInfo info;
  info.flags = FXZBusyInfo::BUSY_TEXT;
  info.text = FXString(u"Locking");
  app->updateBusy(info);
  app->onVolumeLocked(31, 0, nullptr);
  ASSERT_EQ(app->messages.size(), 1u);
  EXPECT_FALSE(app->messages[0].busyShown);
  EXPECT_TRUE(app->getBusyDialog()->shown());
  ASSERT_FALSE(pending.events.empty());
  EXPECT_EQ(pending.events.front(), "close confirmation");
}

}  // namespace
