// The main window over a disk of real file systems (sfdisk's table, mkfs.fat's
// FAT16 and FAT32, mkntfs's NTFS, a FAT16 in a logical partition): each
// sector opens in the form its bytes ask for, on opening and after a jump;
// the view entries switch between the seven views with their check marks
// and the status bar's name; the partition table's jump buttons take the
// window to the entry's sector and Back brings the table's form again, and
// no entry leads past the 32-bit sectors; Copy from a field editor puts the
// field's text on the display's clipboard; a drag over no field's bytes
// marks no block; Fill fills a form's block after its value was selected.
#include "common/little_endian.h"
#include "editor/app/editor_dialogs.h"
#include "editor/app/fx_qv_window.h"
#include "editor/app/qv_program.h"
#include "editor/app/qv_switcher.h"
#include "editor/app/view_kinds.h"
#include "editor/core/block_clipboard.h"
#include "editor/core/boot_sector_layout.h"
#include "editor/core/code_page_text.h"
#include "editor/core/core_user.h"
#include "editor/core/fat_entry_kinds.h"
#include "editor/core/history_entry.h"
#include "editor/core/qv_encodings.h"
#include "editor/core/sector_buffer.h"
#include "editor/dialogs/qv_dialog_user.h"
#include "editor/dialogs/qv_fill_dlg.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/form_host.h"
#include "editor/support/modal_user.h"
#include "editor/support/screenshot.h"
#include "editor/support/typed_keys.h"
#include "editor/support/window_probes.h"
#include "editor/views/field_values.h"
#include "editor/views/fx_form_view.h"
#include "editor/views/fx_qv_dir.h"
#include "editor/views/fx_qv_hex.h"
#include "editor/views/qv_fat16_boot_form.h"
#include "editor/views/qv_fat32_boot_form.h"
#include "editor/views/qv_fat32_fsinfo_form.h"
#include "editor/views/qv_jump_button.h"
#include "editor/views/qv_ntfs_boot_form.h"
#include "editor/views/qv_partition_table_form.h"
#include "engine/ops/engine.h"
#include "engine/support/image_engine.h"
#include "engine/support/image_files.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXComboBox.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXMenuCommand.h"
#include "platform/support/gui_harness.h"

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

// The X headers last: their macros (None, ...) clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using S = qv_switcher;
using namespace window_probes;

