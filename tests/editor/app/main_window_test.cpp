// The main window and its command dispatcher over image drives read by the
// engine (sfdisk and mkfs.fat made them): the title of a writable and of a
// read-only drive, the editing entries a read-only drive does without, the
// view keys and their check marks, a save whose flush of the drive fails,
// Back after Go to and after a jump, the
// placement and the settings a closing window leaves for the next one (a
// stored placement kept on the screen), the
// end of the program with the last window, the Paste update that never
// asks another program's clipboard, and a marked block that stays while a
// dialog of the program holds the selection.
#include "editor/app/editor_dialogs.h"
#include "editor/app/fx_qv_window.h"
#include "editor/app/qv_program.h"
#include "editor/app/qv_switcher.h"
#include "editor/app/toolbar_icons.h"
#include "editor/app/view_kinds.h"
#include "editor/core/block_clipboard.h"
#include "editor/core/buffer_list.h"
#include "editor/core/core_user.h"
#include "editor/core/history_entry.h"
#include "editor/core/qv_encodings.h"
#include "editor/dialogs/qv_dialog_user.h"
#include "editor/dialogs/qv_fill_dlg.h"
#include "editor/dialogs/qv_goto_dlg.h"
#include "editor/dialogs/qv_properties_dlg.h"
#include "editor/dialogs/qv_save_dlg.h"
#include "editor/dialogs/qv_search_dlg.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/modal_user.h"
#include "editor/support/screenshot.h"
#include "editor/support/typed_keys.h"
#include "editor/support/window_probes.h"
#include "editor/views/editor_font.h"
#include "editor/views/fx_qv_hex.h"
#include "engine/local/frimlok_test_hooks.h"
#include "engine/ops/engine.h"
#include "engine/support/image_engine.h"
#include "engine/support/image_files.h"
#include "engine/support/loop_device.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "platform/dialogs/FXZAboutBox.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXComboBox.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXMenuCommand.h"
#include "platform/look/FXStatusbar.h"
#include "platform/resources/message_catalog.h"
#include "platform/support/gui_harness.h"
#include "platform/support/idle_cpu.h"
#include "platform/support/launcher_stub.h"
#include "platform/textview/FXZTextView.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

// The X headers last: their macros (None, ...) clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace window_probes;

namespace {

constexpr uint32_t disk_sectors = 163840;  // 80 MiB

// Two FAT partitions, an extended one with a logical partition.
constexpr const char* layout =
    "start=2048, size=32768, type=6\n"
    "start=34816, size=71680, type=c\n"
    "start=106496, size=40960, type=5\n"
    "start=108544, size=16384, type=6\n";
constexpr uint32_t fat16_start = 2048, fat16_count = 32768;
constexpr uint32_t extended_start = 106496;

std::string utf8(const FXString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string product() { return "Zarvold\u00A0Kelvandrix"; }

// Image drives (the first writable, the second read-only, both of the same
// layout), the engine started over them, and the editor's encodings.
class editor_session {
 public:
  explicit editor_session(FX::FXApp* app, int drives = 1) : app_(app) {
    for (int i = 1; i <= drives; ++i) {
      const std::string path = dir_.file("disk" + std::to_string(i) + ".img");
      sfdisk_make(path, disk_sectors / 2048, layout);
      mkfs_fat_at(path, fat16_start, fat16_count, 16);
      if (!disks_.empty()) disks_ += ":";
      disks_ += path + (i == 2 ? "?ro" : "");
    }
    startEngine();
    qv_startEncodings();
    // Each test starts from settings of its own.
    settings().deleteSection("MAIN");
    settings().deleteSection("SWITCHER");
    qv_openDialogCount() = 0;
  }
  ~editor_session() {
    for (fx_qv_window* w : windows_) delete w;
    testgui::pump(app_);
    qv_editorDialogs() = qv_editor_dialogs{};
    qv_stopEncodings();
  }

  // The engine stopped and started again over the drives, as the
  // program's next start finds them.
  void stopEngine() { engine_.reset(); }
  void startEngine() { engine_ = std::make_unique<engine_over_images>(disks_); }
  // The drives the next start lists instead (FRIMLOK_DISKS's form).
  void list(const std::string& disks) { disks_ = disks; }

  FX::FXSettings& settings() { return FXZApp::of(app_)->settings(); }
  std::string path(int drive) const { return dir_.file("disk" + std::to_string(drive) + ".img"); }

  uint32_t diskId(uint32_t position) {
    engine_command(CMD_SELECT_LOCAL_COMPUTER, 0);
    engine_command(CMD_SELECT_DISK_AT, position);
    return uint32_t(engine_query(QUERY_DISK_ID));
  }

  // A created and shown main window; deleted at the end unless closed.
  fx_qv_window* open(uint32_t drive, uint32_t first, uint32_t count, uint32_t sector, uint32_t offset = 0) {
    fx_qv_window* w = qv_openMainWindow(diskId(drive), first, count, sector, offset);
    w->create();
    windows_.insert(w);
    testgui::pump(app_);
    return w;
  }

  // A window that closed by itself (and deleted itself).
  void forget(fx_qv_window* w) { windows_.erase(w); }

  // Closes the window as its close box does; true when it went.
  bool close(fx_qv_window* w) {
    w->handle(w, FXSEL(FX::SEL_CLOSE, 0), nullptr);
    if (w->id()) return false;
    windows_.erase(w);  // it deletes itself
    testgui::pump(app_);
    return true;
  }

 private:
  FX::FXApp* app_;
  tool_temp_dir dir_;
  std::string disks_;
  std::unique_ptr<engine_over_images> engine_;
  std::set<fx_qv_window*> windows_;
  // The program's dialogs, installed as the application installs them.
  qv_dialog_user user_;
  qv_core_user_install userInstalled_{&user_};
};

// The entries of a menu pane: the ids of its commands, 0 for a separator.
std::vector<FXuint> entriesOf(FX::FXMenuPane* pane) {
  std::vector<FXuint> out;
  for (FX::FXWindow* c = pane->getFirst(); c; c = c->getNext()) {
    if (auto* cmd = dynamic_cast<FX::FXMenuCommand*>(c))
      out.push_back(cmd->getSelector());
    else if (dynamic_cast<FX::FXMenuSeparator*>(c))
      out.push_back(0);
  }
  return out;
}

std::vector<FXuint> buttonsOf(FX::FXToolBar* bar) {
  std::vector<FXuint> out;
  for (FX::FXWindow* c = bar->getFirst(); c; c = c->getNext())
    if (dynamic_cast<FX::FXButton*>(c)) out.push_back(c->getSelector());
  return out;
}

// The go-to dialog's place: answers with the sector it is given.
uint32_t goto_answer = 0;
bool answer_goto(FX::FXWindow*, const disk_position& cursor, uint32_t, uint32_t, disk_position* target) {
  target->init(cursor.disk, goto_answer, 0);
  return true;
}

using S = qv_switcher;

// Answers each message box the program shows with OK, keeping its title and
// text in said (and a picture of the screen named picture, when pictures
// are taken).
class told_boxes : public modal_user {
 public:
  told_boxes(FX::FXApp* app, std::vector<std::string>& said, const std::string& picture = {})
      : modal_user(
            app, [](FX::FXWindow* w) { return dynamic_cast<FXZMessageBox*>(w) != nullptr; },
            [&said, app, picture](FX::FXWindow* w) {
              if (!picture.empty()) screenshot(app, picture);
              auto* box = static_cast<FXZMessageBox*>(w);
              said.push_back(std::string(box->getTitle().text()) + ": " + utf8(box->getTextView()->getText()));
              box->handle(box, FXSEL(FX::SEL_COMMAND, FXZMessageBox::commandOf(MSGBOX_OK)), nullptr);
            }) {}
};

// The ends of a view's block: its first sector and offset, its last sector
// and offset.
using block_ends = std::array<uint32_t, 4>;
block_ends blockEnds(sector_view* view) {
  disk_position block;
  view->getBlock(&block);
  return {block.previousSector, block.previousOffset, block.sector, block.offset};
}

}  // namespace

TEST(MainWindow, TitleNamesTheDiskAndRangeAndSaysWhenItIsReadOnly) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app, 2);
  fx_qv_window* whole = session.open(1, 0, disk_sectors, 0);
  EXPECT_EQ(whole->getTitle().text(), product() + ": (disk 1, sectors 0 - 163,839)");
  fx_qv_window* partition = session.open(2, fat16_start, fat16_count, fat16_start);
  EXPECT_EQ(partition->getTitle().text(), product() + " - read-only mode: (disk 2, sectors 2,048 - 34,815)");
  fx_qv_window* one = session.open(2, 63, 1, 63);
  EXPECT_EQ(one->getTitle().text(), product() + " - read-only mode: (disk 2, sector 63)");
  FXString plain, readOnly;
  qv_windowTitle(plain, false);
  qv_windowTitle(readOnly, true);
  EXPECT_EQ(utf8(plain), product());
  EXPECT_EQ(utf8(readOnly), product() + " - read-only mode");
}

