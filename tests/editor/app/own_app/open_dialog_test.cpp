// The open dialog over the program's engine started on an image drive: OK
// follows the selection, a disk gives the whole disk and marks every region,
// a logical partition gives its own sectors, OK opens the main window on the
// chosen range and hides the dialog, Cancel ends the program only when
// nothing else is open, and its close box while a search runs beside it is
// the search's Cancel.
#include "browser/disk/FXZDaBrowser.h"
#include "browser/disk/FXZDaGraphView.h"
#include "browser/disk/FXZDaItem.h"
#include "browser/framework/FXZBrowserEnumerator.h"
#include "browser/framework/FXZContainer.h"
#include "editor/app/fx_qv_window.h"
#include "editor/app/qv_open_dlg.h"
#include "editor/app/qv_program.h"
#include "editor/app/qv_switcher.h"
#include "editor/dialogs/qv_progress.h"
#include "editor/support/progress_user.h"
#include "editor/support/screenshot.h"
#include "editor/support/window_probes.h"
#include "editor_program.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "platform/look/FXButton.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

using namespace qvtest;

namespace {

// Presses a button of the dialog as a click does.
void press(qv_open_dlg* dialog, FXuint id) { dialog->handle(dialog, FXSEL(FX::SEL_COMMAND, id), nullptr); }

std::unique_ptr<FXZBrowserItem> diskItem(qv_open_dlg* dialog) {
  return std::unique_ptr<FXZBrowserItem>(findItem(dialog->browser(), nullptr, FXZDaItem::KIND_DISK));
}

}  // namespace

TEST(OpenDialog, ADiskIsOpenedWholeFromSectorZero) {
  QV_APP(app);
  qv_open_dlg* dialog = qv_showOpenDialog();
  testgui::settle(app);
  EXPECT_TRUE(dialog->shown());
  EXPECT_EQ(qv_openDialogCount(), 1);
  EXPECT_FALSE(dialog->okButton()->isEnabled()) << "nothing chosen yet";
  EXPECT_EQ(title(dialog), product() + ": Open");
  EXPECT_EQ(dialog->getWidth(), qv_open_dlg::Width);
  EXPECT_LE(dialog->getHeight(), qv_open_dlg::MaxHeight);

  std::unique_ptr<FXZBrowserItem> disk = diskItem(dialog);
  ASSERT_TRUE(disk);
  ASSERT_TRUE(dialog->browser()->select(disk.get(), FALSE, 0, TRUE));
  EXPECT_TRUE(dialog->okButton()->isEnabled());
  EXPECT_EQ(dialog->chosenDisk(), static_cast<const FXZDaItem*>(disk.get())->getDiskId());
  EXPECT_EQ(dialog->chosenFirstSector(), 0u);
  EXPECT_EQ(dialog->chosenSectorCount(), disk_sectors);
  // The map marks the whole disk: every region is selected with it.
  int regions = 0;
  std::unique_ptr<FXZBrowserEnumerator> children(dialog->browser()->createEnumerator(disk.get()));
  for (children->next(); children->hasCurrent(); children->next(), ++regions)
    EXPECT_TRUE(dialog->browser()->isSelected(children->current())) << "region " << regions;
  EXPECT_EQ(regions, 4) << "two primaries, the logical one and the free space";

  press(dialog, FX::FXDialogBox::ID_ACCEPT);
  // The dialog deletes itself once the loop is idle: it is looked at before.
  EXPECT_FALSE(dialog->shown());
  testgui::settle(app);
  EXPECT_EQ(qv_openDialogCount(), 0);
  const std::vector<fx_qv_window*> windows = mainWindows(app);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(windows[0]->shown());
  EXPECT_EQ(title(windows[0]), product() + ": (disk 1, sectors 0 - 163,839)");
  EXPECT_EQ(windows[0]->switcher()->cursor().sector, 0u);
  delete windows[0];
}

