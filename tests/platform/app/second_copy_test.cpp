// Two real starts of a program of the system's application class on the
// test display: the second one hands over to the first, which brings its
// window to the front, and ends with exit code 1 and one line on the
// standard error stream naming the first; a start on another display or
// screen runs as a copy of its own, to which later starts there hand over.
#include "platform/support/gui_harness.h"
#include "platform/support/program_watch.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A probe process with its standard output read line by line and its
// standard error kept in a file of its own, on the test's display or the
// one named.
class Probe {
 public:
  Probe(const std::string& home, const std::vector<std::string>& arguments, const std::string& display = {}) {
    static int started = 0;
    errorPath = home + "/probe-" + std::to_string(++started) + ".err";
    int out[2];
    if (::pipe(out) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(out[0]);
      ::dup2(out[1], 1);
      const int err = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err >= 0) ::dup2(err, 2);
      ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
      ::setenv("HOME", home.c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
      ::setenv("XDG_CONFIG_DIRS", (home + "/machine").c_str(), 1);
      if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
      if (const auto options = testgui::leakCheckOptionsForChild()) ::setenv("LSAN_OPTIONS", options->c_str(), 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(QV_SINGLE_INSTANCE_PROBE));
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(QV_SINGLE_INSTANCE_PROBE, argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    fd = out[0];
  }
  ~Probe() {
    if (pid > 0 && !ended) {
      ::kill(pid, SIGCONT);
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    if (fd >= 0) ::close(fd);
  }

  // The next line starting with `prefix`, within `limit`; false otherwise.
  bool waitForLine(const std::string& prefix, std::string& line, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
        line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        if (line.rfind(prefix, 0) == 0) return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || fd < 0) return false;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[256];
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // The exit code, or -1 when the process did not end within `limit`.
  int waitForExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

  // What it wrote on its standard error stream so far.
  std::string errors() const {
    std::ifstream in(errorPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  pid_t pid = -1;

 private:
  std::string errorPath;
  int fd = -1;
  bool ended = false;
  std::string buffer;
};

class SecondCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GUI_SERVER(testgui::Screen::Depth24);
    display = XOpenDisplay(nullptr);
    if (!display) GUI_SKIP_OR_FAIL("cannot open the test display");
    std::string pattern = (fs::temp_directory_path() / "qv-second-copy-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home = pattern;
    fs::create_directories(home + "/runtime");
    fs::permissions(home + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    // Each test its own key: tests run side by side on one display.
    key = "PROBE" + std::to_string(::getpid());
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
    std::error_code ignored;
    if (!home.empty()) fs::remove_all(home, ignored);
  }

  // A window of the test's own, mapped over everything else.
  Window coveringWindow() {
    Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0, 0);
    XMapRaised(display, w);
    XSync(display, False);
    return w;
  }

  // Stacking position among the root's children (higher is more on top).
  int stackIndex(Window w) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int index = -1;
    XSync(display, False);
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count; ++i)
        if (children[i] == w) index = static_cast<int>(i);
      if (children) XFree(children);
    }
    return index;
  }

  // Waits until `w` is stacked above `other`: the running copy raises its
  // window before it answers, but the server may serve this connection
  // before it gets to that request.
  bool comesAbove(Window w, Window other, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (stackIndex(w) <= stackIndex(other)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  static Window windowOf(const std::string& readyLine) {
    return static_cast<Window>(std::stoul(readyLine.substr(std::string("ready ").size())));
  }

  Display* display = nullptr;
  std::string home;
  std::string key;
};

}  // namespace

TEST_F(SecondCopyTest, SecondStartHandsOverAndEndsWithCodeOne) {
  Probe first(home, {key});
  std::string line;
  ASSERT_TRUE(first.waitForLine("ready", line, 20s));
  const Window firstWindow = windowOf(line);
  const Window cover = coveringWindow();
  ASSERT_GT(stackIndex(cover), stackIndex(firstWindow));

  Probe second(home, {key});
  EXPECT_EQ(second.waitForExit(20s), 1);
  EXPECT_FALSE(second.waitForLine("ready", line, 0ms));
  // One line says which copy took the start and that this one opened
  // nothing.
  EXPECT_EQ(second.errors(), "single_instance_probe: A copy of this program already runs on this display (process " +
                                 std::to_string(first.pid) +
                                 "): it was brought forward, and the disks of this start were not opened.\n");
  ASSERT_TRUE(first.waitForLine("asked", line, 5s));
  // The running copy's window came to the front.
  EXPECT_TRUE(comesAbove(firstWindow, cover, 10s));
  XDestroyWindow(display, cover);
}

TEST_F(SecondCopyTest, AnswerZeroLetsTheSecondStartRun) {
  Probe first(home, {key, "--answer-zero"});
  std::string line;
  ASSERT_TRUE(first.waitForLine("ready", line, 20s));
  Probe second(home, {key});
  EXPECT_TRUE(second.waitForLine("ready", line, 20s));
  EXPECT_TRUE(first.waitForLine("asked", line, 5s));
  EXPECT_EQ(second.waitForExit(0ms), -1);
}

TEST_F(SecondCopyTest, HungFirstCopyDoesNotKeepTheSecondWaiting) {
  Probe first(home, {key});
  std::string line;
  ASSERT_TRUE(first.waitForLine("ready", line, 20s));
  // Its GUI thread stops answering.
  ASSERT_EQ(::kill(first.pid, SIGSTOP), 0);
  Probe second(home, {key, "--reply-wait", "300", "--lock-wait", "300"});
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(second.waitForLine("ready", line, 15s));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 15s);
  ::kill(first.pid, SIGCONT);
}

// A start on another display, or on another screen of the same one, could
// not see a window the running copy brought forward: it runs as a copy of
// its own there, and the running copy is not asked.
TEST_F(SecondCopyTest, AStartOnAnotherScreenRunsAsACopyOfItsOwn) {
  testgui::OtherServer other;
  if (other.display().empty()) GUI_SKIP_OR_FAIL(other.why());
  const std::string here = std::getenv("DISPLAY");
  ASSERT_EQ(here.substr(here.size() - 2), ".0");
  const std::string otherScreen = here.substr(0, here.size() - 2) + ".1";
  Probe first(home, {key});
  std::string line;
  ASSERT_TRUE(first.waitForLine("ready", line, 20s));
  for (const std::string& display : {other.display(), otherScreen}) {
    SCOPED_TRACE(display);
    Probe second(home, {key}, display);
    EXPECT_TRUE(second.waitForLine("ready", line, 20s));
    EXPECT_EQ(second.waitForExit(0ms), -1);
    // Its answer would have come before it went on.
    EXPECT_FALSE(first.waitForLine("asked", line, 0ms));
  }
}

// Where such a copy runs, a start hands over to it as ever, and the copy
// on the first display is not asked.
TEST_F(SecondCopyTest, OnAnotherDisplayAStartHandsOverToTheCopyThere) {
  testgui::OtherServer other;
  if (other.display().empty()) GUI_SKIP_OR_FAIL(other.why());
  Probe first(home, {key});
  std::string line;
  ASSERT_TRUE(first.waitForLine("ready", line, 20s));
  Probe onOther(home, {key}, other.display());
  ASSERT_TRUE(onOther.waitForLine("ready", line, 20s));
  Probe third(home, {key}, other.display());
  EXPECT_EQ(third.waitForExit(20s), 1);
  EXPECT_TRUE(onOther.waitForLine("asked", line, 5s));
  EXPECT_FALSE(first.waitForLine("asked", line, 0ms));
}
