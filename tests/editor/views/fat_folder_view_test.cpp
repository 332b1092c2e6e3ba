// The FAT folder view over a root folder that mcopy wrote with fixed times:
// every row shows what mdir, mshowfat and mattrib print of the same entry
// (short names and their lower-case flags, long names from their pieces
// with the checksum of their short entry, the label, sizes, first clusters,
// dates and times, attributes); the dates Gregorian under a Thai locale
// too; a kind chosen by hand rebuilds only the cells that differ, and a
// change of sector rebuilds the rows whose kinds changed.
#include "common/little_endian.h"
#include "editor/core/boot_sector_layout.h"
#include "editor/core/fat_entry_fields.h"
#include "editor/core/fat_entry_kinds.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/form_host.h"
#include "editor/views/form_views.h"
#include "editor/views/fx_logic.h"
#include "editor/views/fx_qv_dir.h"
#include "editor/views/fx_text.h"
#include "editor/views/qv_empty_field.h"
#include "editor/views/qv_field_group.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXComboBox.h"
#include "platform/resources/message_catalog.h"
#include "platform/support/gui_harness.h"
#include "platform/support/icu_locale.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

using testgui::Screen;

namespace {

constexpr uint32_t S = 512;

struct fixture_file {
  const char* name;
  const char* contents;
  const char* time;  // UTC, as touch -d takes it
  int seconds;       // of that time: mdir shows minutes only
};

// Lower-case names, long names of one and of two pieces, an upper-case
// short name, a lower-case name with an upper-case extension.
const fixture_file files[] = {
    {"readme.txt", "hello\n", "2017-01-01 13:02:04", 4},
    {"A long file name.txt", "0123456789", "2020-02-29 23:59:58", 58},
    {"UPPER.DAT", "x", "1999-12-31 00:00:00", 0},
    {"Mixed.Txt", "y", "2009-07-15 08:30:10", 10},
    {"notes.TXT", "n", "2010-10-10 10:10:10", 10},
};

// The mtools run in UTC, so the times they write are the times given.
tool_result mtool(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"env", "TZ=UTC"});
  return run_tool(argv);
}

void makeFolder(const tool_temp_dir& dir) {
  const std::string img = dir.file("fat.img");
  ASSERT_EQ(run_tool({"mkfs.fat", "-F", "16", "-s", "1", "-n", "FOLDERS", img}).exit_code, 0);
  std::vector<std::string> copy = {"mcopy", "-m", "-i", img};
  for (const fixture_file& f : files) {
    const std::string path = dir.file(f.name);
    std::ofstream(path, std::ios::binary) << f.contents;
    ASSERT_EQ(run_tool({"env", "TZ=UTC", "touch", "-d", f.time, path}).exit_code, 0);
    copy.push_back(path);
  }
  copy.push_back("::");
  ASSERT_EQ(mtool(copy).exit_code, 0);
}

// One file of mdir's listing.
struct listed {
  std::string name, extension;  // as mdir shows them (lower case when flagged)
  uint64_t size = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  std::string longName;
};

std::vector<listed> mdirListing(const std::string& out, std::string* label) {
  std::vector<listed> entries;
  std::istringstream lines(out);
  std::string line;
  const std::regex file(R"(^(.{8}) (.{3})\s+(\d+) (\d{4})-(\d\d)-(\d\d)\s+(\d+):(\d\d)\s*(.*?)\s*$)");
  const std::regex volume(R"(^ Volume in drive : is (.*?)\s*$)");
  for (std::smatch m; std::getline(lines, line);) {
    if (std::regex_match(line, m, volume)) *label = m[1].str();
    if (!std::regex_match(line, m, file)) continue;
    auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
    entries.push_back({trimmed(m[1].str()), trimmed(m[2].str()), std::stoull(m[3].str()), std::stoi(m[4].str()),
                       std::stoi(m[5].str()), std::stoi(m[6].str()), std::stoi(m[7].str()), std::stoi(m[8].str()),
                       m[9].str()});
  }
  return entries;
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}
bool lower(const std::string& s) { return upper(s) != s; }

