// The open dialog over the program's engine started on an image drive: OK
// follows the selection, a disk gives the whole disk and marks every region,
// a logical partition gives its own sectors, OK opens the main window on the
// chosen range and hides the dialog, Cancel ends the program only when
// nothing else is open, its close box while a search runs beside it is the
// search's Cancel, and a partition that claims sectors past the disk's end
// opens only those the disk has.
#include "browser/disk/FXZDaBrowser.h"
#include "browser/disk/FXZDaGraphView.h"
#include "browser/disk/FXZDaItem.h"
#include "browser/disk/FXZDaPartitionItem.h"
#include "browser/framework/FXZBrowserEnumerator.h"
#include "browser/framework/FXZBrowserViewItem.h"
#include "browser/framework/FXZContainer.h"
#include "editor/app/fx_qv_window.h"
#include "editor/app/qv_open_dlg.h"
#include "editor/app/qv_program.h"
#include "editor/app/qv_switcher.h"
#include "editor/core/sector_buffer.h"
#include "editor/core/sector_runs.h"
#include "editor/core/sector_view.h"
#include "editor/dialogs/qv_goto_dlg.h"
#include "editor/dialogs/qv_progress.h"
#include "editor/support/modal_user.h"
#include "editor/support/progress_user.h"
#include "editor/support/screenshot.h"
#include "editor/support/typed_keys.h"
#include "editor/support/window_probes.h"
#include "editor_program.h"
#include "engine/support/image_engine.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXLabel.h"
#include "platform/textview/FXZTextView.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

using namespace qvtest;

namespace {

// Presses a button of the dialog as a click does.
void press(qv_open_dlg* dialog, FXuint id) { dialog->handle(dialog, FXSEL(FX::SEL_COMMAND, id), nullptr); }

// Deletes the open dialogs a failed check left behind, while the engine
// and the application they read are still there.
struct leftover_dialogs_deleted {
  ~leftover_dialogs_deleted() { qv_deleteOpenDialogs(FX::FXApp::instance()); }
};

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

// The line of a floppy image holds only its head, which the keyboard
// chooses as a click does: Tab into the map, any arrow key, then Return
// opens the whole disk.
TEST(OpenDialog, ADiskWithoutRegionsIsOpenedFromTheKeyboard) {
  QV_APP(app);
  tool_temp_dir images;
  const std::string floppy = images.file("floppy.img");
  ASSERT_EQ(run_tool({"mkfs.fat", "-C", floppy, "1440"}).exit_code, 0);
  engine_over_drives drives(floppy);

  const std::pair<FXuint, const char*> keys[] = {
      {FX::KEY_Right, "Right"}, {FX::KEY_Left, "Left"}, {FX::KEY_Down, "Down"}, {FX::KEY_Up, "Up"}};
  for (const auto& [key, name] : keys) {
    SCOPED_TRACE(name);
    const leftover_dialogs_deleted leftovers;
    qv_open_dlg* dialog = qv_showOpenDialog();
    testgui::settle(app);
    const std::vector<FXZContainer*> lines = mapLines(dialog);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0]->getChildCount(), 1) << "its head alone";
    if (!activateWindow(dialog)) GUI_SKIP_OR_FAIL("the dialog did not get the keyboard");
    auto press = [&](FXuint keysym) {
      const bool pressed = testgui::pressKey(app, keysym);
      testgui::settle(app);
      return pressed;
    };
    if (!press(FX::KEY_Tab)) GUI_SKIP_OR_FAIL("no test input extension");
    EXPECT_TRUE(dialog->view()->hasFocus());
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    press(key);
    EXPECT_TRUE(dialog->okButton()->isEnabled());
    EXPECT_EQ(dialog->chosenFirstSector(), 0u);
    EXPECT_EQ(uint64_t(dialog->chosenSectorCount()) * 512, std::filesystem::file_size(floppy));
    press(FX::KEY_Return);
    const std::vector<fx_qv_window*> windows = mainWindows(app);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(title(windows[0]), product() + ": (disk 1, sectors 0 - 2,879)");
    EXPECT_EQ(qv_openDialogCount(), 0);
    delete windows[0];
    testgui::settle(app);
  }
}