// Writing a block to a file changes no sector: a read-only drive keeps it,
// and loses every entry and button that edits.
TEST(MainWindow, AReadOnlyDriveHasNoEditingEntriesButWriteToFile) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app, 2);
  fx_qv_window* writable = session.open(1, 0, disk_sectors, 0);
  fx_qv_window* readOnly = session.open(2, 0, disk_sectors, 0);

  EXPECT_EQ(entriesOf(writable->editMenu()),
            (std::vector<FXuint>{S::ID_UNDO, S::ID_UNDO_ALL, 0, S::ID_MARK_BLOCK, S::ID_COPY, S::ID_PASTE, S::ID_FILL,
                                 0, S::ID_SAVE_SECTOR, 0, S::ID_WRITE_TO_FILE, S::ID_READ_FROM_FILE, 0,
                                 S::ID_RECALC_PARTITION}));
  EXPECT_EQ(entriesOf(readOnly->editMenu()),
            (std::vector<FXuint>{S::ID_MARK_BLOCK, S::ID_COPY, 0, S::ID_WRITE_TO_FILE}));
  EXPECT_EQ(buttonsOf(writable->standardBar()),
            (std::vector<FXuint>{S::ID_UNDO, S::ID_UNDO_ALL, S::ID_COPY, S::ID_PASTE, S::ID_SAVE_SECTOR,
                                 S::ID_WRITE_TO_FILE, S::ID_READ_FROM_FILE, S::ID_SEARCH, S::ID_SEARCH_AGAIN,
                                 S::ID_GOTO, S::ID_BACK, S::ID_WEB_SITE}));
  EXPECT_EQ(buttonsOf(readOnly->standardBar()),
            (std::vector<FXuint>{S::ID_COPY, S::ID_WRITE_TO_FILE, S::ID_SEARCH, S::ID_SEARCH_AGAIN, S::ID_GOTO,
                                 S::ID_BACK, S::ID_WEB_SITE}));
  // Both keep the rest of the menus.
  for (fx_qv_window* w : {writable, readOnly}) {
    EXPECT_EQ(entriesOf(w->diskMenu()),
              (std::vector<FXuint>{S::ID_PROPERTIES, 0, S::ID_OPEN, fx_qv_window::ID_CLOSE_WINDOW, 0, S::ID_EXIT}));
    EXPECT_EQ(entriesOf(w->searchMenu()),
              (std::vector<FXuint>{S::ID_SEARCH, S::ID_SEARCH_AGAIN, 0, S::ID_GOTO, 0, S::ID_BACK}));
  }
  // The sector is readable: writing it to a file is enabled there.
  FX::FXWindow* write = button(readOnly->standardBar(), S::ID_WRITE_TO_FILE);
  ASSERT_NE(write, nullptr);
  update(write);
  EXPECT_TRUE(write->isEnabled());
}

// A disk another program holds for writing (here `flock -x`) opens
// read-only, and the first window on it in this run says why once it is
// shown; more windows on it, and a drive read-only for another reason, say
// nothing.
TEST(MainWindow, ADiskAnotherProgramHoldsIsReadOnlyAndTheFirstWindowOnItSaysWhy) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app, 2);
  session.stopEngine();
  flock_holder other(session.path(1));
  ASSERT_TRUE(other.held());
  session.startEngine();

  std::vector<std::string> said;
  {
    told_boxes user(app, said);
    fx_qv_window* held = session.open(1, 0, disk_sectors, 0);
    EXPECT_EQ(held->getTitle().text(), product() + " - read-only mode: (disk 1, sectors 0 - 163,839)");
    EXPECT_EQ(entriesOf(held->editMenu()), (std::vector<FXuint>{S::ID_MARK_BLOCK, S::ID_COPY, 0, S::ID_WRITE_TO_FILE}));
    EXPECT_TRUE(testgui::pumpUntil(app, [&] { return !said.empty(); }));
  }
  EXPECT_EQ(said, std::vector<std::string>{
                      "Warning!: Disk 1 is opened in read-only mode: another program has it open for writing "
                      "(another copy of this program, perhaps on another display or of another user, or a disk "
                      "tool), and saves from the two would overwrite each other.\nTo change the disk, end the other "
                      "program and start this one again."});
  told_boxes more(app, said);
  session.open(1, fat16_start, fat16_count, fat16_start);
  session.open(2, 0, disk_sectors, 0);
  EXPECT_EQ(more.seen, 0);
  EXPECT_EQ(said.size(), 1u);
}

// One image under two names in one copy (the same path twice, a symbolic
// link, a hard link): the second name is read-only and its first window says
// which disk it is the same as. The first window's save stays on the image,
// and the second name's window, coming back to the sector, shows it.
TEST(MainWindow, OneImageUnderTwoNamesHasOneWritableDisk) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  const std::string image = session.path(1), link = image + ".link", hard = image + ".hard";
  ASSERT_EQ(::symlink(image.c_str(), link.c_str()), 0);
  ASSERT_EQ(::link(image.c_str(), hard.c_str()), 0);
  const std::string second = dd_read(image, 1, 1, 1);

  std::vector<std::string> said;
  uint8_t typed = 0x11;
  for (const std::string& name : {image, link, hard}) {
    SCOPED_TRACE(name);
    session.stopEngine();
    session.list(image + ":" + name);
    session.startEngine();
    said.clear();
    told_boxes user(app, said, "same-disk-under-another-name");
    fx_qv_window* writer = session.open(1, 0, disk_sectors, 0);
    fx_qv_window* other = session.open(2, 0, disk_sectors, 0);
    EXPECT_EQ(writer->getTitle().text(), product() + ": (disk 1, sectors 0 - 163,839)");
    EXPECT_EQ(other->getTitle().text(), product() + " - read-only mode: (disk 2, sectors 0 - 163,839)");
    EXPECT_TRUE(testgui::pumpUntil(app, [&] { return !said.empty(); }));
    EXPECT_EQ(said, std::vector<std::string>{
                        "Warning!: Disk 2 is opened in read-only mode: it holds sectors of disk 1 under another name "
                        "(the same image file or a link to it, a loop device over it, one of its partitions or the "
                        "disk it is part of), and saves through the two would overwrite each other.\nTo change these "
                        "sectors, open them on disk 1."});
    for (fx_qv_window* w : {writer, other}) key(w, FX::KEY_F2);
    testgui::pump(app);
    const char digits[] = {"0123456789ABCDEF"[typed >> 4], "0123456789ABCDEF"[typed & 15], 0};
    typeKeys(writer->switcher()->view()->getWindow(), digits);
    typeKeys(other->switcher()->view()->getWindow(), "22");
    testgui::settle(app);
    EXPECT_EQ(key(writer, FX::KEY_s, FX::CONTROLMASK), 1);
    key(other, FX::KEY_s, FX::CONTROLMASK);
    testgui::pump(app);
    EXPECT_EQ(dd_read(image, 1, 0, 2), std::string{char(typed)} + second);
    qv_switcher* s = other->switcher();
    EXPECT_FALSE(s->view()->bufferOfCursor()->isModified()) << "nothing is typed on the read-only name";
    key(other, FX::KEY_End, FX::CONTROLMASK);
    key(other, FX::KEY_Home, FX::CONTROLMASK);
    testgui::pump(app);
    ASSERT_EQ(s->cursor().sector, 0u);
    EXPECT_EQ(s->view()->bufferOfCursor()->data()[0], typed) << "the other name reads the sector it comes back to";
    EXPECT_TRUE(session.close(other));
    EXPECT_TRUE(session.close(writer));
    ++typed;
  }
}

// One image under two names, a window on each showing the same sector in
// hex, side by side: the save under the writable name redraws the window
// on the other name where it stands, which then shows the saved byte, the
// image's, with no move away and back. The other name is a symbolic link,
// a hard link, the same path, and a loop device that begins at the first
// partition (its sector 0 is the image's sector 2048) where loop devices
// can be made.
class OneImageUnderTwoNames : public testgui::OnEachScreen {};

