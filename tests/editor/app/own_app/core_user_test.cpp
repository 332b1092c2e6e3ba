// The editor's core reaches the user through the program's dialogs for as
// long as the application lives, not only while a main window is open: a
// question about unsaved edits is the save prompt, a sector that cannot be
// read is an error box, before the first main window and after the last.
#include "editor/app/fx_qv_window.h"
#include "editor/app/qv_program.h"
#include "editor/core/buffer_list.h"
#include "editor/core/sector_buffer.h"
#include "editor/core/sector_runs.h"
#include "editor/dialogs/qv_save_dlg.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/modal_user.h"
#include "editor_program.h"
#include "engine/model/lookups.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/textview/FXZTextView.h"

#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

using namespace qvtest;

namespace {

constexpr uint32_t edited_sector = 5;
constexpr uint32_t bad_sector = 7;

// A modified sector of the test drive in the sector cache.
void editSector(uint32_t sector) {
  stddisk* disk = find_disk_by_id(diskId());
  ASSERT_NE(disk, nullptr);
  sector_buffer* buffer = qv_bufferForPosition(at(disk, sector, 0));
  ASSERT_TRUE(buffer->setByte(at(disk, sector, 0), 0, 0x5A, true));
}

// How many save prompts the core's question about the edited sector
// brought; each is cancelled, as its close box does.
int promptsForTheEditedSector(FX::FXApp* app) {
  modal_user prompt(
      app, [](FX::FXWindow* w) { return dynamic_cast<qv_save_dlg*>(w) != nullptr; },
      [](FX::FXWindow* w) { w->handle(w, FXSEL(FX::SEL_CLOSE, 0), nullptr); });
  EXPECT_FALSE(qv_settleTouchedSectors(find_disk_by_id(diskId()), edited_sector, edited_sector));
  return prompt.seen;
}

// What the error boxes of a read of the unreadable sector said.
std::vector<std::string> boxesOfABadRead(FX::FXApp* app) {
  std::vector<std::string> said;
  modal_user box(
      app, [](FX::FXWindow* w) { return dynamic_cast<FXZMessageBox*>(w) != nullptr; },
      [&](FX::FXWindow* w) {
        std::string text;
        static_cast<FXZMessageBox*>(w)->getTextView()->getText().toUTF8String(text);
        said.push_back(text);
        w->handle(w, FXSEL(FX::SEL_CLOSE, 0), nullptr);
      });
  std::vector<uint8_t> bytes(512);
  EXPECT_FALSE(qv_readSectors(find_disk_by_id(diskId()), bad_sector, bytes.data(), 1));
  return said;
}

}  // namespace

TEST(ProgramDialogs, TheCoreAsksAndTellsThroughThemWithOrWithoutAMainWindow) {
  QV_APP(app);
  engine_over_drives drives(imagePath() + "?bad=" + std::to_string(bad_sector));
  ASSERT_TRUE(mainWindows(app).empty());
  editSector(edited_sector);
  EXPECT_EQ(promptsForTheEditedSector(app), 1) << "before the first main window";
  EXPECT_EQ(boxesOfABadRead(app), std::vector<std::string>{"Sector 7 read error"});
  qv_bufferAt(find_disk_by_id(diskId()), edited_sector)->revertAll();

  // The last main window to close takes the sector cache with it.
  fx_qv_window* window = qv_openMainWindow(diskId(), 0, disk_sectors, 0, 0);
  window->create();
  testgui::settle(app);
  window->handle(window, FXSEL(FX::SEL_CLOSE, 0), nullptr);
  testgui::settle(app);
  ASSERT_TRUE(mainWindows(app).empty());
  ASSERT_EQ(qv_mainWindowCount(), 0);

  editSector(edited_sector);
  EXPECT_EQ(promptsForTheEditedSector(app), 1) << "after the last main window";
  EXPECT_EQ(boxesOfABadRead(app), std::vector<std::string>{"Sector 7 read error"});
  qv_closeEditorLists();
}