namespace {

// The dialog's map as each screen shows it.
class OpenDialog : public testgui::OnEachScreen {};

}  // namespace

// A disk whose second EBR cannot be read: the map shows the rest of its
// extended partition, from that table's sector on, as an unreadable table,
// which opens on just those sectors, and the free space past the extended
// partition as free.
TEST_P(OpenDialog, TheChainBehindAnUnreadableTableIsShownAsSuch) {
  QV_APP_ON(app, GetParam());
  tool_temp_dir images;
  const std::string image = images.file("chain.img");
  // The EBRs stand where sfdisk puts them, 2048 sectors before their
  // logical partitions.
  sfdisk_make(image, 64,
              "start=2048, size=16384, type=83\nstart=18432, size=16384, type=c\n"
              "start=34816, size=40960, type=5\nstart=36864, size=8192, type=83\n"
              "start=47104, size=28672, type=7\n");
  engine_over_drives drives(image + "?bad=45056");
  const leftover_dialogs_deleted leftovers;
  qv_open_dlg* dialog = qv_showOpenDialog();
  testgui::settle(app);
  const std::vector<FXZContainer*> lines = mapLines(dialog);
  ASSERT_EQ(lines.size(), 1u);
  std::vector<FXint> kinds;
  std::vector<FXZBrowserViewItem*> blocks;
  for (FXZTerminal* element : lines[0]->getChildren())
    if (auto* block = dynamic_cast<FXZBrowserViewItem*>(element); block && block->getItem())
      if (FXZDaItem::isRegionKind(block->getItem()->getKind())) {
        kinds.push_back(block->getItem()->getKind());
        blocks.push_back(block);
      }
  EXPECT_EQ(kinds, (std::vector<FXint>{FXZDaItem::KIND_PRIMARY, FXZDaItem::KIND_PRIMARY, FXZDaItem::KIND_LOGICAL,
                                       FXZDaItem::KIND_UNSUPPORTED, FXZDaItem::KIND_UNALLOCATED}));
  screenshot(app, std::string("open-dialog-unreadable-ebr-") + testgui::depthBits(GetParam()));
  ASSERT_EQ(blocks.size(), 5u);
  if (!clickBlock(app, dialog, blocks[3])) GUI_SKIP_OR_FAIL("no test extension on the server");
  testgui::settle(app);
  EXPECT_EQ(dialog->chosenFirstSector(), 45057u) << "from the sector after the unreadable table";
  EXPECT_EQ(dialog->chosenSectorCount(), 34816u + 40960u - 45057u);
  press(dialog, FX::FXDialogBox::ID_CANCEL);
  testgui::settle(app);
}

// A disk with more partitions than fit across the dialog beside the test
// drive: the map is as tall as both lines and its horizontal scroll bar,
// so that neither line is cut and no vertical bar shows.
TEST_P(OpenDialog, TheMapHoldsEveryLineAndTheScrollBarOfAWideOne) {
  QV_APP_ON(app, GetParam());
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
  screenshot(app, std::string("open-dialog-wide-") + testgui::depthBits(GetParam()));
  press(dialog, FX::FXDialogBox::ID_CANCEL);
  testgui::settle(app);
}

namespace {

// How a table sector reaches the disk from the editor: Edit > Save sector
// after an edit in the window, or a run of sectors written straight to
// the disk as a paste, fill or read from a file writes it.
enum class table_write { save_sector, sector_run };

struct saved_table_case {
  const char* name;
  const char* layout;  // of a 64 MiB image
  uint32_t table;      // the table sector
  uint32_t count;      // entry 1's new sector count
  table_write how;
  FXint kind;  // what the map then shows at the entry's partition
  uint32_t first;
  const char* title;  // the window opened on it
};

constexpr uint32_t entry1_count_offset = 446 + 12;

// The region of that kind the map of the dialog shows first, as a clone.
std::unique_ptr<FXZBrowserItem> regionOf(qv_open_dlg* dialog, FXint kind) {
  std::unique_ptr<FXZBrowserItem> disk = diskItem(dialog);
  if (!disk) return nullptr;
  return std::unique_ptr<FXZBrowserItem>(findItem(dialog->browser(), disk.get(), kind));
}

fx_qv_window* windowTitled(FX::FXApp* app, const std::string& text) {
  for (fx_qv_window* w : mainWindows(app))
    if (title(w) == text) return w;
  return nullptr;
}

}  // namespace