TEST_P(OneImageUnderTwoNames, ASaveRedrawsTheOtherNamesWindowWhereItStands) {
  GUI_APP(app, GetParam());
  editor_session session(app);
  const std::string image = session.path(1), link = image + ".link", hard = image + ".hard";
  ASSERT_EQ(::symlink(image.c_str(), link.c_str()), 0);
  ASSERT_EQ(::link(image.c_str(), hard.c_str()), 0);
  loop_device loop(image, false, 0, uint64_t(fat16_start) * 512);
  struct name_case {
    const char* name;
    std::string path;
    uint32_t sector;         // the sector saved, on the image
    uint32_t shown_at;       // the same sector on the other name
    uint32_t shown_sectors;  // the other name's sectors
  };
  std::vector<name_case> cases = {{"link", link, 0, 0, disk_sectors},
                                  {"hard-link", hard, 0, 0, disk_sectors},
                                  {"same-path", image, 0, 0, disk_sectors}};
  if (loop.ok())
    cases.push_back({"loop-device", loop.path(), fat16_start, 0, disk_sectors - fat16_start});
  else
    std::cout << "no loop device here: " << loop.why() << "\n";
  uint8_t typed = 0x11;
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name);
    session.stopEngine();
    session.list(image + ":" + c.path);
    session.startEngine();
    std::vector<std::string> said;
    told_boxes user(app, said);
    fx_qv_window* writer = session.open(1, 0, disk_sectors, c.sector);
    fx_qv_window* other = session.open(2, 0, c.shown_sectors, c.shown_at, 16);
    EXPECT_TRUE(testgui::pumpUntil(app, [&] { return !said.empty(); })) << "the other name says why it is read-only";
    writer->position(0, 0, 512, 420);
    other->position(512, 0, 512, 420);
    for (fx_qv_window* w : {writer, other}) key(w, FX::KEY_F2);
    testgui::settle(app);
    auto* shown = dynamic_cast<fx_qv_hex*>(other->switcher()->view());
    ASSERT_NE(shown, nullptr);
    disk_position first_byte = other->switcher()->cursor();
    first_byte.offset = 0;
    const FX::FXRectangle cell = window_probes::hexCellRect(shown, first_byte);
    const std::vector<FX::FXColor> before = testgui::pixels(shown, cell.x, cell.y, 2 * cell.w, cell.h);
    ASSERT_FALSE(before.empty());
    ASSERT_NE(other->switcher()->view()->bufferOfCursor()->data()[0], typed);

    const char digits[] = {"0123456789ABCDEF"[typed >> 4], "0123456789ABCDEF"[typed & 15], 0};
    typeKeys(writer->switcher()->view()->getWindow(), digits);
    testgui::settle(app);
    EXPECT_EQ(key(writer, FX::KEY_s, FX::CONTROLMASK), 1);
    testgui::settle(app);
    EXPECT_EQ(dd_read(image, 512, c.sector, 1)[0], char(typed));
    EXPECT_EQ(other->switcher()->cursor().sector, c.shown_at) << "the other window stayed where it was";
    EXPECT_EQ(other->switcher()->view()->bufferOfCursor()->data()[0], typed) << "it shows the saved byte";
    EXPECT_NE(testgui::pixels(shown, cell.x, cell.y, 2 * cell.w, cell.h), before) << "and was drawn anew";
    screenshot(app, std::string("two-names-") + c.name + "-" + testgui::depthBits(GetParam()));
    EXPECT_TRUE(session.close(other));
    EXPECT_TRUE(session.close(writer));
    ++typed;
  }
  session.stopEngine();
}

GUI_ON_EACH_SCREEN(OneImageUnderTwoNames);

// On a disk another program holds for writing, a window coming to a sector
// reads it from the disk, not another window's copy: what the other
// program wrote since is what it shows, and the window that kept the
// sector shows it too.
TEST(MainWindow, AWindowOnADiskHeldElsewhereReadsTheSectorItComesTo) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  session.stopEngine();
  dd_write(session.path(1), 512, 400, std::string(2, '\x62'));
  flock_holder writer(session.path(1));
  ASSERT_TRUE(writer.held());
  session.startEngine();
  std::vector<std::string> said;
  told_boxes user(app, said);
  fx_qv_window* keeper = session.open(1, 0, disk_sectors, 400);
  qv_switcher* kept = keeper->switcher();
  ASSERT_EQ(kept->cursor().sector, 400u);
  EXPECT_EQ(bytes_of(kept->view()->bufferOfCursor()->data(), 2), std::string(2, '\x62'));

  dd_write(session.path(1), 512, 400, std::string(2, '\x73'));
  fx_qv_window* comer = session.open(1, 0, disk_sectors, 0);
  qv_editorDialogs().runGoto = answer_goto;
  goto_answer = 400;
  command(comer->switcher(), S::ID_GOTO);
  testgui::pump(app);
  ASSERT_EQ(comer->switcher()->cursor().sector, 400u);
  EXPECT_EQ(bytes_of(comer->switcher()->view()->bufferOfCursor()->data(), 2), std::string(2, '\x73'));
  EXPECT_EQ(bytes_of(kept->view()->bufferOfCursor()->data(), 2), std::string(2, '\x73'));

  // A window opened on the sector reads it too.
  dd_write(session.path(1), 512, 400, std::string(2, '\x5A'));
  fx_qv_window* third = session.open(1, 0, disk_sectors, 400);
  EXPECT_EQ(bytes_of(third->switcher()->view()->bufferOfCursor()->data(), 2), std::string(2, '\x5A'));
}

TEST(MainWindow, ViewKeysSwitchViewsAndTheirMarksFollow) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  qv_switcher* s = w->switcher();
  // The master boot record opens as the partition table.
  EXPECT_EQ(s->viewIndex(), VIEW_PARTITION_TABLE);
  EXPECT_EQ(checkedViews(w), std::vector<int>{VIEW_PARTITION_TABLE});
  // The status-bar labels keep the width of their widest texts, so that
  // the bar does not shift as the view or the offset changes.
  FX::FXFont* font = w->viewLabel()->getFont();
  auto textWidth = [&](const FXString& text) { return font->getTextWidth(toFox(text)); };
  FXint widestView = 0;
  for (int index = 0; index < qv_view_count; ++index) {
    FXString text = catalogString(1539);
    text.append(char16_t(u' '));
    text.append(catalogString(qv_viewKind(index)->statusMessage));
    widestView = std::max(widestView, textWidth(text));
  }
  const FXint viewWidth = w->viewLabel()->getWidth();
  EXPECT_GE(viewWidth, widestView);
  FXString widestPosition = catalogString(248);
  widestPosition.append(FXString(u" 0000"));
  EXPECT_GE(w->positionLabel()->getWidth(), textWidth(widestPosition));

  struct press {
    FXuint code, state;
    int view;
    const char* label;
  };
  const press presses[] = {
      {FX::KEY_F2, 0, VIEW_HEX, "View: Hex"},
      {FX::KEY_F7, 0, VIEW_FAT16_BOOT, "View: FAT16 bootsector"},
      {FX::KEY_F7, FX::ALTMASK, VIEW_FAT32_BOOT, "View: FAT32 bootsector"},
      {FX::KEY_F6, 0, VIEW_PARTITION_TABLE, "View: Partition table"},
  };
  for (const press& p : presses) {
    SCOPED_TRACE(p.label);
    EXPECT_EQ(key(w, p.code, p.state), 1);
    testgui::pump(app);
    EXPECT_EQ(s->viewIndex(), p.view);
    EXPECT_EQ(checkedViews(w), std::vector<int>{p.view});
    EXPECT_EQ(utf8(w->viewLabel()->getText()), p.label);
    EXPECT_EQ(w->viewLabel()->getWidth(), viewWidth);
    ASSERT_NE(s->view(), nullptr);
    EXPECT_TRUE(s->view()->getWindow()->id()) << "the new view is created";
  }
  // The current view again is redrawn, not rebuilt.
  const sector_view* before = s->view();
  key(w, FX::KEY_F6);
  EXPECT_EQ(s->view(), before);
  EXPECT_EQ(s->viewIndex(), VIEW_PARTITION_TABLE);
}

