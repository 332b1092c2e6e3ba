// The About box and the file dialog on the test server: a click on the
// About box's web address (https too) runs the launcher with the address as
// its argument, other links run nothing; the file dialog shows the
// catalog's patterns, asks for an existing file when told, keeps the path
// when cancelled and hands back paths longer than 255 characters whole;
// pattern texts without pattern lists give filters of their own text, and
// the OS layer reads a filter no further than its end.
#include "../support/gui_harness.h"
#include "../support/launcher_stub.h"
#include "platform/dialogs/FXZAboutBox.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/fs_posix_directory.h"
#include "platform/oslayer/FXWinAPI.h"
#include "platform/resources/message_catalog.h"
#include "platform/resources/resource_store.h"
#include "platform/textview/FXZTextView.h"
#include "platform/textview/text_style.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testgui::Screen;

namespace {

std::string u8(const FXString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// The catalog the build made, for the box's button.
fs_reader* openBuiltCatalog(const char* name) {
  if (std::strcmp(name, "qv.msg") != 0) return nullptr;
  return fs_root()->open_path(FXString(icu::UnicodeString::fromUTF8(QV_BUILT_CATALOG)));
}

// A point of the text view on the first record of the link with index
// `link`.
bool linkPoint(FXZTextView* view, FXint link, FXint& x, FXint& y) {
  for (y = 0; y < view->getHeight(); y += 2)
    for (x = 0; x < view->getWidth(); x += 2) {
      const FXint r = view->recordAt(x, y);
      if (r < 0) continue;
      const FXZTextStyle& style = textStyleAt(view->getStyles(), view->getRecords()[std::size_t(r)].start);
      if ((style.flags & TEXTSTYLE_LINK) && style.link == link) return true;
    }
  return false;
}

void clickAt(FX::FXWindow* w, FXint x, FXint y) {
  FX::FXEvent e{};
  e.type = FX::SEL_LEFTBUTTONPRESS;
  e.win_x = x;
  e.win_y = y;
  w->handle(w, FXSEL(FX::SEL_LEFTBUTTONPRESS, 0), &e);
}

// Plays the user of the file dialog: looks at it, types a name and
// accepts, or cancels.
class FileDialogUser : public FX::FXObject {
  FXDECLARE(FileDialogUser)
 public:
  enum { ID_LOOK = 1 };
  FileDialogUser() = default;
  FileDialogUser(FX::FXApp* app, std::string typed, bool accept) : app(app), typed(std::move(typed)), accept(accept) {
    app->addTimeout(this, ID_LOOK, 10);
  }
  ~FileDialogUser() override {
    if (app) app->removeTimeout(this, ID_LOOK);
  }
  long onLook(FX::FXObject*, FX::FXSelector, void*) {
    auto* dialog = dynamic_cast<FX::FXFileDialog*>(app->getModalWindow());
    if (!dialog) {
      if (++tries < 500)
        app->addTimeout(this, ID_LOOK, 10);
      else
        app->stopModal(0);
      return 1;
    }
    seen = true;
    patterns = dialog->getPatternList().text();
    selectMode = dialog->getSelectMode();
    if (accept) {
      dialog->setFilename(typed.c_str());
      dialog->handle(this, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_ACCEPT), nullptr);
    } else {
      dialog->handle(this, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr);
    }
    return 1;
  }
  FX::FXApp* app = nullptr;
  std::string typed;
  bool accept = false;
  int tries = 0;
  bool seen = false;
  std::string patterns;
  FX::FXuint selectMode = 99;
};

FXDEFMAP(FileDialogUser) FileDialogUserMap[] = {
    FXMAPFUNC(FX::SEL_TIMEOUT, FileDialogUser::ID_LOOK, FileDialogUser::onLook),
};
FXIMPLEMENT(FileDialogUser, FX::FXObject, FileDialogUserMap, ARRAYNUMBER(FileDialogUserMap))

struct scratch {
  scratch() {
    std::string pattern = (fs::temp_directory_path() / "qv-file-dialog-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
  }
  ~scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

}  // namespace

// The text view opens only plain http addresses; the About box opens its
// https address itself, as an argument of its own, and nothing else.
TEST(AboutBoxLinks, TheWebAddressIsOpenedByTheLauncher) {
  GUI_APP(app, Screen::Depth24);
  resourceOpener = &openBuiltCatalog;
  initMessageCatalog();
  LauncherStub launcher;
  const FXString text(
      u"<center><b>Qv</b>\nversion 6.0 build 360\n<link url=https://example.org/a>site</link> "
      u"<link url=file:///etc/passwd>file</link></center>");
  auto* box = new FXZAboutBox(app, FXString(u"About Qv"), text, nullptr);
  box->create();
  box->show(FX::PLACEMENT_SCREEN);
  testgui::pump(app);
  FXZTextView* view = box->getTextView();
  ASSERT_EQ(view->getLinks().size(), 2u);
  FXint x = 0, y = 0;
  ASSERT_TRUE(linkPoint(view, 0, x, y));
  clickAt(view, x, y);
  EXPECT_EQ(launcher.runs, (std::vector<std::vector<std::string>>{{"xdg-open", "https://example.org/a"}}));
  ASSERT_TRUE(linkPoint(view, 1, x, y));
  clickAt(view, x, y);
  EXPECT_EQ(launcher.runs.size(), 1u) << "no file is opened from the box";
  EXPECT_EQ(box->getButtons().size(), 1u);
  delete box;
}

TEST(FileDialogShown, PatternsModeAndTheChosenPath) {
  GUI_APP(app, Screen::Depth24);
  scratch s;
  const std::string existing = (s.dir / "block.bin").string();
  std::ofstream(existing) << "x";
  {
    FileDialogUser user(app, existing, true);
    FXString path(u"start.bin");
    EXPECT_TRUE(showFileDialog(nullptr, path, FXString(u"All files (*)"), FILEDIALOG_SAVE | FILEDIALOG_MUST_EXIST));
    EXPECT_TRUE(user.seen);
    EXPECT_EQ(user.patterns, "All files (*)");
    EXPECT_EQ(user.selectMode, FX::FXuint(FX::SELECTFILE_EXISTING));
    EXPECT_EQ(u8(path), existing);
  }
  {
    FileDialogUser user(app, "", false);
    FXString path(u"keep.bin");
    EXPECT_FALSE(showFileDialog(nullptr, path, FXString(u"All files (*)"), 0));
    EXPECT_TRUE(user.seen);
    EXPECT_EQ(user.selectMode, FX::FXuint(FX::SELECTFILE_ANY));
    EXPECT_EQ(u8(path), "keep.bin");
  }
  {
    // Deep folders make paths longer than 255 characters.
    fs::path deep = s.dir;
    for (int i = 0; i < 8; ++i) deep /= std::string(40, char('a' + i));
    fs::create_directories(deep);
    const std::string chosen = (deep / "block.bin").string();
    ASSERT_GT(chosen.size(), 300u);
    FileDialogUser user(app, chosen, true);
    FXString path(icu::UnicodeString::fromUTF8(chosen));
    EXPECT_TRUE(showFileDialog(nullptr, path, FXString(u"All files (*)"), FILEDIALOG_SAVE));
    EXPECT_EQ(u8(path), chosen);
  }
}

// Pattern texts that are not "description (patterns)" lines still give the
// toolkit whole filters, and nothing reads past their end.
TEST(FileDialogShown, PatternTextsWithoutPatternListsAreFiltersOfTheirOwnText) {
  GUI_APP(app, Screen::Depth24);
  const struct {
    const char16_t* patterns;
    const char* shown;
  } cases[] = {
      {u"Block files without a pattern list", "Block files without a pattern list (Blockfileswithoutapatternlist)"},
      {u"Block files ending in an open bracket (",
       "Block files ending in an open bracket (Blockfilesendinginanopenbracket)"},
      {u"Images (*.img)\nplain\n", "Images (*.img)\nplain (plain)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    FileDialogUser user(app, "", false);
    FXString path(u"keep.bin");
    EXPECT_FALSE(showFileDialog(nullptr, path, FXString(c.patterns), 0));
    EXPECT_TRUE(user.seen);
    EXPECT_EQ(user.patterns, c.shown);
  }
}

// A filter whose last description has no pattern list ends there: its empty
// text is the filter's end, and nothing after it is read (the record below
// holds nothing after it).
TEST(FileDialogShown, FilterEndingAfterADescriptionEndsThere) {
  GUI_APP(app, Screen::Depth24);
  // The literal's own terminator is the second zero.
  const char16_t text[] = u"Images\0*.img\0Everything else\0";
  auto filter = std::make_unique<char16_t[]>(std::size(text));
  std::copy(std::begin(text), std::end(text), filter.get());
  std::vector<char16_t> file(fileDialogPathLimit, 0);
  FXFileNameRecord record;
  record.filter = filter.get();
  record.file = file.data();
  record.maxFile = fileDialogPathLimit;
  FileDialogUser user(app, "", false);
  EXPECT_EQ(fxwinapi->getOpenFileName(&record), 0);
  EXPECT_TRUE(user.seen);
  EXPECT_EQ(user.patterns, "Images (*.img)\nEverything else (*)");
}