// The locale's (en_US) short date, with the whole year, and medium time.
std::string dateText(int year, int month, int day) {
  return std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year);
}
std::string timeText(int hour, int minute, int second) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d\u202F%s", hour % 12 == 0 ? 12 : hour % 12, minute, second,
                hour < 12 ? "AM" : "PM");
  return text;
}

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0%llXh", static_cast<unsigned long long>(value));
  return text;
}

std::string kindName(int kind) {
  const FXuint names[] = {1353, 812, 1540};
  return FXNarrowBuffer(catalogString(names[kind])).text();
}

// The sub-fields' widgets of a group cell.
std::vector<FX::FXWindow*> children(field_link* group) {
  std::vector<FX::FXWindow*> out;
  for (FX::FXWindow* w = group->getWidget()->getFirst(); w; w = w->getNext()) out.push_back(w);
  return out;
}

std::string textOfWidget(FX::FXWindow* w) {
  if (auto* t = dynamic_cast<FX::FXTextField*>(w)) return t->getText().text();
  if (auto* c = dynamic_cast<FX::FXCheckButton*>(w)) return c->getCheck() ? "1" : "0";
  return "";
}

// The root folder's first sector, from the boot sector.
uint32_t rootSector(const image_drives& drives) {
  const std::string boot = drives.sector("fat.img", S, 0);
  const auto* b = reinterpret_cast<const uint8_t*>(boot.data());
  return read_le16(b + boot_reserved_sectors) + b[boot_fat_count] * uint32_t(read_le16(b + boot_fat_size));
}

class FatFolderView : public testing::Test {
 protected:
  void SetUp() override {
    drives = std::make_unique<image_drives>(std::vector<std::string>{"fat.img"}, 8 << 20, makeFolder);
    root = rootSector(*drives);
  }
  std::unique_ptr<image_drives> drives;
  uint32_t root = 0;
};

