// The volume-lock dialog on the test server: the buttons each options word
// offers and what each answers, the More link, and the list of opened files
// it opens with the processes named and their files under them.
#include "browser/app/lock_choices.h"
#include "browser/dialogs/FXZDaLockDialog.h"
#include "browser/dialogs/opened_files_dialog.h"
#include "browser/support/fake_engine.h"
#include "da_test_app.h"
#include "engine/local/frimlok_internal.h"
#include "engine/model/opened_files.h"
#include "engine/support/tool_run.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXLabel.h"
#include "platform/resources/message_catalog.h"
#include "platform/textview/FXZTextView.h"

#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

namespace {

using daapp::utf8;

// In the cases below, every withClose flag set ends with button 814, while withoutClose with retry
// shows a single button.
constexpr FXuint withClose = lockQuestionDecorations;
// Title and border only, with no close decoration.
constexpr FXuint withoutClose = FXuint(FX::DECOR_TITLE) | FX::DECOR_BORDER;

// A button's first line as it shows (the toolkit keeps the text without
// the hot-key mark).
std::string firstLine(FX::FXButton* b) {
  // find returns npos when there is no newline, and substr then keeps the whole text.
  const std::string text = utf8(fromFox(b->getText()));
  return text.substr(0, text.find('\n'));
}

// The catalog text with its first '&' removed, so it matches the button text, which lacks the
// hot-key mark.
std::string catalogFirstLine(FXuint message) {
  std::string text = utf8(catalogString(message));
  text = text.substr(0, text.find('\n'));
  const std::size_t amp = text.find('&');
  if (amp != std::string::npos) text.erase(amp, 1);
  return text;
}

struct FlagCase {
  FXuint flags;
  // The answers vector pairs index by index with the messages vector.
  std::vector<FXuint> messages;  // of the buttons, in order
  std::vector<FXint> answers;
};

TEST(LockDialog, OffersTheButtonsOfItsFlagsInOrderAndEachAnswersItsResult) {
  DA_APP(app);
  fake_engine engine;
  // Each case lists its buttons' catalog messages in screen order and the answer each button
  // gives.
  const FlagCase cases[] = {
      {withClose | LOCK_CHOICE_RETRY, {818, 814}, {LOCK_ANSWER_RETRY, LOCK_ANSWER_CHOOSE_OTHER}},
      {withClose | LOCK_CHOICE_RETRY | LOCK_CHOICE_DISMOUNT,
       {818, 815, 814},
       {LOCK_ANSWER_RETRY, LOCK_ANSWER_DISMOUNT, LOCK_ANSWER_CHOOSE_OTHER}},
      {withClose | LOCK_CHOICE_RETRY | LOCK_CHOICE_DISMOUNT | LOCK_CHOICE_REBOOT_NOW,
       {818, 815, 817, 814},
       {LOCK_ANSWER_RETRY, LOCK_ANSWER_DISMOUNT, LOCK_ANSWER_REBOOT, LOCK_ANSWER_CHOOSE_OTHER}},
      {withClose | LOCK_CHOICE_RETRY | LOCK_CHOICE_REBOOT_AT_BOOT,
       {818, 816, 814},
       {LOCK_ANSWER_RETRY, LOCK_ANSWER_REBOOT, LOCK_ANSWER_CHOOSE_OTHER}},
      {withoutClose | LOCK_CHOICE_RETRY, {818}, {LOCK_ANSWER_RETRY}},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.flags);
    // Every button is pressed in a fresh run of the dialog, and seen is rebuilt for each run.
    for (std::size_t pressed = 0; pressed < c.messages.size(); ++pressed) {
      SCOPED_TRACE(pressed);
      std::vector<std::string> seen;
      // Scheduled before runLockDialog, which blocks in the dialog's modal loop until a button
      // ends it.
      daapp::whenShows<FXZDaLockDialog>([&](FXZDaLockDialog* dialog) {
        for (FX::FXButton* b : dialog->getChoiceButtons()) seen.push_back(firstLine(b));
        FX::FXButton* b = dialog->getChoiceButtons().at(pressed);
        // A click in the middle of the button, as the user makes it.
        if (!testgui::click(app, b, b->getWidth() / 2, b->getHeight() / 2))
          b->getTarget()->handle(b, FXSEL(FX::SEL_COMMAND, b->getSelector()), nullptr);
      });
      // recordLockDialog is false after the reset, so the application's real dialog runs.
      EXPECT_EQ(app->runLockDialog(app->getRootWindow(), c.flags), c.answers[pressed]);
      std::vector<std::string> expected;
      // Builds the expected button captions from the catalog in the case's order.
      for (FXuint m : c.messages) expected.push_back(catalogFirstLine(m));
      EXPECT_EQ(seen, expected);
    }
  }
}

