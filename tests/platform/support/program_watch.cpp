/*
 * Starts programs in child processes and watches them from the outside, as another client of the
 * same X server. A child_program forks, changes its own environment and output, then execs; its
 * exit code is reaped by polling and cached, and its memory is read from /proc while it runs. The
 * window functions list the root's children with titles, under an error handler that ignores
 * windows that vanish mid-query. map_watch selects substructure events on the root when it is
 * built, so MapNotify events queue on the connection until waitForMap drains them.
 */
#include "program_watch.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testgui {

// An empty argv or a failed fork leaves pid_ at -1, so started() is false. The environment and
// output changes run only in the child, which leaves the test process as it was.
child_program::child_program(const std::vector<std::string>& argv, const environment& env, const std::string& log) {
  if (argv.empty()) return;
  pid_ = ::fork();
  if (pid_ != 0) return;
  for (const auto& [name, value] : env) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  // The log is truncated on each start. If it cannot be opened, the child keeps the test's own
  // standard output and error.
  const int out = ::open(log.empty() ? "/dev/null" : log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::close(out);
  }
  std::vector<char*> args;
  // execv takes char* const*. The strings stay alive in argv until the exec. args[0] is used as a
  // path, with no PATH search.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

// Once ended_ is set the child has been reaped, so its pid is not signalled again. The blocking
// waitpid collects the killed child.
child_program::~child_program() {
  if (pid_ <= 0 || ended_) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

// Polls every 10 ms, checking at least once even when limit is 0. The code is cached because the
// process can be reaped only once. Example: exit(3) gives 3, and a SIGKILL (9) gives 137.
int child_program::waitForExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  if (ended_) return code_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return code_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

long child_program::residentKib() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

std::optional<std::string> leakCheckOptionsForChild() {
  const char* options = std::getenv("LSAN_OPTIONS");
  if (!options) return std::nullopt;
  // "detect_leaks=1" becomes "detect_leaks=1:print_suppressions=0". An empty value gets no leading
  // colon.
  return std::string(options) + (*options ? ":" : "") + "print_suppressions=0";
}

namespace {

std::string titleOf(Display* display, Window w) {
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // Asks for up to 1024 32-bit units of the UTF-8 name. count is in 8-bit items, so it is the byte
  // length. When no data comes back, it falls back to WM_NAME, and the title is empty when that is
  // missing too.
  if (XGetWindowProperty(display, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// Ignores the errors of windows that went while they were looked at.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::vector<top_window> topWindows(Display* display) {
  std::vector<top_window> found;
  // Syncing before installing ignoreErrors sends earlier errors to the previous handler. The sync
  // at 207 makes this query's errors arrive while ignoreErrors is still installed.
  XSync(display, False);
  auto* previous = XSetErrorHandler(ignoreErrors);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      top_window w;
      w.id = children[i];
      XWindowAttributes attributes;
      // A window that went after XQueryTree fails here and is left out.
      if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
      w.mapped = attributes.map_state == IsViewable;
      w.title = titleOf(display, children[i]);
      found.push_back(w);
    }
    if (children) XFree(children);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return found;
}

unsigned long waitForWindow(Display* display, const std::function<bool(const top_window&)>& match,
                            std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (const top_window& w : topWindows(display))
      if (w.mapped && match(w)) return w.id;
    // The limit is checked after a scan, so one scan always happens. 0 is never a window id, so it
    // can mean "none".
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

unsigned long waitForTitle(Display* display, const std::string& suffix, std::chrono::milliseconds limit) {
  return waitForWindow(
      display,
      [&](const top_window& w) {
        // The size test comes first, because the offset would otherwise underflow and compare
        // would throw. An empty suffix accepts any mapped window.
        return w.title.size() >= suffix.size() &&
               w.title.compare(w.title.size() - suffix.size(), suffix.size(), suffix) == 0;
      },
      limit);
}

void closeWindow(Display* display, unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // The ICCCM delete request goes only to the window's own client. The flush sends it now, since
  // no reply follows. This does not wait for the window to close.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// Windows whose attributes could not be read are not counted, and each call queries the server
// again.
int stackIndex(Display* display, unsigned long window) {
  const std::vector<top_window> windows = topWindows(display);
  for (size_t i = 0; i < windows.size(); ++i)
    if (windows[i].id == window) return static_cast<int>(i);
  return -1;
}

map_watch::map_watch(Display* display) : display_(display) {
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  // Discarding the queued events means waitForMap sees only maps that happen after the watch
  // exists.
  XSync(display_, True);
}

// Clearing the mask and the queue keeps leftover MapNotify events away from later users of the
// display.
map_watch::~map_watch() {
  XSelectInput(display_, DefaultRootWindow(display_), NoEventMask);
  XSync(display_, True);
}

std::optional<std::chrono::steady_clock::time_point> map_watch::waitForMap(
    const std::function<bool(const top_window&)>& match, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto* previous = XSetErrorHandler(ignoreErrors);
  std::optional<std::chrono::steady_clock::time_point> mapped;
  while (!mapped) {
    while (!mapped && XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      // Other substructure events are dropped. The time is taken when the event is read, because
      // MapNotify carries no timestamp, and the title is read under ignoreErrors because the
      // window may already be gone.
      if (event.type != MapNotify) continue;
      const auto at = std::chrono::steady_clock::now();
      top_window w;
      w.id = event.xmap.window;
      w.mapped = true;
      w.title = titleOf(display_, event.xmap.window);
      if (match(w)) mapped = at;
    }
    if (mapped) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // Sleeps until the connection has data or the time left runs out, then drains again. A
    // deadline already passed ends the wait with nullopt.
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
  XSetErrorHandler(previous);
  return mapped;
}

}  // namespace testgui