TEST(MainWindow, BackAfterGotoRestoresThePositionAndTheView) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  qv_editorDialogs().runGoto = answer_goto;
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  qv_switcher* s = w->switcher();
  FX::FXWindow* back = button(w->standardBar(), S::ID_BACK);
  ASSERT_NE(back, nullptr);
  update(back);
  EXPECT_FALSE(back->isEnabled()) << "no history yet";

  // Offset 37 in the character pane (its nibble remembered too).
  disk_position at = s->cursor();
  at.offset = 37;
  at.pane = PANE_CHAR;
  at.nibble = NIBBLE_LOW;
  s->cursor().moveTo(at);
  s->view()->cursorMoved(nullptr);
  ASSERT_EQ(s->viewIndex(), VIEW_PARTITION_TABLE);

  goto_answer = fat16_start + 10;
  command(s, S::ID_GOTO);
  testgui::pump(app);
  EXPECT_EQ(s->cursor().sector, fat16_start + 10);
  EXPECT_EQ(s->cursor().offset, 0u);
  EXPECT_EQ(s->cursor().pane, PANE_HEX);
  EXPECT_EQ(s->viewIndex(), VIEW_PARTITION_TABLE) << "go-to keeps the view";
  key(w, FX::KEY_F2);
  EXPECT_EQ(s->viewIndex(), VIEW_HEX);
  update(back);
  EXPECT_TRUE(back->isEnabled());

  command(s, S::ID_BACK);
  testgui::pump(app);
  EXPECT_EQ(s->cursor().sector, 0u);
  EXPECT_EQ(s->cursor().offset, 37u);
  EXPECT_EQ(s->cursor().pane, PANE_CHAR);
  EXPECT_EQ(s->cursor().nibble, NIBBLE_LOW);
  EXPECT_EQ(s->viewIndex(), VIEW_PARTITION_TABLE);
  EXPECT_EQ(checkedViews(w), std::vector<int>{VIEW_PARTITION_TABLE});
  EXPECT_TRUE(s->history().empty());
  update(back);
  EXPECT_FALSE(back->isEnabled());
  // Back with an empty history changes nothing.
  command(s, S::ID_BACK);
  EXPECT_EQ(s->cursor().offset, 37u);
}

// Mark block, Go to, Mark block: the block runs from where the marking
// started to the sector gone to. The go-to dialog selects its text as it
// opens and so takes the selection for a moment; a dialog of the program
// leaves the block to the view, which takes the selection back once the
// command is over.
TEST(MainWindow, GoToBetweenTheTwoMarkBlocksKeepsTheBlock) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 100, 16);
  qv_switcher* s = w->switcher();
  ASSERT_EQ(s->viewIndex(), VIEW_HEX);
  FX::FXWindow* copy = button(w->standardBar(), S::ID_COPY);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(key(w, FX::KEY_b, FX::CONTROLMASK), 1);
  ASSERT_TRUE(s->view()->markingStarted);
  bool dialogSelected = false;
  modal_user gotoUser(
      app, [](FX::FXWindow* d) { return dynamic_cast<qv_goto_dlg*>(d) != nullptr; },
      [&](FX::FXWindow* d) {
        auto* dialog = static_cast<qv_goto_dlg*>(d);
        dialogSelected = dialog->absoluteField()->hasSelection();
        dialog->absoluteField()->setText("1000", true);
        dialog->handle(dialog, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_ACCEPT), nullptr);
      });
  command(s, S::ID_GOTO);
  ASSERT_EQ(gotoUser.seen, 1);
  EXPECT_TRUE(dialogSelected) << "the dialog took the selection";
  EXPECT_EQ(s->cursor().sector, 1000u);
  EXPECT_TRUE(s->view()->markingStarted) << "the marking goes on";
  EXPECT_TRUE(s->hasSelection()) << "the selection came back to the block";

  EXPECT_EQ(key(w, FX::KEY_b, FX::CONTROLMASK), 1);
  ASSERT_TRUE(s->view()->blockMarked);
  EXPECT_EQ(blockEnds(s->view()), (block_ends{100, 16, 1000, 0}));
  disk_position block;
  s->view()->getBlock(&block);
  EXPECT_EQ(block.byteCount(), 900u * 512 - 16 + 1);
  update(copy);
  EXPECT_TRUE(copy->isEnabled());
}

// A block marked in the hex view, then a dialog of the block's window
// whose text is selected (Go to selects it as it opens, the user selects
// the value in Fill or the text in Search) and which is cancelled: the
// block stays as it was all along, and the switcher holds the selection
// again.
TEST(MainWindow, ADialogCancelledWithItsTextSelectedLeavesTheBlock) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 100, 16);
  qv_switcher* s = w->switcher();
  ASSERT_EQ(s->viewIndex(), VIEW_HEX);
  struct dialog_command {
    FXuint command;
    std::function<FX::FXTextField*(FX::FXWindow*)> field;  // null: not this command's dialog
  };
  const dialog_command commands[] = {
      {S::ID_GOTO,
       [](FX::FXWindow* d) {
         auto* g = dynamic_cast<qv_goto_dlg*>(d);
         return g ? g->absoluteField() : nullptr;
       }},
      {S::ID_FILL,
       [](FX::FXWindow* d) {
         auto* f = dynamic_cast<qv_fill_dlg*>(d);
         return f ? f->valueField() : nullptr;
       }},
      {S::ID_SEARCH,
       [](FX::FXWindow* d) {
         auto* f = dynamic_cast<qv_search_dlg*>(d);
         return f ? f->textField() : nullptr;
       }},
  };
  for (int shift = 0; shift < 3; ++shift) EXPECT_EQ(key(w, FX::KEY_Right, FX::SHIFTMASK), 1);
  ASSERT_TRUE(s->view()->blockMarked);
  disk_position marked;
  s->view()->getBlock(&marked);
  ASSERT_EQ(marked.byteCount(), 3u);
  const block_ends ends = blockEnds(s->view());
  for (const dialog_command& c : commands) {
    SCOPED_TRACE(c.command);
    bool selected = false, kept = false;
    modal_user user(
        app, [&](FX::FXWindow* d) { return c.field(d) != nullptr; },
        [&](FX::FXWindow* d) {
          FX::FXTextField* field = c.field(d);
          if (!field->hasSelection()) {
            field->setText("12");
            field->selectAll();
          }
          selected = field->hasSelection();
          kept = s->view()->blockMarked;
          d->handle(d, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr);
        });
    command(s, c.command);
    ASSERT_EQ(user.seen, 1);
    EXPECT_TRUE(selected) << "the dialog took the selection";
    EXPECT_TRUE(kept) << "the block stays while the dialog holds the selection";
    ASSERT_TRUE(s->view()->blockMarked);
    EXPECT_EQ(blockEnds(s->view()), ends);
    EXPECT_TRUE(s->hasSelection()) << "the selection came back to the block";
  }
}

// The status bar follows the Shift move that starts a block (a row down,
// Shift+Down), in the sector and across its end.
TEST(MainWindow, TheStatusBarShowsWhereTheShiftMoveThatStartsABlockWent) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 100, 10);
  qv_switcher* s = w->switcher();
  ASSERT_EQ(s->viewIndex(), VIEW_HEX);
  FX::FXStatusLine* line = w->statusBar()->getStatusLine();
  struct step {
    uint32_t fromOffset;
    const char* sector;
    const char* position;
  };
  const step steps[] = {{10, "Sector: 100", "Position: 26"}, {500, "Sector: 101", "Position: 4"}};
  for (const step& st : steps) {
    SCOPED_TRACE(st.position);
    // A plain key ends any block; then the cursor goes to the step's start.
    key(w, FX::KEY_Left);
    disk_position at = s->cursor();
    at.sector = 100;
    at.offset = st.fromOffset;
    s->cursor().moveTo(at);
    s->view()->cursorMoved(nullptr);
    ASSERT_FALSE(s->view()->hasBlock());
    EXPECT_EQ(key(w, FX::KEY_Down, FX::SHIFTMASK), 1);
    ASSERT_TRUE(s->view()->blockMarked);
    EXPECT_EQ(std::string(line->getText().text()), st.sector);
    EXPECT_EQ(utf8(w->positionLabel()->getText()), st.position);
  }
}

