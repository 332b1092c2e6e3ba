// The go-to, save-prompt and disk-properties dialogs on the test server:
// the go-to dialog's fields kept in step as they are typed into, its OK
// for the range only (every sector by number), Return in a field; the save
// prompt's lines and its default No answered by Return, Cancel by the close
// box; what the properties dialog shows for IDE, SCSI and unknown buses.
#include "browser/disk/FXZDaBrowser.h"
#include "browser/support/fake_engine.h"
#include "editor/dialogs/qv_about.h"
#include "editor/dialogs/qv_dialog_user.h"
#include "editor/dialogs/qv_goto_dlg.h"
#include "editor/dialogs/qv_properties_dlg.h"
#include "editor/dialogs/qv_save_dlg.h"
#include "editor/support/counting_disk.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/modal_user.h"
#include "editor/support/screenshot.h"
#include "editor/support/shown_dialog.h"
#include "editor/support/typed_keys.h"
#include "engine/support/image_engine.h"
#include "engine/support/tool_run.h"
#include "platform/dialogs/FXZAboutBox.h"
#include "platform/fxstring_convert.h"
#include "platform/locale_services.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXLabel.h"
#include "platform/resources/message_catalog.h"
#include "platform/support/gui_harness.h"
#include "platform/support/text.h"
#include "platform/textview/FXZTextView.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

using testgui::Screen;