TEST(OpenDialog, ALogicalPartitionIsOpenedOnItsOwnSectors) {
  QV_APP(app);
  qv_open_dlg* dialog = qv_showOpenDialog();
  testgui::settle(app);
  std::unique_ptr<FXZBrowserItem> disk = diskItem(dialog);
  ASSERT_TRUE(disk);
  std::unique_ptr<FXZBrowserItem> logical(findItem(dialog->browser(), disk.get(), FXZDaItem::KIND_LOGICAL));
  ASSERT_TRUE(logical);

  ASSERT_TRUE(dialog->browser()->select(logical.get(), FALSE, 0, TRUE));
  EXPECT_TRUE(dialog->okButton()->isEnabled());
  EXPECT_EQ(dialog->chosenFirstSector(), logical_start);
  EXPECT_EQ(dialog->chosenSectorCount(), logical_count);

  // Deselecting the only selected item takes OK away again.
  dialog->browser()->setSelected(logical.get(), FALSE, TRUE);
  EXPECT_FALSE(dialog->okButton()->isEnabled());
  ASSERT_TRUE(dialog->browser()->select(logical.get(), FALSE, 0, TRUE));

  // A double click in the map accepts as OK does.
  dialog->handle(static_cast<FX::FXObject*>(dialog->view()), FXSEL(FX::SEL_DOUBLECLICKED, qv_open_dlg::ID_DISK_VIEW),
                 nullptr);
  testgui::settle(app);
  const std::vector<fx_qv_window*> windows = mainWindows(app);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(title(windows[0]), product() + ": (disk 1, sectors 108,544 - 124,927)");
  EXPECT_EQ(windows[0]->switcher()->cursor().sector, logical_start);
  EXPECT_EQ(windows[0]->switcher()->cursor().offset, 0u);
  delete windows[0];
}

// The lines of the dialog's map, in order.
std::vector<FXZContainer*> mapLines(qv_open_dlg* dialog) {
  std::vector<FXZContainer*> lines;
  for (FXZTerminal* line : dialog->view()->getRootContainer()->getChildren())
    if (auto* container = dynamic_cast<FXZContainer*>(line)) lines.push_back(container);
  return lines;
}

// Clicks the middle of a block of the map as the user does.
bool clickBlock(FX::FXApp* app, qv_open_dlg* dialog, FXZTerminal* block) {
  const FXZElementRect r = block->getWindowRect();
  return testgui::click(app, dialog->view(), r.x + r.w / 2, r.y + r.h / 2);
}

// Images smaller than one cylinder (16065 sectors), the unit the engine
// keeps free space in: no region fits on them.
TEST(OpenDialog, ADiskSmallerThanACylinderIsChosenByItsHeadAndOpensWhole) {
  QV_APP(app);
  tool_temp_dir images;
  const std::string floppy = images.file("floppy.img"), small = images.file("small.img");
  ASSERT_EQ(run_tool({"mkfs.fat", "-C", floppy, "1440"}).exit_code, 0);
  ASSERT_EQ(run_tool({"truncate", "-s", "7M", small}).exit_code, 0);
  engine_over_drives drives(floppy + ":" + small);

  const std::pair<std::string, std::string> disks[] = {{floppy, ": (disk 1, sectors 0 - 2,879)"},
                                                       {small, ": (disk 2, sectors 0 - 14,335)"}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    qv_open_dlg* dialog = qv_showOpenDialog();
    testgui::settle(app);
    const std::vector<FXZContainer*> lines = mapLines(dialog);
    ASSERT_EQ(lines.size(), 2u) << "a line for each disk";
    ASSERT_EQ(lines[i]->getChildCount(), 1) << "its head alone";
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    if (!clickBlock(app, dialog, lines[i]->getChildren()[0])) GUI_SKIP_OR_FAIL("no test extension on the server");
    testgui::settle(app);
    EXPECT_TRUE(dialog->okButton()->isEnabled());
    EXPECT_EQ(dialog->chosenFirstSector(), 0u);
    EXPECT_EQ(uint64_t(dialog->chosenSectorCount()) * 512, std::filesystem::file_size(disks[i].first));

    press(dialog, FX::FXDialogBox::ID_ACCEPT);
    testgui::settle(app);
    const std::vector<fx_qv_window*> windows = mainWindows(app);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(title(windows[0]), product() + disks[i].second);
    delete windows[0];
    testgui::settle(app);
  }
}

// A disk with more partitions than fit across the dialog beside the test
// drive: the map is as tall as both lines and its horizontal scroll bar,
// so that neither line is cut and no vertical bar shows.
void showsEveryLineWholeBesideAWideOne(FX::FXApp* app, const char* picture) {
  tool_temp_dir images;
  const std::string wide = images.file("wide.img");
  std::string layout =
      "start=2048, size=2048, type=83\nstart=4096, size=2048, type=83\n"
      "start=6144, size=2048, type=83\nstart=8192, size=120832, type=5\n";
  for (uint32_t start = 10240; start + 2048 <= 129024; start += 4096)
    layout += "start=" + std::to_string(start) + ", size=2048, type=83\n";
  sfdisk_make(wide, 64, layout);
  ASSERT_GE(sfdisk_read(wide).partitions.size(), 30u);
  engine_over_drives drives(wide + ":" + imagePath());

  qv_open_dlg* dialog = qv_showOpenDialog();
  testgui::settle(app);
  FXZDaGraphView* view = dialog->view();
  const std::vector<FXZContainer*> lines = mapLines(dialog);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_GT(view->getDefaultWidth(), view->getWidth()) << "the first line is wider than the map";
  EXPECT_TRUE(view->horizontalScrollBar()->shown());
  EXPECT_FALSE(view->verticalScrollBar()->shown());
  const FXint viewport = view->getHeight() - view->horizontalScrollBar()->getHeight();
  for (FXZContainer* line : lines) EXPECT_LE(line->getWindowRect().y + line->getHeight(), viewport);
  EXPECT_LE(dialog->getHeight(), qv_open_dlg::MaxHeight);
  screenshot(app, picture);
  press(dialog, FX::FXDialogBox::ID_CANCEL);
  testgui::settle(app);
}