TEST(LockDialog, ClosingItOrEscapeAnswersZero) {
  DA_APP(app);
  fake_engine engine;
  const FXuint all = withClose | LOCK_CHOICE_RETRY | LOCK_CHOICE_DISMOUNT;
  daapp::whenShows<FXZDaLockDialog>(
      [](FXZDaLockDialog* dialog) { dialog->handle(dialog, FXSEL(FX::SEL_CLOSE, 0), nullptr); });
  EXPECT_EQ(app->runLockDialog(app->getRootWindow(), all), 0);
  daapp::whenShows<FXZDaLockDialog>([](FXZDaLockDialog* dialog) {
    // A zeroed event with only the type and key code set is enough for the dialog's key handling.
    FX::FXEvent escape{};
    escape.type = FX::SEL_KEYPRESS;
    escape.code = FX::KEY_Escape;
    dialog->handle(dialog, FXSEL(FX::SEL_KEYPRESS, 0), &escape);
  });
  EXPECT_EQ(app->runLockDialog(app->getRootWindow(), all), 0);
}

TEST(LockDialog, TheQuestionWrapsWithinItsWidthAndItsLinkAsksTheTarget) {
  DA_APP(app);
  testgui::TestWindow win(app);
  win.show();
  // Built directly rather than through runLockDialog, so the test can inspect its layout; the
  // unique_ptr frees it at the end of the test.
  auto* dialog = new FXZDaLockDialog(win.top(), withClose | LOCK_CHOICE_RETRY | LOCK_CHOICE_DISMOUNT);
  std::unique_ptr<FXZDaLockDialog> owned(dialog);
  dialog->create();
  dialog->show(FX::PLACEMENT_SCREEN);
  // Pumps the event loop so the dialog gets its size and position before the layout is checked.
  testgui::pump(app);
  // Wrapping must keep the dialog no wider than widthLimit.
  EXPECT_LE(dialog->getWidth(), FXZDaLockDialog::widthLimit);
  // Each button is as high as its wrapped explanation needs, and the
  // buttons lie one under the other within the dialog.
  FXint below = 0;
  for (FX::FXButton* b : dialog->getChoiceButtons()) {
    EXPECT_EQ(b->getHeight(), b->getHeightForWidth(b->getWidth()));
    EXPECT_GE(b->getY(), below);
    below = b->getY() + b->getHeight();
  }
  EXPECT_LE(below, dialog->getHeight());
  // The link markup must be turned into exactly one link and must not remain in the visible text.
  EXPECT_EQ(utf8(dialog->getTextView()->getText()).find("<link>"), std::string::npos);
  ASSERT_EQ(dialog->getTextView()->getLinks().size(), 1u);

  // The link reaches the dialog's target with the dialog's message.
  struct Target : FX::FXObject {
    // Keeps the last selector the target received; zero means none.
    FX::FXSelector got = 0;
    long handle(FX::FXObject*, FX::FXSelector sel, void*) override {
      got = sel;
      return 1;
    }
  } target;
  dialog->setTarget(&target);
  dialog->setSelector(77);
  // A More command coming from the text view is handled, returning 1, and is forwarded to the
  // target with the dialog's own selector, here 77.
  EXPECT_EQ(dialog->handle(dialog->getTextView(), FXSEL(FX::SEL_COMMAND, FXZDaLockDialog::ID_LOCK_MORE),
                           const_cast<char16_t*>(u"More")),
            1);
  EXPECT_EQ(target.got, FXSEL(FX::SEL_COMMAND, 77));
  dialog->setTarget(nullptr);
  // With no target, the More command goes unhandled and returns 0.
  EXPECT_EQ(dialog->handle(dialog, FXSEL(FX::SEL_COMMAND, FXZDaLockDialog::ID_LOCK_MORE), nullptr), 0);
}

