// A child process that ends while a walk of /proc looks at it: when the walk
// opens the child's file /proc/<pid>/NAME (through read_proc_file), the
// hook kills and reaps the child there, between the open and the first
// read, so that the read fails as the kernel fails it for a process that is
// gone (ESRCH). Without a file name the child stays until the object goes.
// One object at a time sets the hook. Header-only: every layer's tests use
// it.
#pragma once

#include "common/proc_files.h"

#include <csignal>
#include <dirent.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class process_ending_mid_read {
 public:
  // file: the name under /proc/<pid>/ whose open ends the child. folder,
  // when given, becomes the child's current folder.
  explicit process_ending_mid_read(const std::string& file, const std::string& folder = {}) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(1);
      for (;;) ::pause();
    }
    if (pid_ < 0 || file.empty()) return;
    path_ = "/proc/" + std::to_string(pid_) + "/" + file;
    current() = this;
    proc_file_opened_hook() = [](const std::string& path) {
      if (current() && path == current()->path_) current()->end();
    };
  }
  ~process_ending_mid_read() {
    if (current() == this) {
      proc_file_opened_hook() = nullptr;
      current() = nullptr;
    }
    end();
  }
  process_ending_mid_read(const process_ending_mid_read&) = delete;
  process_ending_mid_read& operator=(const process_ending_mid_read&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The walk opened the file, and the child ended there.
  bool ended_mid_read() const { return ended_mid_read_; }

  // Once the child's folder is there with its current folder set, so that
  // a walk finds it as it is meant to.
  bool ready(const std::string& folder = {}) const {
    const std::string cwd = "/proc/" + std::to_string(pid_) + "/cwd";
    for (int tries = 0; tries < 10000; ++tries) {
      char target[4096];
      const ssize_t n = ::readlink(cwd.c_str(), target, sizeof target);
      if (n > 0 && (folder.empty() || std::string(target, std::size_t(n)) == folder)) return true;
      ::usleep(1000);
    }
    return false;
  }

 private:
  static process_ending_mid_read*& current() {
    static process_ending_mid_read* object = nullptr;
    return object;
  }
  void end() {
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    reaped_ = true;
    ended_mid_read_ = current() == this;
  }

  pid_t pid_ = -1;
  std::string path_;
  bool reaped_ = false;
  bool ended_mid_read_ = false;
};

// The descriptors this process has open.
inline int open_descriptor_count() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.') ++count;
    ::closedir(dir);
    --count;  // the walk's own
  }
  return count;
}
