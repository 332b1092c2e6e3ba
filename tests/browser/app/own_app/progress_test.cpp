// Progress of the engine's partition analysis and volume locking in the busy
// dialog (one section per run of calls, closed at its end or at a cancel,
// never one it did not open), and the bars of a pending-operations dialog
// for queued operations, counted in 64 bits.
#include "browser/app/pending_step_list.h"
#include "browser/support/fake_engine.h"
#include "da_test_app.h"
#include "platform/dialogs/FXZIconAnimation.h"
#include "platform/dialogs/FXZProgressDialog.h"
#include "platform/resources/message_catalog.h"

#include <gtest/gtest.h>

namespace {

using daapp::utf8;

struct Partitions {
  fake_engine engine;
  Partitions() {
    fake_disk& d = engine.add_local_computer().add_plain_disk(1);
    d.add_partition(31, 'C');
    d.add_partition(32, 'D');
  }
};

// The dialog's bar: its value when shown, -1 when hidden.
int barValue(DaTestApp* app) {
  FXZProgressDialog* busy = app->getBusyDialog();
  if (!busy || !busy->getProgressBar()->shown()) return -1;
  return static_cast<int>(busy->getProgressBar()->getProgress());
}

struct progress_step {
  FXuint position, total;
  bool cancel;  // a cancel is pending when the call comes
  FXint level;  // the busy level afterwards (the test's own section is 1)
  FXint result;
  int bar;  // the bar afterwards, -1 hidden
};

struct series_case {
  const char* name;
  std::vector<progress_step> steps;
};

void PrintTo(const series_case& c, std::ostream* os) { *os << c.name; }

class AnalysisSeries : public ::testing::TestWithParam<series_case> {};

TEST_P(AnalysisSeries, OpensOneSectionAndClosesItOnce) {
  DA_APP(app);
  Partitions partitions;
  // The section of whatever runs the engine (its start).
  ASSERT_EQ(app->beginBusy(), 1);
  FXZBusyInfo shown;
  shown.flags = FXZBusyInfo::BUSY_TEXT;
  shown.text = FXString(u"Processing");
  app->updateBusy(shown);

  for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
    const progress_step& s = GetParam().steps[i];
    SCOPED_TRACE(i);
    engine_link::command(CMD_CANCEL, s.cancel ? 1 : 0);
    EXPECT_EQ(app->onAnalysisProgress(31, 1, s.position, s.total), s.result);
    EXPECT_EQ(app->getBusyLevel(), s.level);
    EXPECT_EQ(barValue(app), s.bar);
  }
  EXPECT_EQ(partitions.engine.problems(), "") << partitions.engine.log_text();
}

const series_case seriesCases[] = {
    {"ThreePartitions",
     {{0, 3, false, 2, 0, 0}, {1, 3, false, 2, 0, 33}, {2, 3, false, 2, 0, 66}, {3, 3, false, 1, 0, 100}}},
    // One partition: only the text, and the end only closes the section.
    {"OnePartitionShowsNoBar", {{0, 1, false, 2, 0, -1}, {1, 1, false, 1, 0, -1}}},
    // An end with nothing begun must not close the section of the start.
    {"AnEmptyRunClosesNothing", {{0, 0, false, 1, 0, -1}}},
    {"AnEndTwiceClosesOnce", {{0, 2, false, 2, 0, 0}, {2, 2, false, 1, 0, 100}, {2, 2, false, 1, 0, 100}}},
    // A cancel cuts the run short: its end never comes, so the section closes
    // at the cancel, and the calls after it change nothing on the dialog.
    {"ACancelMidRunClosesTheSection", {{0, 3, false, 2, 0, 0}, {1, 3, true, 1, 1, 0}, {2, 3, true, 1, 1, 0}}},
    // A run that goes on after the cancel was taken back opens a section again.
    {"ARunResumedAfterACancelStaysBalanced",
     {{0, 4, false, 2, 0, 0}, {1, 4, true, 1, 1, 0}, {2, 4, false, 2, 0, 50}, {4, 4, false, 1, 0, 100}}},
    // Beyond 32 bits the percentage still comes out right.
    {"LargeCounts", {{0, 4000000000u, false, 2, 0, 0}, {3000000000u, 4000000000u, false, 2, 0, 75}}},
};

