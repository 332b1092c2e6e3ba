// Programs of the system started as a user starts them, watched from the
// outside as another client of the same X server: their top-level windows
// by title, their mapping, their stacking, closing them as a close box
// does, their exit codes and their resident memory.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

typedef struct _XDisplay Display;

namespace testgui {

// A program started with argv and the current environment changed by
// `env` (a value of nullopt removes the variable); standard output and
// error go to `log` (empty: /dev/null).  Ended with SIGKILL when it still
// runs as the object goes.
class child_program {
 public:
  using environment = std::map<std::string, std::optional<std::string>>;
  child_program(const std::vector<std::string>& argv, const environment& env, const std::string& log = {});
  ~child_program();
  child_program(const child_program&) = delete;
  child_program& operator=(const child_program&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The exit code (128 + signal when killed), or -1 when it did not end
  // within `limit`.
  int waitForExit(std::chrono::milliseconds limit);
  // Its resident memory in KiB (VmRSS), 0 when it cannot be read.
  long residentKib() const;

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int code_ = -1;
};

// LSAN_OPTIONS for a program whose standard error a test reads: the
// test's own, without the note of the suppressions used that the leak
// checker of a sanitizer build writes at exit, which is none of the
// program's output (a leak it finds is still reported).  Nullopt when the
// test has none.
std::optional<std::string> leakCheckOptionsForChild();

struct top_window {
  unsigned long id = 0;
  std::string title;  // UTF-8, from _NET_WM_NAME or WM_NAME
  bool mapped = false;
};

// The root window's children, bottom of the stack first.
std::vector<top_window> topWindows(Display* display);
// Waits for a mapped top-level window that `match` accepts; its id, or 0
// when none came within `limit`.
unsigned long waitForWindow(Display* display, const std::function<bool(const top_window&)>& match,
                            std::chrono::milliseconds limit);
// The same for a title that ends with `suffix`.
unsigned long waitForTitle(Display* display, const std::string& suffix, std::chrono::milliseconds limit);
// Asks the window to close, as a window manager's close box does
// (WM_DELETE_WINDOW).
void closeWindow(Display* display, unsigned long window);
// Its position among the root's children (higher is nearer the top), -1
// when it is not one of them.
int stackIndex(Display* display, unsigned long window);

// Watches the server for top-level windows being mapped: arm() before
// starting a program, then waitForMap() gives the time of the first map
// of a window that `match` accepts (taken when the server's notice
// arrives).
class map_watch {
 public:
  explicit map_watch(Display* display);
  ~map_watch();
  std::optional<std::chrono::steady_clock::time_point> waitForMap(const std::function<bool(const top_window&)>& match,
                                                                  std::chrono::milliseconds limit);

 private:
  Display* display_;
};

}  // namespace testgui
