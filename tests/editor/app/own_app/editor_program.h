// The editor's application class as the one toolkit application of this
// test program, on the GUI test harness's server, started over one image
// drive (sfdisk and mkfs.fat made it) with settings and the single-instance
// lock in folders of the process's own: QV_APP starts a test with it and
// with the editor started.
//
// loop_script plays the user while the event loop or a modal loop runs: a
// timeout calls the test's action; another, counted from the action, ends
// the loop with `guardCode` when nothing else did.
#pragma once

#include "editor/app/qv_app.h"
#include "platform/support/gui_harness.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <fx.h>

class fx_qv_window;
class FXZBrowser;
class FXZBrowserItem;

namespace qvtest {

// The drive's layout: two FAT partitions, an extended one with a logical
// partition, and free space after it.
constexpr uint32_t disk_sectors = 163840;  // 80 MiB
constexpr uint32_t logical_start = 108544, logical_count = 16384;
constexpr uint32_t fat32_start = 34816, fat32_count = 71680;

qv_app* makeApplication();
qv_app* app();
// The image file of the drive.
const std::string& imagePath();
// The settings the program reads and writes (the application's group).
FX::FXSettings& settings();

// The engine's id of the drive.
uint32_t diskId();

// The editor's encodings and collator, once per process.
void startEditor(qv_app* app);

// The program's engine started again, as the program starts it, over the
// drives `disks` lists (FRIMLOK_DISKS form) for the object's life; then
// again over the test drive.
class engine_over_drives {
 public:
  explicit engine_over_drives(const std::string& disks);
  ~engine_over_drives();
  engine_over_drives(const engine_over_drives&) = delete;
  engine_over_drives& operator=(const engine_over_drives&) = delete;
};

// The main windows that exist, in the root window's order.
std::vector<fx_qv_window*> mainWindows(FX::FXApp* app);
// The top-level window's title in UTF-8.
std::string title(FX::FXTopWindow* window);
// The product's name as titles show it.
std::string product();

// The first child of `parent` (null: the computer's disks) whose kind is
// `kind`; null when there is none.  The caller deletes it.
FXZBrowserItem* findItem(FXZBrowser* browser, FXZBrowserItem* parent, int kind);

class loop_script : public FX::FXObject {
  FXDECLARE(loop_script)
 public:
  enum { ID_ACT = 1, ID_GUARD };
  // Arms the action after `delay`, and the guard `limit` after the action.
  loop_script(FX::FXApp* app, std::function<void()> act, FXint guardCode,
              std::chrono::milliseconds delay = std::chrono::milliseconds(50),
              std::chrono::milliseconds limit = std::chrono::seconds(10));
  ~loop_script() override;

  long onAct(FX::FXObject*, FX::FXSelector, void*);
  long onGuard(FX::FXObject*, FX::FXSelector, void*);

  bool acted = false;
  bool guarded = false;

 protected:
  loop_script() = default;

 private:
  FX::FXApp* app_ = nullptr;
  std::function<void()> act_;
  FXint guardCode_ = 0;
  std::chrono::milliseconds limit_{0};
};

}  // namespace qvtest

#define QV_APP_ON(var, screen)                             \
  GUI_APP_MADE_BY(var, screen, ::qvtest::makeApplication); \
  ::qvtest::startEditor(var)
#define QV_APP(var) QV_APP_ON(var, ::testgui::Screen::Depth24)