// The whole disk opened, entry 1 of its MBR or of an EBR given another
// sector count and written: the next Disk > Open shows the partition as
// sfdisk now finds it and opens its new range, while the window open
// before keeps its own.
TEST_P(OpenDialog, TheMapFollowsAPartitionTableTheEditorWrote) {
  QV_APP_ON(app, GetParam());
  const char* oneLogical = "start=2048, size=100000, type=5\nstart=4096, size=50000, type=83\n";
  const saved_table_case cases[] = {
      {"mbr", "start=2048, size=100000, type=83\n", 0, 65536, table_write::save_sector, FXZDaItem::KIND_PRIMARY, 2048,
       ": (disk 1, sectors 2,048 - 67,583)"},
      {"ebr", oneLogical, 2048, 30000, table_write::save_sector, FXZDaItem::KIND_LOGICAL, 4096,
       ": (disk 1, sectors 4,096 - 34,095)"},
      {"ebr-run", oneLogical, 2048, 40000, table_write::sector_run, FXZDaItem::KIND_LOGICAL, 4096,
       ": (disk 1, sectors 4,096 - 44,095)"},
  };
  for (const saved_table_case& c : cases) {
    SCOPED_TRACE(c.name);
    tool_temp_dir images;
    const std::string image = images.file("disk.img");
    sfdisk_make(image, 64, c.layout);
    engine_over_drives drives(image);
    const leftover_dialogs_deleted leftovers;

    qv_open_dlg* dialog = qv_showOpenDialog();
    testgui::settle(app);
    std::unique_ptr<FXZBrowserItem> disk = diskItem(dialog);
    ASSERT_TRUE(disk);
    ASSERT_TRUE(dialog->browser()->select(disk.get(), FALSE, 0, TRUE));
    press(dialog, FX::FXDialogBox::ID_ACCEPT);
    testgui::settle(app);
    const std::string wholeDisk = product() + ": (disk 1, sectors 0 - 131,071)";
    fx_qv_window* w = windowTitled(app, wholeDisk);
    ASSERT_NE(w, nullptr);
    qv_switcher* s = w->switcher();
    if (c.table != 0) s->gotoSector(c.table);
    ASSERT_EQ(s->cursor().sector, c.table);
    testgui::settle(app);

    if (c.how == table_write::save_sector) {
      sector_buffer* buffer = s->view()->bufferOfCursor();
      ASSERT_NE(buffer, nullptr);
      ASSERT_TRUE(buffer->setDword(s->cursor(), entry1_count_offset, c.count, false));
      testgui::settle(app);
      EXPECT_EQ(window_probes::key(w, FX::KEY_s, FX::CONTROLMASK), 1);
      EXPECT_FALSE(buffer->isModified());
    } else {
      std::vector<uint8_t> run(2 * 512);
      ASSERT_TRUE(qv_readSectors(s->disk(), c.table - 1, run.data(), 2));
      for (int i = 0; i < 4; ++i) run[512 + entry1_count_offset + i] = uint8_t(c.count >> (8 * i));
      ASSERT_TRUE(qv_writeSectors(s->disk(), c.table - 1, run.data(), 2));
    }
    const dump_table dump = sfdisk_dump(image);
    ASSERT_TRUE(dump.ok);
    bool dumped = false;
    for (const dump_partition& p : dump.partitions)
      if (p.start == c.first) dumped = p.size == c.count;
    EXPECT_TRUE(dumped) << "sfdisk finds the new size";

    qv_open_dlg* again = qv_showOpenDialog();
    testgui::settle(app);
    std::unique_ptr<FXZBrowserItem> region = regionOf(again, c.kind);
    ASSERT_TRUE(region);
    const auto* partition = static_cast<const FXZDaPartitionItem*>(region.get());
    EXPECT_EQ(partition->getFirstSector(), c.first);
    EXPECT_EQ(partition->getSectorCount(), c.count);
    screenshot(app, std::string("open-dialog-after-save-") + c.name + "-" + testgui::depthBits(GetParam()));
    ASSERT_TRUE(again->browser()->select(region.get(), FALSE, 0, TRUE));
    EXPECT_EQ(again->chosenFirstSector(), c.first);
    EXPECT_EQ(again->chosenSectorCount(), c.count);
    press(again, FX::FXDialogBox::ID_ACCEPT);
    testgui::settle(app);
    fx_qv_window* opened = windowTitled(app, product() + c.title);
    EXPECT_NE(opened, nullptr);
    EXPECT_EQ(windowTitled(app, wholeDisk), w) << "the window open before keeps its range";
    for (fx_qv_window* window : mainWindows(app)) delete window;
    testgui::settle(app);
  }
}

