#include "own_app.h"

#include "platform/app/registry_files.h"
#include "platform/support/settings_roots.h"
#include "platform/support/test_app.h"

#include <fx.h>
#include <FXPNGImage.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ownapp {

const char* const userSection = "OWNTEST";
const char* const userEntry = "Greeting";
const char* const userValue = "hello from the user root";

namespace {

struct Environment {
  settings_roots* roots = nullptr;  // kept until the process ends
  std::string runtime;
  std::string key;
};

Environment& environment() {
  static Environment env = [] {
    Environment e;
    e.roots = new settings_roots;
    e.runtime = e.roots->base + "/runtime";
    fs::create_directories(e.runtime);
    fs::permissions(e.runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", e.runtime.c_str(), 1);
    ::setenv("HOME", e.roots->base.c_str(), 1);
    e.key = "OWNAPPTEST" + std::to_string(::getpid());
    // The application's own group, read when the application starts.
    std::string file;
    if (registry_key_file("Software\\OwnAppVendor\\OwnAppTest", file))
      settings_roots::write_file(e.roots->user + "/" + file,
                                 std::string("[") + userSection + "]\n" + userEntry + "=" + userValue + "\n");
    return e;
  }();
  return env;
}

}  // namespace

const std::string& runtimeFolder() { return environment().runtime; }
const std::string& machineRoot() { return environment().roots->machine; }
const std::string& userRoot() { return environment().roots->user; }

OwnTestApp* app() {
  static OwnTestApp* application = []() -> OwnTestApp* {
    Environment& env = environment();
    if (!startTestDisplay()) return nullptr;
    auto* a = new OwnTestApp(env.key.c_str());
    static int argc = 1;
    static char name[] = "platform_app_tests";
    static char* argv[] = {name, nullptr};
    a->init(argc, argv);
    if (!a->getDisplay()) return nullptr;
    a->create();
    return a;
  }();
  return application;
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  FX::FXApp* a = app();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!a->runOneEvent(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void pump() {
  FX::FXApp* a = app();
  a->flush(true);
  for (int round = 0; round < 20; ++round) {
    bool any = false;
    while (a->peekEvent()) {
      a->runOneEvent(false);
      any = true;
    }
    a->repaint();
    a->flush(true);
    if (!any) break;
  }
}

std::vector<unsigned char> makePng(FXint width, FXint height, FX::FXColor colour) {
  std::vector<FX::FXColor> pixels(static_cast<std::size_t>(width) * height, colour);
  FX::FXMemoryStream stream;
  stream.open(FX::FXStreamSave, nullptr);
  FX::fxsavePNG(stream, pixels.data(), width, height);
  const auto written = static_cast<std::size_t>(stream.position());
  FXuchar* buffer = nullptr;
  FXuval size = 0;
  stream.takeBuffer(buffer, size);
  stream.close();
  std::vector<unsigned char> png(buffer, buffer + written);
  FXFREE(&buffer);
  return png;
}

}  // namespace ownapp