struct Volume {
  fake_engine engine;
  // A single partition, id 31 with letter F, on disk 1.
  Volume() { engine.add_local_computer().add_plain_disk(1).add_partition(31, 'F'); }
};

// Encodes the processes into the byte record that the handlers parse.
opened_files_list listOf(const std::vector<frimlok_internal::process_files>& processes) {
  opened_files_list list;
  list.bytes = frimlok_internal::opened_files_record(processes);
  return list;
}

TEST(LockDialog, DismountIsNotOfferedWhileAProcessHoldsFilesOnTheVolume) {
  DA_APP(app);
  Volume volume;
  app->recordLockDialog = true;
  // The list names process 4321 holding one file on the volume.
  opened_files_list held = listOf({{4321, {u"/mnt/f/open.txt"}}});
  opened_files_list none = listOf({});
  // Lock flags 1 with files held must not offer dismount; flags 1 with no files must offer it.
  app->onVolumeLocked(31, 1, &held);
  EXPECT_EQ(app->lockChoices & LOCK_CHOICE_DISMOUNT, 0u);
  app->onVolumeLocked(31, 1, &none);
  EXPECT_NE(app->lockChoices & LOCK_CHOICE_DISMOUNT, 0u);
  app->onVolumeLocked(31, 0, &none);  // the layer cannot unmount it
  EXPECT_EQ(app->lockChoices & LOCK_CHOICE_DISMOUNT, 0u);
  // The text does not promise what a plain unmount does not do.
  EXPECT_EQ(utf8(catalogString(815)).find("closed."), std::string::npos);
}

// One top-level tree row: its text, whether it has an icon, and its children's texts.
struct TreeRow {
  std::string text;
  bool hasIcon;
  std::vector<std::string> children;
  bool operator==(const TreeRow& o) const { return text == o.text && hasIcon == o.hasIcon && children == o.children; }
};

// Reads only the top level and its direct children, in display order.
std::vector<TreeRow> rowsOf(FX::FXTreeList* tree) {
  std::vector<TreeRow> rows;
  for (FX::FXTreeItem* item = tree->getFirstItem(); item; item = item->getNext()) {
    TreeRow row{utf8(fromFox(item->getText())), item->getClosedIcon() != nullptr, {}};
    for (FX::FXTreeItem* child = item->getFirst(); child; child = child->getNext())
      row.children.push_back(utf8(fromFox(child->getText())));
    rows.push_back(row);
  }
  return rows;
}

// Builds a fake process folder holding an exe link and a stat line whose ninth field is the given
// flags.
void addProcess(const std::string& root, unsigned pid, const std::string& exe, unsigned long flags = 0x400100) {
  const std::string folder = root + "/" + std::to_string(pid);
  ::mkdir(folder.c_str(), 0700);
  // Failures of mkdir and symlink are not checked; an empty exe leaves the process without a link.
  if (!exe.empty()) (void)::symlink(exe.c_str(), (folder + "/exe").c_str());
  std::ofstream(folder + "/stat") << pid << " (x) S 1 1 1 0 -1 " << flags << " 0\n";
}