namespace {

constexpr uint32_t disk_sectors = 163840;  // 80 MiB

constexpr uint32_t fat16_start = 2048, fat16_count = 32768;
constexpr uint32_t fat32_start = 34816, fat32_count = 71680;
constexpr uint32_t ntfs_start = 106496, ntfs_count = 32768;
constexpr uint32_t extended_start = 139264, extended_count = 24576;
constexpr uint32_t logical_start = 141312, logical_count = 16384;

// Four primary partitions, the last one extended with a logical FAT16.
std::string layout() {
  auto line = [](uint32_t start, uint32_t size, const char* type) {
    return "start=" + std::to_string(start) + ", size=" + std::to_string(size) + ", type=" + type + "\n";
  };
  return line(fat16_start, fat16_count, "6") + line(fat32_start, fat32_count, "c") + line(ntfs_start, ntfs_count, "7") +
         line(extended_start, extended_count, "5") + line(logical_start, logical_count, "6");
}

constexpr const char* long_file_name = "A long file name.txt";

std::string utf8(const FXString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// The disk made by the tools, the engine started over it, the editor's
// encodings; main windows opened on it are deleted at the end unless they
// closed.
class forms_session {
 public:
  explicit forms_session(FX::FXApp* app) : app_(app) {
    const std::string disk = path();
    sfdisk_make(disk, disk_sectors / 2048, layout());
    mkfs_fat_at(disk, fat16_start, fat16_count, 16);
    mkfs_fat_at(disk, fat32_start, fat32_count, 32);
    mkfs_fat_at(disk, logical_start, logical_count, 16);
    // A long name beside mkfs_fat_at's NOTE.TXT in the first FAT16's root.
    const std::string named = dir_.file("named.txt");
    must_run({"sh", "-c", "echo long > '" + named + "'"});
    must_run({"env", "MTOOLS_SKIP_CHECK=1", "mcopy", "-i", disk + "@@" + std::to_string(uint64_t(fat16_start) * 512),
              named, std::string("::") + long_file_name});
    // mkntfs writes a file of the partition's size, put in place by dd.
    const std::string ntfs = dir_.file("ntfs.img");
    must_run({"truncate", "-s", std::to_string(uint64_t(ntfs_count) * 512), ntfs});
    must_run({"mkntfs", "-F", "-q", "-f", "-s", "512", "-c", "4096", "-H", "255", "-S", "63", "-p",
              std::to_string(ntfs_start), "-L", "NTVOL", ntfs});
    must_run({"dd", "if=" + ntfs, "of=" + disk, "bs=512", "seek=" + std::to_string(ntfs_start), "conv=notrunc",
              "status=none"});
    engine_ = std::make_unique<engine_over_images>(disk);
    qv_startEncodings();
    FXZApp::of(app)->settings().deleteSection("MAIN");
    FXZApp::of(app)->settings().deleteSection("SWITCHER");
    qv_openDialogCount() = 0;
  }
  ~forms_session() {
    for (fx_qv_window* w : windows_) delete w;
    testgui::pump(app_);
    qv_blockClipboard().clear();
    qv_editorDialogs() = qv_editor_dialogs{};
    qv_stopEncodings();
  }

  std::string path() const { return dir_.file("disk.img"); }
  std::string sector(uint32_t n) const { return dd_read(path(), 512, n, 1); }

  // A created and shown main window on the whole disk with the keyboard,
  // its update pass run (the jump buttons enabled or not).
  fx_qv_window* open(uint32_t sector, uint32_t offset = 0) {
    engine_command(CMD_SELECT_LOCAL_COMPUTER, 0);
    engine_command(CMD_SELECT_DISK_AT, 1);
    fx_qv_window* w = qv_openMainWindow(uint32_t(engine_query(QUERY_DISK_ID)), 0, disk_sectors, sector, offset);
    w->create();
    windows_.insert(w);
    testgui::pump(app_);
    activateWindow(w);
    testgui::settle(app_);
    return w;
  }

  // Closes the window as its close box does (it deletes itself).
  void close(fx_qv_window* w) {
    w->handle(w, FXSEL(FX::SEL_CLOSE, 0), nullptr);
    if (w->id()) return;
    windows_.erase(w);
    testgui::pump(app_);
  }

 private:
  static void must_run(const std::vector<std::string>& argv) {
    const tool_result r = run_tool(argv);
    ASSERT_EQ(r.exit_code, 0) << argv[0] << ": " << r.err;
  }

  FX::FXApp* app_;
  tool_temp_dir dir_;
  std::unique_ptr<engine_over_images> engine_;
  std::set<fx_qv_window*> windows_;
  // The program's dialogs, installed as the application installs them.
  qv_dialog_user user_;
  qv_core_user_install userInstalled_{&user_};
};

// The first sector of the FAT16's root folder, from its boot sector.
uint32_t rootFolderOf(const std::string& boot) {
  const auto* b = reinterpret_cast<const uint8_t*>(boot.data());
  return fat16_start + read_le16(b + boot_reserved_sectors) +
         uint32_t(b[boot_fat_count]) * read_le16(b + boot_fat_size);
}

// The class of view each index is shown in.
bool shownAs(int index, sector_view* view) {
  switch (index) {
    case VIEW_HEX: return dynamic_cast<fx_qv_hex*>(view) != nullptr;
    case VIEW_PARTITION_TABLE: return dynamic_cast<qv_partition_table_form*>(view) != nullptr;
    case VIEW_FAT16_BOOT: return dynamic_cast<qv_fat16_boot_form*>(view) != nullptr;
    case VIEW_FAT32_BOOT: return dynamic_cast<qv_fat32_boot_form*>(view) != nullptr;
    case VIEW_FAT32_FSINFO: return dynamic_cast<qv_fat32_fsinfo_form*>(view) != nullptr;
    case VIEW_NTFS_BOOT: return dynamic_cast<qv_ntfs_boot_form*>(view) != nullptr;
    case VIEW_FAT_FOLDER: return dynamic_cast<fx_qv_dir*>(view) != nullptr;
    default: return false;
  }
}

std::string statusName(int index) {
  static const char* const names[qv_view_count] = {
      "Hex",       "Partition table", "FAT16 bootsector", "FAT32 bootsector", "FAT32 FS info sector", "NTFS bootsector",
      "FAT folder"};
  return std::string("View: ") + names[index];
}

// What the window shows of its view: the view's class, the check mark in
// the View menu, the name in the status bar.
void expectShowing(fx_qv_window* w, int index) {
  qv_switcher* s = w->switcher();
  EXPECT_EQ(s->viewIndex(), index);
  ASSERT_NE(s->view(), nullptr);
  EXPECT_TRUE(shownAs(index, s->view())) << "view " << index << " shown by another class";
  EXPECT_TRUE(s->view()->getWindow()->id()) << "created";
  EXPECT_EQ(checkedViews(w), std::vector<int>{index});
  EXPECT_EQ(utf8(w->viewLabel()->getText()), statusName(index));
}

// The jump button of a form for a jump (QV_JUMP_*).
qv_jump_button* jumpButton(sector_view* view, int jump) {
  auto* form = dynamic_cast<fx_form_view*>(view);
  if (!form) return nullptr;
  qv_jump_button* found = nullptr;
  fx_form_view::field_iterator* it = nullptr;
  for (field_link* f = form->firstField(&it); f; f = form->nextField(it))
    if (auto* b = dynamic_cast<qv_jump_button*>(f); b && b->jump == jump && !found) found = b;
  form->endFields(it);
  return found;
}

// Another client of the display asks for the clipboard as UTF-8 text, as a
// program pasting would; the application answers while the pump runs.
std::string clipboardText(FX::FXApp* app) {
  Display* d = XOpenDisplay(DisplayString(static_cast<Display*>(app->getDisplay())));
  if (!d) return "(no display)";
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom utf8Type = XInternAtom(d, "UTF8_STRING", False);
  const Atom property = XInternAtom(d, "QV_TEST_PASTE", False);
  XConvertSelection(d, clipboard, utf8Type, property, w, CurrentTime);
  XFlush(d);
  std::string text = "(no answer)";
  bool answered = false;
  testgui::pumpUntil(
      app,
      [&] {
        while (!answered && XPending(d)) {
          XEvent ev;
          XNextEvent(d, &ev);
          if (ev.type != SelectionNotify) continue;
          answered = true;
          if (ev.xselection.property == 0) {
            text = "(refused)";
            continue;
          }
          Atom type = 0;
          int format = 0;
          unsigned long count = 0, after = 0;
          unsigned char* data = nullptr;
          if (XGetWindowProperty(d, w, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count, &after,
                                 &data) == Success &&
              data) {
            text.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
          }
        }
        return answered;
      },
      std::chrono::seconds(5));
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return text;
}

}  // namespace

// The first sector of every structure opens in its form; sectors without
// the signature in hexadecimal. The information sector of FAT32 carries the
// signature and no file-system name and is no partition's first sector: it
// opens as a table, its own form is chosen in the menu.
TEST(MainWindowForms, EachSectorOpensInTheFormItsBytesAskFor) {
  GUI_APP(app, testgui::Screen::Depth24);
  forms_session session(app);
  const uint32_t root = rootFolderOf(session.sector(fat16_start));
  struct opened {
    uint32_t sector;
    int view;
    const char* what;
  };
  const opened cases[] = {
      {0, VIEW_PARTITION_TABLE, "master boot record"},
      {fat16_start, VIEW_FAT16_BOOT, "FAT16 boot sector"},
      {fat16_start + 1, VIEW_HEX, "FAT16's first FAT"},
      {root, VIEW_HEX, "FAT16's root folder"},
      {fat32_start, VIEW_FAT32_BOOT, "FAT32 boot sector"},
      {fat32_start + 1, VIEW_PARTITION_TABLE, "FAT32 information sector"},
      {fat32_start + 6, VIEW_FAT32_BOOT, "FAT32 backup boot sector"},
      {ntfs_start, VIEW_NTFS_BOOT, "NTFS boot sector"},
      {extended_start, VIEW_PARTITION_TABLE, "extended partition's table"},
      {logical_start, VIEW_FAT16_BOOT, "logical partition's FAT16 boot sector"},
  };
  for (const opened& c : cases) {
    SCOPED_TRACE(c.what);
    fx_qv_window* w = session.open(c.sector);
    EXPECT_EQ(w->switcher()->cursor().sector, c.sector);
    expectShowing(w, c.view);
  }
}

// Every view by its entry: F2, F6, F7 and Alt-F7 from the menu labels'
// keys, the others from the View menu; the same view again keeps its
// window.
TEST(MainWindowForms, TheViewEntriesShowEachViewWithItsMarkAndName) {
  GUI_APP(app, testgui::Screen::Depth24);
  forms_session session(app);
  fx_qv_window* w = session.open(fat32_start);
  qv_switcher* s = w->switcher();
  expectShowing(w, VIEW_FAT32_BOOT);
  struct choice {
    int view;
    FXuint key, state;  // no key: the menu entry
  };
  const choice choices[] = {
      {VIEW_HEX, FX::KEY_F2, 0},        {VIEW_PARTITION_TABLE, FX::KEY_F6, 0},
      {VIEW_FAT16_BOOT, FX::KEY_F7, 0}, {VIEW_FAT32_BOOT, FX::KEY_F7, FX::ALTMASK},
      {VIEW_FAT32_FSINFO, 0, 0},        {VIEW_NTFS_BOOT, 0, 0},
      {VIEW_FAT_FOLDER, 0, 0},          {VIEW_HEX, FX::KEY_F2, 0},
  };
  for (const choice& c : choices) {
    SCOPED_TRACE(statusName(c.view));
    if (c.key) {
      EXPECT_EQ(key(w, c.key, c.state), 1);
    } else {
      FXMenuCommand* e = entry(w->viewMenu(), S::ID_VIEW_HEX + FXuint(c.view));
      ASSERT_NE(e, nullptr);
      e->getTarget()->handle(e, FXSEL(FX::SEL_COMMAND, e->getSelector()), nullptr);
    }
    testgui::pump(app);
    expectShowing(w, c.view);
    EXPECT_EQ(s->cursor().sector, fat32_start) << "the sector stays";
  }
  FXMenuCommand* ntfs = entry(w->viewMenu(), S::ID_VIEW_NTFS_BOOT);
  ntfs->getTarget()->handle(ntfs, FXSEL(FX::SEL_COMMAND, ntfs->getSelector()), nullptr);
  const sector_view* before = s->view();
  ntfs->getTarget()->handle(ntfs, FXSEL(FX::SEL_COMMAND, ntfs->getSelector()), nullptr);
  EXPECT_EQ(s->view(), before) << "redrawn, not rebuilt";
}

// The table's "Enter" buttons, clicked: the window goes to the entry's
// first sector and shows it in the form its bytes ask for (an extended
// entry's table as a table); Back brings the table's form again. A button
// whose entry leads to the table itself, or to nowhere, is disabled.
TEST(MainWindowForms, AJumpButtonTakesTheWindowToItsEntryAndBackReturns) {
  GUI_APP(app, testgui::Screen::Depth24);
  forms_session session(app);
  fx_qv_window* w = session.open(0);
  qv_switcher* s = w->switcher();
  struct jump {
    uint32_t from;
    int entry;
    uint32_t to;
    int view;
  };
  const jump jumps[] = {
      {0, QV_JUMP_ENTRY_1, fat16_start, VIEW_FAT16_BOOT},
      {0, QV_JUMP_ENTRY_1 + 1, fat32_start, VIEW_FAT32_BOOT},
      {0, QV_JUMP_ENTRY_1 + 2, ntfs_start, VIEW_NTFS_BOOT},
      {0, QV_JUMP_ENTRY_4, extended_start, VIEW_PARTITION_TABLE},
      {extended_start, QV_JUMP_ENTRY_1, logical_start, VIEW_FAT16_BOOT},
  };
  for (const jump& j : jumps) {
    SCOPED_TRACE(std::to_string(j.from) + " entry " + std::to_string(j.entry + 1));
    if (s->cursor().sector != j.from) {
      s->gotoSector(j.from);
      testgui::settle(app);
    }
    ASSERT_EQ(s->viewIndex(), VIEW_PARTITION_TABLE);
    const std::size_t history = s->history().count();
    qv_jump_button* b = jumpButton(s->view(), j.entry);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isEnabled());
    // Scrolled into the window, as the user scrolls the form to it.
    s->view()->makeVisible(b);
    testgui::pump(app);
    if (!testgui::click(app, b, b->getWidth() / 2, b->getHeight() / 2))
      GUI_SKIP_OR_FAIL("the server cannot click the jump button");
    testgui::settle(app);
    EXPECT_EQ(s->cursor().sector, j.to);
    expectShowing(w, j.view);
    ASSERT_EQ(s->history().count(), history + 1);
    EXPECT_EQ(static_cast<const history_entry*>(s->history().last())->position.sector, j.from);

    command(s, S::ID_BACK);
    testgui::settle(app);
    EXPECT_EQ(s->cursor().sector, j.from);
    expectShowing(w, VIEW_PARTITION_TABLE);
    EXPECT_EQ(s->history().count(), history);
  }
  // The logical partition's table has one entry; the boot manager's record
  // of the master boot record names no other sector.
  s->gotoSector(extended_start);
  testgui::settle(app);
  qv_jump_button* empty = jumpButton(s->view(), QV_JUMP_ENTRY_1 + 1);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->isEnabled());
  command(s, S::ID_BACK);
  testgui::settle(app);
  qv_jump_button* boot = jumpButton(s->view(), QV_JUMP_BOOT_SECTOR);
  ASSERT_NE(boot, nullptr);
  EXPECT_FALSE(boot->isEnabled());
}

