// The block, search, save and exit commands of the main window over image
// drives read by the engine: Paste across a sector's end (asked, and checked
// against the range first), Paste in a form, Fill across sectors, blocks read
// from and written to files (a file too large, a sector that cannot be
// read), Save sector by its key and its menu entry (and a sector that cannot
// be written), Search and Search again, Exit over two windows, the close
// box of the program's windows while a search or a fill runs (only the
// running window's and the progress dialog's end it), the window under an
// answered dialog drawn again before the operation begins, and a write
// under a loop device shown in the window on its file.
// The dialogs are the real ones, answered as a user would; the files and
// sectors are read back with dd.
#include "editor/app/fx_qv_window.h"
#include "editor/app/qv_program.h"
#include "editor/app/qv_switcher.h"
#include "editor/app/view_kinds.h"
#include "editor/core/block_clipboard.h"
#include "editor/core/buffer_list.h"
#include "editor/core/core_user.h"
#include "editor/core/history_entry.h"
#include "editor/core/qv_encodings.h"
#include "editor/core/sector_buffer.h"
#include "editor/dialogs/fx_file_dlg.h"
#include "editor/dialogs/qv_dialog_user.h"
#include "editor/dialogs/qv_fill_dlg.h"
#include "editor/dialogs/qv_progress.h"
#include "editor/dialogs/qv_save_dlg.h"
#include "editor/dialogs/qv_search_dlg.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/modal_user.h"
#include "editor/support/progress_user.h"
#include "editor/support/screenshot.h"
#include "editor/support/typed_keys.h"
#include "editor/support/window_probes.h"
#include "editor/views/fx_qv_hex.h"
#include "engine/local/frimlok_test_hooks.h"
#include "engine/ops/engine.h"
#include "engine/support/image_engine.h"
#include "engine/support/image_files.h"
#include "engine/support/loop_device.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXMenuCommand.h"
#include "platform/support/gui_harness.h"
#include "platform/textview/FXZTextView.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>
#include <unicode/locid.h>

using testgui::Screen;
using S = qv_switcher;

namespace {

constexpr uint32_t SS = 512;

std::string u8(const FXString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// Drives of one partition each (the second read-only), the engine over
// them and the editor's encodings; main windows opened on them are
// deleted at the end unless they closed.
class block_session {
 public:
  // options: the first drive's (FRIMLOK_DISKS options after its '?').
  block_session(FX::FXApp* app, uint32_t mib = 8, const std::string& options = "") : app_(app) {
    for (int i = 1; i <= 2; ++i) sfdisk_make(path(i), mib, "start=2048, type=83\n");
    engine_ =
        std::make_unique<engine_over_images>(path(1) + (options.empty() ? "" : "?" + options) + ":" + path(2) + "?ro");
    qv_startEncodings();
    FXZApp::of(app)->settings().deleteSection("MAIN");
    FXZApp::of(app)->settings().deleteSection("SWITCHER");
    qv_openDialogCount() = 0;
  }
  ~block_session() {
    for (fx_qv_window* w : windows_) delete w;
    testgui::pump(app_);
    qv_blockClipboard().clear();
    qv_stopEncodings();
  }

  // The engine started again over other drives (FRIMLOK_DISKS's form);
  // close the windows on the old ones first.
  void restartOver(const std::string& disks) {
    engine_.reset();
    engine_ = std::make_unique<engine_over_images>(disks);
  }

  std::string path(int drive) const { return dir_.file("disk" + std::to_string(drive) + ".img"); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  std::string sector(uint32_t n, int drive = 1) const { return dd_read(path(drive), SS, n, 1); }
  void write(uint32_t sector, uint32_t offset, const std::string& bytes) {
    dd_write(path(1), 1, uint64_t(sector) * SS + offset, bytes);
  }

  // A created, shown main window with the keyboard, in the hex view.
  fx_qv_window* open(int drive, uint32_t first, uint32_t count, uint32_t sector, uint32_t offset = 0) {
    engine_command(CMD_SELECT_LOCAL_COMPUTER, 0);
    engine_command(CMD_SELECT_DISK_AT, uint32_t(drive));
    fx_qv_window* w = qv_openMainWindow(uint32_t(engine_query(QUERY_DISK_ID)), first, count, sector, offset);
    w->create();
    windows_.insert(w);
    testgui::pump(app_);
    w->switcher()->setView(VIEW_HEX);
    activateWindow(w);
    return w;
  }
  void forget(fx_qv_window* w) { windows_.erase(w); }

 private:
  FX::FXApp* app_;
  tool_temp_dir dir_;
  std::unique_ptr<engine_over_images> engine_;
  std::set<fx_qv_window*> windows_;
  // The program's dialogs, installed as the application installs them.
  qv_dialog_user user_;
  qv_core_user_install userInstalled_{&user_};
};

long command(qv_switcher* s, FXuint id) { return s->handle(s, FXSEL(FX::SEL_COMMAND, id), nullptr); }

bool offered(qv_switcher* s, FXuint id) {
  auto* window = static_cast<fx_qv_window*>(s->getShell());
  FXMenuCommand probe(window->editMenu(), FXString(u"probe"), nullptr, s, id);
  probe.handle(s->getApp(), FXSEL(FX::SEL_UPDATE, 0), nullptr);
  return probe.isEnabled();
}

void moveCursor(qv_switcher* s, uint32_t sector, uint32_t offset) {
  disk_position at = s->cursor();
  at.sector = sector;
  at.offset = offset;
  s->cursor().moveTo(at);
  s->view()->cursorMoved(nullptr);
}

// Marks the block from (fs, fo) to (ls, lo) as Mark block twice does.
void markBlock(qv_switcher* s, uint32_t fs, uint32_t fo, uint32_t ls, uint32_t lo) {
  moveCursor(s, fs, fo);
  command(s, S::ID_MARK_BLOCK);
  moveCursor(s, ls, lo);
  command(s, S::ID_MARK_BLOCK);
}

template <class Dialog>
std::function<bool(FX::FXWindow*)> a() {
  return [](FX::FXWindow* w) { return dynamic_cast<Dialog*>(w) != nullptr; };
}

// Answers every message box with the next answer (MSGBOX_YES, ...; none
// left: the close box), keeping what each said.
class box_answers {
 public:
  box_answers(FX::FXApp* app, std::vector<FXuint> answers, const char* shot = nullptr)
      : app_(app), answers_(std::move(answers)), shot_(shot) {
    arm();
  }

  std::vector<std::string> said;

 private:
  void arm() {
    users_.push_back(std::make_unique<modal_user>(app_, a<FXZMessageBox>(), [this](FX::FXWindow* w) {
      auto* box = static_cast<FXZMessageBox*>(w);
      said.push_back(u8(box->getTextView()->getText()));
      if (shot_ && said.size() == 1) screenshot(app_, shot_);
      const std::size_t n = said.size() - 1;
      if (n < answers_.size())
        box->handle(box, FXSEL(FX::SEL_COMMAND, FXZMessageBox::commandOf(answers_[n])), nullptr);
      else
        box->handle(box, FXSEL(FX::SEL_CLOSE, 0), nullptr);
      arm();
    }));
  }

  FX::FXApp* app_;
  std::vector<FXuint> answers_;
  const char* shot_;
  std::vector<std::unique_ptr<modal_user>> users_;
};

// Search with the text typed into its dialog, which is accepted (a
// picture taken of it first when `shot` names one); how many dialogs came.
int searchThroughTheDialog(FX::FXApp* app, qv_switcher* s, const char* text, const char* shot = nullptr) {
  modal_user user(app, a<qv_search_dlg>(), [&](FX::FXWindow* d) {
    auto* dialog = static_cast<qv_search_dlg*>(d);
    typeInto(dialog->textField(), text);
    if (shot) screenshot(app, shot);
    dialog->handle(dialog, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_ACCEPT), nullptr);
  });
  command(s, S::ID_SEARCH);
  return user.seen;
}

// Fill with the value typed into its dialog, which is accepted, and every
// box that comes answered with the next answer; what the boxes said.
std::vector<std::string> fillThroughTheDialog(FX::FXApp* app, qv_switcher* s, const char* value,
                                              std::vector<FXuint> answers) {
  modal_user user(app, a<qv_fill_dlg>(), [&](FX::FXWindow* d) {
    auto* dialog = static_cast<qv_fill_dlg*>(d);
    typeInto(dialog->valueField(), value);
    dialog->handle(dialog, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_ACCEPT), nullptr);
  });
  box_answers boxes(app, std::move(answers));
  command(s, S::ID_FILL);
  EXPECT_EQ(user.seen, 1);
  return boxes.said;
}

const std::string cannot_undo = "This operation can not be undone.\nContinue?";
const std::string out_of_range = "Out of range.";
const std::string file_exists = "File already exists.\nDo you want to overwrite it?";

std::string bytesOf(const std::string& s, std::size_t from, std::size_t n) { return s.substr(from, n); }

std::string pattern(std::size_t n, uint8_t seed) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = char(uint8_t(seed + 7 * i + 1));
  return out;
}

}  // namespace

