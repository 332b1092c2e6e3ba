/*
 * Sets up, once per process, temporary settings roots and a runtime folder, points XDG_RUNTIME_DIR
 * and HOME at them, and writes a user setting into the application's own registry file. make runs
 * that setup before building the test application, whose key is tied to the process id. The
 * accessors return the folders the setup chose. makePng encodes a one-colour image with the
 * toolkit's PNG writer.
 */
#include "own_app.h"

#include "platform/app/registry_files.h"
#include "platform/support/settings_roots.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include <fx.h>
#include <FXPNGImage.h>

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
  // The lambda runs only on the first call, so every later call sees the same folders and
  // environment.
  static Environment env = [] {
    Environment e;
    e.roots = new settings_roots;
    e.runtime = e.roots->base + "/runtime";
    fs::create_directories(e.runtime);
    // Replacing the permissions leaves the runtime folder at mode 0700, which XDG_RUNTIME_DIR
    // requires.
    fs::permissions(e.runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", e.runtime.c_str(), 1);
    ::setenv("HOME", e.roots->base.c_str(), 1);
    // The process id makes the key differ between test processes running at the same time.
    e.key = "OWNAPPTEST" + std::to_string(::getpid());
    // The application's own group, read when the application starts.
    std::string file;
    // If no file name comes back, no user setting is written.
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

OwnTestApp* make() {
  Environment& env = environment();
  return new OwnTestApp(env.key.c_str());
}

OwnTestApp* app() { return testgui::applicationAs<OwnTestApp>(); }

std::vector<unsigned char> makePng(FXint width, FXint height, FX::FXColor colour) {
  std::vector<FX::FXColor> pixels(static_cast<std::size_t>(width) * height, colour);
  FX::FXMemoryStream stream;
  stream.open(FX::FXStreamSave, nullptr);
  FX::fxsavePNG(stream, pixels.data(), width, height);
  // The position is the count of encoded bytes; only that many are copied, not the whole taken
  // buffer.
  const auto written = static_cast<std::size_t>(stream.position());
  FXuchar* buffer = nullptr;
  FXuval size = 0;
  stream.takeBuffer(buffer, size);
  stream.close();
  std::vector<unsigned char> png(buffer, buffer + written);
  // takeBuffer handed ownership of the buffer over, so it is freed here.
  FXFREE(&buffer);
  return png;
}

}  // namespace ownapp