INSTANTIATE_TEST_SUITE_P(Runs, AnalysisSeries, ::testing::ValuesIn(seriesCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Progress, TextsNameThePartitionByItsDriveLetter) {
  DA_APP(app);
  Partitions partitions;
  app->onAnalysisProgress(32, 1, 0, 2);
  ASSERT_NE(app->getBusyDialog(), nullptr);
  EXPECT_EQ(utf8(app->getBusyDialog()->getText()), "Analyzing partition D:...");
  app->onAnalysisProgress(32, 1, 2, 2);
  EXPECT_EQ(app->getBusyLevel(), 0);

  app->onLockProgress(31, 0, 3);
  ASSERT_NE(app->getBusyDialog(), nullptr);
  EXPECT_EQ(utf8(app->getBusyDialog()->getText()), "Locking partition C:...");
  app->onLockProgress(0, 3, 3);
  EXPECT_EQ(app->getBusyLevel(), 0);
  EXPECT_EQ(partitions.engine.problems(), "");
}

// Partitions here mostly have no drive letter (the engine gives letters
// to FAT and NTFS partitions only): such a partition is named by its
// number on its disk and the disk, and one the engine no longer knows by
// nothing at all.
TEST(Progress, TextsNameAPartitionWithoutALetterByItsNumberAndDisk) {
  DA_APP(app);
  fake_engine engine;
  fake_computer& local = engine.add_local_computer();
  local.add_plain_disk(1).add_partition(31, 'C');
  fake_disk& second = local.add_plain_disk(2);
  second.add_partition(41, 0x7F).answers[QUERY_PARTITION_NUMBER] = 5;
  second.add_partition(42, 0x7F);  // no number either

  struct text_case {
    const char* name;
    bool lock;
    FXint partition;
    const char* text;
  };
  const text_case cases[] = {
      {"Lettered", false, 31, "Analyzing partition C:..."},
      {"NumberedOnTheSecondDisk", false, 41, "Analyzing partition 5 (Disk 2)..."},
      {"LockedWithoutALetter", true, 41, "Locking partition 5 (Disk 2)..."},
      {"WithoutANumber", false, 42, "Analyzing partition Disk 2..."},
      {"Unknown", true, 99, "Processing, please wait..."},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.lock)
      app->onLockProgress(c.partition, 0, 2);
    else
      app->onAnalysisProgress(c.partition, 1, 0, 2);
    ASSERT_NE(app->getBusyDialog(), nullptr);
    const std::string shown = utf8(app->getBusyDialog()->getText());
    EXPECT_EQ(shown, c.text);
    // No empty letter: neither a colon without one nor nothing named.
    if (c.partition != 31) {
      EXPECT_EQ(shown.find(":."), std::string::npos);
    }
    EXPECT_EQ(shown.find("partition ..."), std::string::npos);
    if (c.lock)
      app->onLockProgress(c.partition, 2, 2);
    else
      app->onAnalysisProgress(c.partition, 1, 2, 2);
    EXPECT_EQ(app->getBusyLevel(), 0);
  }
  EXPECT_EQ(engine.problems(), "") << engine.log_text();
}

TEST(Progress, AnalysisWhileTheProgramRunsTurnsTheClock) {
  DA_APP(app);
  Partitions partitions;
  app->setMainLoopRunning();
  app->onAnalysisProgress(31, 0, 0, 2);
  FXZProgressDialog* busy = app->getBusyDialog();
  ASSERT_NE(busy, nullptr);
  ASSERT_NE(busy->getAnimation(), nullptr);
  EXPECT_NE(busy->getAnimation()->getImage(), nullptr);
  EXPECT_NE(busy->getAnimation()->getImage(), busy->getDefaultStrip());
  app->onAnalysisProgress(0, 0, 2, 2);
  EXPECT_EQ(app->getBusyLevel(), 0);
}