// The block reaches past the target sector's end: the question comes, No
// writes nothing, Yes writes both sectors. At the range's last sector the
// range is checked first: "Out of range." and no question.
TEST(BlockCommands, PasteAcrossASectorEndAsksAndNoWritesNothing) {
  GUI_APP(app, Screen::Depth24);
  block_session session(app);
  const std::string block = pattern(32, 3);
  session.write(10, 0, block);
  fx_qv_window* w = session.open(1, 0, 16384, 10);
  qv_switcher* s = w->switcher();
  markBlock(s, 10, 0, 10, 31);
  command(s, S::ID_COPY);
  ASSERT_EQ(qv_blockClipboard().size, 32u);
  moveCursor(s, 20, 500);
  ASSERT_TRUE(offered(s, S::ID_PASTE));
  const std::string before20 = session.sector(20), before21 = session.sector(21);
  {
    box_answers boxes(app, {MSGBOX_NO}, "paste-question-24");
    command(s, S::ID_PASTE);
    EXPECT_EQ(boxes.said, std::vector<std::string>{cannot_undo});
  }
  EXPECT_EQ(session.sector(20), before20);
  EXPECT_EQ(session.sector(21), before21);
  EXPECT_FALSE(s->view()->bufferOfCursor()->isModified());
  {
    box_answers boxes(app, {MSGBOX_YES});
    command(s, S::ID_PASTE);
    EXPECT_EQ(boxes.said, std::vector<std::string>{cannot_undo});
  }
  EXPECT_EQ(bytesOf(session.sector(20), 500, 12), block.substr(0, 12));
  EXPECT_EQ(bytesOf(session.sector(21), 0, 20), block.substr(12));
  EXPECT_EQ(bytesOf(session.sector(21), 20, 492), bytesOf(before21, 20, 492));

  // A window on sectors 0..29: the paste at 29 would end in sector 30.
  fx_qv_window* small = session.open(1, 0, 30, 29, 500);
  qv_switcher* t = small->switcher();
  const std::string before29 = session.sector(29);
  {
    box_answers boxes(app, {MSGBOX_YES});
    command(t, S::ID_PASTE);
    EXPECT_EQ(boxes.said, std::vector<std::string>{out_of_range}) << "checked before asking";
  }
  EXPECT_EQ(session.sector(29), before29);
}

// In a form the block may not cross the sector's end: "Out of range." and
// no question.
TEST(BlockCommands, PasteInAFormShowsOutOfRangeWithoutAsking) {
  GUI_APP(app, Screen::Depth24);
  block_session session(app);
  fx_qv_window* w = session.open(1, 0, 16384, 5);
  qv_switcher* s = w->switcher();
  markBlock(s, 5, 0, 5, 99);
  command(s, S::ID_COPY);
  moveCursor(s, 0, 446);
  command(s, S::ID_VIEW_PARTITION_TABLE);
  ASSERT_EQ(s->viewIndex(), VIEW_PARTITION_TABLE);
  const std::string mbr = session.sector(0);
  {
    box_answers boxes(app, {MSGBOX_YES});
    command(s, S::ID_PASTE);
    EXPECT_EQ(boxes.said, std::vector<std::string>{out_of_range});
  }
  EXPECT_EQ(session.sector(0), mbr);
  EXPECT_FALSE(s->view()->bufferOfCursor()->isModified());
}

// A block across two sectors is filled only after Yes, keeping the bytes
// outside it; one inside a sector is one undoable edit, unasked; a
// read-only drive is never filled and asks for no value.
TEST(BlockCommands, FillAcrossSectorsAsksFirst) {
  GUI_APP(app, Screen::Depth24);
  block_session session(app);
  session.write(30, 0, pattern(1024, 9));
  const std::string before30 = session.sector(30), before31 = session.sector(31);
  fx_qv_window* w = session.open(1, 0, 16384, 30);
  qv_switcher* s = w->switcher();
  auto fill = [&](const char* value, std::vector<FXuint> answers) {
    return fillThroughTheDialog(app, s, value, std::move(answers));
  };

  markBlock(s, 30, 500, 31, 10);
  ASSERT_TRUE(offered(s, S::ID_FILL));
  EXPECT_EQ(fill("0xAB", {MSGBOX_NO}), std::vector<std::string>{cannot_undo});
  EXPECT_EQ(session.sector(30), before30);
  EXPECT_EQ(session.sector(31), before31);
  EXPECT_EQ(fill("0xAB", {MSGBOX_YES}), std::vector<std::string>{cannot_undo});
  EXPECT_EQ(bytesOf(session.sector(30), 0, 500), bytesOf(before30, 0, 500));
  EXPECT_EQ(bytesOf(session.sector(30), 500, 12), std::string(12, '\xAB'));
  EXPECT_EQ(bytesOf(session.sector(31), 0, 11), std::string(11, '\xAB'));
  EXPECT_EQ(bytesOf(session.sector(31), 11, 501), bytesOf(before31, 11, 501));
  EXPECT_TRUE(s->view()->hasBlock()) << "the filled block is shown marked again";

  markBlock(s, 40, 0, 40, 15);
  EXPECT_EQ(fill("7", {}), std::vector<std::string>{}) << "inside one sector: no question";
  sector_buffer* buffer = qv_bufferAt(s->disk(), 40);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->undoCount(), 1u);
  EXPECT_EQ(bytesOf(std::string(reinterpret_cast<const char*>(buffer->data()), SS), 0, 16), std::string(16, '\x07'));
  EXPECT_EQ(bytesOf(session.sector(40), 0, 16), std::string(16, '\0')) << "not saved yet";
  command(s, S::ID_UNDO);
  EXPECT_FALSE(buffer->isModified());

  // The value typed on the server's keyboard, Return for OK.
  markBlock(s, 41, 0, 41, 3);
  bool typed = false;
  {
    modal_user user(app, a<qv_fill_dlg>(), [&](FX::FXWindow* d) {
      typed =
          activateWindow(static_cast<FX::FXTopWindow*>(d)) &&
          testgui::typeKeys(static_cast<Display*>(app->getDisplay()), d->id(), {"BackSpace", "F", "F", "h", "Return"});
      // The keys wait among the events: Return closes the dialog once they
      // are handled; a dialog still shown then is given up.
      typed = typed && testgui::pumpUntil(
                           app, [d] { return !d->shown(); }, std::chrono::seconds(10));
      if (!typed) d->handle(d, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr);
    });
    command(s, S::ID_FILL);
  }
  if (!typed) GUI_SKIP_OR_FAIL("the server's test extension could not type into the fill dialog");
  sector_buffer* typedInto = qv_bufferAt(s->disk(), 41);
  ASSERT_NE(typedInto, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(typedInto->data()), 4), std::string(4, '\xFF'));

  fx_qv_window* readOnly = session.open(2, 0, 16384, 30);
  qv_switcher* r = readOnly->switcher();
  markBlock(r, 30, 500, 31, 10);
  EXPECT_FALSE(offered(r, S::ID_FILL));
  modal_user asked(app, a<qv_fill_dlg>(),
                   [](FX::FXWindow* d) { d->handle(d, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr); });
  command(r, S::ID_FILL);
  EXPECT_EQ(asked.seen, 0) << "no value asked for";
  EXPECT_EQ(session.sector(31, 2), std::string(SS, '\0'));
}

