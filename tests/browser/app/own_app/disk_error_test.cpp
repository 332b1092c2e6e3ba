// The I/O error box: its text for each transfer operation (sectors shown
// unsigned, the disk by its number in its computer), its buttons, and the
// decision each answer gives the engine; the busy dialog and the wait
// cursor step aside while it is up.
#include "browser/app/wait_cursor.h"
#include "browser/support/fake_engine.h"
#include "da_test_app.h"
#include "engine/model/callbacks.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/dialogs/FXZProgressDialog.h"

#include <fx.h>
#include <gtest/gtest.h>

namespace {

using daapp::utf8;

// Two disks, so that the second one's number is 2 whatever its id.
struct TwoDisks {
  fake_engine engine;
  TwoDisks() {
    fake_computer& c = engine.add_local_computer();
    // Disk ids 11 and 12 are added in this order; the cases below expect them to be named disk 1
    // and disk 2.
    c.add_plain_disk(11);
    c.add_plain_disk(12);
  }
};

// One expected error text for a given operation, disk id and sector.
struct text_case {
  int operation;
  FXint disk;
  FXuint sector;
  const char* text;
};

TEST(DiskError, TextNamesTheSectorUnsignedAndTheDiskByItsNumber) {
  DA_APP(app);
  TwoDisks disks;
  // 4294967295 is the largest 32-bit unsigned value, and 2147483648 would turn negative if read as
  // signed, so both prove unsigned, grouped formatting. Unknown disk 99 is named disk 0. Operation
  // 9 yields an empty text.
  const text_case cases[] = {
      {IO_READ, 12, 4294967295u, "Failed to read from the sector 4,294,967,295 of the hard disk 2"},
      {IO_WRITE, 11, 2147483648u, "Failed to write to the sector 2,147,483,648 of the hard disk 1"},
      // The verify message names the disk first.
      {IO_VERIFY, 12, 4294967295u, "Failed to verify data on the hard disk 2 in the sector 4,294,967,295"},
      {IO_SYNC, 12, 0, "Failed to synchronize the hard disk 2 with the operating system"},
      {IO_READ, 99, 7, "Failed to read from the sector 7 of the hard disk 0"},
      {9, 12, 7, ""},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.text);
    // Calls the text builder directly, with no box involved, for each case.
    EXPECT_EQ(utf8(app->diskErrorText(c.disk, c.operation, c.sector)), c.text);
  }
  // Found without moving the cursor.
  EXPECT_EQ(disks.engine.commands(CMD_SELECT_DISK), 0u);
  // The fake engine must report no misuse after all the lookups.
  EXPECT_EQ(disks.engine.problems(), "");
}

TEST(DiskError, EachAnswerGivesItsDecision) {
  DA_APP(app);
  TwoDisks disks;
  struct decision_case {
    FXuint answer;
    int decision;
  };
  // Every answer maps to a decision; OK, which the box never offers, falls back to abort.
  const decision_case cases[] = {
      {MSGBOX_RETRY, IO_DECISION_RETRY},
      {MSGBOX_IGNORE, IO_DECISION_IGNORE},
      {MSGBOX_IGNORE_ALL, IO_DECISION_IGNORE_ALL},
      {MSGBOX_CANCEL, IO_DECISION_ABORT},  // also what closing the box gives
      {MSGBOX_OK, IO_DECISION_ABORT},      // no such button: abort, never success
  };
  for (const decision_case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each round clears the log and queues exactly one answer, so exactly one box is expected per
    // call.
    app->messages.clear();
    app->answers = {c.answer};
    EXPECT_EQ(app->onDiskError(12, IO_READ, 4294967295u), c.decision);
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].type, MSGBOX_TYPE_ERROR);
    // Every disk error offers these four buttons whatever the answer will be.
    EXPECT_EQ(app->messages[0].flags, MSGBOX_RETRY | MSGBOX_IGNORE | MSGBOX_IGNORE_ALL | MSGBOX_CANCEL);
    EXPECT_TRUE(app->messages[0].title.isEmpty());
    EXPECT_EQ(utf8(app->messages[0].text), "Failed to read from the sector 4,294,967,295 of the hard disk 2");
  }
}

// The test enters two wait-cursor levels and one busy level with a shown busy dialog, then checks
// what the box saw and what is restored.
TEST(DiskError, TheBusyDialogAndTheWaitCursorStepAsideWhileTheBoxIsUp) {
  DA_APP(app);
  TwoDisks disks;
  app->beginWaitCursor();
  app->beginWaitCursor();
  app->beginBusy();
  FXZBusyInfo info;
  info.flags = FXZBusyInfo::BUSY_TEXT;
  info.text = FXString(u"Working");
  app->updateBusy(info);
  ASSERT_TRUE(app->getBusyDialog() && app->getBusyDialog()->shown());

  app->answers = {MSGBOX_IGNORE};
  EXPECT_EQ(app->onDiskError(11, IO_WRITE, 5), IO_DECISION_IGNORE);

  ASSERT_EQ(app->messages.size(), 1u);
  // The box was recorded with the busy dialog hidden and the wait cursor at depth 0.
  EXPECT_FALSE(app->messages[0].busyShown);
  EXPECT_EQ(app->messages[0].waitCursor, 0u);
  EXPECT_TRUE(app->getBusyDialog()->shown());
  EXPECT_EQ(waitCursorDepth(app), 1u);  // on again, one level
}

TEST(DiskError, TheBoxOffersRetryIgnoreIgnoreAllAndCancelInThatOrder) {
  DA_APP(app);
  TwoDisks disks;
  // The real box blocks in a modal loop, so its watcher must be set up before onDiskError is
  // called.
  app->realBoxes = true;
  std::vector<FXuint> buttons;
  bool firstIsDefault = false;
  daapp::whenBoxShows([&](FXZMessageBox* box) {
    // Each button's selector, minus commandOf(0), is compared with the flags below, in the order
    // the box laid them out.
    for (FX::FXButton* b : box->getButtons()) buttons.push_back(b->getSelector() - FXZMessageBox::commandOf(0));
    firstIsDefault = !box->getButtons().empty() && box->getButtons().front()->isInitial();
    daapp::press(box, MSGBOX_IGNORE_ALL);
  });
  EXPECT_EQ(app->onDiskError(12, IO_VERIFY, 3), IO_DECISION_IGNORE_ALL);
  EXPECT_EQ(buttons, (std::vector<FXuint>{MSGBOX_RETRY, MSGBOX_IGNORE, MSGBOX_IGNORE_ALL, MSGBOX_CANCEL}));
  EXPECT_TRUE(firstIsDefault);

  // Closing the box without a button press must give abort.
  daapp::whenBoxShows([](FXZMessageBox* box) { daapp::closeBox(box); });
  EXPECT_EQ(app->onDiskError(12, IO_READ, 3), IO_DECISION_ABORT);
}

TEST(DiskError, TheEnginesSlotReachesTheBox) {
  DA_APP(app);
  TwoDisks disks;
  // The application must have installed the engine's I/O error hook for ask_io_error to reach its
  // box.
  io_error_callback_fn hook = get_io_error_callback();
  ASSERT_NE(hook, nullptr);
  app->answers = {MSGBOX_RETRY};
  // The engine-side call travels through the hook to the scripted box and returns its decision.
  EXPECT_EQ(ask_io_error(12, IO_READ, 4294967295u), IO_DECISION_RETRY);
  ASSERT_EQ(app->messages.size(), 1u);
  EXPECT_EQ(utf8(app->messages[0].text), "Failed to read from the sector 4,294,967,295 of the hard disk 2");
}

}  // namespace