TEST(LockDialog, MoreShowsTheProcessesWithTheirFilesAndComesBack) {
  DA_APP(app);
  Volume volume;
  tool_temp_dir proc;
  addProcess(proc.path(), 300, "/usr/bin/editor");
  addProcess(proc.path(), 2, "", 0x208040);
  // procFolder is switched to the temporary tree and restored right after the call, before the
  // expectations run.
  const std::string savedFolder = FXZDaApp::procFolder;
  FXZDaApp::procFolder = proc.path();
  opened_files_list files = listOf(
      {{300, {u"/mnt/f/b.txt", u"/mnt/f/a\n<b>.txt", u"/mnt/f/b.txt"}}, {2, {u"/mnt/f"}}, {4242, {u"/mnt/f/\u4E00"}}});
  std::vector<TreeRow> rows;
  bool lockHidden = false, lockBack = false;
  // The list watcher is armed from inside the lock dialog's loop, before More opens the list
  // modally.
  daapp::whenShows<FXZDaLockDialog>([&](FXZDaLockDialog* dialog) {
    daapp::whenShows<FXZOpenedFilesDialog>([&](FXZOpenedFilesDialog* list) {
      rows = rowsOf(list->getTree());
      lockHidden = !dialog->shown();
      list->handle(list, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr);
    });
    dialog->handle(dialog->getTextView(), FXSEL(FX::SEL_COMMAND, FXZDaLockDialog::ID_LOCK_MORE), nullptr);
    // Read after the list's modal loop returns, so it shows whether the lock dialog came back.
    lockBack = dialog->shown() != 0;
    dialog->handle(dialog, FXSEL(FX::SEL_CLOSE, 0), nullptr);
  });
  // Closing the lock dialog makes the locked-volume handler answer LOCK_DECISION_FAIL.
  EXPECT_EQ(app->onVolumeLocked(31, 1, &files), LOCK_DECISION_FAIL);
  FXZDaApp::procFolder = savedFolder;
  // The expected rows show duplicates dropped, children sorted, the newline shown as '?', the
  // markup kept literally, and process 2 named System.
  const std::vector<TreeRow> expected = {
      {"editor", true, {"/mnt/f/a?<b>.txt", "/mnt/f/b.txt"}},
      {"System", true, {"/mnt/f"}},
      {"4242", true, {"/mnt/f/\u4E00"}},  // the id as it is, ungrouped
  };
  EXPECT_EQ(rows, expected);
  EXPECT_TRUE(lockHidden);
  EXPECT_TRUE(lockBack);
  EXPECT_EQ(volume.engine.problems(), "");
}

// The heading above the list names the partition as the lock question's
// texts do: by its letter, else by its number on its disk.
TEST(LockDialog, TheListsHeadingNamesThePartitionWithOrWithoutALetter) {
  DA_APP(app);
  fake_engine engine;
  fake_disk& disk = engine.add_local_computer().add_plain_disk(1);
  disk.add_partition(31, 'F');
  // Partition 32 answers 2 to the partition-number query and is expected to be named by that
  // number rather than by a letter.
  disk.add_partition(32, 0x7F).answers[QUERY_PARTITION_NUMBER] = 2;
  opened_files_list files = listOf({{300, {u"/mnt/x/a.txt"}}});
  // A lettered heading ends with ". " and a numbered one ends with ":", as these strings expect.
  const std::pair<FXint, const char*> cases[] = {
      {31, "A list of applications which have opened files on the logical disk drive F:. "},
      {32, "A list of applications which have opened files on the partition 2 (Disk 1):"},
  };
  for (const auto& [partition, heading] : cases) {
    SCOPED_TRACE(partition);
    std::string shown;
    daapp::whenShows<FXZDaLockDialog>([&](FXZDaLockDialog* dialog) {
      daapp::whenShows<FXZOpenedFilesDialog>([&](FXZOpenedFilesDialog* list) {
        shown = utf8(list->getHeading()->getText());
        list->handle(list, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr);
      });
      dialog->handle(dialog->getTextView(), FXSEL(FX::SEL_COMMAND, FXZDaLockDialog::ID_LOCK_MORE), nullptr);
      dialog->handle(dialog, FXSEL(FX::SEL_CLOSE, 0), nullptr);
    });
    // Each round opens the list and then closes the lock dialog, so each round answers
    // LOCK_DECISION_FAIL.
    EXPECT_EQ(app->onVolumeLocked(partition, 1, &files), LOCK_DECISION_FAIL);
    EXPECT_EQ(shown, heading);
  }
  EXPECT_EQ(engine.problems(), "");
}

TEST(LockDialog, AnEmptyListShowsAnEmptyTree) {
  DA_APP(app);
  Volume volume;
  opened_files_list none = listOf({});
  // Parses the empty record without running the lock dialog.
  std::vector<FXZProcessEntry> entries = fxReadOpenedFiles(&none);
  FXZOpenedFilesDialog dialog(app->getRootWindow(), FXString(u"F"), entries);
  dialog.create();
  // No processes gives a tree with no items at all.
  EXPECT_EQ(dialog.getTree()->getNumItems(), 0);
  EXPECT_EQ(utf8(fromFox(dialog.getTitle())), "Opened Files List");
}

}  // namespace