namespace {

// Answers the block-file dialog with a name (and an offset), keeping the
// size it showed.
struct file_answer {
  file_answer(FX::FXApp* app, const std::string& name, const char* offset = "0", const char* shot = nullptr,
              const char* typedSize = nullptr)
      : user(app, a<fx_file_dlg>(), [=, this](FX::FXWindow* d) {
          auto* dialog = static_cast<fx_file_dlg*>(d);
          typeInto(dialog->fileNameField(), name.c_str());
          typeInto(dialog->offsetField(), offset);
          if (typedSize) typeInto(dialog->sizeField(), typedSize);
          dialog->sizeField()->handle(app, FXSEL(FX::SEL_UPDATE, 0), nullptr);
          size = dialog->sizeField()->getText().text();
          if (shot) screenshot(app, shot);
          dialog->handle(dialog, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_ACCEPT), nullptr);
        }) {}
  std::string size;
  modal_user user;
};

}  // namespace

// 512 bytes into offset 0 of a sector are one undoable edit, unasked; 513
// bytes ask and go straight to two sectors.
TEST(BlockCommands, ImportingOneSectorIsAnEditAndMoreAsks) {
  GUI_APP(app, Screen::Depth24);
  block_session session(app);
  const std::string one = pattern(512, 1), more = pattern(513, 2);
  std::ofstream(session.file("one.bin"), std::ios::binary) << one;
  std::ofstream(session.file("more.bin"), std::ios::binary) << more;
  fx_qv_window* w = session.open(1, 0, 16384, 50);
  qv_switcher* s = w->switcher();
  const std::string before61 = session.sector(61);
  {
    file_answer answer(app, session.file("one.bin"), "0", "file-dialog-read-by-the-window-24");
    box_answers boxes(app, {});
    command(s, S::ID_READ_FROM_FILE);
    EXPECT_EQ(answer.size, "512");
    EXPECT_EQ(boxes.said, std::vector<std::string>{});
  }
  sector_buffer* buffer = qv_bufferAt(s->disk(), 50);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->undoCount(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data()), SS), one);
  EXPECT_EQ(session.sector(50), std::string(SS, '\0')) << "not saved yet";
  command(s, S::ID_UNDO);
  EXPECT_FALSE(buffer->isModified());

  moveCursor(s, 60, 0);
  {
    file_answer answer(app, session.file("more.bin"));
    box_answers boxes(app, {MSGBOX_YES});
    command(s, S::ID_READ_FROM_FILE);
    EXPECT_EQ(answer.size, "513");
    EXPECT_EQ(boxes.said, std::vector<std::string>{cannot_undo});
  }
  EXPECT_EQ(session.sector(60), more.substr(0, 512));
  EXPECT_EQ(bytesOf(session.sector(61), 0, 1), more.substr(512));
  EXPECT_EQ(bytesOf(session.sector(61), 1, 511), bytesOf(before61, 1, 511));

  // The range ends with sector 61: 513 bytes from 61 do not fit.
  fx_qv_window* small = session.open(1, 0, 62, 61);
  {
    file_answer answer(app, session.file("more.bin"));
    box_answers boxes(app, {MSGBOX_YES});
    command(small->switcher(), S::ID_READ_FROM_FILE);
    EXPECT_EQ(boxes.said, std::vector<std::string>{out_of_range}) << "checked before asking";
  }
  EXPECT_EQ(bytesOf(session.sector(61), 1, 511), bytesOf(before61, 1, 511));
  // From offset 1 of the file the same 513 bytes give one sector: an edit.
  {
    file_answer answer(app, session.file("more.bin"), "1");
    box_answers boxes(app, {});
    command(small->switcher(), S::ID_READ_FROM_FILE);
    EXPECT_EQ(boxes.said, std::vector<std::string>{}) << "512 bytes come: nothing to confirm";
  }
  sector_buffer* edited = qv_bufferAt(small->switcher()->disk(), 61);
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->undoCount(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(edited->data()), SS), more.substr(1));
}