TEST_F(FatFolderView, RowsShowWhatMdirMshowfatAndMattribPrint) {
  GUI_APP(app, Screen::Depth24);
  const std::string img = drives->path("fat.img");
  std::string volume;
  const std::vector<listed> listing = mdirListing(mtool({"mdir", "-i", img, "::"}).out, &volume);
  ASSERT_EQ(listing.size(), std::size(files));
  form_host view(app, QV_FORM_FAT_FOLDER, drives->disk(1), 0, 8 << 11, root, 0, 1000, 600);
  auto* dir = dynamic_cast<fx_qv_dir*>(view.form);
  ASSERT_NE(dir, nullptr);
  auto text = [dir](int row, int column) { return form_host::textOf(dir->cell(row, column)); };

  // The label is the first entry.
  EXPECT_EQ(dir->rowLayout(0), FAT_ENTRY_VOLUME_LABEL);
  EXPECT_EQ(std::string(dir->kindCombo(0)->getText().text()), kindName(FAT_ENTRY_VOLUME_LABEL));
  EXPECT_EQ(text(0, 1), volume);
  EXPECT_NE(dynamic_cast<qv_empty_field*>(dir->cell(0, 2)), nullptr);

  // Each file: its short entry, after the pieces of its long name.
  int row = 1;
  for (const listed& file : listing) {
    SCOPED_TRACE(file.name + "." + file.extension);
    std::string longName;
    for (; row < fx_qv_dir::Rows && dir->rowLayout(row) == FAT_ENTRY_LONG_NAME; ++row) {
      EXPECT_EQ(std::string(dir->kindCombo(row)->getText().text()), kindName(FAT_ENTRY_LONG_NAME));
      // Pieces are stored last piece first.
      longName = text(row, 1) + longName;
      // The checksum stored in every piece is the one of the short entry.
      const std::vector<FX::FXWindow*> sums = children(dir->cell(row, 4));
      ASSERT_EQ(sums.size(), 2u);
      EXPECT_EQ(textOfWidget(sums[0]), textOfWidget(sums[1])) << "row " << row;
    }
    ASSERT_LT(row, fx_qv_dir::Rows);
    EXPECT_EQ(dir->rowLayout(row), FAT_ENTRY_SHORT_NAME);
    EXPECT_EQ(longName, file.longName);
    EXPECT_EQ(text(row, 1), upper(file.name));
    EXPECT_EQ(text(row, 2), upper(file.extension));
    // mdir shows a name in lower case when its flag (08h name, 10h
    // extension) is set in the entry's reserved byte.
    EXPECT_EQ(text(row, 12), hex((lower(file.name) ? 0x08 : 0) | (lower(file.extension) ? 0x10 : 0)));
    EXPECT_EQ(text(row, 4), std::to_string(file.size));
    const std::string longOrShort = file.longName.empty() ? file.name + "." + file.extension : file.longName;
    int seconds = -1;
    for (const fixture_file& f : files)
      if (upper(f.name) == upper(longOrShort)) seconds = f.seconds;
    ASSERT_GE(seconds, 0);
    EXPECT_EQ(text(row, 6), dateText(file.year, file.month, file.day));
    EXPECT_EQ(text(row, 7), timeText(file.hour, file.minute, seconds));
    // mcopy -m gives the creation and access dates the same day.
    EXPECT_EQ(text(row, 8), text(row, 6));
    EXPECT_EQ(text(row, 11), text(row, 6));
    const std::string cluster = mtool({"mshowfat", "-i", img, "::" + longOrShort}).out;
    EXPECT_NE(cluster.find("<" + text(row, 5) + ">"), std::string::npos) << cluster;
    // Attributes A D V S H R: mattrib shows the archive bit alone.
    const std::string attrib = mtool({"mattrib", "-i", img, "::" + longOrShort}).out;
    std::string checks;
    for (FX::FXWindow* w : children(dir->cell(row, 3))) checks += textOfWidget(w);
    EXPECT_EQ(checks, attrib.substr(0, 3) == "  A" ? "100000" : "?") << attrib;
    ++row;
  }
  // The entries after the last are empty short names.
  for (; row < fx_qv_dir::Rows; ++row) {
    EXPECT_EQ(dir->rowLayout(row), FAT_ENTRY_SHORT_NAME);
    EXPECT_EQ(text(row, 1), "");
    EXPECT_EQ(text(row, 4), "0");
  }
  view.expectFieldsWhole();
  view.keepScreenshot("fat_folder_24.png");
}

