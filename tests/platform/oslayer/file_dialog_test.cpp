/*
 * Drives the toolkit's file dialog through fxwinapi's getOpenFileName and getSaveFileName. Each
 * test queues a timeout for a DialogUser before the call, because the call runs the dialog modally
 * and returns only when it closes. The timeout fires inside that loop, records how the dialog was
 * set up, and then accepts a typed name or cancels. The test then checks the return value, the
 * caller's UTF-16 buffer and the recorded filter, mode and initial name. The fixture makes the
 * application and a temporary folder for each test and removes the folder afterwards.
 */
#include "../support/text.h"
#include "platform/fxstring_convert.h"
#include "platform/oslayer/FXWinAPI.h"
#include "platform/support/gui_harness.h"

#include <filesystem>
#include <fstream>

#include <fx.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Plays the user: waits for the file dialog's modal loop, looks at what the
// dialog was given, types a name and accepts, or cancels.
class DialogUser : public FX::FXObject {
  // FXDECLARE and FXIMPLEMENT register the class and its message map with the toolkit, so the
  // ID_LOOK timeout reaches onLook.
  FXDECLARE(DialogUser)
 public:
  enum { ID_LOOK = 1 };
  DialogUser() = default;
  DialogUser(FX::FXApp* app, FX::FXString typed, bool accept) : app(app), typed(typed), accept(accept) {}

  // Runs on each ID_LOOK timeout: while no file dialog is modal yet it re-arms itself every 10 ms.
  // After 500 tries, about five seconds, it stops the modal loop with 0 so the test fails instead
  // of waiting.
  long onLook(FX::FXObject*, FX::FXSelector, void*) {
    auto* dialog = dynamic_cast<FX::FXFileDialog*>(app->getModalWindow());
    if (!dialog) {
      // Give up after some seconds rather than hang the test.
      if (++tries < 500)
        app->addTimeout(this, ID_LOOK, 10);
      else
        app->stopModal(0);
      return 1;
    }
    // The settings are copied here, while the dialog is still shown, because the test reads them
    // only after the modal call has returned.
    seen = true;
    patterns = dialog->getPatternList();
    currentPattern = dialog->getCurrentPattern();
    selectMode = dialog->getSelectMode();
    initialName = dialog->getFilename();
    if (accept) {
      dialog->setFilename(typed);
      // A SEL_COMMAND with ID_ACCEPT or ID_CANCEL ends the dialog's modal loop as its buttons
      // would.
      dialog->handle(this, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_ACCEPT), nullptr);
    } else {
      dialog->handle(this, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr);
    }
    return 1;
  }

  // The first three fields are inputs; the rest record what onLook saw. The starting values -1 and
  // 99 differ from anything the checks expect, so a dialog that was never seen fails them.
  FX::FXApp* app = nullptr;
  FX::FXString typed;
  bool accept = false;
  // Counts timeouts that found no dialog, which caps the wait.
  int tries = 0;
  bool seen = false;
  FX::FXString patterns, initialName;
  FX::FXint currentPattern = -1;
  FX::FXuint selectMode = 99;
};

FXDEFMAP(DialogUser) DialogUserMap[] = {
    FXMAPFUNC(FX::SEL_TIMEOUT, DialogUser::ID_LOOK, DialogUser::onLook),
};
FXIMPLEMENT(DialogUser, FX::FXObject, DialogUserMap, ARRAYNUMBER(DialogUserMap))

class FileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    GUI_SETUP_APP(app, testgui::Screen::Depth24, testgui::toolkitApplication);
    std::string pattern = (fs::temp_directory_path() / "qv-filedialog-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the pattern in place, which is why the string's own buffer is
    // passed.
    dir = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    std::error_code ec;
    // Uses the error_code form so that cleanup never throws from TearDown.
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  FX::FXApp* app = nullptr;
  fs::path dir;
};