GUI_ON_EACH_SCREEN(OpenDialog);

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

namespace {

std::string u8(const FXString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// The disk items of the map, in the computer's order.
std::vector<std::unique_ptr<FXZBrowserItem>> diskItems(qv_open_dlg* dialog) {
  std::vector<std::unique_ptr<FXZBrowserItem>> disks;
  std::unique_ptr<FXZBrowserEnumerator> children(dialog->browser()->createEnumerator(nullptr));
  for (children->next(); children->hasCurrent(); children->next())
    if (children->current()->getKind() == FXZDaItem::KIND_DISK) disks.emplace_back(children->current()->clone());
  return disks;
}

// The text of the first label under `window` that starts with `start`.
std::string labelStarting(FX::FXWindow* window, const std::string& start) {
  for (FX::FXWindow* w = window->getFirst(); w; w = w->getNext()) {
    if (auto* label = dynamic_cast<FXLabel*>(w)) {
      const std::string text = u8(label->getText());
      if (text.rfind(start, 0) == 0) return text;
    }
    const std::string inner = labelStarting(w, start);
    if (!inner.empty()) return inner;
  }
  return {};
}

}  // namespace

// Partition entries that claim sectors the disk lacks (made over a 1 MiB
// image of 2048 sectors and a one-sector image): one whose count wraps past
// 2^32 sectors or runs past the disk's end opens from its start to the
// disk's last sector, where Ctrl+End and Go to stay; one that starts past
// the last sector is not opened, and the dialog says why.
TEST(OpenDialog, APartitionPastTheDisksEndOpensOnlyTheSectorsTheDiskHas) {
  QV_APP(app);
  struct entry_case {
    const char* name;
    uint64_t imageBytes;
    uint32_t start, count;
    // The window's title and the go-to dialog's range, or what the dialog
    // says when it opens none.
    const char* title;
    const char* gotoRange;
    const char* refusal;
  };
  const entry_case cases[] = {
      {"CountWrappingPast2To32", 1 << 20, 100, 0xFFFFFFFF, ": (disk 1, sectors 100 - 2,047)",
       "Absolute sector (100 - 2,047):", nullptr},
      {"CountRunningPastTheEnd", 1 << 20, 2000, 65536, ": (disk 2, sectors 2,000 - 2,047)",
       "Absolute sector (2,000 - 2,047):", nullptr},
      {"StartNearTheTopOf32Bits", 1 << 20, 0xFFFFFF00, 0x200, nullptr, nullptr,
       "This partition starts at sector 4,294,967,040, past the last sector of the disk (2,047), and cannot be "
       "opened."},
      {"StartPastAOneSectorDisk", 512, 1, 100, nullptr, nullptr,
       "This partition starts at sector 1, past the last sector of the disk (0), and cannot be opened."},
  };
  const uint32_t last = 2047;
  tool_temp_dir images;
  std::string drives;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string image = images.file("disk" + std::to_string(i) + ".img");
    ASSERT_EQ(run_tool({"truncate", "-s", std::to_string(cases[i].imageBytes), image}).exit_code, 0);
    write_bytes(image, 0, table_sector_bytes({entry_bytes(0, 0x07, cases[i].start, cases[i].count)}));
    drives += (drives.empty() ? "" : ":") + image;
  }
  engine_over_drives engine(drives);