// The fixture's image on each screen: a suite of the same name, in a
// namespace of its own.
namespace each_screen {

class FatFolderView : public ::FatFolderView, public testing::WithParamInterface<Screen> {};

// Under a Thai locale, whose own calendar is the Buddhist one, the date
// fields show the Gregorian days mdir prints, day first as the locale
// orders them, and the times on its 24-hour clock; a date typed in that
// order is stored as that Gregorian day.
TEST_P(FatFolderView, DatesAreGregorianUnderAThaiLocale) {
  GUI_APP(app, GetParam());
  ScopedIcuLocale thai("th_TH");
  std::string volume;
  const std::vector<listed> listing = mdirListing(mtool({"mdir", "-i", drives->path("fat.img"), "::"}).out, &volume);
  ASSERT_EQ(listing.size(), std::size(files));
  form_host view(app, QV_FORM_FAT_FOLDER, drives->disk(1), 0, 8 << 11, root, 0, 1000, 600);
  auto* dir = static_cast<fx_qv_dir*>(view.form);
  auto text = [dir](int row, int column) { return form_host::textOf(dir->cell(row, column)); };
  std::vector<int> shortRows;
  for (int row = 1; row < fx_qv_dir::Rows && shortRows.size() < listing.size(); ++row)
    if (dir->rowLayout(row) == FAT_ENTRY_SHORT_NAME) shortRows.push_back(row);
  ASSERT_EQ(shortRows.size(), listing.size());
  for (size_t i = 0; i < listing.size(); ++i) {
    const listed& file = listing[i];
    SCOPED_TRACE(file.name);
    const std::string day =
        std::to_string(file.day) + "/" + std::to_string(file.month) + "/" + std::to_string(file.year);
    EXPECT_EQ(text(shortRows[i], 6), day);
    EXPECT_EQ(text(shortRows[i], 8), day);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:", file.hour, file.minute);
    EXPECT_EQ(text(shortRows[i], 7).substr(0, std::strlen(clock)), clock);
  }
  view.expectFieldsWhole();
  view.keepScreenshot(std::string("fat_folder_thai_") + testgui::depthBits(GetParam()) + ".png");

  const int row = shortRows[0];
  view.type(dir->cell(row, 6), "15/7/2090");
  view.form->commitEdits();
  EXPECT_EQ(read_le16(view.buffer()->data() + row * 32 + fat_write_date_offset), 110 * 512 + 7 * 32 + 15);
  EXPECT_EQ(text(row, 6), "15/7/2090");
}

GUI_ON_EACH_SCREEN(FatFolderView);

}  // namespace each_screen

// A kind chosen by hand: between a short name and a label only the name
// cells are new; a long name rebuilds the whole row, with six empty cells.
// The last row's checksum has no short entry after it in the sector.
TEST_F(FatFolderView, AKindChosenByHandRebuildsTheCellsThatDiffer) {
  GUI_APP(app, Screen::Depth24);
  form_host view(app, QV_FORM_FAT_FOLDER, drives->disk(1), 0, 8 << 11, root, 0, 1000, 600);
  auto* dir = static_cast<fx_qv_dir*>(view.form);
  auto choose = [&](int row, int kind) {
    dir->kindCombo(row)->setCurrentItem(kind);
    dir->handle(dir->kindCombo(row), FXSEL(FX::SEL_COMMAND, fx_qv_dir::ID_ROW_KIND + row), nullptr);
    testgui::pump(app);
  };
  auto cellsOf = [&](int row) {
    std::vector<field_link*> out;
    for (int column = 1; column <= fx_qv_dir::Columns; ++column) out.push_back(dir->cell(row, column));
    return out;
  };
  const int row = 12;
  const std::vector<field_link*> before = cellsOf(row);
  choose(row, FAT_ENTRY_VOLUME_LABEL);
  std::vector<field_link*> now = cellsOf(row);
  EXPECT_EQ(view.buffer()->viewState[row], FAT_ENTRY_VOLUME_LABEL);
  EXPECT_EQ(dir->rowLayout(row), FAT_ENTRY_VOLUME_LABEL);
  EXPECT_NE(now[0], before[0]);
  EXPECT_NE(now[1], before[1]);
  EXPECT_NE(dynamic_cast<qv_empty_field*>(now[1]), nullptr);
  for (int column = 3; column <= fx_qv_dir::Columns; ++column) EXPECT_EQ(now[column - 1], before[column - 1]);
  // The new cells stand where the old ones stood, in the row's order.
  EXPECT_EQ(now[0]->getWidget()->getPrev(), dir->kindCombo(row));
  EXPECT_EQ(now[0]->getWidget()->getNext(), now[1]->getWidget());
  EXPECT_EQ(now[1]->getWidget()->getNext(), now[2]->getWidget());

  choose(row, FAT_ENTRY_LONG_NAME);
  const std::vector<field_link*> longRow = cellsOf(row);
  for (int column = 1; column <= fx_qv_dir::Columns; ++column) EXPECT_NE(longRow[column - 1], now[column - 1]);
  for (int column = 6; column <= 11; ++column)
    EXPECT_NE(dynamic_cast<qv_empty_field*>(longRow[column - 1]), nullptr) << column;
  EXPECT_NE(dynamic_cast<fx_long_name*>(longRow[0]), nullptr);
  FX::FXWindow* w = dir->kindCombo(row);
  for (field_link* cell : longRow) {
    w = w->getNext();
    EXPECT_EQ(w, cell->getWidget());
  }
  EXPECT_EQ(w->getNext(), dir->kindCombo(row + 1));

  // Row 15 as a long name: no entry after it in the sector.
  choose(15, FAT_ENTRY_LONG_NAME);
  const std::vector<FX::FXWindow*> sums = children(dir->cell(15, 4));
  ASSERT_EQ(sums.size(), 2u);
  EXPECT_EQ(textOfWidget(sums[1]), "00h");
  // Focus on a long name's field puts the cursor on its first character.
  dir->cell(15, 1)->getWidget()->handle(dir->cell(15, 1)->getWidget(), FXSEL(FX::SEL_FOCUSIN, 0), nullptr);
  EXPECT_EQ(view.host.cursor.offset, 15u * 32 + 1);
  // ... on a short name's extension, on the extension's first byte.
  ASSERT_EQ(dir->rowLayout(1), FAT_ENTRY_SHORT_NAME);
  dir->cell(1, 2)->getWidget()->handle(dir->cell(1, 2)->getWidget(), FXSEL(FX::SEL_FOCUSIN, 0), nullptr);
  EXPECT_EQ(view.host.cursor.offset, 1u * 32 + 8);
  view.keepScreenshot("fat_folder_kinds_24.png");
}