// Return in the table's form jumps through the entry whose field holds the
// cursor.
TEST(MainWindowForms, ReturnInAnEntryJumpsThroughIt) {
  GUI_APP(app, testgui::Screen::Depth24);
  forms_session session(app);
  fx_qv_window* w = session.open(0, 446 + 16 + 8);  // entry 2's relative sectors
  qv_switcher* s = w->switcher();
  ASSERT_EQ(s->viewIndex(), VIEW_PARTITION_TABLE);
  FX::FXWindow* focused = app->getFocusWindow();
  ASSERT_NE(focused, nullptr);
  ASSERT_TRUE(focused->isChildOf(s->view()->getWindow()));
  if (!testgui::pressKey(app, FX::KEY_Return)) GUI_SKIP_OR_FAIL("the server cannot type");
  testgui::settle(app);
  EXPECT_EQ(s->cursor().sector, fat32_start);
  expectShowing(w, VIEW_FAT32_BOOT);
}

// An extended boot record whose logical entry, as the user typed it, starts
// past the last 32-bit sector (at 2^32 + 100): its "Enter" button is not
// offered and Return there stays, instead of going to sector 100.
TEST(MainWindowForms, AnEntryStartingPast32BitsIsNoJump) {
  GUI_APP(app, testgui::Screen::Depth24);
  forms_session session(app);
  constexpr uint32_t entry = 446;
  fx_qv_window* w = session.open(extended_start, entry + 8);
  qv_switcher* s = w->switcher();
  ASSERT_EQ(s->viewIndex(), VIEW_PARTITION_TABLE);
  auto* form = dynamic_cast<fx_form_view*>(s->view());
  ASSERT_NE(form, nullptr);
  qv_jump_button* b = jumpButton(s->view(), QV_JUMP_ENTRY_1);
  ASSERT_NE(b, nullptr);
  update(b);
  ASSERT_TRUE(b->isEnabled()) << "the logical partition sfdisk made";
  const uint64_t past = (uint64_t(1) << 32) + 100;
  auto* start = dynamic_cast<FX::FXTextField*>(form->fieldAt(entry + 8)->getFocusWidget());
  ASSERT_NE(start, nullptr);
  typeInto(start, std::to_string(past - extended_start).c_str());
  form->commitEdits();
  ASSERT_EQ(read_le32(s->view()->bufferOfCursor()->data() + entry + 8), uint32_t(past - extended_start));
  update(b);
  EXPECT_FALSE(b->isEnabled());
  EXPECT_EQ(key(w, FX::KEY_Return), 1);
  testgui::settle(app);
  EXPECT_EQ(s->cursor().sector, extended_start);
  EXPECT_TRUE(s->history().empty());
  command(s, S::ID_UNDO_ALL);
}