namespace {

constexpr uint32_t S = 512;

std::string u8(const FXString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string textOf(FX::FXTextField* field) { return field->getText().text(); }

// Empties a field and types the text into it key by key, as the user does:
// the field tells the dialog of every change.
void type(FX::FXTextField* field, const char* text) { typeInto(field, text); }

// The texts of the system's labels among the window's children, in order.
std::vector<std::string> labelsIn(FX::FXWindow* window) {
  std::vector<std::string> out;
  for (FX::FXWindow* w = window->getFirst(); w; w = w->getNext())
    if (auto* label = dynamic_cast<FXLabel*>(w)) out.push_back(u8(label->getText()));
  return out;
}

}  // namespace

// 63 sectors a track and 255 heads: 63 is cylinder 0, head 1, sector 1;
// head 0, sector 64 is no address; a partition from sector 2048 shows
// sector 0's address but does not offer it.
TEST(GotoDialog, KeepsTheAbsoluteSectorAndItsAddressInStep) {
  GUI_APP(app, Screen::Depth24);
  image_drives drives({"disk.img"}, 40000 * S);
  disk_w* d = drives.disk(1);
  shown<qv_goto_dlg> dialog(new qv_goto_dlg(nullptr, at(d, 100, 7), 0, 39999));
  EXPECT_EQ(textOf(dialog->absoluteField()), "100");
  EXPECT_EQ(textOf(dialog->cylinderField()), "0");
  EXPECT_EQ(textOf(dialog->sectorField()), "38");
  EXPECT_EQ(dialog->absoluteField()->getParent()->getFocus(), dialog->absoluteField());
  EXPECT_TRUE(dialog->okButton()->isDefault());

  type(dialog->absoluteField(), "63");
  EXPECT_EQ(textOf(dialog->cylinderField()), "0");
  EXPECT_EQ(textOf(dialog->headField()), "1");
  EXPECT_EQ(textOf(dialog->sectorField()), "1");
  EXPECT_TRUE(dialog->okButton()->isEnabled());
  disk_position target;
  dialog->result(&target);
  EXPECT_EQ(target.disk, d);
  EXPECT_EQ(target.sector, 63u);
  EXPECT_EQ(target.offset, 0u);

  type(dialog->headField(), "0");
  type(dialog->sectorField(), "64");
  EXPECT_EQ(textOf(dialog->absoluteField()), "?");
  EXPECT_FALSE(dialog->okButton()->isEnabled());
  type(dialog->cylinderField(), "1");
  type(dialog->sectorField(), "2");
  EXPECT_EQ(textOf(dialog->absoluteField()), "16066");
  EXPECT_TRUE(dialog->okButton()->isEnabled());
  type(dialog->absoluteField(), "40000");
  EXPECT_EQ(textOf(dialog->cylinderField()), "?");
  EXPECT_FALSE(dialog->okButton()->isEnabled());

  shown<qv_goto_dlg> partition(new qv_goto_dlg(nullptr, at(d, 2048, 0), 2048, 4095));
  type(partition->absoluteField(), "0");
  EXPECT_EQ(textOf(partition->cylinderField()), "0");
  EXPECT_EQ(textOf(partition->headField()), "0");
  EXPECT_EQ(textOf(partition->sectorField()), "1");
  EXPECT_FALSE(partition->okButton()->isEnabled());
}

// Texts without a digit name no sector: OK is not offered for sector 0,
// nor for a cylinder, head or sector typed as one.
TEST(GotoDialog, ATextWithoutADigitIsNoSector) {
  GUI_APP(app, Screen::Depth24);
  image_drives drives({"disk.img"}, 40000 * S);
  shown<qv_goto_dlg> dialog(new qv_goto_dlg(nullptr, at(drives.disk(1), 100, 0), 0, 39999));
  for (const char* typed : {"h ", " h ", "0x ", " "}) {
    SCOPED_TRACE(std::string("\"") + typed + "\"");
    type(dialog->absoluteField(), typed);
    EXPECT_EQ(textOf(dialog->cylinderField()), "?");
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    type(dialog->absoluteField(), "100");
    ASSERT_TRUE(dialog->okButton()->isEnabled());
    type(dialog->cylinderField(), typed);
    EXPECT_EQ(textOf(dialog->absoluteField()), "?");
    EXPECT_FALSE(dialog->okButton()->isEnabled());
  }
}

// A disk whose geometry counts fewer cylinders than it has: its last
// sectors have no address but are reached by number, and Return in the
// field goes there.
TEST(GotoDialog, ReachesTheSectorsPastTheLastCylinder) {
  GUI_APP(app, Screen::Depth24);
  image_drives drives({"disk.img"}, 20000 * S);
  counting_disk d(drives.disk(1));
  d.geometry.cylinder = 0;  // one cylinder of 16065 sectors
  shown<qv_goto_dlg> dialog(new qv_goto_dlg(nullptr, at(&d, 0, 0), 0, 19999));
  type(dialog->absoluteField(), "19999");
  EXPECT_EQ(textOf(dialog->cylinderField()), "?");
  EXPECT_TRUE(dialog->okButton()->isEnabled());
  FX::FXEvent enter{};
  enter.type = FX::SEL_KEYPRESS;
  enter.code = FX::KEY_Return;
  dialog->absoluteField()->handle(dialog->absoluteField(), FXSEL(FX::SEL_KEYPRESS, 0), &enter);
  EXPECT_FALSE(dialog->shown()) << "accepted";
  disk_position target;
  dialog->result(&target);
  EXPECT_EQ(target.sector, 19999u);
}

// Run as the dispatcher runs it: OK gives the target, Cancel nothing.
TEST(GotoDialog, RunGivesTheAcceptedTarget) {
  GUI_APP(app, Screen::Depth24);
  image_drives drives({"disk.img"}, 4000 * S);
  disk_w* d = drives.disk(1);
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    modal_user user(
        app, [](FX::FXWindow* w) { return dynamic_cast<qv_goto_dlg*>(w) != nullptr; },
        [&](FX::FXWindow* w) {
          auto* dialog = static_cast<qv_goto_dlg*>(w);
          type(dialog->absoluteField(), "3999");
          dialog->handle(dialog,
                         FXSEL(FX::SEL_COMMAND, accept ? FX::FXDialogBox::ID_ACCEPT : FX::FXDialogBox::ID_CANCEL),
                         nullptr);
        });
    disk_position target = at(d, 7, 7);
    EXPECT_EQ(qv_runGoto(nullptr, at(d, 5, 100, PANE_CHAR, NIBBLE_LOW), 0, 3999, &target), accept);
    EXPECT_EQ(user.seen, 1);
    EXPECT_EQ(target.sector, accept ? 3999u : 7u);
    EXPECT_EQ(target.offset, accept ? 0u : 7u);
    EXPECT_EQ(target.pane, PANE_HEX);
  }
}