// Page Down to the next sector of the folder (empty: all short names) and
// back: the rows follow the kinds of the sector shown.
TEST_F(FatFolderView, ASectorChangeRebuildsTheRowsWhoseKindsChanged) {
  GUI_APP(app, Screen::Depth24);
  form_host view(app, QV_FORM_FAT_FOLDER, drives->disk(1), 0, 8 << 11, root, 0, 1000, 600);
  auto* dir = static_cast<fx_qv_dir*>(view.form);
  int kinds[fx_qv_dir::Rows];
  for (int row = 0; row < fx_qv_dir::Rows; ++row) kinds[row] = dir->rowLayout(row);
  ASSERT_EQ(kinds[0], FAT_ENTRY_VOLUME_LABEL);
  ASSERT_EQ(kinds[2], FAT_ENTRY_LONG_NAME);
  field_link* sizeOfLabel = dir->cell(0, 4);
  auto page = [&](FXuint code) {
    FX::FXEvent ev{};
    ev.type = FX::SEL_KEYPRESS;
    ev.code = code;
    dir->handle(dir, FXSEL(FX::SEL_KEYPRESS, 0), &ev);
    testgui::pump(app);
  };
  page(FX::KEY_Page_Down);
  ASSERT_EQ(view.host.cursor.sector, root + 1);
  for (int row = 0; row < fx_qv_dir::Rows; ++row) {
    EXPECT_EQ(dir->rowLayout(row), FAT_ENTRY_SHORT_NAME) << row;
    EXPECT_EQ(std::string(dir->kindCombo(row)->getText().text()), kindName(FAT_ENTRY_SHORT_NAME)) << row;
  }
  // The label's row became a short name's by its name cells alone.
  EXPECT_EQ(dir->cell(0, 4), sizeOfLabel);
  page(FX::KEY_Page_Up);
  ASSERT_EQ(view.host.cursor.sector, root);
  for (int row = 0; row < fx_qv_dir::Rows; ++row) EXPECT_EQ(dir->rowLayout(row), kinds[row]) << row;
  EXPECT_EQ(form_host::textOf(dir->cell(0, 1)), "FOLDERS");
}