// The commands reach the editor's own dialogs, each owned by the view's
// window: the go-to dialog (Alt-P), the disk's properties, the About box
// with the program's picture, and the save prompt when a modified sector
// is left.
TEST(MainWindow, TheCommandsOpenTheEditorsDialogs) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  qv_switcher* s = w->switcher();
  FX::FXWindow* viewWindow = s->view()->getWindow();
  auto ownedByView = [&](FX::FXWindow* dialog) { return static_cast<FX::FXShell*>(dialog)->getOwner() == viewWindow; };

  modal_user gotoUser(
      app, [](FX::FXWindow* d) { return dynamic_cast<qv_goto_dlg*>(d) != nullptr; },
      [&](FX::FXWindow* d) {
        EXPECT_TRUE(ownedByView(d));
        auto* dialog = static_cast<qv_goto_dlg*>(d);
        dialog->absoluteField()->setText("2058", true);
        dialog->handle(dialog, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_ACCEPT), nullptr);
      });
  key(w, FX::KEY_p, FX::ALTMASK);
  EXPECT_EQ(gotoUser.seen, 1);
  EXPECT_EQ(s->cursor().sector, 2058u);
  EXPECT_EQ(s->history().count(), 1u);

  modal_user properties(
      app, [](FX::FXWindow* d) { return dynamic_cast<qv_properties_dlg*>(d) != nullptr; },
      [&](FX::FXWindow* d) {
        EXPECT_TRUE(ownedByView(d));
        d->handle(d, FXSEL(FX::SEL_CLOSE, 0), nullptr);
      });
  command(s, S::ID_PROPERTIES);
  EXPECT_EQ(properties.seen, 1);

  modal_user about(
      app, [](FX::FXWindow* d) { return dynamic_cast<FXZAboutBox*>(d) != nullptr; },
      [&](FX::FXWindow* d) {
        EXPECT_TRUE(ownedByView(d));
        EXPECT_NE(static_cast<FXZAboutBox*>(d)->getIconLabel()->getIcon(), nullptr) << "the program's picture";
        d->handle(d, FXSEL(FX::SEL_CLOSE, 0), nullptr);
      });
  command(s, S::ID_ABOUT);
  EXPECT_EQ(about.seen, 1);

  // No: the edit is dropped and the cursor goes back.
  sector_buffer* buffer = s->view()->bufferOfCursor();
  ASSERT_TRUE(buffer->setByte(s->cursor(), 0, 0x42, true));
  modal_user prompt(
      app, [](FX::FXWindow* d) { return dynamic_cast<qv_save_dlg*>(d) != nullptr; },
      [&](FX::FXWindow* d) { d->handle(d, FXSEL(FX::SEL_COMMAND, qv_save_dlg::ID_NO), nullptr); });
  command(s, S::ID_BACK);
  EXPECT_EQ(prompt.seen, 1);
  EXPECT_EQ(s->cursor().sector, 0u);
  // The sector's buffer went with its dropped edit.
  EXPECT_EQ(qv_bufferAt(s->disk(), 2058), nullptr);
}

// The extended entry's table opens as a partition table even when its
// bytes look like a FAT boot sector; the jump leaves the table it came from
// on the history.
TEST(MainWindow, AJumpThroughAnExtendedEntryOpensItsTable) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  dd_write(session.path(1), 1, uint64_t(extended_start) * 512 + 54, "FAT16   ");
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  qv_switcher* s = w->switcher();

  auto enabled = [&](FXuint id) {
    FXMenuCommand probe(w->editMenu(), FXString(u"probe"), nullptr, s, id);
    update(&probe);
    return bool(probe.isEnabled());
  };
  EXPECT_TRUE(enabled(S::ID_JUMP_PARTITION_1));
  EXPECT_TRUE(enabled(S::ID_JUMP_PARTITION_3));
  EXPECT_FALSE(enabled(S::ID_JUMP_PARTITION_4)) << "an empty entry leads to the table itself";

  command(s, S::ID_JUMP_PARTITION_3);
  testgui::pump(app);
  EXPECT_EQ(s->cursor().sector, extended_start);
  EXPECT_EQ(s->viewIndex(), VIEW_PARTITION_TABLE);
  ASSERT_EQ(s->history().count(), 1u);
  EXPECT_EQ(static_cast<const history_entry*>(s->history().last())->position.sector, 0u);
  // Going there by other means detects the bytes.
  key(w, FX::KEY_F2);
  s->gotoSector(0);
  s->gotoSector(extended_start);
  EXPECT_EQ(s->viewIndex(), VIEW_FAT16_BOOT);

  // The FAT16 partition opened alone: its boot sector leads nowhere inside.
  fx_qv_window* alone = session.open(1, fat16_start, fat16_count, fat16_start);
  FXMenuCommand probe(alone->editMenu(), FXString(u"probe"), nullptr, alone->switcher(), S::ID_JUMP_PARTITION_1);
  update(&probe);
  EXPECT_FALSE(probe.isEnabled());
}

TEST(MainWindow, ANewWindowOpensWhereAndAsLargeAsTheLastOneClosed) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  // An open dialog keeps the program running while the windows close.
  qv_openDialogCount() = 1;
  fx_qv_window* first = session.open(1, 0, disk_sectors, 0);
  const qv_editor_font* font = qv_editorFont();
  ASSERT_NE(font, nullptr);
  const FXint scrollbar = first->switcher()->viewScrollbarWidth();
  EXPECT_GT(scrollbar, 0);
  EXPECT_EQ(first->getWidth(),
            fx_qv_window::DefaultCells * font->cellWidth + scrollbar + 2 * first->switcher()->getBorderWidth());
  EXPECT_EQ(first->getHeight(), fx_qv_window::DefaultHeight);
  FX::FXWindow* root = app->getRootWindow();
  EXPECT_NEAR(first->getX(), (root->getWidth() - first->getWidth()) / 2, 1) << "centred";
  // 72 cells give rows of 16 bytes.
  key(first, FX::KEY_F2);
  testgui::pump(app);
  auto* hex = dynamic_cast<fx_qv_hex*>(first->switcher()->view());
  ASSERT_NE(hex, nullptr);
  EXPECT_EQ(hex->currentLayout().bytesPerRow, 16u);

  first->position(30, 20, 500, 300);
  testgui::pump(app);
  ASSERT_TRUE(session.close(first));
  EXPECT_EQ(session.settings().readIntEntry("MAIN", "Xnormal", -1), 30);
  EXPECT_EQ(session.settings().readIntEntry("MAIN", "Widthnormal", -1), 500);

  fx_qv_window* second = session.open(1, 0, disk_sectors, 0);
  EXPECT_EQ(second->getX(), 30);
  EXPECT_EQ(second->getY(), 20);
  EXPECT_EQ(second->getWidth(), 500);
  EXPECT_EQ(second->getHeight(), 300);
  // A restored window takes the stored placement too.
  ASSERT_TRUE(session.close(second));
  fx_qv_window* restored = qv_openMainWindow(session.diskId(1), 0, disk_sectors, 0, 0);
  restored->restored = true;
  restored->create();
  testgui::pump(app);
  EXPECT_EQ(restored->getWidth(), 500);
  EXPECT_EQ(restored->getX(), 30);
  delete restored;
}

// A placement stored on a larger screen, or edited by hand, brings the
// window back within this screen with its status bar in sight; a size no
// user could make stands for none: the window opens as large as without a
// stored placement.
class MainWindowPlacement : public testgui::OnEachScreen {};

TEST_P(MainWindowPlacement, AStoredPlacementComesBackOnTheScreen) {
  GUI_APP(app, GetParam());
  editor_session session(app);
  qv_openDialogCount() = 1;
  FX::FXWindow* root = app->getRootWindow();
  struct Case {
    const char* name;
    FXint x, y, w, h;
  };
  for (const Case& c : {Case{"larger than the screen", 100, 80, 4000, 3000}, Case{"of no size", -20, -10, 0, 0}}) {
    SCOPED_TRACE(c.name);
    FX::FXSettings& stored = session.settings();
    stored.writeIntEntry("MAIN", "TopState", 0);
    stored.writeIntEntry("MAIN", "Xnormal", c.x);
    stored.writeIntEntry("MAIN", "Ynormal", c.y);
    stored.writeIntEntry("MAIN", "Widthnormal", c.w);
    stored.writeIntEntry("MAIN", "Heightnormal", c.h);
    fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
    EXPECT_GE(w->getX(), 0);
    EXPECT_GE(w->getY(), 0);
    EXPECT_LE(w->getX() + w->getWidth(), root->getWidth());
    EXPECT_LE(w->getY() + w->getHeight(), root->getHeight());
    FXStatusbar* bar = w->statusBar();
    ASSERT_TRUE(bar->shown());
    EXPECT_EQ(bar->getHeight(), bar->getDefaultHeight());
    EXPECT_EQ(bar->getY() + bar->getHeight(), w->getHeight()) << "at the window's foot";
    if (c.w <= 0) {
      const qv_editor_font* font = qv_editorFont();
      ASSERT_NE(font, nullptr);
      EXPECT_EQ(w->getWidth(), fx_qv_window::DefaultCells * font->cellWidth + w->switcher()->viewScrollbarWidth() +
                                   2 * w->switcher()->getBorderWidth());
      EXPECT_EQ(w->getHeight(), fx_qv_window::DefaultHeight);
    }
    ASSERT_TRUE(session.close(w));
  }
}

GUI_ON_EACH_SCREEN(MainWindowPlacement);

