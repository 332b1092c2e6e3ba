// The editor's small shared pieces: help through the OS layer's launcher,
// the header text of a sector, the widget factories' button rows, and the
// clipboard question asked of the window with the focus.
#include "editor/dialogs/qv_help.h"
#include "editor/dialogs/qv_messages.h"
#include "editor/dialogs/qv_widgets.h"
#include "editor/support/editor_fixture.h"
#include "platform/look/FXButton.h"
#include "platform/oslayer/FXWinAPI.h"
#include "platform/support/gui_harness.h"
#include "platform/support/launcher_stub.h"

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

// The X headers last: their macros (None, ...) clash with names above.
#include <X11/Xlib.h>

namespace {

// The help file beside the program while the object lives.
class help_file {
 public:
  // Writes qv.hlp into the program folder so qv_showHelp has a file to open; the content is
  // irrelevant.
  help_file() : path_(osProgramFolder() + "/qv.hlp") { std::ofstream(path_) << "help"; }
  // Removes the file again, so the help test's opening check, made before any help_file exists,
  // finds none.
  ~help_file() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Converts to UTF-8 so results compare against plain string literals.
std::string utf8(const FXString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

TEST(Help, EveryKindOpensTheHelpFileThroughTheLauncher) {
  LauncherStub launches;
  // Without the help file qv_showHelp returns 0 and the launcher stub records no run.
  EXPECT_EQ(qv_showHelp(nullptr, HELP_KIND_CONTENTS), 0) << "no help file: nothing to open";
  EXPECT_TRUE(launches.runs.empty());
  help_file file;
  // Every kind from HELP_KIND_CONTENTS through HELP_KIND_GOTO returns 1; with one launch each,
  // seven runs means the range spans seven kinds.
  for (FXint kind = HELP_KIND_CONTENTS; kind <= HELP_KIND_GOTO; ++kind) EXPECT_EQ(qv_showHelp(nullptr, kind), 1);
  ASSERT_EQ(launches.runs.size(), 7u);
  // Each kind opens the same file, always through xdg-open with the file's path as the only
  // argument.
  for (const auto& argv : launches.runs) EXPECT_EQ(argv, (std::vector<std::string>{"xdg-open", file.path()}));
  // Kinds outside that range return 0 and launch nothing, so the run count stays at seven.
  EXPECT_EQ(qv_showHelp(nullptr, 7), 0);
  EXPECT_EQ(qv_showHelp(nullptr, -1), 0);
  EXPECT_EQ(launches.runs.size(), 7u);
}

TEST(Messages, AbsoluteSectorTextGivesTheSectorsCylinderHeadAndSector) {
  image_drives drives({"disk.img"}, 1 << 20);
  disk_w* disk = drives.disk(1);
  // Image drives have 255 heads and 63 sectors per track.
  ASSERT_EQ(disk->geometry.sector, 63);
  ASSERT_EQ(disk->geometry.head, 254);
  FXString text;
  // Worked example: 123456 / 16065 (255 heads times 63) gives cylinder 7, remainder 11001; 11001 /
  // 63 gives head 174, remainder 39; sectors count from 1, so sector 40.
  qv_absoluteSectorText(text, at(disk, 123456, 0));
  EXPECT_EQ(utf8(text), "Absolute sector 123,456 (cylinder 7, head 174, sector 40)");
  qv_absoluteSectorText(text, at(disk, 0, 0));
  EXPECT_EQ(utf8(text), "Absolute sector 0 (cylinder 0, head 0, sector 1)");
  // The highest 32-bit sector: 267349 whole cylinders leave 5610, which is head 89, remainder 3,
  // so sector 4.
  qv_absoluteSectorText(text, at(disk, 0xFFFFFFFFu, 0));
  EXPECT_EQ(utf8(text), "Absolute sector 4,294,967,295 (cylinder 267,349, head 89, sector 4)");
}

TEST(Widgets, ButtonRowsMakeOneDefaultButtonWithTheFocus) {
  GUI_APP(app, testgui::Screen::Depth24);
  auto* dialog = new FX::FXDialogBox(app, "dialog", FX::DECOR_TITLE | FX::DECOR_BORDER, 0, 0, 400, 200);
  auto* frame = qv_makeVerticalTarget(dialog, nullptr, 0, FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y);
  qv_makeLabel(frame, "Sector:");
  FX::FXTextField* field = qv_makeTextField(frame, 12, nullptr, 0, FX::TEXTFIELD_NORMAL);
  // The checks below find 8 as the row's spacing and 77 as Help's selector.
  FXButton* ok = qv_makeOkCancelHelp(frame, dialog, 8, 77, 0);
  ASSERT_NE(ok, nullptr);
  dialog->create();
  dialog->show(FX::PLACEMENT_SCREEN);
  // Pumping lets the dialog map and lay out, so widths and focus read below are settled.
  testgui::pump(app);

  FX::FXWindow* row = ok->getParent();
  ASSERT_EQ(row->numChildren(), 3);
  // The casts rely on the row's order being OK, Cancel, Help.
  auto* cancel = static_cast<FXButton*>(row->childAtIndex(1));
  auto* help = static_cast<FXButton*>(row->childAtIndex(2));
  EXPECT_EQ(ok->getSelector(), FX::FXSelector(FX::FXDialogBox::ID_ACCEPT));
  EXPECT_EQ(cancel->getSelector(), FX::FXSelector(FX::FXDialogBox::ID_CANCEL));
  EXPECT_EQ(help->getSelector(), 77u);
  EXPECT_EQ(utf8(ok->getText()), "OK");
  EXPECT_TRUE(ok->isDefault());
  EXPECT_FALSE(cancel->isDefault());
  EXPECT_FALSE(help->isDefault());
  // The focus chain runs from the dialog through the frame and the row down to OK.
  EXPECT_EQ(dialog->getFocus(), frame);
  EXPECT_EQ(frame->getFocus(), row);
  EXPECT_EQ(row->getFocus(), ok);
  // Buttons of one width, 30 pixels of padding beside their text.
  EXPECT_EQ(ok->getWidth(), cancel->getWidth());
  EXPECT_EQ(cancel->getWidth(), help->getWidth());
  EXPECT_EQ(ok->getPadLeft(), 30);
  EXPECT_EQ(ok->getPadTop(), 2);
  EXPECT_EQ(field->getPadLeft(), 2);
  EXPECT_EQ(static_cast<FX::FXPacker*>(row)->getPadTop(), 10);
  EXPECT_EQ(static_cast<FX::FXPacker*>(row)->getHSpacing(), 8);

  // Another default index.
  FXButton* third = qv_makeButtonRow(frame, dialog, 2, 4, 1, FXString(u"A"), 2, FXString(u"B"), 3, FXString(u"C"), 0);
  // Only the new row needs creating; the dialog already exists.
  third->getParent()->create();
  // The button returned is the default one, here the button with selector 3.
  EXPECT_EQ(third->getSelector(), 3u);
  EXPECT_TRUE(third->isDefault());
  delete dialog;
}

TEST(Widgets, ClipboardOffersAsksTheWindowWithTheFocus) {
  GUI_APP(app, testgui::Screen::Depth24);
  auto* main = new FX::FXMainWindow(app, "main", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 100);
  auto* field = new FX::FXTextField(main, 10);
  main->create();
  main->show();
  testgui::pump(app);
  // Before any window is active, nothing answers that it offers the clipboard type.
  EXPECT_FALSE(qv_clipboardOffers(FX::FXWindow::stringType)) << "no window has the focus";

  Display* d = static_cast<Display*>(app->getDisplay());
  // Focus is set through Xlib directly so the server makes the main window active; the pump
  // delivers the focus event.
  XSetInputFocus(d, static_cast<Window>(main->id()), RevertToParent, CurrentTime);
  testgui::pump(app);
  ASSERT_EQ(app->getActiveWindow(), main);
  field->setFocus();
  FX::FXDragType types[] = {FX::FXWindow::stringType};
  // The main window takes the clipboard, offering only the string type.
  ASSERT_TRUE(main->acquireClipboard(types, 1));
  testgui::pump(app);
  EXPECT_TRUE(qv_clipboardOffers(FX::FXWindow::stringType));
  const FX::FXDragType other = app->registerDragType("QV_TEST_TYPE");
  // A freshly registered type is not among those offered, so the answer is false.
  EXPECT_FALSE(qv_clipboardOffers(other));
  main->releaseClipboard();
  delete main;
}