// Three modified sectors of disk 1 are listed in the buffer list's order;
// Return answers No, the default; the close box answers Cancel.
TEST(SavePrompt, ListsTheModifiedSectorsAndReturnAnswersNo) {
  GUI_APP(app, Screen::Depth24);
  image_drives drives({"disk.img"}, 64 * S);
  disk_w* d = drives.disk(1);
  for (uint32_t s : {12u, 3u, 40u}) ASSERT_TRUE(qv_bufferForPosition(at(d, s, 0))->setByte(at(d, s, 0), 0, 1, true));
  qv_bufferForPosition(at(d, 7, 0));
  std::vector<std::string> lines;
  bool pressed = false;
  modal_user user(
      app, [](FX::FXWindow* w) { return dynamic_cast<qv_save_dlg*>(w) != nullptr; },
      [&](FX::FXWindow* w) {
        auto* dialog = static_cast<qv_save_dlg*>(w);
        lines = labelsIn(dialog);
        EXPECT_TRUE(dialog->defaultButton()->isDefault());
        pressed = activateWindow(dialog) && testgui::pressKey(app, FX::KEY_Return);
        if (!pressed) dialog->handle(dialog->defaultButton(), FXSEL(FX::SEL_COMMAND, qv_save_dlg::ID_NO), nullptr);
      });
  EXPECT_EQ(qv_askSaveAll(nullptr), SAVE_ANSWER_DISCARD);
  EXPECT_EQ(user.seen, 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"Sectors has been modified!\nChanges:", "drive 1 sector 12",
                                             "drive 1 sector 3", "drive 1 sector 40", "Do you wish to save them?"}));
  if (!pressed) GUI_SKIP_OR_FAIL("the server's keyboard did not reach the dialog");
}

TEST(SavePrompt, OneSectorAndTheCloseBox) {
  GUI_APP(app, Screen::Depth8);
  image_drives drives({"disk.img"}, 64 * S);
  disk_w* d = drives.disk(1);
  sector_buffer* buffer = qv_bufferForPosition(at(d, 21, 0));
  std::vector<std::string> lines;
  modal_user user(
      app, [](FX::FXWindow* w) { return dynamic_cast<qv_save_dlg*>(w) != nullptr; },
      [&](FX::FXWindow* w) {
        lines = labelsIn(w);
        w->handle(w, FXSEL(FX::SEL_CLOSE, 0), nullptr);
      });
  EXPECT_EQ(qv_askSaveSector(nullptr, buffer), SAVE_ANSWER_CANCEL);
  EXPECT_EQ(lines, std::vector<std::string>{"Sector 21 has been modified!\nDo you wish to save it?"});
  modal_user yes(
      app, [](FX::FXWindow* w) { return dynamic_cast<qv_save_dlg*>(w) != nullptr; },
      [&](FX::FXWindow* w) { w->handle(w, FXSEL(FX::SEL_COMMAND, qv_save_dlg::ID_YES), nullptr); });
  qv_dialog_user dialogs;
  EXPECT_EQ(dialogs.askSaveSectors(nullptr, {buffer}), SAVE_ANSWER_SAVE);
}