TEST(Progress, WithAShownPendingDialogTheStepBarShowsIt) {
  DA_APP(app);
  Partitions partitions;
  RecordingPending pending;
  app->setPendingDialog(&pending);
  app->onAnalysisProgress(31, 0, 1, 4);
  EXPECT_EQ(pending.events, (std::vector<std::string>{"caption Analyzing partition C:...", "step total 4", "step 1"}));
  EXPECT_EQ(app->getBusyLevel(), 0);

  pending.shown = false;
  pending.events.clear();
  app->onAnalysisProgress(31, 0, 1, 4);
  EXPECT_TRUE(pending.events.empty());
  EXPECT_EQ(app->getBusyLevel(), 1);  // the busy dialog instead
}

// ---------------------------------------------------------------------------
// Queued operations

struct Steps {
  Steps() {
    pending_step_list::steps().clear();
    pending_step_list::steps().add(FXString(u"Copy partition"), 1000000000u);
    pending_step_list::steps().add(FXString(u"Move partition"), 3000000000u);
  }
  ~Steps() { pending_step_list::steps().clear(); }
};

TEST(OperationProgress, TheOverallBarAddsTheStepsShareIn64Bits) {
  DA_APP(app);
  fake_engine engine;
  Steps steps;
  RecordingPending pending;
  app->setPendingDialog(&pending);
  app->advanceStep();
  app->advanceStep();  // "Move partition" runs; 1000000000 done

  struct share_case {
    FXuint done, total;
    FXuint overall;
  };
  const share_case cases[] = {
      {3000000000u, 4000000000u, 3250000000u},  // 3e9 * 3e9 needs 64 bits
      {0, 4000000000u, 1000000000u},
      {5, 0, 1000000000u},  // no total: nothing of the step is done
      {9, 4, 4000000000u},  // more than the total: the whole step
  };
  for (const share_case& c : cases) {
    SCOPED_TRACE(c.done);
    pending.events.clear();
    app->onOperationProgress(c.done, c.total);
    EXPECT_EQ(pending.overallPosition, c.overall);
    EXPECT_EQ(pending.stepTotal, c.total);
    EXPECT_EQ(pending.stepPosition, c.done);
    ASSERT_FALSE(pending.events.empty());
    EXPECT_EQ(pending.events.front(), "progress page");
  }
}

TEST(OperationProgress, StepsAdvanceTheDescriptionAndTheEndOfACommitFillsTheBar) {
  DA_APP(app);
  fake_engine engine;
  Steps steps;
  RecordingPending pending;
  app->setPendingDialog(&pending);

  app->onOperationStep(CMD_PREPARE_MODIFY);
  EXPECT_EQ(pending.events, (std::vector<std::string>{"description Copy partition", "overall total 4000000000",
                                                      "overall 0", "checking page"}));
  pending.events.clear();
  app->onOperationStep(CMD_PREPARE_COPY);
  EXPECT_EQ(pending.events, (std::vector<std::string>{"description Move partition", "overall total 4000000000",
                                                      "overall 1000000000", "checking page"}));
  pending.events.clear();
  app->onOperationStep(238);  // the commit synchronises the disks
  EXPECT_EQ(pending.events,
            (std::vector<std::string>{"description " + utf8(catalogString(1040)), "progress page", "step total 1",
                                      "step 0", "overall total 4000000000", "overall 4000000000", "cancelable 0"}));
}

TEST(OperationProgress, TheEndOfABatchShowsTheFinalPage) {
  DA_APP(app);
  fake_engine engine;
  Steps steps;
  RecordingPending pending;
  app->setPendingDialog(&pending);
  engine_link::command(CMD_CANCEL, 1);

  app->onOperationStep(CMD_BATCH_TARGET);
  EXPECT_EQ(pending.events,
            (std::vector<std::string>{"description Copy partition", "overall total 4000000000", "overall 0",
                                      "progress page", "description " + utf8(catalogString(1133)), "cancel disabled"}));
}

TEST(OperationProgress, WithoutAPendingDialogNothingIsShown) {
  DA_APP(app);
  fake_engine engine;
  Steps steps;
  app->onOperationStep(CMD_PREPARE_MODIFY);
  app->onOperationProgress(1, 2);
  app->onOperationsFinished();
  EXPECT_EQ(app->getBusyLevel(), 0);
  EXPECT_EQ(app->getBusyDialog(), nullptr);
  EXPECT_EQ(utf8(pending_step_list::steps().currentText()), "");  // no step advanced either
}

}  // namespace