TEST(OpenDialog, TheMapHoldsEveryLineAndTheScrollBarOfAWideOne) {
  QV_APP(app);
  showsEveryLineWholeBesideAWideOne(app, "open-dialog-wide-24");
}

TEST(OpenDialog, TheMapHoldsEveryLineAndTheScrollBarOfAWideOneOnAPaletteDisplay) {
  QV_APP_ON(app, testgui::Screen::Depth8);
  showsEveryLineWholeBesideAWideOne(app, "open-dialog-wide-8");
}

// Cancel (or the close box) at the program's start ends the event loop;
// with a main window open the program goes on.
TEST(OpenDialog, CancelEndsTheProgramOnlyWhenNothingElseIsOpen) {
  QV_APP(app);
  struct cancel_case {
    const char* name;
    bool mainWindow;
    FX::FXSelector how;
    FXint loopEnd;  // 0: qv_quit ended it; 7: the guard did
  };
  const cancel_case cases[] = {
      {"CancelAtStart", false, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), 0},
      {"CloseBoxAtStart", false, FXSEL(FX::SEL_CLOSE, 0), 0},
      {"CancelBesideAMainWindow", true, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), 7},
  };
  for (const cancel_case& c : cases) {
    SCOPED_TRACE(c.name);
    fx_qv_window* window = nullptr;
    if (c.mainWindow) {
      window = qv_openMainWindow(diskId(), 0, disk_sectors, 0, 0);
      window->create();
    }
    qv_open_dlg* dialog = qv_showOpenDialog();
    testgui::settle(app);
    bool shownAfter = true;
    FX::FXID windowAfter = 0;
    // The dialog deletes itself once the loop is idle: it is looked at
    // while the cancel is handled.
    qvtest::loop_script script(
        app,
        [&] {
          dialog->handle(dialog, c.how, nullptr);
          shownAfter = dialog->shown();
          windowAfter = dialog->id();
        },
        7, std::chrono::milliseconds(50), std::chrono::milliseconds(c.loopEnd ? 500 : 10000));
    EXPECT_EQ(app->run(), c.loopEnd);
    EXPECT_TRUE(script.acted);
    EXPECT_FALSE(shownAfter);
    EXPECT_EQ(windowAfter, FX::FXID(0)) << "the cancelled dialog's window is destroyed";
    EXPECT_EQ(qv_openDialogCount(), 0);
    delete window;
    testgui::settle(app);
  }
}

// While a search runs in a main window, the open dialog beside it takes no
// input: its close box is not the search's, which runs to its end, and
// the dialog stays.  Once nothing runs its close box closes it.
TEST(OpenDialog, ItsCloseBoxDuringASearchWaitsForTheSearchToEnd) {
  QV_APP(app);
  qv_open_dlg* dialog = qv_showOpenDialog();
  acting_progress progress(1, [&] { testgui::requestClose(dialog); });
  fx_qv_window* window = qv_openMainWindow(diskId(), 0, disk_sectors, 0, 0);
  window->create();
  testgui::settle(app);
  qv_switcher* s = window->switcher();
  window_probes::searchFor(s, "absent pattern", true);
  s->handle(window, FXSEL(FX::SEL_COMMAND, qv_switcher::ID_SEARCH_AGAIN), nullptr);
  testgui::settle(app);
  EXPECT_EQ(progress.acted, 1);
  EXPECT_EQ(s->cursor().sector, disk_sectors - 1) << "searched to the end";
  EXPECT_EQ(qv_currentProgress(), nullptr);
  ASSERT_EQ(qv_openDialogCount(), 1) << "the dialog was not closed";
  EXPECT_TRUE(dialog->shown());
  // With nothing running its close box closes it.
  testgui::requestClose(dialog);
  testgui::settle(app);
  EXPECT_EQ(qv_openDialogCount(), 0);
  delete window;
}