// What the engine says of the disk, a label and a value a row; rows without
// an answer are left out.
TEST(PropertiesDialog, ShowsWhatTheEngineReports) {
  GUI_APP(app, Screen::Depth24);
  initLocaleServices(nullptr, nullptr);
  static const char16_t system_name[] = u"/dev/sdb";
  static const char model[] = "QEMU HARDDISK";
  fake_engine engine;
  fake_computer& computer = engine.add_local_computer();
  const fake_answers geometry = {{QUERY_DISK_SECTORS_PER_TRACK, 63},
                                 {QUERY_DISK_MAX_HEAD, 254},
                                 {QUERY_DISK_MAX_CYLINDER, 1023},
                                 {QUERY_DISK_LAST_SECTOR, 3145727},
                                 {QUERY_SECTOR_SIZE, 512}};
  fake_answers ide = geometry;
  ide.insert({{QUERY_DISK_SYSTEM_NAME, engine_word(system_name)},
              {QUERY_DISK_MODEL, engine_word(model)},
              {QUERY_DISK_BUS_TYPE, 3},
              {QUERY_DISK_ADAPTER, 1},
              {QUERY_DISK_BUS, 1},
              {QUERY_DISK_DEVICE, 1}});
  fake_answers scsi = geometry;
  scsi.insert({{QUERY_DISK_BUS_TYPE, 1}, {QUERY_DISK_ADAPTER, 2}, {QUERY_DISK_BUS, 0}, {QUERY_DISK_DEVICE, 5}});
  fake_answers unknown = geometry;
  fake_answers unnamed = geometry;
  unnamed.insert({{QUERY_DISK_BUS_TYPE, 9}, {QUERY_DISK_ADAPTER, 2}, {QUERY_DISK_BUS, 0}, {QUERY_DISK_DEVICE, 5}});
  computer.add_disk(1, ide);
  computer.add_disk(2, scsi);
  computer.add_disk(3, unknown);
  computer.add_disk(4, unnamed);

  struct Case {
    uint32_t disk;
    std::vector<std::string> labels;
    std::vector<std::string> values;
  };
  const std::string size = "1.5 GB";
  const Case cases[] = {
      {1,
       {"System name:", "Model:", "Sectors per track:", "Heads:", "Cylinders:", "Total size:", "Interface:",
        "Controller:", "Channel:", "Location:"},
       {"/dev/sdb", "QEMU HARDDISK", "63", "255", "1024", size, "IDE", "1", "Secondary", "Slave"}},
      {2,
       {"Sectors per track:", "Heads:", "Cylinders:", "Total size:", "Interface:", "Adapter:", "Bus:", "Device:"},
       {"63", "255", "1024", size, "SCSI", "2", "0", "5"}},
      {3, {"Sectors per track:", "Heads:", "Cylinders:", "Total size:"}, {"63", "255", "1024", size}},
      // A bus type without a name leaves the interface part out too.
      {4, {"Sectors per track:", "Heads:", "Cylinders:", "Total size:"}, {"63", "255", "1024", size}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disk);
    shown<qv_properties_dlg> dialog(new qv_properties_dlg(nullptr, c.disk));
    EXPECT_EQ(engine.current_disk()->id, c.disk);
    EXPECT_EQ(labelsIn(dialog->labelColumn()), c.labels);
    EXPECT_EQ(labelsIn(dialog->valueColumn()), c.values);
    FX::FXFont* font = app->getNormalFont();
    EXPECT_GE(dialog->getWidth(), font->getTextWidth(dialog->getTitle()));
    screenshot(app, "properties-" + std::to_string(c.disk));
  }
  releaseLocaleServices();
}

// The model text is 8-bit bytes from the device: the dialog decodes it as
// the disk map does, through the ANSI code page (0x80 is the euro sign in
// code page 1252 and a control character in ISO-8859-1).
TEST(PropertiesDialog, DecodesTheModelAsTheDiskMapDoes) {
  GUI_APP(app, Screen::Depth24);
  ScopedEnv ansi("QV_ANSI_CODEPAGE", "1252");
  initLocaleServices(nullptr, nullptr);
  static const char model[] = "DISK \x80";
  fake_engine engine;
  engine.add_local_computer().add_disk(
      1, {{QUERY_DISK_MODEL, engine_word(model)}, {QUERY_DISK_LAST_SECTOR, 2097151}, {QUERY_SECTOR_SIZE, 512}});
  {
    shown<qv_properties_dlg> dialog(new qv_properties_dlg(nullptr, 1));
    const std::vector<std::string> labels = labelsIn(dialog->labelColumn());
    const std::vector<std::string> values = labelsIn(dialog->valueColumn());
    ASSERT_EQ(labels.size(), values.size());
    const auto row = std::find(labels.begin(), labels.end(), "Model:");
    ASSERT_NE(row, labels.end());
    EXPECT_EQ(values[size_t(row - labels.begin())], "DISK \u20AC");
    EXPECT_EQ(values[size_t(row - labels.begin())], u8(FXZDaBrowser::getDiskModelText(model)));
  }
  releaseLocaleServices();
}