TEST(MainWindow, AClosingWindowLeavesItsRangeViewAndEncodingForTheNext) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app, 2);
  qv_openDialogCount() = 1;
  fx_qv_window* w = session.open(2, fat16_start, fat16_count, fat16_start + 52, 5);
  qv_switcher* s = w->switcher();
  // A sector of the FAT without the signature opens in hexadecimal.
  EXPECT_EQ(s->viewIndex(), VIEW_HEX);
  key(w, FX::KEY_F7, FX::ALTMASK);
  const FX::FXString koi8 = toFox(FXString(u"Cyrillic (KOI8-R)"));
  command(s, S::ID_ENCODING, const_cast<FX::FXchar*>(koi8.text()));
  EXPECT_EQ(s->converter(), qv_encodingConverter(qv_findCharsetByName("koi8-r")));
  ASSERT_TRUE(session.close(w));

  FX::FXSettings& stored = session.settings();
  EXPECT_EQ(stored.readUnsignedEntry("SWITCHER", "DiskNum", 0), 2u);
  EXPECT_EQ(stored.readUnsignedEntry("SWITCHER", "FirstSector", 0), fat16_start);
  EXPECT_EQ(stored.readUnsignedEntry("SWITCHER", "SectorsCnt", 0), fat16_count);
  EXPECT_EQ(stored.readUnsignedEntry("SWITCHER", "Sector", 0), fat16_start + 52);
  EXPECT_EQ(stored.readUnsignedEntry("SWITCHER", "Pos", 0), 5u);
  EXPECT_STREQ(stored.readStringEntry("SWITCHER", "View", ""), "Fat32Boot");
  EXPECT_STREQ(stored.readStringEntry("SWITCHER", "Encoding", ""), "koi8-r");

  // The next window takes up the view and the encoding.
  fx_qv_window* next = session.open(1, 0, disk_sectors, 0);
  EXPECT_EQ(next->switcher()->viewIndex(), VIEW_FAT32_BOOT);
  EXPECT_EQ(next->encodingCombo()->getText(), koi8);
  EXPECT_EQ(next->switcher()->converter(), qv_encodingConverter(qv_findCharsetByName("koi8-r")));
  // A second window beside it keeps what it found itself.
  fx_qv_window* beside = session.open(1, 0, disk_sectors, 0);
  EXPECT_EQ(beside->switcher()->viewIndex(), VIEW_PARTITION_TABLE);
  EXPECT_EQ(beside->switcher()->converter(), qv_encodingConverter(qv_findCharsetByName(qv_defaultEncoding())));
  ASSERT_TRUE(session.close(beside));
  ASSERT_TRUE(session.close(next));

  // Values that name no view and no converter keep the detected view and
  // the default encoding.
  stored.writeStringEntry("SWITCHER", "View", "Fat32");
  stored.writeStringEntry("SWITCHER", "Encoding", "KOI8-R");
  fx_qv_window* plain = session.open(1, 0, disk_sectors, 0);
  EXPECT_EQ(plain->switcher()->viewIndex(), VIEW_PARTITION_TABLE);
  EXPECT_EQ(plain->switcher()->converter(), qv_encodingConverter(qv_findCharsetByName(qv_defaultEncoding())));
  EXPECT_EQ(fromFox(plain->encodingCombo()->getText()),
            FXString(qv_encodingName(qv_findCharsetByName(qv_defaultEncoding()))));
}

namespace {

// Sends SEL_CLOSE to a window when its timeout comes, and ends a loop that
// runs too long.
class closer : public FX::FXObject {
  FXDECLARE(closer)
 public:
  enum { ID_CLOSE = 1, ID_GIVE_UP, ID_WAKE };
  closer() = default;
  explicit closer(FX::FXWindow* w)
      : window(w), app(w->getApp()), wake(std::make_unique<FX::FXGUISignal>(app, this, ID_WAKE)) {}
  long onClose(FX::FXObject*, FX::FXSelector, void*) {
    window->handle(this, FXSEL(FX::SEL_CLOSE, 0), nullptr);
    return 1;
  }
  long onGiveUp(FX::FXObject*, FX::FXSelector, void*) {
    // The window is gone by now: it deletes itself once closed.
    app->exit(99);
    // The loop goes on waiting after its timeouts until something wakes it.
    wake->signal();
    return 1;
  }
  long onWake(FX::FXObject*, FX::FXSelector, void*) { return 1; }
  FX::FXWindow* window = nullptr;
  FX::FXApp* app = nullptr;
  std::unique_ptr<FX::FXGUISignal> wake;
};

FXDEFMAP(closer) closerMap[] = {
    FXMAPFUNC(FX::SEL_TIMEOUT, closer::ID_CLOSE, closer::onClose),
    FXMAPFUNC(FX::SEL_TIMEOUT, closer::ID_GIVE_UP, closer::onGiveUp),
    FXMAPFUNC(FX::SEL_IO_READ, closer::ID_WAKE, closer::onWake),
};
FXIMPLEMENT(closer, FX::FXObject, closerMap, ARRAYNUMBER(closerMap))

// Runs the event loop until it ends: the window closes after 50 ms, the
// loop is given up after `limit` ms.
FXint runUntilClosed(FX::FXApp* app, FX::FXWindow* w, FXuint limit) {
  closer c(w);
  app->addTimeout(&c, closer::ID_CLOSE, 50);
  app->addTimeout(&c, closer::ID_GIVE_UP, limit);
  const FXint code = app->run();
  app->removeTimeout(&c, closer::ID_CLOSE);
  app->removeTimeout(&c, closer::ID_GIVE_UP);
  return code;
}

}  // namespace

// The last window closed while a layout of it is still to come (a status
// text changed just before; the open dialog keeps the program running):
// the window is not laid out after the close, which freed the tool bar's
// icons its buttons would measure.
TEST(MainWindow, TheLastWindowClosedBeforeItsLayoutIsNotLaidOut) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  qv_openDialogCount() = 1;
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  w->recalc();
  w->handle(w, FXSEL(FX::SEL_CLOSE, 0), nullptr);
  ASSERT_FALSE(w->id());
  session.forget(w);
  EXPECT_EQ(qv_toolbarIcon(qv_icon::Save24), nullptr);
  EXPECT_FALSE(app->hasChore(w, FX::FXShell::ID_LAYOUT)) << "a layout would measure the icons that went";
  testgui::pump(app);
  qv_openDialogCount() = 0;
}

TEST(MainWindow, ClosingTheLastWindowEndsTheProgram) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  fx_qv_window* first = session.open(1, 0, disk_sectors, 0);
  fx_qv_window* second = session.open(1, fat16_start, fat16_count, fat16_start);
  EXPECT_EQ(qv_mainWindowCount(), 2);
  EXPECT_NE(qv_toolbarIcon(qv_icon::Save24), nullptr);

  // An open dialog keeps the program running after the last window.
  qv_openDialogCount() = 1;
  ASSERT_TRUE(session.close(first));
  EXPECT_NE(qv_toolbarIcon(qv_icon::Save24), nullptr) << "the second window still shows them";
  fx_qv_window* third = session.open(1, 0, disk_sectors, 0);
  ASSERT_TRUE(session.close(second));
  EXPECT_EQ(runUntilClosed(app, third, 1000), 99) << "the loop went on";
  session.forget(third);
  EXPECT_EQ(qv_mainWindowCount(), 0);
  EXPECT_EQ(qv_toolbarIcon(qv_icon::Save24), nullptr) << "the last window took the icons with it";

  qv_openDialogCount() = 0;
  fx_qv_window* last = session.open(1, 0, disk_sectors, 0);
  EXPECT_NE(qv_toolbarIcon(qv_icon::Save24), nullptr) << "made again";
  EXPECT_EQ(runUntilClosed(app, last, 10000), 0);
  session.forget(last);
  EXPECT_EQ(qv_mainWindowCount(), 0);
}

// A save whose flush the drive fails (the write reached the kernel's cache,
// the device did not take it and lost it) is a failed save: the box of a
// failed write, and the sector stays modified in its window with the byte
// typed, to be saved again. Once the drive takes its flushes again, the
// save stores it.
class MainWindowFailedFlush : public testgui::OnEachScreen {};