// Copy (Ctrl-C) with a field editor's text selected: the window's command
// runs, not the field's own copy; the text goes to the display's clipboard,
// where another program finds it, and the editor's block clipboard is
// emptied, so that no block is offered for Paste after it. The tool bar's
// Paste puts it into another field, which writes it into the sector; the
// buttons leave the keyboard with the field.
TEST(MainWindowForms, CopyAndPasteOfAFieldEditorsText) {
  GUI_APP(app, testgui::Screen::Depth24);
  forms_session session(app);
  fx_qv_window* w = session.open(fat16_start);
  qv_switcher* s = w->switcher();
  ASSERT_EQ(s->viewIndex(), VIEW_FAT16_BOOT);
  FX::FXWindow* copy = button(w->standardBar(), S::ID_COPY);
  FX::FXWindow* paste = button(w->standardBar(), S::ID_PASTE);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(paste, nullptr);
  auto* form = dynamic_cast<fx_form_view*>(s->view());
  ASSERT_NE(form, nullptr);
  auto textField = [&](uint32_t offset) {
    field_link* f = form->fieldAt(offset);
    return f ? dynamic_cast<FX::FXTextField*>(f->getFocusWidget()) : nullptr;
  };
  auto selectAllIn = [&](FX::FXTextField* field) {
    field->setFocus();
    field->handle(field, FXSEL(FX::SEL_COMMAND, FX::FXTextField::ID_SELECT_ALL), nullptr);
    // The update pass the event loop runs when idle: the Edit menu's
    // entries, whose keys these are, follow the selection.
    testgui::settle(app);
  };
  // A block of ours on the clipboard, as a copy in the hex view left it.
  disk_position block = s->cursor();
  block.previousOffset = 0;
  block.offset = 15;
  qv_blockClipboard().copyFrom(block, VIEW_HEX);
  const FX::FXDragType types[] = {S::textDragType(), S::blockDragType()};
  ASSERT_TRUE(s->acquireClipboard(types, 2));
  update(copy);
  EXPECT_FALSE(copy->isEnabled()) << "nothing selected";

  FX::FXTextField* oem = textField(boot_oem_id);
  ASSERT_NE(oem, nullptr);
  selectAllIn(oem);
  EXPECT_EQ(s->cursor().offset, boot_oem_id) << "the focused field is the cursor";
  update(copy);
  EXPECT_TRUE(copy->isEnabled()) << "the field's selection is inside the window";
  EXPECT_EQ(key(w, FX::KEY_c, FX::CONTROLMASK), 1);
  testgui::pump(app);
  EXPECT_TRUE(oem->hasClipboard());
  EXPECT_TRUE(qv_blockClipboard().empty());
  EXPECT_EQ(clipboardText(app), "mkfs.fat") << "the name mkfs.fat wrote";

  FX::FXTextField* label = textField(fat16_label);
  ASSERT_NE(label, nullptr);
  selectAllIn(label);
  update(paste);
  EXPECT_TRUE(paste->isEnabled()) << "text for the focused field";
  if (!testgui::click(app, paste, paste->getWidth() / 2, paste->getHeight() / 2))
    GUI_SKIP_OR_FAIL("the server cannot click the Paste button");
  EXPECT_EQ(app->getFocusWindow(), label) << "the field keeps the keyboard";
  EXPECT_EQ(std::string(label->getText().text()), "mkfs.fat");
  s->view()->commitEdits();
  const uint8_t* bytes = s->view()->bufferOfCursor()->data();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + fat16_label, 11), "mkfs.fat   ");
  EXPECT_EQ(s->view()->bufferOfCursor()->undoCount(), 1u) << "one edit to undo";
  command(s, S::ID_UNDO_ALL);

  key(w, FX::KEY_F2);
  testgui::pump(app);
  update(paste);
  EXPECT_FALSE(paste->isEnabled()) << "no block to paste in the hex view";
}

