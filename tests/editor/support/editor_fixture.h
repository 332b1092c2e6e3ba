// Image drives and stand-ins for the editor's windows, so that the sector
// cache and the view rules run without a display.
//
// fake_host plays a command dispatcher (status line, selection), fake_view a
// view of one window (it records what it was asked to redraw), and
// scripted_prompt the user at the save prompt.
#pragma once

#include "editor/core/buffer_list.h"
#include "editor/core/disk_position.h"
#include "editor/core/sector_buffer.h"
#include "editor/core/sector_view.h"
#include "editor/support/stand_in_user.h"
#include "engine/local/disk_w.h"
#include "engine/support/image_files.h"
#include "engine/support/tool_run.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Image files in a fresh folder and the drives the disk-access layer makes of
// them (FRIMLOK_DISKS set for the object's lifetime). Each entry is a file
// name in the folder, optionally followed by "?options".
class image_drives {
 public:
  // Makes each named file of bytes random bytes, lets prepare change the
  // files (given the folder), then starts the drives.
  image_drives(const std::vector<std::string>& entries, uint64_t bytes,
               const std::function<void(const tool_temp_dir&)>& prepare = {});
  ~image_drives();

  disk_w* disk(uint32_t n) const { return drives_->disk(n); }
  uint32_t count() const { return drives_->count(); }
  std::string path(const std::string& name) const { return dir_.file(name); }
  // One sector of a file as dd reads it.
  std::string sector(const std::string& name, uint32_t size, uint64_t n) const {
    return dd_read(path(name), size, n, 1);
  }

 private:
  tool_temp_dir dir_;
  std::unique_ptr<local_drives> drives_;
};

std::string bytes_of(const uint8_t* p, size_t n);

// The cursor a dispatcher would own, at (sector, offset) of disk.
disk_position at(stddisk* disk, uint32_t sector, uint32_t offset, uint8_t pane = PANE_HEX,
                 uint8_t nibble = NIBBLE_HIGH);

class fake_host : public sector_view_host {
 public:
  void updateStatus() override {
    ++status_updates;
    shown_sector = cursor.sector;
  }
  void updatePosition() override {
    ++position_updates;
    shown_offset = cursor.offset;
  }
  int viewIndex() const override { return view_index; }
  void acquireBlockSelection() override { owner = this; }
  void releaseBlockSelection() override {
    if (owner == this) owner = nullptr;
  }
  bool selectionOwned() const override { return owner != nullptr; }
  void releaseOwnedSelection() override { owner = nullptr; }
  UConverter* converter() const override { return code_page; }
  FX::FXObject* commandTarget() override { return command_target; }
  // Jump j is message jump_base + j.
  FXuint jumpMessage(int jump) const override { return jump_base ? jump_base + FXuint(jump) : 0; }

  disk_position cursor;
  int view_index = 0;
  UConverter* code_page = nullptr;
  FX::FXObject* command_target = nullptr;
  FXuint jump_base = 0;
  int status_updates = 0;
  int position_updates = 0;
  // What the status line and the position label showed last.
  uint32_t shown_sector = 0;
  uint32_t shown_offset = 0;
  // The window that owns the toolkit selection, across all hosts.
  static inline fake_host* owner = nullptr;
};

class fake_view : public sector_view {
 public:
  fake_view(fake_host& host, stddisk* disk, uint32_t first, uint32_t count);
  ~fake_view() override;

  void redraw() override;
  void redrawAt(const disk_position* position) override;
  int getScrollbarWidth() override { return 0; }
  void releaseGrab() override { ++grab_releases; }
  FX::FXWindow* getWindow() override { return nullptr; }
  void redrawCursor(bool current) override;
  void redrawCursorAll(bool current) override;
  void makeVisible(field_link* field) override;
  void commitEdits() override { log.push_back("commitEdits"); }
  void reloadLayout() override { log.push_back("reloadLayout"); }
  void getBlock(disk_position* out) override;

  // Joins the live view list, as the dispatcher does when it selects a view.
  void show() { qv_liveViews().append(this); }
  // Moves the cursor by a user's step and tells the view.
  void moveTo(uint32_t sector, uint32_t offset);

  int redraws = 0;
  int grab_releases = 0;
  std::vector<std::string> log;
  std::function<void()> on_make_visible;
};

// Answers the save prompt from a script; an empty script answers cancel.
class scripted_prompt : public stand_in_user {
 public:
  int askSaveSector(FX::FXWindow*, sector_buffer* buffer) override;
  // Takes its answer from the same script; the sectors asked about go to
  // asked_together, one list per question.
  int askSaveSectors(FX::FXWindow*, const std::vector<sector_buffer*>& buffers) override;
  void saveError(FX::FXWindow*, sector_buffer* buffer) override { write_errors.push_back(buffer->sector()); }

  std::deque<int> answers;
  std::vector<uint32_t> asked;  // sectors, in order
  std::vector<std::vector<uint32_t>> asked_together;
  std::vector<uint32_t> write_errors;
  std::function<void()> on_ask;
};

// Empties the editor's process-wide lists after each test.
class editor_test : public testing::Test {
 protected:
  void TearDown() override {
    qv_closeEditorLists();
    fake_host::owner = nullptr;
  }
};
