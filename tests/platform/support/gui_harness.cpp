// The server and the application of a GUI test process, and the runs of
// single GUI tests in processes of their own (gui_harness.h).
#include "platform/support/gui_harness.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace testgui {
namespace {

// Set in a process that runs one GUI test for its parent: the file where
// it leaves why its test was skipped.
constexpr const char* ChildVariable = "QV_GUI_TEST_CHILD_RESULT";

// How long Xvfb may take to come up, and a test in a process of its own to
// end (ctest's timeout ends a run under ctest before).
constexpr auto ServerStartLimit = std::chrono::seconds(30);
constexpr auto ChildRunLimit = std::chrono::seconds(300);

constexpr const char* ScreenSize24 = "1024x768x24";
constexpr const char* ScreenSize8 = "1024x768x8";

struct Server {
  pid_t pid = 0;
  std::string number;  // the display number Xvfb chose
  std::string folder;  // its log, and the home folder of the toolkit
};
Server server;

FX::FXApp* made = nullptr;
ApplicationMaker madeBy = nullptr;
Screen madeOn = Screen::Depth24;

void stopServer() {
  if (server.pid > 0) {
    ::kill(server.pid, SIGTERM);
    ::waitpid(server.pid, nullptr, 0);
    server.pid = 0;
  }
  if (!server.folder.empty()) {
    std::error_code ignored;
    fs::remove_all(server.folder, ignored);
  }
}

void deleteApplication() {
  delete made;
  made = nullptr;
}

std::string lastLineOf(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

// Xvfb as a child of this process with the screens given: it picks a free
// display and writes its number to our pipe once it takes clients
// (-displayfd).  Its output goes to `log`.
bool launchXvfb(const std::string& log, const std::vector<std::string>& screens, pid_t& pid, std::string& number,
                std::string& why) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    why = "no pipe for the X server";
    return false;
  }
  // Everything the child needs is made before the fork: another thread of
  // a test may hold the allocator's lock.
  const std::string fd = std::to_string(ready[1]);
  // No test draws with OpenGL: without its extension the server starts in
  // half the processor time, which every GUI test process pays.
  std::vector<std::string> words = {"Xvfb", "-displayfd", fd, "-noreset", "-nolisten", "tcp", "-extension", "GLX"};
  for (std::size_t i = 0; i < screens.size(); ++i) {
    words.push_back("-screen");
    words.push_back(std::to_string(i));
    words.push_back(screens[i]);
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    why = "cannot fork the X server";
    return false;
  }
  if (child == 0) {
    // The kernel ends the server when the thread that started it (the one
    // that runs the tests) ends, also by a crash or a kill.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    ::fcntl(ready[1], F_SETFD, 0);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execvp("Xvfb", argv.data());
    const char message[] = "Xvfb: cannot run it (not installed, or not on PATH)\n";
    if (::write(2, message, sizeof message - 1) < 0) {
    }
    ::_exit(127);
  }
  ::close(ready[1]);
  number.clear();
  const auto deadline = std::chrono::steady_clock::now() + ServerStartLimit;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{ready[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char c;
    if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(ready[0]);
  if (number.empty()) {
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    const std::string said = lastLineOf(log);
    why = "the X server (Xvfb) could not be started" + (said.empty() ? std::string() : ": " + said);
    return false;
  }
  pid = child;
  return true;
}

bool startServer(std::string& why) {
  if (!server.number.empty()) return true;
  std::string pattern = (fs::temp_directory_path() / "qv-gui-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    why = "no temporary folder for the X server";
    return false;
  }
  server.folder = pattern;
  std::atexit(stopServer);
  pid_t pid = 0;
  std::string number;
  if (!launchXvfb(server.folder + "/xvfb.log", {ScreenSize24, ScreenSize8}, pid, number, why)) return false;
  server.pid = pid;
  server.number = number;
  return true;
}

std::string displayOf(Screen screen) { return ":" + server.number + (screen == Screen::Depth8 ? ".1" : ".0"); }

Outcome unavailable(std::string& message, const std::string& why) {
  message = why;
  if (mustRun()) {
    message += " (CI=true: GUI tests must run)";
    return Outcome::Failed;
  }
  return Outcome::Skipped;
}

Outcome failed(std::string& message, const std::string& why) {
  message = why;
  return Outcome::Failed;
}

// In a process that runs one test for its parent: leaves why the test was
// skipped, whatever skipped it.
class SkipReporter : public ::testing::EmptyTestEventListener {
 public:
  explicit SkipReporter(std::string file) : file(std::move(file)) {}
  void OnTestEnd(const ::testing::TestInfo& info) override {
    const ::testing::TestResult* result = info.result();
    if (!result || !result->Skipped()) return;
    std::string why = "skipped in a process of its own";
    for (int i = 0; i < result->total_part_count(); ++i) {
      const ::testing::TestPartResult& part = result->GetTestPartResult(i);
      if (part.skipped() && part.message() && *part.message()) why = part.message();
    }
    std::ofstream out(file);
    out << why << '\n';
  }

 private:
  std::string file;
};

void reportSkipsToParent() {
  static bool added = false;
  const char* file = std::getenv(ChildVariable);
  if (added || !file) return;
  added = true;
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipReporter(file));
}

// Runs the current test in a fresh process of the same program.
Outcome runInChild(std::string& message) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::string resultFile = (fs::temp_directory_path() / "qv-gui-result-XXXXXX").string();
  const int fd = ::mkstemp(resultFile.data());
  if (fd < 0) return failed(message, "no result file for the test's own process");
  ::close(fd);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child, and with it its server, ends with this process.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::setenv(ChildVariable, resultFile.c_str(), 1);
    ::execl("/proc/self/exe", "gui-test", filter.c_str(), "--gtest_also_run_disabled_tests",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) {
    ::unlink(resultFile.c_str());
    return failed(message, "the test's own process could not be started");
  }
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + ChildRunLimit;
  while (!ended) {
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) {
      ended = true;
    } else if (got < 0 || std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ::unlink(resultFile.c_str());
      return failed(message, "the test's own process did not end in time");
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string skipped;
  {
    std::ifstream in(resultFile);
    std::getline(in, skipped);
  }
  ::unlink(resultFile.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return failed(message, "failed in a process of its own (its output is above)");
  if (!skipped.empty()) {
    message = skipped;
    return Outcome::Skipped;
  }
  return Outcome::Passed;
}

// The toolkit keeps its settings under the home folder: a private one.
void usePrivateHome() {
  if (server.folder.empty()) return;
  const std::string home = server.folder + "/home";
  std::error_code ignored;
  fs::create_directories(home + "/config", ignored);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
}

}  // namespace

const char* depthBits(Screen screen) { return screen == Screen::Depth24 ? "24" : "8"; }

std::string depthTestName(const ::testing::TestParamInfo<Screen>& info) {
  return std::string("Depth") + depthBits(info.param);
}

bool mustRun() {
  const char* ci = std::getenv("CI");
  return ci && (std::strcmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
}

FXZApp* lookApplication() {
  usePrivateHome();
  return new FXZApp("GuiTest", "GuiTestVendor");
}

FX::FXApp* toolkitApplication() {
  usePrivateHome();
  return new FX::FXApp("GuiTest", "GuiTestVendor");
}

FX::FXApp* application() { return made; }

OtherServer::OtherServer() {
  std::string pattern = (fs::temp_directory_path() / "qv-gui-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    why_ = "no temporary folder for the X server";
    return;
  }
  folder_ = pattern;
  pid_t pid = 0;
  std::string number;
  if (!launchXvfb(folder_ + "/xvfb.log", {ScreenSize24}, pid, number, why_)) return;
  pid_ = pid;
  display_ = ":" + number + ".0";
}

OtherServer::~OtherServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

Outcome useServer(Screen screen, std::string& message) {
  std::string why;
  if (!startServer(why)) return unavailable(message, why);
  ::setenv("DISPLAY", displayOf(screen).c_str(), 1);
  return Outcome::Here;
}

static Outcome makeHere(Screen screen, ApplicationMaker make, FX::FXApp*& app, std::string& message) {
  if (made) {
    if (madeBy != make || madeOn != screen)
      return failed(message, "the test asks for a second application or screen; the process has one");
    app = made;
    return Outcome::Here;
  }
  if (FX::FXApp::instance()) return failed(message, "a toolkit application the harness did not make runs here");
  std::string why;
  if (!startServer(why)) return unavailable(message, why);

  const std::string display = displayOf(screen);
  Display* probe = XOpenDisplay(display.c_str());
  if (!probe) return unavailable(message, "cannot open display " + display);
  const int depth = DefaultDepth(probe, DefaultScreen(probe));
  XCloseDisplay(probe);
  if ((screen == Screen::Depth8) != (depth <= 8))
    return failed(message, "display " + display + " has depth " + std::to_string(depth));

  ::setenv("DISPLAY", display.c_str(), 1);
  FX::FXApp* a = make();
  static int argc = 3;
  static char program[] = "gui-test";
  static char option[] = "-display";
  static std::string displayArgument;
  displayArgument = display;
  static char* argv[] = {program, option, displayArgument.data(), nullptr};
  a->init(argc, argv);
  if (!a->getDisplay()) {
    delete a;
    return unavailable(message, "the toolkit could not open " + display);
  }
  a->create();
  made = a;
  madeBy = make;
  madeOn = screen;
  std::atexit(deleteApplication);
  app = a;
  return Outcome::Here;
}

Outcome acquire(Screen screen, ApplicationMaker make, FX::FXApp*& app, std::string& message) {
  const bool isChild = std::getenv(ChildVariable) != nullptr;
  const bool alone = ::testing::UnitTest::GetInstance()->test_to_run_count() == 1;
  if (!isChild && !alone) return runInChild(message);
  reportSkipsToParent();
  return makeHere(screen, make, app, message);
}

FX::FXApp* startApplication(Screen screen, ApplicationMaker make, std::string& message) {
  FX::FXApp* app = nullptr;
  return makeHere(screen, make, app, message) == Outcome::Here ? app : nullptr;
}

}  // namespace testgui