namespace {

FX::FXWindow* fieldWidget(sector_view* view, uint32_t offset) {
  auto* form = dynamic_cast<fx_form_view*>(view);
  field_link* f = form ? form->fieldAt(offset) : nullptr;
  return f ? f->getWidget() : nullptr;
}

// A drag with the pointer from the label of one field to that of another.
bool dragOverLabels(FX::FXApp* app, sector_view* view, uint32_t from, uint32_t to) {
  FX::FXWindow* a = form_host::cellBefore(fieldWidget(view, from));
  FX::FXWindow* b = form_host::cellBefore(fieldWidget(view, to));
  return testgui::drag(app, a, 4, a->getHeight() / 2, b, 4, b->getHeight() / 2);
}

// The window's forms as each screen shows them.
class MainWindowForms : public testgui::OnEachScreen {};

// The strip under the boot sector's number, beside its "Enter" button,
// dragged over with the pointer: the band meets the button alone, which
// covers no bytes, so it is no block; Copy and Fill are not offered and
// Ctrl-C copies nothing. A drag over three rows of the record marks their
// bytes, 434 to 436, and Copy takes those three.
TEST_P(MainWindowForms, ADragBesideAJumpButtonMarksNoBlock) {
  GUI_APP(app, GetParam());
  forms_session session(app);
  fx_qv_window* w = session.open(0, 426);
  qv_switcher* s = w->switcher();
  ASSERT_EQ(s->viewIndex(), VIEW_PARTITION_TABLE);
  FX::FXWindow* copy = entry(w->editMenu(), S::ID_COPY);
  FX::FXWindow* fill = entry(w->editMenu(), S::ID_FILL);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(fill, nullptr);
  qv_jump_button* enter = jumpButton(s->view(), QV_JUMP_BOOT_SECTOR);
  FX::FXWindow* field = fieldWidget(s->view(), 426);
  ASSERT_NE(enter, nullptr);
  ASSERT_NE(field, nullptr);
  FX::FXWindow* row = field->getParent();
  ASSERT_EQ(enter->getParent(), row);
  ASSERT_GT(enter->getHeight(), field->getHeight()) << "the button reaches below the field beside it";
  s->view()->makeVisible(enter);
  testgui::pump(app);
  const FXint x = field->getX() + 4, y = field->getY() + field->getHeight() + 1;
  if (!testgui::drag(app, row, x, y, row, x + 30, y)) GUI_SKIP_OR_FAIL("the server cannot drag the pointer");
  testgui::settle(app);
  EXPECT_FALSE(s->view()->hasBlock());
  disk_position block;
  s->view()->getBlock(&block);
  EXPECT_EQ(block.previousSector, block.sector);
  EXPECT_LE(block.previousOffset, block.offset) << "never a reversed range";
  update(copy);
  update(fill);
  EXPECT_FALSE(copy->isEnabled());
  EXPECT_FALSE(fill->isEnabled());
  EXPECT_EQ(key(w, FX::KEY_c, FX::CONTROLMASK), 1);
  testgui::pump(app);
  EXPECT_TRUE(qv_blockClipboard().empty());

  if (!dragOverLabels(app, s->view(), 434, 436)) GUI_SKIP_OR_FAIL("the server cannot drag the pointer");
  testgui::settle(app);
  ASSERT_TRUE(s->view()->blockMarked);
  s->view()->getBlock(&block);
  EXPECT_EQ(block.previousOffset, 434u);
  EXPECT_EQ(block.offset, 436u);
  update(copy);
  update(fill);
  EXPECT_TRUE(copy->isEnabled());
  EXPECT_TRUE(fill->isEnabled());
  screenshot(app, std::string("form-block-after-drag-") + testgui::depthBits(GetParam()));
  EXPECT_EQ(key(w, FX::KEY_c, FX::CONTROLMASK), 1);
  testgui::pump(app);
  EXPECT_EQ(qv_blockClipboard().size, 3u);
}

// Fill in a form, its value selected in the dialog by a double click: the
// dialog's field takes the selection, which leaves the block to the form;
// the block's bytes (19 to 23, the total sectors to the FAT size) are
// filled, the bytes around them kept, in one edit to undo.
TEST_P(MainWindowForms, FillAfterSelectingItsValueFillsTheFormsBlock) {
  GUI_APP(app, GetParam());
  forms_session session(app);
  fx_qv_window* w = session.open(fat16_start, boot_total_sectors);
  qv_switcher* s = w->switcher();
  ASSERT_EQ(s->viewIndex(), VIEW_FAT16_BOOT);
  if (!dragOverLabels(app, s->view(), boot_total_sectors, boot_fat_size))
    GUI_SKIP_OR_FAIL("the server cannot drag the pointer");
  testgui::settle(app);
  ASSERT_TRUE(s->view()->blockMarked);
  const std::string before = session.sector(fat16_start);
  bool selected = false, kept = false;
  modal_user user(
      app, [](FX::FXWindow* d) { return dynamic_cast<qv_fill_dlg*>(d) != nullptr; },
      [&](FX::FXWindow* d) {
        auto* dialog = static_cast<qv_fill_dlg*>(d);
        FX::FXTextField* value = dialog->valueField();
        activateWindow(dialog);
        const FXint x = value->getWidth() / 3, y = value->getHeight() / 2;
        if (testgui::click(app, value, x, y) && testgui::click(app, value, x, y)) {
          selected = value->hasSelection();
          kept = s->view()->hasBlock();
          screenshot(app, std::string("fill-value-selected-over-form-") + testgui::depthBits(GetParam()));
        }
        typeInto(value, "0xAB");
        dialog->handle(dialog, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_ACCEPT), nullptr);
      });
  command(s, S::ID_FILL);
  ASSERT_EQ(user.seen, 1);
  if (!selected) GUI_SKIP_OR_FAIL("the server's double click selected nothing");
  EXPECT_TRUE(kept) << "the block stays while the dialog holds the selection";
  const uint8_t* bytes = s->view()->bufferOfCursor()->data();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 19, 5), std::string(5, '\xAB'));
  EXPECT_EQ(bytes[18], uint8_t(before[18]));
  EXPECT_EQ(bytes[24], uint8_t(before[24]));
  EXPECT_EQ(s->view()->bufferOfCursor()->undoCount(), 1u);
  EXPECT_TRUE(s->view()->blockMarked) << "the filled block is shown marked";
  EXPECT_TRUE(s->hasSelection());
  command(s, S::ID_UNDO_ALL);
}

}  // namespace