TEST_P(MainWindowFailedFlush, TheSaveShowsTheWriteErrorAndKeepsTheSectorModified) {
  GUI_APP(app, GetParam());
  editor_session session(app);
  const std::string image = session.path(1);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  key(w, FX::KEY_F2);
  testgui::pump(app);
  ASSERT_NE(dd_read(image, 1, 0, 1), "\x11");
  typeKeys(w->switcher()->view()->getWindow(), "11");
  testgui::settle(app);
  qv_switcher* s = w->switcher();
  ASSERT_TRUE(s->view()->bufferOfCursor()->isModified());
  FXMenuCommand* save = entry(w->editMenu(), S::ID_SAVE_SECTOR);

  ASSERT_TRUE(fk_test_lose_unflushed_writes(1, true));
  std::vector<std::string> said;
  {
    told_boxes user(app, said, std::string("save-whose-flush-failed-") + testgui::depthBits(GetParam()));
    EXPECT_EQ(key(w, FX::KEY_s, FX::CONTROLMASK), 1);
    EXPECT_TRUE(testgui::pumpUntil(app, [&] { return !said.empty(); }));
  }
  EXPECT_EQ(said, std::vector<std::string>{"Error: Write error\nAbsolute sector 0 (cylinder 0, head 0, sector 1)"});
  sector_buffer* buffer = s->view()->bufferOfCursor();
  EXPECT_TRUE(buffer->isModified());
  EXPECT_EQ(buffer->data()[0], 0x11);
  EXPECT_TRUE(buffer->isByteModified(0));
  update(save);
  EXPECT_TRUE(save->isEnabled());

  ASSERT_NE(dd_read(image, 1, 0, 1), "\x11") << "the device lost the write";
  ASSERT_TRUE(fk_test_lose_unflushed_writes(1, false));
  told_boxes none(app, said);
  EXPECT_EQ(key(w, FX::KEY_s, FX::CONTROLMASK), 1);
  testgui::pump(app);
  EXPECT_EQ(none.seen, 0);
  EXPECT_FALSE(s->view()->bufferOfCursor()->isModified());
  EXPECT_EQ(dd_read(image, 1, 0, 1), "\x11");
}

GUI_ON_EACH_SCREEN(MainWindowFailedFlush);

TEST(MainWindow, ClosingAsksAboutTheModifiedSectorAndCancelKeepsTheWindow) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  scripted_prompt prompt;
  fx_qv_window* w = session.open(1, 0, disk_sectors, fat16_start);
  qv_switcher* s = w->switcher();
  sector_buffer* buffer = s->view()->bufferOfCursor();
  ASSERT_TRUE(buffer->setByte(s->cursor(), 0, 0x42, true));
  prompt.answers = {SAVE_ANSWER_CANCEL};
  EXPECT_FALSE(session.close(w));
  EXPECT_TRUE(w->shown());
  EXPECT_EQ(prompt.asked, std::vector<uint32_t>{fat16_start});
  // Undo takes the edit back; the sector closes unasked.
  FXMenuCommand* undo = entry(w->editMenu(), S::ID_UNDO);
  update(undo);
  EXPECT_TRUE(undo->isEnabled());
  command(s, S::ID_UNDO);
  update(undo);
  EXPECT_FALSE(undo->isEnabled());
  qv_openDialogCount() = 1;
  EXPECT_TRUE(session.close(w));
  EXPECT_EQ(prompt.asked.size(), 1u);
}

namespace {

// Another client of the display, which takes the selection or the clipboard
// and never answers a request for them.
class other_client {
 public:
  other_client() : display_(XOpenDisplay(nullptr)) {
    if (display_) window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  }
  ~other_client() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  void takePrimary() { take(XA_PRIMARY); }
  void takeClipboard() { take(clipboard()); }
  bool ownsClipboard() const { return display_ && XGetSelectionOwner(display_, clipboard()) == window_; }
  // How many requests for what it holds reached it so far: the server
  // hands each to the owner, whatever events it chose.
  int requestsSeen() {
    if (!display_) return 0;
    XSync(display_, False);
    XEvent event;
    while (XCheckTypedEvent(display_, SelectionRequest, &event)) ++requests_;
    return requests_;
  }

 private:
  Atom clipboard() const { return XInternAtom(display_, "CLIPBOARD", False); }
  void take(Atom selection) {
    if (!display_) return;
    XSetSelectionOwner(display_, selection, window_, CurrentTime);
    XSync(display_, False);
  }

  Display* display_;
  Window window_ = 0;
  int requests_ = 0;
};

}  // namespace

// An update pass runs all the time; asking another program what its
// clipboard holds waits for that program (here: for ever). Text on the
// clipboard is for the field editor of a form that holds the focus; the hex
// view's window holds the focus itself and takes no text.
TEST(MainWindow, ThePasteUpdateNeverAsksAnotherProgramsClipboard) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  qv_switcher* s = w->switcher();
  ASSERT_EQ(s->viewIndex(), VIEW_PARTITION_TABLE);
  FX::FXWindow* paste = button(w->standardBar(), S::ID_PASTE);
  ASSERT_NE(paste, nullptr);
  Display* d = static_cast<Display*>(app->getDisplay());
  XSetInputFocus(d, static_cast<Window>(w->id()), RevertToParent, CurrentTime);
  testgui::pump(app);
  // The form's focused field editor, with text of its own on the clipboard.
  auto* field = dynamic_cast<FX::FXTextField*>(app->getFocusWindow());
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->isChildOf(s->view()->getWindow()));
  update(paste);
  EXPECT_FALSE(paste->isEnabled()) << "nothing on the clipboard";
  field->setSelection(0, field->getText().length());
  field->handle(field, FXSEL(FX::SEL_COMMAND, FX::FXTextField::ID_COPY_SEL), nullptr);
  ASSERT_TRUE(field->hasClipboard());
  update(paste);
  EXPECT_TRUE(paste->isEnabled()) << "our own clipboard offers text to the field";

  other_client other;
  other.takeClipboard();
  ASSERT_TRUE(other.ownsClipboard());
  testgui::pump(app);
  EXPECT_FALSE(field->hasClipboard());
  // The requests of ours that reached the other program by the end of an
  // update pass of the button.
  auto requestsAfterUpdate = [&] {
    update(paste);
    XSync(d, False);
    return other.requestsSeen();
  };
  EXPECT_EQ(requestsAfterUpdate(), 0);
  EXPECT_TRUE(paste->isEnabled()) << "the field's own paste asks when the user wants it";

  key(w, FX::KEY_F2);
  testgui::pump(app);
  ASSERT_EQ(s->viewIndex(), VIEW_HEX);
  ASSERT_EQ(app->getFocusWindow(), s->view()->getWindow());
  EXPECT_EQ(requestsAfterUpdate(), 0);
  EXPECT_FALSE(paste->isEnabled()) << "the view itself has the focus";
}

// A block of ours on the clipboard: Paste is offered where the block fits
// the view (anywhere in the hex view; in the partition table only from the
// offset it was copied at).
TEST(MainWindow, ThePasteUpdateOffersTheEditorsBlockWhereItFits) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  qv_switcher* s = w->switcher();
  FX::FXWindow* paste = button(w->standardBar(), S::ID_PASTE);
  ASSERT_NE(paste, nullptr);
  Display* d = static_cast<Display*>(app->getDisplay());
  XSetInputFocus(d, static_cast<Window>(w->id()), RevertToParent, CurrentTime);
  testgui::pump(app);

  disk_position block = s->cursor();
  block.previousOffset = 446;
  block.offset = 461;
  qv_blockClipboard().copyFrom(block, VIEW_PARTITION_TABLE);
  update(paste);
  EXPECT_FALSE(paste->isEnabled()) << "the clipboard holds no block of ours yet";
  const FX::FXDragType types[] = {qv_switcher::textDragType(), qv_switcher::blockDragType()};
  ASSERT_TRUE(s->acquireClipboard(types, 2));

  struct place {
    FXuint viewKey;
    uint32_t offset;
    bool offered;
  };
  const place places[] = {
      {FX::KEY_F6, 446, true},   // the entry it came from
      {FX::KEY_F6, 462, true},   // another entry
      {FX::KEY_F6, 100, false},  // not an entry
      {FX::KEY_F2, 100, true},   // anywhere in the hex view
  };
  for (const place& p : places) {
    SCOPED_TRACE(p.offset);
    key(w, p.viewKey);
    disk_position at = s->cursor();
    at.offset = p.offset;
    s->cursor().moveTo(at);
    s->view()->cursorMoved(nullptr);
    update(paste);
    EXPECT_EQ(bool(paste->isEnabled()), p.offered);
  }
  qv_blockClipboard().clear();
  update(paste);
  EXPECT_FALSE(paste->isEnabled()) << "an empty block clipboard";
  s->releaseClipboard();
}

// A window made smaller by the window manager still shows the cursor.
TEST(MainWindow, ResizingKeepsTheCursorVisible) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  key(w, FX::KEY_F2);
  qv_switcher* s = w->switcher();
  disk_position at = s->cursor();
  at.sector = 3;
  at.offset = 511;
  s->cursor().moveTo(at);
  s->view()->cursorMoved(nullptr);
  testgui::pump(app);
  auto* hex = dynamic_cast<fx_qv_hex*>(s->view());
  ASSERT_NE(hex, nullptr);
  ASSERT_TRUE(cursorShown(hex, s->cursor()));
  // What the window manager reports when it resizes the window.
  FX::FXEvent ev{};
  ev.type = FX::SEL_CONFIGURE;
  ev.rect = FX::FXRectangle(FXshort(w->getX()), FXshort(w->getY()), FXshort(w->getWidth()), 180);
  w->handle(w, FXSEL(FX::SEL_CONFIGURE, 0), &ev);
  EXPECT_EQ(w->getHeight(), 180);
  EXPECT_TRUE(cursorShown(hex, s->cursor()));
}

