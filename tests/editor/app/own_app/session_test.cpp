// The program's start after a window was closed: the range, cursor, view
// and placement it left are reopened when they still lie on the same disk;
// anything else (another disk, a range or offset that no longer fits, disk
// number 0) opens nothing.
#include "editor/app/fx_qv_window.h"
#include "editor/app/qv_program.h"
#include "editor/app/qv_switcher.h"
#include "editor/app/switcher_settings.h"
#include "editor/app/view_kinds.h"
#include "editor_program.h"

#include <functional>
#include <string>

#include <fx.h>
#include <gtest/gtest.h>

using namespace qvtest;

namespace {

struct placement {
  FXint x, y, w, h;
  bool operator==(const placement&) const = default;
};

placement placementOf(FX::FXWindow* w) { return {w->getX(), w->getY(), w->getWidth(), w->getHeight()}; }

// Closes the window as its close box does; it deletes itself.
void closeWindow(FX::FXApp* app, fx_qv_window* window) {
  window->handle(window, FXSEL(FX::SEL_CLOSE, 0), nullptr);
  testgui::settle(app);
}

}  // namespace

TEST(RestoreSession, ReopensTheRangeCursorViewAndPlacementOfTheLastWindow) {
  QV_APP(app);
  settings().deleteSection(switcher_section);
  settings().deleteSection("MAIN");
  EXPECT_FALSE(qv_restoreSession()) << "first start: nothing stored";
  EXPECT_TRUE(mainWindows(app).empty());

  fx_qv_window* window = qv_openMainWindow(diskId(), logical_start, logical_count, logical_start, 0);
  window->create();
  testgui::settle(app);
  window->switcher()->gotoSector(logical_start + 56);
  window->switcher()->cursor().offset = 5;
  window->switcher()->setView(VIEW_HEX);
  window->position(40, 30, window->getWidth() + 60, window->getHeight() + 40);
  testgui::settle(app);
  const placement before = placementOf(window);
  closeWindow(app, window);
  ASSERT_TRUE(mainWindows(app).empty());

  ASSERT_TRUE(qv_restoreSession());
  testgui::settle(app);
  const std::vector<fx_qv_window*> windows = mainWindows(app);
  ASSERT_EQ(windows.size(), 1u);
  fx_qv_window* restored = windows[0];
  EXPECT_TRUE(restored->shown());
  EXPECT_EQ(title(restored), product() + ": (disk 1, sectors 108,544 - 124,927)");
  EXPECT_EQ(restored->switcher()->cursor().sector, logical_start + 56);
  EXPECT_EQ(restored->switcher()->cursor().offset, 5u);
  EXPECT_EQ(restored->switcher()->viewIndex(), VIEW_HEX);
  EXPECT_EQ(placementOf(restored), before);
  delete restored;
}

TEST(RestoreSession, OpensNothingForAnotherDiskOrARangeThatNoLongerFits) {
  QV_APP(app);
  fx_qv_window* window = qv_openMainWindow(diskId(), fat32_start, fat32_count, fat32_start + 1, 7);
  window->create();
  testgui::settle(app);
  closeWindow(app, window);
  FX::FXSettings& s = settings();
  const char* section = switcher_section;
  const FXuint signature = s.readUnsignedEntry(section, switcher_disk_signature_key, 0);
  ASSERT_NE(signature, 0u) << "sfdisk wrote a disk signature";

  struct restore_case {
    const char* name;
    std::function<void()> change;
    bool reopens;
  };
  const restore_case cases[] = {
      {"AsWritten", [] {}, true},
      {"DiskNumberZero", [&] { s.writeUnsignedEntry(section, switcher_disk_key, 0); }, false},
      {"ADiskPastTheCount", [&] { s.writeUnsignedEntry(section, switcher_disk_key, 2); }, false},
      {"AnotherDiskInItsPlace", [&] { s.writeUnsignedEntry(section, switcher_disk_signature_key, signature ^ 1); },
       false},
      {"ASmallerDisk", [&] { s.writeUnsignedEntry(section, switcher_disk_last_sector_key, disk_sectors); }, false},
      {"WrittenWithoutItsDisk", [&] { s.deleteEntry(section, switcher_disk_signature_key); }, false},
      {"EndingPastTheDisk",
       [&] { s.writeUnsignedEntry(section, switcher_sector_count_key, disk_sectors - fat32_start + 1); }, false},
      {"OffsetOfTheSectorSize", [&] { s.writeUnsignedEntry(section, switcher_offset_key, 512); }, false},
  };
  for (const restore_case& c : cases) {
    SCOPED_TRACE(c.name);
    s.writeUnsignedEntry(section, switcher_disk_key, 1);
    s.writeUnsignedEntry(section, switcher_sector_count_key, fat32_count);
    s.writeUnsignedEntry(section, switcher_offset_key, 7);
    s.writeUnsignedEntry(section, switcher_disk_signature_key, signature);
    s.writeUnsignedEntry(section, switcher_disk_last_sector_key, disk_sectors - 1);
    c.change();
    EXPECT_EQ(qv_restoreSession(), c.reopens);
    testgui::settle(app);
    const std::vector<fx_qv_window*> windows = mainWindows(app);
    ASSERT_EQ(windows.size(), c.reopens ? 1u : 0u);
    if (c.reopens) {
      EXPECT_EQ(windows[0]->switcher()->cursor().sector, fat32_start + 1);
      EXPECT_EQ(windows[0]->switcher()->cursor().offset, 7u);
      delete windows[0];
      testgui::settle(app);
    }
  }
}