// A block written over an existing file: the question comes (owned by the
// window's dispatcher), No leaves the file byte for byte, Yes replaces
// the block's bytes at the offset and keeps the rest.
TEST(BlockCommands, ExportingOverAnExistingFileAsks) {
  GUI_APP(app, Screen::Depth8);
  block_session session(app);
  const std::string block = pattern(100, 5);
  session.write(70, 0, block);
  const std::string kept(4000, 'k');
  const std::string target = session.file("out.bin");
  std::ofstream(target, std::ios::binary) << kept;
  fx_qv_window* w = session.open(1, 0, 16384, 70);
  qv_switcher* s = w->switcher();
  markBlock(s, 70, 0, 70, 99);
  auto contents = [&] {
    std::ifstream in(target, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  {
    file_answer answer(app, target, "10", "file-dialog-write-by-the-window-8");
    box_answers boxes(app, {MSGBOX_NO});
    command(s, S::ID_WRITE_TO_FILE);
    EXPECT_EQ(answer.size, "100") << "the block's size";
    EXPECT_EQ(boxes.said, std::vector<std::string>{file_exists});
  }
  EXPECT_EQ(contents(), kept);
  {
    file_answer answer(app, target, "10");
    box_answers boxes(app, {MSGBOX_YES});
    command(s, S::ID_WRITE_TO_FILE);
  }
  EXPECT_EQ(contents(), kept.substr(0, 10) + block + kept.substr(110));

  // 1000 bytes from sector 70 pass the end of a range that ends there.
  fx_qv_window* small = session.open(1, 0, 71, 70);
  {
    file_answer answer(app, session.file("new.bin"), "0", nullptr, "1000");
    box_answers boxes(app, {MSGBOX_YES});
    command(small->switcher(), S::ID_WRITE_TO_FILE);
    EXPECT_EQ(boxes.said, std::vector<std::string>{out_of_range});
  }
  EXPECT_FALSE(std::ifstream(session.file("new.bin")).good()) << "no file made";
}

namespace {

// The commands' dialogs and errors as each screen shows them.
class BlockCommands : public testgui::OnEachScreen {};

// A file of 4 GiB and 1000 bytes: the dialog shows its whole length, and
// the command refuses it at once, before any question, writing nothing.
TEST_P(BlockCommands, AFileOfFourGibibytesIsRefusedWithoutAQuestion) {
  GUI_APP(app, GetParam());
  const std::string depth = testgui::depthBits(GetParam());
  const std::string dialogShot = "file-dialog-huge-file-" + depth, errorShot = "huge-file-refused-" + depth;
  block_session session(app);
  const std::string huge = session.file("huge.bin");
  ASSERT_EQ(run_tool({"truncate", "-s", "4294968296", huge}).exit_code, 0);
  fx_qv_window* w = session.open(1, 0, 16384, 50);
  qv_switcher* s = w->switcher();
  const std::string before = dd_read(session.path(1), SS, 0, 16384);
  {
    file_answer answer(app, huge, "0", dialogShot.c_str());
    box_answers boxes(app, {MSGBOX_YES, MSGBOX_YES}, errorShot.c_str());
    command(s, S::ID_READ_FROM_FILE);
    EXPECT_EQ(answer.user.seen, 1);
    EXPECT_EQ(answer.size, "4294968296") << "not its low 32 bits";
    EXPECT_EQ(boxes.said, std::vector<std::string>{"Block is too large"});
  }
  EXPECT_TRUE(dd_read(session.path(1), SS, 0, 16384) == before);
  EXPECT_FALSE(s->view()->bufferOfCursor()->isModified());
}

}  // namespace

namespace {

// A device whose write-back fails takes a save and a fill into the
// kernel's cache and fails at their flush: the drives' test hook on an
// image, and a loop device over a full tmpfs where loop devices can be
// made. After the failed save and its undo, sector 1000 read again shows
// what the device holds; after the failed fill of sectors 900-1300, so do
// the sector the window showed while the fill ran (drawn then) and one it
// comes to afterwards. Once the device takes writes again, a save of one
// typed byte writes that byte alone.
TEST_P(BlockCommands, AfterAFailedWriteBackTheWindowShowsWhatTheDeviceHolds) {
  GUI_APP(app, GetParam());
  const std::string depth = testgui::depthBits(GetParam());
  tool_temp_dir dir;
  loop_device_out_of_room loop(dir.file("full"), 64 << 20);
  block_session session(app);
  struct device_case {
    std::string name, disks, image;
    std::function<void(bool)> failing;
  };
  std::vector<device_case> devices = {
      {"hook", session.path(1), session.path(1), [](bool on) { ASSERT_TRUE(fk_test_lose_unflushed_writes(1, on)); }}};
  if (loop.ok())
    devices.push_back({"loop-device", loop.path(), loop.image(), [&loop](bool on) {
                         if (!on) {
                           ASSERT_TRUE(loop.make_room());
                         }
                       }});
  else
    std::cout << "no loop device over a full tmpfs here: " << loop.why() << "\n";
  for (const device_case& device : devices) {
    SCOPED_TRACE(device.name);
    session.restartOver(device.disks);
    const std::string held = dd_read(device.image, SS, 900, 401);
    auto heldSector = [&](uint32_t sector) { return held.substr(std::size_t(sector - 900) * SS, SS); };
    auto shown = [](qv_switcher* s) {
      return std::string(reinterpret_cast<const char*>(s->view()->bufferOfCursor()->data()), SS);
    };
    device.failing(true);
    fx_qv_window* w = session.open(1, 0, 16384, 1000);
    qv_switcher* s = w->switcher();
    const std::string write_error_at_1000 = "Write error\nAbsolute sector 1,000 (cylinder 0, head 15, sector 56)";
    const std::string write_error_at_900 = "Write error\nAbsolute sector 900 (cylinder 0, head 14, sector 19)";

    typeKeys(s->view()->getWindow(), "11");
    {
      box_answers boxes(app, {MSGBOX_OK});
      command(s, S::ID_SAVE_SECTOR);
      EXPECT_EQ(boxes.said, std::vector<std::string>{write_error_at_1000});
    }
    // One undo for each digit typed.
    command(s, S::ID_UNDO);
    command(s, S::ID_UNDO);
    EXPECT_FALSE(offered(s, S::ID_SAVE_SECTOR));
    moveCursor(s, 1001, 0);
    moveCursor(s, 1000, 0);
    EXPECT_EQ(shown(s), heldSector(1000)) << "read again: what the device holds";
    testgui::settle(app);
    screenshot(app, "failed-save-undone-" + device.name + "-" + depth);

    markBlock(s, 1300, SS - 1, 900, 0);
    bool drawnWhileFilling = false;
    acting_progress drawing(1, [&] {
      FX::FXWindow* view = s->view()->getWindow();
      view->update();
      view->repaint();
      drawnWhileFilling = qv_bufferAt(s->disk(), 900) && qv_bufferAt(s->disk(), 900)->diskData();
    });
    EXPECT_EQ(fillThroughTheDialog(app, s, "0x11", {MSGBOX_YES, MSGBOX_OK}),
              (std::vector<std::string>{cannot_undo, write_error_at_900}));
    EXPECT_TRUE(drawnWhileFilling);
    ASSERT_EQ(s->cursor().sector, 900u);
    EXPECT_EQ(shown(s), heldSector(900)) << "the sector drawn while the fill ran";
    testgui::settle(app);
    screenshot(app, "failed-fill-" + device.name + "-" + depth);
    moveCursor(s, 1004, 0);
    EXPECT_EQ(shown(s), heldSector(1004)) << "a sector come to afterwards";

    device.failing(false);
    moveCursor(s, 1000, 16);
    typeKeys(s->view()->getWindow(), "22");
    {
      box_answers boxes(app, {MSGBOX_OK});
      command(s, S::ID_SAVE_SECTOR);
      EXPECT_EQ(boxes.said, std::vector<std::string>{});
    }
    std::string saved = held;
    saved[100 * SS + 16] = '\x22';
    EXPECT_TRUE(dd_read(device.image, SS, 900, 401) == saved) << "the byte typed alone";
    testgui::requestClose(w);
    testgui::pump(app);
    session.forget(w);
  }
  session.restartOver(session.path(1));
}

// A block over a sector that cannot be read goes to the file up to that
// sector, and the error names it.
TEST_P(BlockCommands, AnExportOverAnUnreadableSectorKeepsEverySectorBeforeIt) {
  GUI_APP(app, GetParam());
  const std::string errorShot = std::string("export-read-error-") + testgui::depthBits(GetParam());
  block_session session(app, 8, "bad=2340");
  fx_qv_window* w = session.open(1, 0, 16384, 2000);
  qv_switcher* s = w->switcher();
  markBlock(s, 2000, 0, 2399, SS - 1);
  const std::string out = session.file("out.bin");
  {
    file_answer answer(app, out);
    box_answers boxes(app, {}, errorShot.c_str());
    command(s, S::ID_WRITE_TO_FILE);
    EXPECT_EQ(answer.size, "204800");
    EXPECT_EQ(boxes.said, std::vector<std::string>{"Sector 2,340 read error"});
  }
  std::ifstream in(out, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), {}};
  EXPECT_TRUE(written == dd_read(session.path(1), SS, 2000, 340)) << written.size() << " bytes in the file";
}

}  // namespace

// A loop device listed first, writable, and the image file under it listed
// second, read-only, the image on a tmpfs of the test's own; a window on
// each at sector 1000, side by side. A fill, a paste and a read from a file
// of sectors 900-1300 under the loop device reach the file only when the
// device is flushed at their end, while the file's window is drawn during
// the operation (at the progress's first step, after the batch over sector
// 1000), reading the sector from the file then. When the operation is over
// that window shows what the device holds where it stands, drawn anew.
TEST(BlockCommands, AWriteUnderALoopDeviceRedrawsTheFilesWindowWithWhatTheDeviceHolds) {
  GUI_APP(app, Screen::Depth24);
  tool_temp_dir dir;
  scoped_mount tmpfs("tmpfs", dir.file("tmpfs"), "tmpfs", "size=16M");
  if (!tmpfs.ok()) GTEST_SKIP() << "no tmpfs of the test's own here: " << tmpfs.why();
  const std::string image = tmpfs.folder() + "/disk.img";
  ASSERT_EQ(run_tool({"truncate", "-s", std::to_string(16384 * SS), image}).exit_code, 0);
  // What the paste copies, and what the file holds, before the device
  // keeps any of the image's sectors.
  dd_write(image, SS, 2000, std::string(401 * SS, '\xCD'));
  const std::string read = dir.file("read.bin");
  std::ofstream(read, std::ios::binary) << std::string(401 * SS, '\xEF');
  loop_device loop(image);
  if (!loop.ok()) GTEST_SKIP() << "no loop device here: " << loop.why();

  block_session session(app);
  session.restartOver(loop.path() + ":" + image);
  fx_qv_window* writer = session.open(1, 0, 16384, 1000);
  fx_qv_window* other = nullptr;
  {
    box_answers boxes(app, {MSGBOX_OK});
    other = session.open(2, 0, 16384, 1000);
    EXPECT_TRUE(testgui::pumpUntil(app, [&] { return !boxes.said.empty(); })) << "the file says why it is read-only";
  }
  ASSERT_EQ(writer->getTitle().find("read-only"), -1) << "the loop device is the writable name";
  ASSERT_NE(other->getTitle().find("read-only"), -1);
  writer->position(0, 0, 512, 420);
  other->position(512, 0, 512, 420);
  qv_switcher* s = writer->switcher();
  qv_switcher* o = other->switcher();
  auto* shown = dynamic_cast<fx_qv_hex*>(o->view());
  ASSERT_NE(shown, nullptr);
  disk_position firstByte = o->cursor();
  firstByte.offset = 0;

  struct write_case {
    const char* name;
    uint8_t value;
    std::function<void()> run;
  };
  const std::vector<write_case> cases = {
      {"fill", 0xAB,
       [&] {
         markBlock(s, 900, 0, 1300, SS - 1);
         EXPECT_EQ(fillThroughTheDialog(app, s, "0xAB", {MSGBOX_YES}), std::vector<std::string>{cannot_undo});
       }},
      {"paste", 0xCD,
       [&] {
         markBlock(s, 2000, 0, 2400, SS - 1);
         command(s, S::ID_COPY);
         moveCursor(s, 900, 0);
         box_answers boxes(app, {MSGBOX_YES});
         command(s, S::ID_PASTE);
         EXPECT_EQ(boxes.said, std::vector<std::string>{cannot_undo});
       }},
      {"read-from-file", 0xEF,
       [&] {
         moveCursor(s, 900, 0);
         file_answer answer(app, read);
         box_answers boxes(app, {MSGBOX_YES});
         command(s, S::ID_READ_FROM_FILE);
         EXPECT_EQ(boxes.said, std::vector<std::string>{cannot_undo});
       }},
  };
  for (const write_case& c : cases) {
    SCOPED_TRACE(c.name);
    testgui::settle(app);
    const FX::FXRectangle cell = window_probes::hexCellRect(shown, firstByte);
    const std::vector<FX::FXColor> before = testgui::pixels(shown, cell.x, cell.y, 2 * cell.w, cell.h);
    ASSERT_FALSE(before.empty());
    ASSERT_NE(o->view()->bufferOfCursor()->data()[0], c.value);

    bool readWhileRunning = false;
    acting_progress drawing(1, [&] {
      shown->update();
      shown->repaint();
      sector_buffer* buffer = qv_bufferAt(o->disk(), 1000);
      readWhileRunning = buffer && buffer->diskData();
    });
    c.run();
    EXPECT_TRUE(readWhileRunning) << "the file's window read the sector while the operation ran";
    testgui::settle(app);
    EXPECT_TRUE(dd_read(image, SS, 900, 401) == std::string(401 * SS, char(c.value))) << "the device took the write";
    EXPECT_EQ(o->cursor().sector, 1000u) << "the file's window stayed where it was";
    const uint8_t* held = o->view()->bufferOfCursor()->data();
    EXPECT_EQ(std::count(held, held + SS, c.value), SS) << "it shows what the device holds, not " << int(held[0]);
    EXPECT_TRUE(testgui::pixels(shown, cell.x, cell.y, 2 * cell.w, cell.h) != before) << "and was drawn anew";
    screenshot(app, std::string("loop-device-then-file-") + c.name + "-24");
  }
}

// A block of 4 GiB does not go to a file: "Block is too large", and no
// dialog.
TEST(BlockCommands, AFourGibibyteBlockIsTooLargeForAFile) {
  GUI_APP(app, Screen::Depth24);
  block_session session(app, 4097);
  fx_qv_window* w = session.open(1, 0, 4097 * 2048, 0);
  qv_switcher* s = w->switcher();
  markBlock(s, 0, 0, 8388608, 0);
  modal_user asked(app, a<fx_file_dlg>(),
                   [](FX::FXWindow* d) { d->handle(d, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr); });
  box_answers boxes(app, {MSGBOX_OK});
  command(s, S::ID_WRITE_TO_FILE);
  EXPECT_EQ(boxes.said, std::vector<std::string>{"Block is too large"});
  EXPECT_EQ(asked.seen, 0);
}

namespace {

// The bytes in which the image differs from a copy of it, as cmp -l lists
// them: "offset old new", offsets from 1, bytes in octal.
std::vector<std::string> differingBytes(const std::string& copy, const std::string& image) {
  const tool_result r = run_tool({"cmp", "-l", copy, image});
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string offset, before, after;
    words >> offset >> before >> after;
    lines.push_back(offset + " " + before + " " + after);
  }
  return lines;
}

std::string octal(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%o", byte);
  return text;
}

}  // namespace

