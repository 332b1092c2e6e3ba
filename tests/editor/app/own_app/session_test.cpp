// The program's start after a window was closed: the range, cursor, view
// and placement it left are reopened when they still lie on the same disk;
// anything else (another disk, a range or offset that no longer fits, disk
// number 0) opens nothing. A window reopened at another size shows its
// cursor.
#include "editor/app/fx_qv_window.h"
#include "editor/app/qv_program.h"
#include "editor/app/qv_switcher.h"
#include "editor/app/switcher_settings.h"
#include "editor/app/view_kinds.h"
#include "editor/core/buffer_list.h"
#include "editor/core/sector_buffer.h"
#include "editor/support/typed_keys.h"
#include "editor/support/window_probes.h"
#include "editor/views/field_link.h"
#include "editor/views/fx_form_view.h"
#include "editor/views/fx_qv_hex.h"
#include "editor_program.h"

#include <functional>
#include <string>

#include <fx.h>
#include <gtest/gtest.h>

using namespace qvtest;

namespace {

// One window's position and size, compared as a whole through the defaulted equality, so a single
// check covers all four numbers.
struct placement {
  FXint x, y, w, h;
  bool operator==(const placement&) const = default;
};

placement placementOf(FX::FXWindow* w) { return {w->getX(), w->getY(), w->getWidth(), w->getHeight()}; }

// Closes the window as its close box does; it deletes itself.
void closeWindow(FX::FXApp* app, fx_qv_window* window) {
  // The close message runs the window's own closing path, which stores the session; settling lets
  // that finish before a test reads the settings or counts the main windows.
  window->handle(window, FXSEL(FX::SEL_CLOSE, 0), nullptr);
  testgui::settle(app);
}

}  // namespace

TEST(RestoreSession, ReopensTheRangeCursorViewAndPlacementOfTheLastWindow) {
  QV_APP(app);
  // With both sections gone the start is a first one, so the next restore must return false and
  // open no window.
  settings().deleteSection(switcher_section);
  settings().deleteSection("MAIN");
  EXPECT_FALSE(qv_restoreSession()) << "first start: nothing stored";
  EXPECT_TRUE(mainWindows(app).empty());

  fx_qv_window* window = qv_openMainWindow(diskId(), logical_start, logical_count, logical_start, 0);
  window->create();
  testgui::settle(app);
  // Every stored value is moved off its default (cursor at sector 56 of the range with offset 5,
  // the hex view, a shifted and enlarged window), so each one the restore brings back is seen to
  // be restored.
  window->switcher()->gotoSector(logical_start + 56);
  window->switcher()->cursor().offset = 5;
  window->switcher()->setView(VIEW_HEX);
  window->position(40, 30, window->getWidth() + 60, window->getHeight() + 40);
  testgui::settle(app);
  const placement before = placementOf(window);
  // The session is stored by this close, so the restore below reads what the window left.
  closeWindow(app, window);
  ASSERT_TRUE(mainWindows(app).empty());

  ASSERT_TRUE(qv_restoreSession());
  testgui::settle(app);
  const std::vector<fx_qv_window*> windows = mainWindows(app);
  ASSERT_EQ(windows.size(), 1u);
  fx_qv_window* restored = windows[0];
  EXPECT_TRUE(restored->shown());
  // The title gives the first and last sector of the range, both inclusive and with digit
  // grouping.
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
  // The signature the closing window stored for the disk; each case below starts from it.
  const FXuint signature = s.readUnsignedEntry(section, switcher_disk_signature_key, 0);
  ASSERT_NE(signature, 0u) << "sfdisk wrote a disk signature";

  struct restore_case {
    const char* name;
    std::function<void()> change;
    bool reopens;
  };
  // Each case changes one stored entry. EndingPastTheDisk stores count disk_sectors - fat32_start
  // + 1, so the range's last sector is fat32_start + count - 1 = disk_sectors, one past the disk's
  // last sector disk_sectors - 1. OffsetOfTheSectorSize stores 512, one past the last byte offset
  // 511 of a sector.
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
    // All entries are written again for each case, since the previous case's change would
    // otherwise remain in the settings.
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
      // The reopened window is removed and the loop settles, so the next case starts with no main
      // window.
      delete windows[0];
      testgui::settle(app);
    }
  }
}