namespace {

// The dialog as each screen shows it.
class PropertiesDialog : public testgui::OnEachScreen {};

}  // namespace

// A disk with more sectors than the engine's 32-bit sector numbers reach
// (a sparse 8 TiB image) is never shown smaller than it is, and its
// cylinders tell the same size as its total: they hold the image's last
// sector, and one fewer would not.
TEST_P(PropertiesDialog, GivesTheWholeSizeOfADiskPastTheEngineSectors) {
  GUI_APP(app, GetParam());
  initLocaleServices(nullptr, nullptr);
  {
    tool_temp_dir dir;
    const std::string image = dir.file("big.img");
    ASSERT_EQ(run_tool({"truncate", "-s", "8T", image}).exit_code, 0);
    engine_over_images engine(image);
    engine_command(CMD_SELECT_DISK_AT, 1);
    ASSERT_EQ(engine_query(QUERY_DISK_LAST_SECTOR), 0xFFFFFFFFu);
    shown<qv_properties_dlg> dialog(new qv_properties_dlg(nullptr, uint32_t(engine_query(QUERY_DISK_ID))));
    const std::vector<std::string> labels = labelsIn(dialog->labelColumn());
    const std::vector<std::string> values = labelsIn(dialog->valueColumn());
    ASSERT_EQ(labels.size(), values.size());
    auto value = [&](const char* label) {
      const auto row = std::find(labels.begin(), labels.end(), label);
      return row == labels.end() ? std::string() : values[size_t(row - labels.begin())];
    };
    EXPECT_EQ(value("Total size:"), "8 TB");
    const uint64_t sectors = std::filesystem::file_size(image) / 512;
    const uint64_t perCylinder = std::stoull(value("Heads:")) * std::stoull(value("Sectors per track:"));
    const uint64_t cylinders = std::stoull(value("Cylinders:"));
    EXPECT_GE(cylinders * perCylinder, sectors) << cylinders;
    EXPECT_LT((cylinders - 1) * perCylinder, sectors) << cylinders;
    screenshot(app, std::string("properties-8T-") + testgui::depthBits(GetParam()));
  }
  releaseLocaleServices();
}

GUI_ON_EACH_SCREEN(PropertiesDialog);

// The editor's About box names the product with the registered sign and its
// version, and links the maker's web address.
TEST(AboutBox, NamesTheProductAndLinksTheWebAddress) {
  GUI_APP(app, Screen::Depth24);
  std::string title, text;
  std::vector<std::string> links;
  modal_user user(
      app, [](FX::FXWindow* w) { return dynamic_cast<FXZAboutBox*>(w) != nullptr; },
      [&](FX::FXWindow* w) {
        auto* box = static_cast<FXZAboutBox*>(w);
        title = box->getTitle().text();
        text = u8(box->getTextView()->getText());
        for (const FXString& link : box->getTextView()->getLinks()) links.push_back(u8(link));
        box->handle(box, FXSEL(FX::SEL_CLOSE, 0), nullptr);
      });
  qv_showAbout(nullptr, nullptr);
  EXPECT_EQ(user.seen, 1);
  EXPECT_EQ(title, u8(catalogString(191)).substr(0, 6) + u8(catalogString(312)));
  EXPECT_NE(text.find(u8(catalogString(312)) + "\u00AE"), std::string::npos) << text;
  EXPECT_NE(text.find("6.0"), std::string::npos) << text;
  EXPECT_NE(text.find("360"), std::string::npos) << text;
  EXPECT_EQ(links, std::vector<std::string>{catalogText8(1439)});
}