// Ctrl+S and Edit > Save sector write the sector under the cursor: the
// image then differs from what it was in exactly the bytes typed.
TEST(BlockCommands, SaveSectorWritesExactlyTheEditedBytes) {
  GUI_APP(app, Screen::Depth24);
  block_session session(app);
  fx_qv_window* w = session.open(1, 0, 16384, 50, 10);
  qv_switcher* s = w->switcher();
  const std::string copy = session.file("copy.img");
  ASSERT_EQ(run_tool({"cp", session.path(1), copy}).exit_code, 0);
  const std::string old50 = session.sector(50);
  FXMenuCommand* save = window_probes::entry(w->editMenu(), S::ID_SAVE_SECTOR);
  ASSERT_NE(save, nullptr);
  window_probes::update(save);
  EXPECT_FALSE(save->isEnabled()) << "nothing to save";

  typeKeys(s->view()->getWindow(), "4142");
  sector_buffer* buffer = s->view()->bufferOfCursor();
  ASSERT_TRUE(buffer->isModified());
  EXPECT_EQ(differingBytes(copy, session.path(1)), std::vector<std::string>{}) << "nothing written before Save";
  // The update pass of an idle event loop offers the entry, and its key.
  testgui::settle(app);
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(window_probes::key(w, FX::KEY_s, FX::CONTROLMASK), 1);
  const uint64_t edited = 50 * SS + 10;
  EXPECT_EQ(differingBytes(copy, session.path(1)),
            (std::vector<std::string>{std::to_string(edited + 1) + " " + octal(uint8_t(old50[10])) + " 101",
                                      std::to_string(edited + 2) + " " + octal(uint8_t(old50[11])) + " 102"}));
  EXPECT_FALSE(qv_bufferAt(s->disk(), 50) && qv_bufferAt(s->disk(), 50)->isModified());

  // The menu entry, after one more byte.
  typeKeys(s->view()->getWindow(), "FF");
  window_probes::update(save);
  ASSERT_TRUE(save->isEnabled());
  save->handle(save, FXSEL(FX::SEL_COMMAND, FX::FXWindow::ID_ACCEL), nullptr);
  EXPECT_EQ(differingBytes(copy, session.path(1)).size(), 3u);
  EXPECT_EQ(uint8_t(session.sector(50)[12]), 0xFF);
}