TEST_F(FileDialog, AcceptedNameComesBackWithTheFilterAndModeSet) {
  // The non-ASCII character checks that the name survives the trip between UTF-8 and the UTF-16
  // buffer.
  fs::path chosen = dir / "block \u00e9.bin";
  DialogUser user(app, chosen.string().c_str(), true);
  app->addTimeout(&user, DialogUser::ID_LOOK, 10);

  char16_t buffer[256] = u"start.bin";
  FXFileNameRecord record;
  // Label and pattern alternate, each NUL-terminated, with one more NUL ending the list.
  record.filter = u"Block files \0*.bin;*.img\0All files \0*\0";
  // One-based: 2 selects "All files", which the dialog reports as pattern index 1.
  record.filterIndex = 2;
  record.file = buffer;
  record.maxFile = 256;
  FXString initialDir(icu::UnicodeString::fromUTF8(dir.string()));
  record.initialDir = initialDir.text();
  record.flags = FXOFN_EXPLORER | FXOFN_PATHMUSTEXIST | FXOFN_HIDEREADONLY;
  EXPECT_EQ(fxwinapi->getSaveFileName(&record), 1);
  ASSERT_TRUE(user.seen);
  EXPECT_EQ(u8(buffer), chosen.string());
  // Each label's trailing space gives way to its patterns in parentheses, ';' becomes ',', and
  // pairs are joined by newlines.
  EXPECT_EQ(std::string(user.patterns.text()), "Block files (*.bin,*.img)\nAll files (*)");
  EXPECT_EQ(user.currentPattern, 1);
  EXPECT_EQ(user.selectMode, FX::FXuint(FX::SELECTFILE_ANY));
  // The buffer's starting text "start.bin" is joined to initialDir to form the name the dialog
  // opens with.
  EXPECT_EQ(std::string(user.initialName.text()), (dir / "start.bin").string());
}

// FXOFN_FILEMUSTEXIST makes the dialog use SELECTFILE_EXISTING; the file is created first so that
// accepting it succeeds.
TEST_F(FileDialog, FileMustExistAsksForAnExistingFile) {
  std::ofstream(dir / "disk.img") << "x";
  DialogUser user(app, (dir / "disk.img").string().c_str(), true);
  app->addTimeout(&user, DialogUser::ID_LOOK, 10);
  char16_t buffer[256] = u"";
  FXFileNameRecord record;
  record.file = buffer;
  record.maxFile = 256;
  record.flags = FXOFN_FILEMUSTEXIST;
  EXPECT_EQ(fxwinapi->getOpenFileName(&record), 1);
  EXPECT_EQ(user.selectMode, FX::FXuint(FX::SELECTFILE_EXISTING));
  EXPECT_EQ(u8(buffer), (dir / "disk.img").string());
}

// Cancelling returns 0 and leaves the buffer as it was. An accepted name longer than the 12-unit
// buffer also returns 0 and leaves "keep" untouched.
TEST_F(FileDialog, CancelOrANameTooLongLeavesTheBufferAlone) {
  DialogUser cancel(app, "", false);
  app->addTimeout(&cancel, DialogUser::ID_LOOK, 10);
  char16_t buffer[256] = u"keep.bin";
  FXFileNameRecord record;
  record.file = buffer;
  record.maxFile = 256;
  EXPECT_EQ(fxwinapi->getOpenFileName(&record), 0);
  EXPECT_TRUE(cancel.seen);
  EXPECT_EQ(u8(buffer), "keep.bin");

  DialogUser tooLong(app, (dir / "a-name-longer-than-the-buffer.bin").string().c_str(), true);
  app->addTimeout(&tooLong, DialogUser::ID_LOOK, 10);
  char16_t small[12] = u"keep";
  record.file = small;
  record.maxFile = 12;
  EXPECT_EQ(fxwinapi->getOpenFileName(&record), 0);
  EXPECT_TRUE(tooLong.seen);
  EXPECT_EQ(u8(small), "keep");
}

// With no file buffer, or no record at all, the call returns 0 before any dialog appears, so no
// DialogUser is needed.
TEST(FileDialogRecord, WithoutABufferNothingIsShown) {
  FXFileNameRecord record;
  EXPECT_EQ(fxwinapi->getOpenFileName(&record), 0);
  EXPECT_EQ(fxwinapi->getSaveFileName(nullptr), 0);
}

}  // namespace

namespace {

TEST(FileDialogRecord, WithoutAnApplicationNothingIsShown) {
  // Skipped when an application already exists in this process, since the no-application path
  // cannot be reached then.
  if (FX::FXApp::instance()) GTEST_SKIP() << "this process already runs the toolkit";
  char16_t buffer[64] = u"keep";
  FXFileNameRecord record;
  record.file = buffer;
  record.maxFile = 64;
  EXPECT_EQ(fxwinapi->getOpenFileName(&record), 0);
  EXPECT_EQ(u8(buffer), "keep");
}

}  // namespace