// The folder view chosen on the FAT16's root folder lays its rows out by
// the entries mkfs.fat and mcopy wrote: the volume label, NOTE.TXT, the
// pieces of the long name and its short entry.
TEST(MainWindowForms, TheFolderViewShowsTheRootFolderTheToolsWrote) {
  GUI_APP(app, testgui::Screen::Depth24);
  forms_session session(app);
  const uint32_t root = rootFolderOf(session.sector(fat16_start));
  fx_qv_window* w = session.open(root);
  qv_switcher* s = w->switcher();
  expectShowing(w, VIEW_HEX);
  command(s, S::ID_VIEW_FAT_FOLDER);
  testgui::pump(app);
  expectShowing(w, VIEW_FAT_FOLDER);
  auto* folder = dynamic_cast<fx_qv_dir*>(s->view());
  ASSERT_NE(folder, nullptr);
  const std::vector<int> kinds = {FAT_ENTRY_VOLUME_LABEL, FAT_ENTRY_SHORT_NAME, FAT_ENTRY_LONG_NAME,
                                  FAT_ENTRY_LONG_NAME, FAT_ENTRY_SHORT_NAME};
  for (int row = 0; row < int(kinds.size()); ++row) EXPECT_EQ(folder->rowLayout(row), kinds[row]) << "row " << row;
  EXPECT_EQ(form_host::textOf(folder->cell(0, 1)), "QVTEST");
  EXPECT_EQ(form_host::textOf(folder->cell(1, 1)), "NOTE");
  EXPECT_EQ(form_host::textOf(folder->cell(1, 2)), "TXT");
  // The long name's last piece comes first.
  EXPECT_EQ(form_host::textOf(folder->cell(3, 1)), std::string(long_file_name).substr(0, 13));
}