  for (size_t i = 0; i < std::size(cases); ++i) {
    const entry_case& c = cases[i];
    SCOPED_TRACE(c.name);
    qv_open_dlg* dialog = qv_showOpenDialog();
    testgui::settle(app);
    const std::vector<std::unique_ptr<FXZBrowserItem>> disks = diskItems(dialog);
    ASSERT_EQ(disks.size(), std::size(cases));
    std::unique_ptr<FXZBrowserItem> partition(findItem(dialog->browser(), disks[i].get(), FXZDaItem::KIND_PRIMARY));
    ASSERT_TRUE(partition) << "the map shows the entry";
    ASSERT_TRUE(dialog->browser()->select(partition.get(), FALSE, 0, TRUE));
    EXPECT_TRUE(dialog->okButton()->isEnabled());

    std::vector<std::string> said;
    modal_user box(
        app, [](FX::FXWindow* w) { return dynamic_cast<FXZMessageBox*>(w) != nullptr; },
        [&](FX::FXWindow* w) {
          auto* message = static_cast<FXZMessageBox*>(w);
          said.push_back(u8(message->getTextView()->getText()));
          message->handle(message, FXSEL(FX::SEL_COMMAND, FXZMessageBox::commandOf(MSGBOX_OK)), nullptr);
        });
    press(dialog, FX::FXDialogBox::ID_ACCEPT);
    testgui::settle(app);
    const std::vector<fx_qv_window*> windows = mainWindows(app);
    if (c.refusal) {
      EXPECT_TRUE(windows.empty());
      EXPECT_EQ(said, std::vector<std::string>{c.refusal});
      EXPECT_EQ(dialog->chosenSectorCount(), 0u);
      EXPECT_TRUE(dialog->shown()) << "the user may choose something else";
      press(dialog, FX::FXDialogBox::ID_CANCEL);
      testgui::settle(app);
      continue;
    }
    EXPECT_TRUE(said.empty());
    ASSERT_EQ(windows.size(), 1u);
    fx_qv_window* window = windows[0];
    qv_switcher* s = window->switcher();
    EXPECT_EQ(title(window), product() + c.title);
    EXPECT_EQ(s->firstSector(), c.start);
    EXPECT_EQ(s->lastSector(), last);

    EXPECT_EQ(window_probes::key(window, FX::KEY_End, FX::CONTROLMASK), 1);
    EXPECT_EQ(s->cursor().sector, last);
    EXPECT_EQ(s->cursor().offset, 511u);

    std::string offered;
    bool lastOffered = false, pastOffered = true, startOffered = false;
    modal_user gotoUser(
        app, [](FX::FXWindow* w) { return dynamic_cast<qv_goto_dlg*>(w) != nullptr; },
        [&](FX::FXWindow* w) {
          auto* go = static_cast<qv_goto_dlg*>(w);
          offered = labelStarting(go, "Absolute sector");
          lastOffered = go->okButton()->isEnabled();  // the cursor's sector
          typeInto(go->absoluteField(), std::to_string(last + 1).c_str());
          pastOffered = go->okButton()->isEnabled();
          typeInto(go->absoluteField(), std::to_string(c.start).c_str());
          startOffered = go->okButton()->isEnabled();
          go->handle(go, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_ACCEPT), nullptr);
        });
    window_probes::command(s, qv_switcher::ID_GOTO);
    ASSERT_EQ(gotoUser.seen, 1);
    EXPECT_EQ(offered, c.gotoRange);
    EXPECT_TRUE(lastOffered);
    EXPECT_FALSE(pastOffered);
    EXPECT_TRUE(startOffered);
    EXPECT_EQ(s->cursor().sector, c.start);
    delete window;
    testgui::settle(app);
  }
}