namespace {

// The field of a form that holds the cursor's offset lies inside the
// form's viewport.
bool cursorFieldShown(fx_form_view* form, const disk_position& cursor) {
  FX::FXWindow* widget = nullptr;
  fx_form_view::field_iterator* it = nullptr;
  // The search stops at the first field whose bytes, from its offset up to but not including
  // offset plus size, hold the cursor's offset; a two-byte field at 510 holds offsets 510 and 511.
  for (field_link* f = form->firstField(&it); f && !widget; f = form->nextField(it))
    if (f->getOffset() <= cursor.offset && cursor.offset < f->getOffset() + f->getSize()) widget = f->getWidget();
  // The iterator is ended whether the loop found a field or ran out of fields.
  form->endFields(it);
  if (!widget) return false;
  FXint x = 0, y = 0;
  // The widget's origin is translated into the form's coordinates; it counts as shown only when it
  // lies entirely within the viewport's height.
  widget->translateCoordinatesTo(x, y, form, 0, 0);
  return y >= 0 && y + widget->getHeight() <= form->getViewportHeight();
}

}  // namespace

// The window's stored size applies only after the view's first layout:
// the reopened view shows the cursor all the same (the hex view has other
// rows at another width), and a byte typed there lands where the user
// sees it.
TEST(RestoreSession, AWindowOfAnotherSizeShowsTheCursorAndTypesWhereItShows) {
  QV_APP(app);
  constexpr uint32_t fat16_start = 2048, fat16_count = 32768;
  struct size_case {
    const char* name;
    uint32_t first, count, sector, offset;
    FXint width, height;
    int view;
  };
  // Both hex cases cover the whole disk at sector 56, at different widths. LowForm is 250 pixels
  // high, so the last field, at offset 510, lies low in the form.
  const size_case cases[] = {
      {"WideHex", 0, disk_sectors, 56, 0, 1000, 400, VIEW_HEX},
      {"NarrowHex", 0, disk_sectors, 56, 0, 400, 400, VIEW_HEX},
      // The boot sector's signature, the form's last field.
      {"LowForm", fat16_start, fat16_count, fat16_start, 510, 900, 250, VIEW_FAT16_BOOT},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty sections, so the restore reads only what this case's window
    // stored.
    settings().deleteSection(switcher_section);
    settings().deleteSection("MAIN");
    fx_qv_window* window = qv_openMainWindow(diskId(), c.first, c.count, c.sector, c.offset);
    window->create();
    testgui::settle(app);
    window->switcher()->setView(c.view);
    // The size is set after the view is chosen and differs from the default, so the restored view
    // is first laid out at one size and then given the stored one.
    window->position(20, 20, c.width, c.height);
    testgui::settle(app);
    closeWindow(app, window);

    ASSERT_TRUE(qv_restoreSession());
    testgui::settle(app);
    const std::vector<fx_qv_window*> windows = mainWindows(app);
    ASSERT_EQ(windows.size(), 1u);
    fx_qv_window* restored = windows[0];
    EXPECT_EQ(restored->getWidth(), c.width);
    EXPECT_EQ(restored->getHeight(), c.height);
    const disk_position cursor = restored->switcher()->cursor();
    ASSERT_EQ(cursor.sector, c.sector);
    ASSERT_EQ(cursor.offset, c.offset);
    ASSERT_EQ(restored->switcher()->viewIndex(), c.view);
    if (auto* form = dynamic_cast<fx_form_view*>(restored->switcher()->view())) {
      EXPECT_TRUE(cursorFieldShown(form, cursor));
    } else {
      auto* hex = dynamic_cast<fx_qv_hex*>(restored->switcher()->view());
      ASSERT_NE(hex, nullptr);
      EXPECT_NE(hex->currentLayout().bytesPerRow, 16u) << "not the default width's rows";
      EXPECT_TRUE(window_probes::cursorShown(hex, cursor));

      // The scroll position before typing. Two hex digits make one byte, 0xAB at offset 0, and
      // move the cursor to offset 1; an unchanged position shows the view did not have to scroll
      // to the cursor.
      const FXlong shownTop = hex->getYPosition();
      typeKeys(restored, "AB");
      testgui::settle(app);
      sector_buffer* buffer = qv_bufferAt(cursor);
      ASSERT_NE(buffer, nullptr) << "the typed digits went to the cursor's sector";
      EXPECT_EQ(buffer->data()[0], 0xAB);
      EXPECT_EQ(hex->getYPosition(), shownTop) << "the view did not jump: the byte was where it showed";
      EXPECT_EQ(restored->switcher()->cursor().offset, 1u);
    }
    // Each case removes its window and settles before the next case clears the sections.
    delete restored;
    testgui::settle(app);
  }
}