// Choosing an encoding in the tool bar takes the keyboard from the folder
// view's field that had it; once chosen, that field has it again, so that
// the keys typed next go into it (here after the short name NOTE of the
// entry mkfs_fat_at wrote, stored in the chosen code page when the field is
// left), as they go to the hex view.
TEST(MainWindowForms, KeysTypedAfterChoosingAnEncodingGoToTheFieldThatHadThem) {
  GUI_APP(app, testgui::Screen::Depth24);
  forms_session session(app);
  const uint32_t root = rootFolderOf(session.sector(fat16_start));
  fx_qv_window* w = session.open(root);
  qv_switcher* s = w->switcher();
  command(s, S::ID_VIEW_FAT_FOLDER);
  testgui::settle(app);
  auto* folder = dynamic_cast<fx_qv_dir*>(s->view());
  ASSERT_NE(folder, nullptr);
  auto* name = dynamic_cast<FX::FXTextField*>(folder->cell(1, 1)->getWidget());
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(form_host::textOf(folder->cell(1, 1)), "NOTE");
  if (!testgui::click(app, name, 2, name->getHeight() / 2)) GUI_SKIP_OR_FAIL("the server cannot click");
  ASSERT_EQ(app->getFocusWindow(), name);

  UConverter* before = s->converter();
  FX::FXWindow* combo = w->encodingCombo();
  ASSERT_TRUE(testgui::click(app, combo, combo->getWidth() / 2, combo->getHeight() / 2));
  ASSERT_NE(app->getFocusWindow(), name) << "the encodings have the keyboard while the user chooses";
  ASSERT_TRUE(testgui::pressKey(app, FX::KEY_Down));
  ASSERT_TRUE(testgui::pressKey(app, FX::KEY_Return));
  testgui::settle(app);
  ASSERT_NE(s->converter(), before) << "another encoding chosen";
  EXPECT_EQ(app->getFocusWindow(), name) << "the field has the keyboard again";
  EXPECT_EQ(s->cursor().offset, 32u) << "the cursor stays on its entry";

  ASSERT_TRUE(testgui::pressKey(app, FX::KEY_End));
  ASSERT_TRUE(testgui::pressKey(app, FX::KEY_x));
  EXPECT_EQ(std::string(name->getText().text()), "NOTEx");
  ASSERT_TRUE(testgui::pressKey(app, FX::KEY_Tab));
  uint8_t stored[8];
  ASSERT_TRUE(qv_codePageBytes(FXString(u"NOTEx"), s->converter(), ' ', stored, sizeof stored));
  const uint8_t* entry = s->view()->bufferOfCursor()->data() + 32;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), 8),
            std::string(reinterpret_cast<const char*>(stored), sizeof stored));
  command(s, S::ID_UNDO_ALL);
}