// A sector that has gone bad since it was read: Save shows the write
// error naming it, writes nothing and keeps the edits, so that Save may
// be tried again.
TEST(BlockCommands, SaveThatCannotWriteKeepsTheEdits) {
  GUI_APP(app, Screen::Depth24);
  block_session session(app);
  fx_qv_window* w = session.open(1, 0, 16384, 60);
  qv_switcher* s = w->switcher();
  const std::string copy = session.file("copy.img");
  ASSERT_EQ(run_tool({"cp", session.path(1), copy}).exit_code, 0);
  typeKeys(s->view()->getWindow(), "7A");
  sector_buffer* buffer = s->view()->bufferOfCursor();
  ASSERT_TRUE(buffer->isModified());
  const std::size_t edits = buffer->undoCount();
  ASSERT_TRUE(fk_test_add_bad_sectors(1, 60, 60));
  testgui::settle(app);
  {
    box_answers boxes(app, {MSGBOX_OK}, "save-write-error-24");
    EXPECT_EQ(window_probes::key(w, FX::KEY_s, FX::CONTROLMASK), 1);
    EXPECT_EQ(boxes.said, std::vector<std::string>{"Write error\nAbsolute sector 60 (cylinder 0, head 0, sector 61)"});
  }
  EXPECT_EQ(differingBytes(copy, session.path(1)), std::vector<std::string>{});
  ASSERT_EQ(qv_bufferAt(s->disk(), 60), buffer);
  EXPECT_TRUE(buffer->isModified());
  EXPECT_EQ(buffer->data()[0], 0x7A);
  EXPECT_EQ(buffer->undoCount(), edits);
  testgui::settle(app);
  EXPECT_TRUE(window_probes::entry(w->editMenu(), S::ID_SAVE_SECTOR)->isEnabled()) << "Save is offered again";
}

// The hit is the marked block from the match's first to its last byte,
// and the sector left is on the history; no further hit leaves the cursor
// on the range's last byte without a word; from there Search again does
// nothing.
TEST(BlockCommands, ASearchHitBecomesTheMarkedBlock) {
  GUI_APP(app, Screen::Depth24);
  block_session session(app);
  session.write(90, 300, "Needle-42");
  fx_qv_window* w = session.open(1, 0, 1000, 3);
  qv_switcher* s = w->switcher();
  {
    box_answers boxes(app, {});
    EXPECT_EQ(searchThroughTheDialog(app, s, "NEEDLE-42", "search-dialog-by-the-window-24"), 1);
    EXPECT_EQ(boxes.said, std::vector<std::string>{});
  }
  EXPECT_EQ(s->cursor().sector, 90u);
  EXPECT_EQ(s->cursor().offset, 300u);
  ASSERT_TRUE(s->view()->hasBlock());
  disk_position block;
  s->view()->getBlock(&block);
  EXPECT_EQ(block.previousSector, 90u);
  EXPECT_EQ(block.previousOffset, 300u);
  EXPECT_EQ(block.sector, 90u);
  EXPECT_EQ(block.offset, 308u);
  ASSERT_EQ(s->history().count(), 1u);
  EXPECT_EQ(static_cast<const history_entry*>(s->history().last())->position.sector, 3u);

  box_answers boxes(app, {});
  s->handle(w, FXSEL(FX::SEL_COMMAND, S::ID_SEARCH_AGAIN), nullptr);
  EXPECT_EQ(s->cursor().sector, 999u);
  EXPECT_EQ(s->cursor().offset, 511u);
  EXPECT_FALSE(s->view()->hasBlock());
  EXPECT_EQ(s->history().count(), 2u) << "the sector changed";
  s->handle(w, FXSEL(FX::SEL_COMMAND, S::ID_SEARCH_AGAIN), nullptr);
  EXPECT_EQ(s->cursor().sector, 999u);
  EXPECT_EQ(s->cursor().offset, 511u);
  EXPECT_EQ(s->history().count(), 2u);
  EXPECT_EQ(boxes.said, std::vector<std::string>{});
}

