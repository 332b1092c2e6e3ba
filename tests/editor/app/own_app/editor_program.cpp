/*
 * Builds the test program's application once per process. A static environment points HOME and
 * XDG_RUNTIME_DIR at a private settings root, makes an image drive with sfdisk and mkfs.fat, and
 * names it in FRIMLOK_DISKS, all before the application is constructed. The helpers reach the
 * engine through engine_link, restart it over other drives for a scope, list main windows and find
 * browser items. loop_script drives a running loop with two timeouts: first the action, then a
 * guard counted from the action that ends the loop with its code.
 */
#include "editor_program.h"

#include "browser/app/engine_link.h"
#include "browser/disk/FXZDaItem.h"
#include "browser/framework/FXZBrowser.h"
#include "browser/framework/FXZBrowserEnumerator.h"
#include "editor/app/fx_qv_window.h"
#include "engine/ops/engine_ids.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "platform/look/FXZApp.h"
#include "platform/support/settings_roots.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qvtest {

namespace {

struct environment {
  settings_roots* roots = nullptr;  // kept until the process ends
  tool_temp_dir* images = nullptr;
  std::string image;
};

environment& setup() {
  // The lambda runs only on the first call, as a function-local static; every later call returns
  // the same environment.
  static environment env = [] {
    environment e;
    e.roots = new settings_roots;
    const std::string runtime = e.roots->base + "/runtime";
    fs::create_directories(runtime);
    // XDG_RUNTIME_DIR must be owned by the user with mode 0700.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("HOME", e.roots->base.c_str(), 1);
    e.images = new tool_temp_dir;
    e.image = e.images->file("disk.img");
    // 163840 / 2048 gives 80. The extended partition ends at 147456, which leaves 16384 free
    // sectors before 163840.
    sfdisk_make(e.image, disk_sectors / 2048,
                "start=2048, size=32768, type=6\n"
                "start=34816, size=71680, type=c\n"
                "start=106496, size=40960, type=5\n"
                "start=108544, size=16384, type=6\n");
    // Only the first primary partition gets a file system.
    mkfs_fat_at(e.image, 2048, 32768, 16);
    ::setenv("FRIMLOK_DISKS", e.image.c_str(), 1);
    return e;
  }();
  return env;
}

}  // namespace

qv_app* makeApplication() {
  setup();
  return new qv_app();
}

qv_app* app() { return testgui::applicationAs<qv_app>(); }

const std::string& imagePath() { return setup().image; }

FX::FXSettings& settings() { return FXZApp::of(app())->settings(); }

uint32_t diskId() {
  engine_link::command(CMD_SELECT_LOCAL_COMPUTER, 0);
  engine_link::command(CMD_SELECT_DISK_AT, 1);
  // The query reads the disk that the two commands above just selected, so their order matters.
  return static_cast<uint32_t>(engine_link::query(QUERY_DISK_ID));
}

void startEditor(qv_app* app) {
  // A process may run many QV_APP tests, but the editor is started, and its stop registered, once.
  static bool started = false;
  if (started) return;
  started = true;
  qv_startEditor(app);
  // The program stops the editor when it ends; a test process ends without
  // that, and its converters would be left open.
  std::atexit([] { qv_stopEditor(); });
}

namespace {

void restartEngineOver(const std::string& disks) {
  engine_link::stop();
  ::setenv("FRIMLOK_DISKS", disks.c_str(), 1);
  app()->startEngine();
}

}  // namespace

engine_over_drives::engine_over_drives(const std::string& disks) { restartEngineOver(disks); }

// Restores the drive that setup made.
engine_over_drives::~engine_over_drives() { restartEngineOver(imagePath()); }

std::vector<fx_qv_window*> mainWindows(FX::FXApp* app) {
  std::vector<fx_qv_window*> found;
  for (FX::FXWindow* w = app->getRootWindow()->getFirst(); w; w = w->getNext())
    if (auto* window = dynamic_cast<fx_qv_window*>(w)) found.push_back(window);
  return found;
}

std::string title(FX::FXTopWindow* window) { return window->getTitle().text(); }

std::string product() { return "Zarvold\u00A0Kelvandrix"; }

FXZBrowserItem* findItem(FXZBrowser* browser, FXZBrowserItem* parent, int kind) {
  // A null enumerator means the item has no children. The enumerator is deleted on return, so the
  // match is cloned for the caller.
  std::unique_ptr<FXZBrowserEnumerator> children(browser->createEnumerator(parent));
  if (!children) return nullptr;
  // The enumerator has no current item until the first next().
  for (children->next(); children->hasCurrent(); children->next())
    if (children->current()->getKind() == kind) return children->current()->clone();
  return nullptr;
}

FXDEFMAP(loop_script) loop_scriptMap[] = {
    FXMAPFUNC(FX::SEL_TIMEOUT, loop_script::ID_ACT, loop_script::onAct),
    FXMAPFUNC(FX::SEL_TIMEOUT, loop_script::ID_GUARD, loop_script::onGuard),
};

FXIMPLEMENT(loop_script, FX::FXObject, loop_scriptMap, ARRAYNUMBER(loop_scriptMap))

loop_script::loop_script(FX::FXApp* app, std::function<void()> act, FXint guardCode, std::chrono::milliseconds delay,
                         std::chrono::milliseconds limit)
    : app_(app), act_(std::move(act)), guardCode_(guardCode) {
  // Only the action is armed here; onAct arms the guard, so the limit counts from the action.
  app_->addTimeout(this, ID_ACT, FXuint(delay.count()));
  limit_ = limit;
}

loop_script::~loop_script() {
  // Removes both timeouts so that a pending one cannot reach a destroyed script.
  app_->removeTimeout(this, ID_ACT);
  app_->removeTimeout(this, ID_GUARD);
}

long loop_script::onAct(FX::FXObject*, FX::FXSelector, void*) {
  acted = true;
  if (act_) act_();
  // What the action set going has its time from now, however late a busy
  // machine ran it.
  app_->addTimeout(this, ID_GUARD, FXuint(limit_.count()));
  return 1;
}

long loop_script::onGuard(FX::FXObject*, FX::FXSelector, void*) {
  guarded = true;
  // Ends the innermost loop, a modal one or the main one.
  if (app_->getModalWindow())
    app_->stopModal(app_->getModalWindow(), guardCode_);
  else
    app_->exit(guardCode_);
  return 1;
}

}  // namespace qvtest
