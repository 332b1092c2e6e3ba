// Points the settings store's two roots (the machine's folders and the
// user's config folder) at fresh temporary folders for the life of the
// object, and puts the environment back afterwards.
#pragma once

#include <optional>
#include <string>

class settings_roots {
 public:
  settings_roots();
  ~settings_roots();
  settings_roots(const settings_roots&) = delete;
  settings_roots& operator=(const settings_roots&) = delete;

  std::string base;     // holds both roots; removed at the end
  std::string machine;  // base/machine: XDG_CONFIG_DIRS
  std::string user;     // base/user: XDG_CONFIG_HOME

  // Writes a file, making the folders above it.
  static void write_file(const std::string& path, const std::string& text);
  // The file's bytes, or nothing when it cannot be read.
  static std::optional<std::string> read_file(const std::string& path);

 private:
  std::optional<std::string> saved_dirs, saved_home;
};