// A process started under LANG=C.UTF-8 has ICU's en_US_POSIX as its
// default locale, whose collation tells case apart: Search ignoring case
// for "zebra" still finds "Zebra" and marks it, with the application's
// collator.
TEST(BlockCommands, IgnoringCaseFindsCapitalsInThePosixLocale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale saved = icu::Locale::getDefault();
  icu::Locale::setDefault(icu::Locale("en_US_POSIX"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  struct restore {
    const icu::Locale& locale;
    ~restore() {
      UErrorCode s = U_ZERO_ERROR;
      icu::Locale::setDefault(locale, s);
    }
  } restored{saved};
  GUI_APP(app, Screen::Depth24);
  block_session session(app);
  session.write(120, 77, "Zebra");
  fx_qv_window* w = session.open(1, 0, 1000, 3);
  qv_switcher* s = w->switcher();
  ASSERT_TRUE(s->searchSettings().ignoreCase);
  EXPECT_EQ(searchThroughTheDialog(app, s, "zebra"), 1);
  EXPECT_EQ(s->cursor().sector, 120u);
  EXPECT_EQ(s->cursor().offset, 77u);
  EXPECT_TRUE(s->view()->hasBlock());
}

// Search again from the last byte of a modified sector to a hit in the
// next one: leaving the modified sector asks about it.
TEST(BlockCommands, SearchAgainAsksAboutTheSectorItLeaves) {
  GUI_APP(app, Screen::Depth24);
  block_session session(app);
  session.write(96, 0, "Needle");
  scripted_prompt prompt;
  prompt.answers = {SAVE_ANSWER_DISCARD};
  fx_qv_window* w = session.open(1, 0, 1000, 95, 511);
  qv_switcher* s = w->switcher();
  ASSERT_TRUE(s->view()->bufferOfCursor()->setByte(s->cursor(), 511, 0x33, true));
  search_params& search = s->searchSettings();
  std::memcpy(search.setPatternBuffer(6), "Needle", 6);
  search.ignoreCase = false;
  s->handle(w, FXSEL(FX::SEL_COMMAND, S::ID_SEARCH_AGAIN), nullptr);
  EXPECT_EQ(s->cursor().sector, 96u);
  EXPECT_EQ(s->cursor().offset, 0u);
  EXPECT_EQ(prompt.asked, std::vector<uint32_t>{95});
  EXPECT_FALSE(qv_bufferAt(s->disk(), 95) && qv_bufferAt(s->disk(), 95)->isModified());
  EXPECT_TRUE(s->history().empty()) << "the search started in the sector of its hit";
}

namespace {

// Sends Exit to a dispatcher once the event loop runs; gives the loop up
// (99) after some seconds.
class exit_sender : public FX::FXObject {
  FXDECLARE(exit_sender)
 public:
  enum { ID_EXIT = 1, ID_GIVE_UP };
  exit_sender() = default;
  exit_sender(FX::FXApp* app, qv_switcher* s) : app_(app), s_(s) {
    app->addTimeout(this, ID_EXIT, 20);
    app->addTimeout(this, ID_GIVE_UP, 5000);
  }
  ~exit_sender() override {
    if (!app_) return;
    app_->removeTimeout(this, ID_EXIT);
    app_->removeTimeout(this, ID_GIVE_UP);
  }
  long onExit(FX::FXObject*, FX::FXSelector, void*) {
    command(s_, S::ID_EXIT);
    // Windows still open: the loop ends here.
    if (qv_mainWindowCount() > 0) app_->stop(98);
    return 1;
  }
  long onGiveUp(FX::FXObject*, FX::FXSelector, void*) {
    app_->stop(99);
    return 1;
  }

 private:
  FX::FXApp* app_ = nullptr;
  qv_switcher* s_ = nullptr;
};

FXDEFMAP(exit_sender) exit_senderMap[] = {
    FXMAPFUNC(FX::SEL_TIMEOUT, exit_sender::ID_EXIT, exit_sender::onExit),
    FXMAPFUNC(FX::SEL_TIMEOUT, exit_sender::ID_GIVE_UP, exit_sender::onGiveUp),
};
FXIMPLEMENT(exit_sender, FX::FXObject, exit_senderMap, ARRAYNUMBER(exit_senderMap))

FXint runExit(FX::FXApp* app, qv_switcher* s) {
  exit_sender sender(app, s);
  return app->run();
}

}  // namespace

// Edits in two windows: one question about both. Cancel changes nothing
// (the count of shown open dialogs neither); No keeps the disk as it was
// and closes every window, which ends the program.
TEST(BlockCommands, ExitWithEditsInTwoWindowsAsksOnce) {
  GUI_APP(app, Screen::Depth24);
  block_session session(app);
  scripted_prompt prompt;
  fx_qv_window* first = session.open(1, 0, 16384, 100);
  fx_qv_window* second = session.open(1, 0, 16384, 200);
  ASSERT_TRUE(first->switcher()->view()->bufferOfCursor()->setByte(first->switcher()->cursor(), 0, 0x11, true));
  ASSERT_TRUE(second->switcher()->view()->bufferOfCursor()->setByte(second->switcher()->cursor(), 0, 0x22, true));
  qv_openDialogCount() = 1;

  prompt.answers = {SAVE_ANSWER_CANCEL};
  EXPECT_EQ(runExit(app, first->switcher()), 98);
  EXPECT_EQ(prompt.asked_together, (std::vector<std::vector<uint32_t>>{{100, 200}}));
  EXPECT_EQ(qv_mainWindowCount(), 2);
  EXPECT_EQ(qv_openDialogCount(), 1) << "restored";
  EXPECT_TRUE(qv_bufferAt(first->switcher()->disk(), 100)->isModified());

  prompt.answers = {SAVE_ANSWER_DISCARD};
  EXPECT_EQ(runExit(app, first->switcher()), 0) << "the last window ended the program";
  session.forget(first);
  session.forget(second);
  EXPECT_EQ(prompt.asked_together.size(), 2u) << "asked once more, and only once";
  EXPECT_EQ(qv_mainWindowCount(), 0);
  EXPECT_TRUE(qv_liveViews().empty());
  EXPECT_EQ(session.sector(100), std::string(SS, '\0'));
  EXPECT_EQ(session.sector(200), std::string(SS, '\0'));
}

// A view whose window will not close ends the loop over the windows
// instead of running it for ever: Exit comes back, and the count of shown
// open dialogs is given back while windows stay open.
TEST(BlockCommands, ExitEndsWhenAWindowWillNotClose) {
  GUI_APP(app, Screen::Depth24);
  block_session session(app);
  image_drives none({"stub.img"}, 64 * SS);
  fake_host host;
  // First on the list of views, with no window to close.
  std::unique_ptr<fake_view> stubborn(new fake_view(host, none.disk(1), 0, 64));
  stubborn->show();
  fx_qv_window* w = session.open(1, 0, 16384, 100);
  qv_openDialogCount() = 1;
  EXPECT_EQ(runExit(app, w->switcher()), 98);
  EXPECT_EQ(qv_mainWindowCount(), 1);
  EXPECT_EQ(qv_openDialogCount(), 1);
}

namespace {

// A search through 1 GiB of sectors without a hit: the progress dialog
// shows the sectors left, and Cancel stops the search where it was.
TEST_P(BlockCommands, ASearchOfManySectorsShowsItsProgressAndCancelStopsIt) {
  GUI_APP(app, GetParam());
  block_session session(app, 1024);
  fx_qv_window* w = session.open(1, 0, 2097152, 0);
  qv_switcher* s = w->switcher();
  window_probes::searchFor(s, "absent pattern", false);
  std::string text;
  bool blocking = false;
  progress_user user(app, [&](qv_progress* progress) {
    text = u8(progress->getText());
    blocking = FXZApp::of(app)->isInputBlocked(w);
    screenshot(app, std::string("search-progress-") + testgui::depthBits(GetParam()));
    progress->handle(progress->getCancelButton(), FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr);
    return true;
  });
  s->handle(w, FXSEL(FX::SEL_COMMAND, S::ID_SEARCH_AGAIN), nullptr);
  EXPECT_EQ(user.seen, 1);
  EXPECT_TRUE(blocking) << "the main window takes no input meanwhile";
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9,]+ sectors left"))) << text;
  EXPECT_LT(s->cursor().sector, 2097151u) << "stopped before the end";
  // Where the chunk being searched began: the byte after the cursor in
  // the first one.
  EXPECT_EQ(s->cursor().offset, s->cursor().sector == 0 ? 1u : 0u);
  EXPECT_EQ(qv_currentProgress(), nullptr);
}

// The program's dialogs, as the application installs them, looking at the
// screen as the server holds it when a block operation's progress begins,
// before the progress shows (a picture named `shot` is taken once it
// shows its first text); the operation is then cancelled.
class progress_onlooker : public qv_dialog_user {
 public:
  progress_onlooker(FX::FXApp* app, std::string shot) : app_(app), shot_(std::move(shot)) {}
  void beginProgress(const FXString& title, bool* cancel) override {
    seen = window_probes::screenAsItIs(app_);
    ++begun;
    qv_dialog_user::beginProgress(title, cancel);
    *cancel = true;
  }
  void showSectorsLeft(uint64_t sectorsLeft) override {
    qv_dialog_user::showSectorsLeft(sectorsLeft);
    if (!shot_.empty()) screenshot(app_, shot_);
    shot_.clear();
  }
  std::vector<unsigned long> seen;
  int begun = 0;

 private:
  FX::FXApp* app_;
  std::string shot_;
  qv_core_user_install installed_{this};
};

// Where a dialog stands on the screen.
FX::FXRectangle placeOf(FX::FXWindow* dialog) {
  return FX::FXRectangle(FXshort(dialog->getX()), FXshort(dialog->getY()), FXshort(dialog->getWidth()),
                         FXshort(dialog->getHeight()));
}

// A question or a dialog answered before a long operation: the window
// under it is drawn again as soon as it goes, before the operation begins
// (which handles no event until its progress shows). Where each dialog of
// the command stood, the screen shows at the progress's beginning what it
// showed before the command: after the fill's value and its question,
// after the block-file dialog of a write to a new file, and after the
// search dialog.
TEST_P(BlockCommands, TheWindowIsDrawnAgainWhereAnAnsweredDialogStoodBeforeTheOperationBegins) {
  GUI_APP(app, GetParam());
  const std::string depth = testgui::depthBits(GetParam());
  block_session session(app, 64);
  fx_qv_window* w = session.open(1, 0, 131072, 100);
  qv_switcher* s = w->switcher();
  std::vector<FX::FXRectangle> stood;
  auto accept = [&](FX::FXWindow* d) {
    stood.push_back(placeOf(d));
    d->handle(d, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_ACCEPT), nullptr);
  };
  struct command_case {
    const char* name;
    std::function<void()> run;
    bool edit = false;  // a byte of the block's last sector typed first
  };
  // The fill's value, its question, and the save prompt when a sector of
  // the block holds edits.
  auto fill = [&](bool edited) {
    modal_user value(app, a<qv_fill_dlg>(), [&](FX::FXWindow* d) {
      typeInto(static_cast<qv_fill_dlg*>(d)->valueField(), "0");
      accept(d);
    });
    modal_user question(app, a<FXZMessageBox>(), [&](FX::FXWindow* d) {
      stood.push_back(placeOf(d));
      if (!edited) screenshot(app, "fill-question-" + depth);
      d->handle(d, FXSEL(FX::SEL_COMMAND, FXZMessageBox::commandOf(MSGBOX_YES)), nullptr);
    });
    modal_user prompt(app, a<qv_save_dlg>(), [&](FX::FXWindow* d) {
      stood.push_back(placeOf(d));
      d->handle(d, FXSEL(FX::SEL_COMMAND, qv_save_dlg::ID_NO), nullptr);
    });
    command(s, S::ID_FILL);
    EXPECT_EQ(question.seen, 1);
    EXPECT_EQ(prompt.seen, edited ? 1 : 0);
  };
  const std::vector<command_case> cases = {
      {"fill", [&] { fill(false); }},
      {"fill-over-an-edit", [&] { fill(true); }, true},
      {"write-to-file",
       [&] {
         modal_user file(app, a<fx_file_dlg>(), [&](FX::FXWindow* d) {
           typeInto(static_cast<fx_file_dlg*>(d)->fileNameField(), session.file("block.bin").c_str());
           accept(d);
         });
         command(s, S::ID_WRITE_TO_FILE);
         EXPECT_EQ(file.seen, 1);
       }},
      {"search",
       [&] {
         modal_user search(app, a<qv_search_dlg>(), [&](FX::FXWindow* d) {
           typeInto(static_cast<qv_search_dlg*>(d)->textField(), "absent pattern");
           accept(d);
         });
         command(s, S::ID_SEARCH);
         EXPECT_EQ(search.seen, 1);
       }},
  };
  for (const command_case& c : cases) {
    SCOPED_TRACE(c.name);
    markBlock(s, 100, 0, 120000, SS - 1);
    if (c.edit) {
      ASSERT_TRUE(s->view()->bufferOfCursor()->setByte(s->cursor(), SS - 1, 0x5A, false));
      s->view()->redraw();
    }
    testgui::settle(app);
    const std::vector<unsigned long> before = window_probes::screenAsItIs(app);
    stood.clear();
    progress_onlooker onlooker(app, std::string(c.name) + "-progress-begins-" + depth);
    c.run();
    ASSERT_EQ(onlooker.begun, 1);
    ASSERT_FALSE(stood.empty());
    for (const FX::FXRectangle& r : stood)
      EXPECT_EQ(window_probes::differingPixels(app, before, onlooker.seen, r), 0)
          << "where a dialog of " << r.w << "x" << r.h << " stood at " << r.x << "," << r.y;
  }
}

GUI_ON_EACH_SCREEN(BlockCommands);

}  // namespace