// A drag over the status line meets none of the rows' fields: it marks no
// block, and the pair the view gives is the cursor's byte, never reversed.
// On over the first two rows it marks their 64 bytes.
TEST_F(FatFolderView, ADragOverNoFieldMarksNoBlockAndOverTwoRowsTheirEntries) {
  GUI_APP(app, testgui::Screen::Depth24);
  form_host view(app, QV_FORM_FAT_FOLDER, drives->disk(1), 0, 8 << 11, root, 0, 1000, 600);
  auto* dir = static_cast<fx_qv_dir*>(view.form);
  FX::FXWindow* status = dir->statusLabel();
  const FXint y = status->getHeight() / 2;
  if (!testgui::drag(app, status, 4, y, status, 60, y)) GUI_SKIP_OR_FAIL("the server cannot drag the pointer");
  EXPECT_FALSE(dir->hasBlock());
  EXPECT_TRUE(dir->isBlockUnusable());
  disk_position block;
  dir->getBlock(&block);
  EXPECT_EQ(block.previousOffset, view.host.cursor.offset);
  EXPECT_EQ(block.offset, view.host.cursor.offset);
  EXPECT_EQ(block.byteCount(), 1u);

  FX::FXWindow* second = dir->cell(1, 1)->getWidget();
  if (!testgui::drag(app, status, 4, y, second, 4, second->getHeight() / 2))
    GUI_SKIP_OR_FAIL("the server cannot drag the pointer");
  ASSERT_TRUE(dir->blockMarked);
  EXPECT_FALSE(dir->isBlockUnusable());
  dir->getBlock(&block);
  EXPECT_EQ(block.previousOffset, 0u);
  EXPECT_EQ(block.offset, 63u);
}

}  // namespace

namespace {

// A folder sector that cannot be read keeps the rows as they were laid out
// (its kinds cannot be read) and shows "?" in every field; the next
// readable sector is laid out by its own entries again.
TEST_F(FatFolderView, AnUnreadableSectorKeepsTheRowsAndShowsQuestionMarks) {
  GUI_APP(app, Screen::Depth24);
  drives.reset();
  drives = std::make_unique<image_drives>(std::vector<std::string>{"fat.img?bad=" + std::to_string(root + 1)}, 8 << 20,
                                          makeFolder);
  form_host view(app, QV_FORM_FAT_FOLDER, drives->disk(1), 0, 8 << 11, root, 0, 1000, 600);
  auto* dir = static_cast<fx_qv_dir*>(view.form);
  int kinds[fx_qv_dir::Rows];
  for (int row = 0; row < fx_qv_dir::Rows; ++row) kinds[row] = dir->rowLayout(row);
  FX::FXEvent ev{};
  ev.type = FX::SEL_KEYPRESS;
  ev.code = FX::KEY_Page_Down;
  dir->handle(dir, FXSEL(FX::SEL_KEYPRESS, 0), &ev);
  testgui::pump(app);
  ASSERT_EQ(view.host.cursor.sector, root + 1);
  ASSERT_FALSE(view.buffer()->readable());
  for (int row = 0; row < fx_qv_dir::Rows; ++row) {
    EXPECT_EQ(dir->rowLayout(row), kinds[row]) << row;
    for (int column = 1; column <= fx_qv_dir::Columns; ++column) {
      auto* text = dynamic_cast<FX::FXTextField*>(dir->cell(row, column)->getWidget());
      if (text) {
        EXPECT_EQ(std::string(text->getText().text()), "?") << row << ":" << column;
      }
    }
  }
  // Back on the readable sector's neighbour beyond: laid out anew.
  ev.code = FX::KEY_Page_Down;
  dir->handle(dir, FXSEL(FX::SEL_KEYPRESS, 0), &ev);
  testgui::pump(app);
  ASSERT_EQ(view.host.cursor.sector, root + 2);
  for (int row = 0; row < fx_qv_dir::Rows; ++row) EXPECT_EQ(dir->rowLayout(row), FAT_ENTRY_SHORT_NAME) << row;
}

}  // namespace