// Every view in the main window at both depths, its fields and status line
// laid out whole; pictured when QV_SCREENSHOTS names a folder.
TEST_P(MainWindowForms, EveryViewInTheWindowPictured) {
  GUI_APP(app, GetParam());
  forms_session session(app);
  // The windows close one by one with the program going on.
  qv_openDialogCount() = 1;
  const uint32_t root = rootFolderOf(session.sector(fat16_start));
  struct shot {
    uint32_t sector;
    int view;
    const char* name;
  };
  const shot shots[] = {
      {0, VIEW_PARTITION_TABLE, "partition-table"},
      {fat16_start, VIEW_FAT16_BOOT, "fat16-boot"},
      {fat32_start, VIEW_FAT32_BOOT, "fat32-boot"},
      {fat32_start + 1, VIEW_FAT32_FSINFO, "fat32-fsinfo"},
      {ntfs_start, VIEW_NTFS_BOOT, "ntfs-boot"},
      {root, VIEW_FAT_FOLDER, "fat-folder"},
      {root, VIEW_HEX, "hex"},
  };
  for (const shot& sh : shots) {
    SCOPED_TRACE(sh.name);
    fx_qv_window* w = session.open(sh.sector);
    w->switcher()->setView(sh.view);
    testgui::settle(app);
    expectShowing(w, sh.view);
    if (auto* form = dynamic_cast<fx_form_view*>(w->switcher()->view())) qv_expectFieldsWhole(form);
    screenshot(app, std::string("main-window-") + sh.name + "-" + testgui::depthBits(GetParam()));
    session.close(w);
  }
}

GUI_ON_EACH_SCREEN(MainWindowForms);