// --- a window closed by the window manager while an operation runs ---

namespace {

enum class running_operation { search, fill };
enum class closed_window { main, progress, other_main, dialog_of_main };

struct close_case {
  const char* name;
  running_operation operation;
  closed_window closed;
};

class CloseWhileAnOperationRuns : public ::testing::TestWithParam<close_case> {};

}  // namespace

// The close box of the window the operation runs for, and the progress
// dialog's, count as the operation's Cancel: it stops where it was, and
// nothing after that is written. The close box of any other window of the
// program (another main window, a dialog of the running window) waits: the
// operation runs to its end, a fill writes every sector of its block. Every
// window is still there afterwards, its close box working again.
TEST_P(CloseWhileAnOperationRuns, OnlyTheRunningWindowOrItsProgressEndsIt) {
  GUI_APP(app, Screen::Depth24);
  const close_case& c = GetParam();
  constexpr uint32_t mib = 16;
  constexpr uint32_t sectors = mib * 2048;
  block_session session(app, mib);
  fx_qv_window* w = nullptr;
  fx_qv_window* other = nullptr;
  std::unique_ptr<FXZDialog> dialog;
  // The close request comes at the first step and is handled by the events
  // that step lets run.
  acting_progress progress(1, [&] {
    switch (c.closed) {
      case closed_window::main: testgui::requestClose(w); break;
      case closed_window::progress: testgui::requestClose(qv_currentProgress()); break;
      case closed_window::other_main: testgui::requestClose(other); break;
      case closed_window::dialog_of_main: testgui::requestClose(dialog.get()); break;
    }
  });
  w = session.open(1, 0, sectors, 1);
  if (c.closed == closed_window::other_main) other = session.open(1, 0, sectors, 7);
  if (c.closed == closed_window::dialog_of_main) {
    dialog = std::make_unique<FXZDialog>(w, "dialog", FX::DECOR_ALL, 40, 40, 160, 80);
    dialog->create();
    dialog->show(FX::PLACEMENT_OWNER);
    testgui::pump(app);
  }
  activateWindow(w);
  qv_switcher* s = w->switcher();
  const int windows = qv_mainWindowCount();
  if (c.operation == running_operation::search) {
    window_probes::searchFor(s, "absent pattern", false);
    command(s, S::ID_SEARCH_AGAIN);
  } else {
    markBlock(s, 1, 0, sectors - 1, SS - 1);
    EXPECT_EQ(fillThroughTheDialog(app, s, "0xAB", {MSGBOX_YES}), std::vector<std::string>{cannot_undo});
  }
  testgui::pump(app);
  ASSERT_EQ(progress.acted, 1);
  EXPECT_EQ(qv_currentProgress(), nullptr);
  EXPECT_EQ(qv_mainWindowCount(), windows);
  EXPECT_TRUE(w->shown());
  if (other) {
    EXPECT_TRUE(other->shown());
  }
  if (dialog) {
    EXPECT_TRUE(dialog->shown());
  }
  EXPECT_FALSE(FXZApp::of(app)->isInputBlocked(w));
  const bool cancels = c.closed == closed_window::main || c.closed == closed_window::progress;
  if (c.operation == running_operation::search) {
    if (cancels) {
      EXPECT_LT(s->cursor().sector, sectors - 1) << "stopped before the end";
    } else {
      EXPECT_EQ(s->cursor().sector, sectors - 1) << "searched to the end";
      EXPECT_EQ(s->cursor().offset, SS - 1);
    }
  } else if (cancels) {
    EXPECT_EQ(session.sector(1), std::string(SS, '\xAB')) << "filled from the block's start";
    EXPECT_EQ(session.sector(sectors - 1), std::string(SS, '\0')) << "and stopped before its end";
  } else {
    EXPECT_TRUE(dd_read(session.path(1), SS, 1, sectors - 1) == std::string(uint64_t(sectors - 1) * SS, '\xAB'))
        << "every sector of the block filled";
  }

  if (dialog) {
    testgui::requestClose(dialog.get());
    testgui::pump(app);
    EXPECT_FALSE(dialog->shown()) << "closed once nothing runs";
  }
  if (other) {
    testgui::requestClose(other);
    testgui::pump(app);
    EXPECT_EQ(qv_mainWindowCount(), windows - 1) << "closed once nothing runs";
    session.forget(other);
  }
  testgui::requestClose(w);
  testgui::pump(app);
  EXPECT_EQ(qv_mainWindowCount(), windows - (other ? 2 : 1)) << "closed once nothing runs";
  session.forget(w);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CloseWhileAnOperationRuns,
    ::testing::Values(close_case{"SearchMainWindow", running_operation::search, closed_window::main},
                      close_case{"SearchProgressDialog", running_operation::search, closed_window::progress},
                      close_case{"SearchOtherMainWindow", running_operation::search, closed_window::other_main},
                      close_case{"FillMainWindow", running_operation::fill, closed_window::main},
                      close_case{"FillProgressDialog", running_operation::fill, closed_window::progress},
                      close_case{"FillOtherMainWindow", running_operation::fill, closed_window::other_main},
                      close_case{"FillDialogOfTheMainWindow", running_operation::fill, closed_window::dialog_of_main}),
    [](const ::testing::TestParamInfo<close_case>& info) { return info.param.name; });
