/*
 * Gives each settings test its own pair of config roots. The constructor saves XDG_CONFIG_DIRS and
 * XDG_CONFIG_HOME, makes a unique temporary folder, and points the two variables at folders inside
 * it. The destructor restores the saved values, keeping the difference between unset and empty,
 * and removes the folder. The static helpers read and write files under those roots.
 */
#include "platform/support/settings_roots.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace {

std::optional<std::string> get_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

void restore_env(const char* name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

}  // namespace

// The values are saved before anything changes, so a throw below leaves the environment untouched.
settings_roots::settings_roots() : saved_dirs(get_env("XDG_CONFIG_DIRS")), saved_home(get_env("XDG_CONFIG_HOME")) {
  std::string pattern = (std::filesystem::temp_directory_path() / "qv-settings-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string itself.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  base = pattern;
  machine = base + "/machine";
  user = base + "/user";
  // Only the machine root is created. The user root exists only if something writes into it.
  std::filesystem::create_directories(machine);
  ::setenv("XDG_CONFIG_DIRS", machine.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", user.c_str(), 1);
}

settings_roots::~settings_roots() {
  restore_env("XDG_CONFIG_DIRS", saved_dirs);
  restore_env("XDG_CONFIG_HOME", saved_home);
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(base, ignored);
}

void settings_roots::write_file(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> settings_roots::read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives nullopt, while an empty one gives an empty string.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
