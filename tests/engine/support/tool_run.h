// Running the system's own tools (sfdisk, mkfs.*) from tests and reading what
// they print, without a shell in between.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct tool_result {
  int exit_code = -1;  // -1 when the tool could not be started or was killed
  std::string out;     // everything it wrote to standard output
  std::string err;     // and to standard error
};

// Runs argv[0] (looked up in PATH) with argv, feeding input on standard input.
tool_result run_tool(const std::vector<std::string>& argv, const std::string& input = {});

// `flock -x path` holding the file's lock, as another program holding a
// disk for writing does, from construction until release() or the object
// goes. held(): flock has the lock (false when it could not be had: it does
// not wait for a lock held already).
class flock_holder {
 public:
  explicit flock_holder(const std::string& path);
  ~flock_holder();
  flock_holder(const flock_holder&) = delete;
  flock_holder& operator=(const flock_holder&) = delete;

  bool held() const { return held_; }
  // Ends flock and waits for it: the lock is gone when this returns.
  void release();

 private:
  pid_t pid_ = -1;
  int input_ = -1;  // its command reads this until it closes
  bool held_ = false;
};

// Whether another program could take the file's write lock now (`flock -xn`).
bool file_lock_free(const std::string& path);

// A fresh directory under $TMPDIR (or /tmp), removed with its files when the
// object goes; unique per object, so tests may run in parallel.
class tool_temp_dir {
 public:
  // In TMPDIR (else /tmp), which may be a memory file system; on_disk: in
  // /var/tmp, on a disk's file system, for a test that needs what only such
  // a one does (an immutable file whose open descriptors fail their writes).
  explicit tool_temp_dir(bool on_disk = false);
  ~tool_temp_dir();
  tool_temp_dir(const tool_temp_dir&) = delete;
  tool_temp_dir& operator=(const tool_temp_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