// A bar shown takes its room from the view: the cursor on the view's last
// row stays in sight.
TEST(MainWindow, ShowingABarKeepsTheCursorVisible) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  key(w, FX::KEY_F2);
  qv_switcher* s = w->switcher();
  auto* hex = dynamic_cast<fx_qv_hex*>(s->view());
  ASSERT_NE(hex, nullptr);
  w->handle(w, FXSEL(FX::SEL_COMMAND, fx_qv_window::ID_TOGGLE_TOOLBAR), nullptr);
  testgui::pump(app);
  ASSERT_FALSE(w->standardBar()->shown());
  // Down until the view scrolls: the cursor is on its last row.
  const FXlong top = hex->getYPosition();
  for (int rows = 0; rows < 100 && hex->getYPosition() == top; ++rows) key(w, FX::KEY_Down);
  ASSERT_NE(hex->getYPosition(), top);
  ASSERT_TRUE(cursorShown(hex, s->cursor()));
  w->handle(w, FXSEL(FX::SEL_COMMAND, fx_qv_window::ID_TOGGLE_TOOLBAR), nullptr);
  testgui::pump(app);
  ASSERT_TRUE(w->standardBar()->shown());
  EXPECT_TRUE(cursorShown(hex, s->cursor()));
}

TEST(MainWindow, TheWebLinkOpensTheMakersAddressThroughTheLauncher) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  LauncherStub launches;
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  FX::FXWindow* web = button(w->standardBar(), S::ID_WEB_SITE);
  ASSERT_NE(web, nullptr);
  command(w->switcher(), S::ID_WEB_SITE);
  ASSERT_FALSE(launches.runs.empty());
  EXPECT_EQ(launches.runs.back(), (std::vector<std::string>{"xdg-open", catalogText8(1439)}));
}

// A marked block is the X selection, offered as text and as the editor's
// own block type; another program taking the selection ends the block.
TEST(MainWindow, AMarkedBlockIsTheSelectionOfTheDisplay) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  key(w, FX::KEY_F2);
  qv_switcher* s = w->switcher();
  FXMenuCommand* mark = entry(w->editMenu(), S::ID_MARK_BLOCK);
  update(mark);
  EXPECT_TRUE(mark->isEnabled()) << "in the hex view";
  command(s, S::ID_MARK_BLOCK);
  key(w, FX::KEY_Right);
  command(s, S::ID_MARK_BLOCK);
  ASSERT_TRUE(s->view()->blockMarked);
  EXPECT_TRUE(s->hasSelection());
  EXPECT_TRUE(s->selectionInside());

  // The display knows the block type by its name, and the selection
  // offers it beside the toolkit's text type.
  Display* d = static_cast<Display*>(app->getDisplay());
  EXPECT_EQ(XInternAtom(d, "QV_DRAG_TYPE", True), Atom(qv_switcher::blockDragType()));
  EXPECT_EQ(XGetSelectionOwner(d, XA_PRIMARY), Window(s->id()));
  FX::FXDragType* offered = nullptr;
  FXuint count = 0;
  ASSERT_TRUE(w->inquireDNDTypes(FX::FROM_SELECTION, offered, count));
  const std::vector<FX::FXDragType> types(offered, offered + count);
  FXFREE(&offered);
  EXPECT_EQ(types, (std::vector<FX::FXDragType>{FX::FXWindow::textType, qv_switcher::blockDragType()}));

  other_client other;
  ASSERT_TRUE(other.ok());
  other.takePrimary();
  testgui::pump(app);
  EXPECT_FALSE(s->hasSelection());
  EXPECT_FALSE(s->view()->hasBlock()) << "the block went with the selection";
  // Outside the hex view there is no marking.
  key(w, FX::KEY_F6);
  update(mark);
  EXPECT_FALSE(mark->isEnabled());
}

// The View menu's bar entries: a docked bar hides, a floating one takes its
// shell with it, and the check mark follows.
TEST(MainWindow, TheBarTogglesHideTheBarOrItsFloatingShell) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  FXMenuCommand* toolbar = entry(w->viewMenu(), fx_qv_window::ID_TOGGLE_TOOLBAR);
  FXMenuCommand* status = entry(w->viewMenu(), fx_qv_window::ID_TOGGLE_STATUS_LINE);
  ASSERT_NE(toolbar, nullptr);
  ASSERT_NE(status, nullptr);
  auto checked = [](FXMenuCommand* e) {
    update(e);
    return bool(e->getCheck());
  };
  EXPECT_TRUE(checked(toolbar));
  EXPECT_TRUE(checked(status));

  w->handle(toolbar, FXSEL(FX::SEL_COMMAND, fx_qv_window::ID_TOGGLE_TOOLBAR), nullptr);
  EXPECT_FALSE(w->standardBar()->shown());
  EXPECT_FALSE(checked(toolbar));
  w->handle(toolbar, FXSEL(FX::SEL_COMMAND, fx_qv_window::ID_TOGGLE_TOOLBAR), nullptr);
  EXPECT_TRUE(w->standardBar()->shown());
  EXPECT_TRUE(checked(toolbar));

  w->standardBar()->undock(w->getX() + 40, w->getY() + 300);
  testgui::pump(app);
  ASSERT_FALSE(w->standardBar()->isDocked());
  ASSERT_TRUE(w->standardShell()->shown());
  EXPECT_TRUE(checked(toolbar));
  w->handle(toolbar, FXSEL(FX::SEL_COMMAND, fx_qv_window::ID_TOGGLE_TOOLBAR), nullptr);
  EXPECT_FALSE(w->standardShell()->shown());
  EXPECT_FALSE(checked(toolbar));

  const FXint before = w->switcher()->getHeight();
  w->handle(status, FXSEL(FX::SEL_COMMAND, fx_qv_window::ID_TOGGLE_STATUS_LINE), nullptr);
  EXPECT_FALSE(w->statusBar()->shown());
  EXPECT_FALSE(checked(status));
  EXPECT_GT(w->switcher()->getHeight(), before) << "the view takes the status bar's room";
}

// Recalculate partition fills in the half of the entry under the cursor
// that is missing, as sfdisk wrote it, in one undoable edit.
TEST(MainWindow, RecalculatePartitionRestoresTheMissingHalfOfAnEntry) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  const std::string written = dd_read(session.path(1), 1, 446, 16);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  qv_switcher* s = w->switcher();
  ASSERT_EQ(s->viewIndex(), VIEW_PARTITION_TABLE);
  FXMenuCommand* recalc = entry(w->editMenu(), S::ID_RECALC_PARTITION);
  update(recalc);
  EXPECT_FALSE(recalc->isEnabled()) << "offset 0 is in no entry";

  disk_position at = s->cursor();
  at.offset = 446 + 5;
  s->cursor().moveTo(at);
  s->view()->cursorMoved(nullptr);
  update(recalc);
  EXPECT_TRUE(recalc->isEnabled());
  sector_buffer* buffer = s->view()->bufferOfCursor();
  // The user clears both CHS triples of the first entry.
  const uint8_t zeros[3] = {0, 0, 0};
  ASSERT_TRUE(buffer->setBytes(zeros, 3, s->cursor(), 447, false));
  ASSERT_TRUE(buffer->setBytes(zeros, 3, s->cursor(), 451, false));
  ASSERT_EQ(buffer->undoCount(), 2u);

  command(s, S::ID_RECALC_PARTITION);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data()) + 446, 16), written);
  EXPECT_EQ(buffer->undoCount(), 3u);
  // Nothing is missing now: no record.
  command(s, S::ID_RECALC_PARTITION);
  EXPECT_EQ(buffer->undoCount(), 3u);
  // In another view the entry is not under the cursor's field.
  key(w, FX::KEY_F2);
  update(recalc);
  EXPECT_FALSE(recalc->isEnabled());
  buffer->revertAll();
}

// Waiting for the user costs no processor time, also with updates that ask
// the display who owns the selection and the clipboard.
TEST(MainWindow, AnIdleWindowTakesNoProcessorTime) {
  GUI_APP(app, testgui::Screen::Depth24);
  editor_session session(app);
  fx_qv_window* w = session.open(1, 0, disk_sectors, 0);
  EXPECT_LT(testgui::idleCpuShare(app), testgui::idleCpuLimit) << "partition table";
  key(w, FX::KEY_F2);
  command(w->switcher(), S::ID_MARK_BLOCK);
  EXPECT_LT(testgui::idleCpuShare(app), testgui::idleCpuLimit) << "hex view, marking a block";
}
