/*
 * Starts a private Xvfb server for this process, makes the one look application on a chosen screen
 * of it, and offers an event pump, simulated input, pixel reads and a test window on top of that.
 * acquire is the entry point: in a process running several tests it re-runs the current test alone
 * in a child process and reports that child's outcome, while in a lone or child process it starts
 * the server, checks the screen's depth, and initialises and creates the FXZApp. The server, its
 * home folder and the application live in file-level state that is set once and torn down by
 * atexit handlers. pump settles the event queue, and click, pressKey, screenPixel and screenPixels
 * all rely on it so they act on and read a drawn screen.
 */
#include "look_gui.h"

#include <fx.h>

#include "platform/look/FXZWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace lookgui {
namespace {

// Set in a child process to the path of its result file; that it is set at all is what marks a
// process as a child.
constexpr const char* ChildVariable = "QV_LOOK_GUI_CHILD_RESULT";

// State for the whole process: the server's pid and display number once it runs, its private home
// folder, and the single application with the screen it was made on, which later acquire calls
// reuse.
pid_t serverPid = 0;
std::string serverNumber;
std::string homeFolder;
FXZApp* application = nullptr;
Screen applicationScreen = Screen::Depth24;

// Registered with atexit by startServer; waiting after SIGTERM reaps the server so it is not left
// as a zombie.
void stopServer() {
  if (serverPid > 0) {
    ::kill(serverPid, SIGTERM);
    ::waitpid(serverPid, nullptr, 0);
    serverPid = 0;
  }
  if (!homeFolder.empty()) {
    std::error_code ec;
    fs::remove_all(homeFolder, ec);
  }
}

void deleteApplication() {
  delete application;
  application = nullptr;
}

// A virtual server of this process alone: no other test's windows cover
// ours, and what is read back from the screen is what we drew.
bool startServer(std::string& message) {
  // A non-empty display number means the server already runs, so the pipe, fork and atexit
  // registration happen once per process.
  if (!serverNumber.empty()) return true;
  int ready[2];
  if (::pipe(ready) != 0) {
    message = "no pipe for the X server";
    return false;
  }
  // Xvfb writes its chosen display number and a newline to the -displayfd descriptor once it
  // accepts clients, so the parent blocks on the pipe until the server is ready.
  const pid_t pid = ::fork();
  if (pid < 0) {
    message = "cannot fork the X server";
    return false;
  }
  if (pid == 0) {
    // The server goes with this process, also when it dies of a fault.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::close(ready[0]);
    // The server's stderr goes to /dev/null so its start-up chatter stays out of the test's
    // output.
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) ::dup2(quiet, 2);
    const std::string fd = std::to_string(ready[1]);
    // -noreset: the server would reset when our depth probe disconnects, and
    // refuse the toolkit meanwhile.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0", "640x480x24",
             "-screen", "1", "640x480x8", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  // Digits up to the newline, such as "5" for display :5; EOF without any digits means Xvfb failed
  // to exec or exited early.
  std::string number;
  char c;
  while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(ready[0]);
  if (number.empty()) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    message = "Xvfb could not be started";
    return false;
  }
  serverPid = pid;
  serverNumber = number;
  // If mkdtemp fails, homeFolder stays empty and acquire leaves HOME and XDG_CONFIG_HOME as they
  // were.
  std::string pattern = (fs::temp_directory_path() / "qv-look-gui-XXXXXX").string();
  if (::mkdtemp(pattern.data())) homeFolder = pattern;
  std::atexit(stopServer);
  return true;
}

// Runs this one test in a fresh process of the same program.
Outcome runInChild(std::string& message) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Narrows the child to exactly this test, for example --gtest_filter=Suite.Name.
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::string resultPattern = (fs::temp_directory_path() / "qv-look-result-XXXXXX").string();
  const int fd = ::mkstemp(resultPattern.data());
  if (fd < 0) {
    message = "no result file for the child process";
    return Outcome::Unavailable;
  }
  ::close(fd);
  // Buffered output is flushed before fork so the child does not inherit and print a second copy
  // of it.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv(ChildVariable, resultPattern.c_str(), 1);
    ::execl("/proc/self/exe", "look-gui-test", filter.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) < 0) {
    ::unlink(resultPattern.c_str());
    message = "the child process could not run";
    return Outcome::Unavailable;
  }
  // The result file holds a skip reason on its first line, written by unavailable in the child,
  // and stays empty when the test simply ran.
  std::string skipped;
  {
    std::ifstream in(resultPattern);
    std::getline(in, skipped);
  }
  ::unlink(resultPattern.c_str());
  // A non-zero or abnormal exit counts as failure before the skip reason is looked at; a skipped
  // child exits with 0 and so reaches the next check.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Outcome::ChildFailed;
  if (!skipped.empty()) {
    message = skipped;
    return Outcome::ChildSkipped;
  }
  return Outcome::ChildPassed;
}

Outcome unavailable(std::string& message, const std::string& why) {
  message = why;
  // In a child the reason is also written to the result file, so the parent can report the skip
  // message.
  if (const char* result = std::getenv(ChildVariable)) {
    std::ofstream out(result);
    out << why << '\n';
  }
  return Outcome::Unavailable;
}

}  // namespace

Outcome acquire(Screen screen, FXZApp*& app, std::string& message) {
  const bool isChild = std::getenv(ChildVariable) != nullptr;
  // When only one test runs, as under ctest, it gets the process's single application directly and
  // no child is spawned.
  const bool alone = ::testing::UnitTest::GetInstance()->test_to_run_count() == 1;
  if (!isChild && !alone) return runInChild(message);
  if (application) {
    // The toolkit allows one application per process, so a second request for another screen
    // cannot be served.
    if (applicationScreen != screen) return unavailable(message, "the process's application is on another screen");
    app = application;
    return Outcome::Here;
  }
  if (FX::FXApp::instance()) return unavailable(message, "another toolkit application runs in this process");
  std::string why;
  if (!startServer(why)) return unavailable(message, why);

  // Screen 1 is the 8-bit one, so display number 5 with Depth8 gives ":5.1" and Depth24 gives
  // ":5.0".
  const std::string display = ":" + serverNumber + (screen == Screen::Depth8 ? ".1" : ".0");
  Display* probe = XOpenDisplay(display.c_str());
  if (!probe) return unavailable(message, "cannot open display " + display);
  const int depth = DefaultDepth(probe, DefaultScreen(probe));
  XCloseDisplay(probe);
  // Checks the probed depth: Depth8 needs 8 bits or fewer and Depth24 needs more than 8, so an
  // Xvfb that ignored a -screen option is reported instead of being used.
  if ((screen == Screen::Depth8) != (depth <= 8))
    return unavailable(message, "display " + display + " has depth " + std::to_string(depth));

  // The toolkit keeps its own settings under the home folder.
  if (!homeFolder.empty()) {
    ::setenv("HOME", homeFolder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (homeFolder + "/config").c_str(), 1);
  }
  ::setenv("DISPLAY", display.c_str(), 1);
  application = new FXZApp("LookTest", "LookTestVendor");
  // Static, so argc and the strings argv points into outlive this call along with the application.
  static int argc = 3;
  static char program[] = "look-gui-test";
  static char option[] = "-display";
  static std::string displayArgument;
  displayArgument = display;
  static char* argv[] = {program, option, displayArgument.data(), nullptr};
  application->init(argc, argv);
  if (!application->getDisplay()) return unavailable(message, "the toolkit could not open " + display);
  application->create();
  applicationScreen = screen;
  std::atexit(deleteApplication);
  app = application;
  return Outcome::Here;
}

void pump(FX::FXApp* app) {
  Display* d = static_cast<Display*>(app->getDisplay());
  // At most 50 rounds; each syncs with the server, handles every queued event, repaints and syncs
  // again, and the loop stops early after a round with no events once none are waiting.
  for (int round = 0; round < 50; ++round) {
    XSync(d, False);
    bool any = false;
    while (app->peekEvent()) {
      app->runOneEvent(false);
      any = true;
    }
    app->repaint();
    XSync(d, False);
    if (!any && !app->peekEvent()) break;
  }
}

namespace {

using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);
using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);

struct TestExtension {
  FakeMotion motion = nullptr;
  FakeButton button = nullptr;
  FakeKey key = nullptr;
};

// libXtst is opened once, on first use; if it or a symbol is missing the pointer stays null and
// input helpers return false.
const TestExtension& testExtension() {
  static const TestExtension ext = [] {
    TestExtension e;
    if (void* lib = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL)) {
      e.motion = reinterpret_cast<FakeMotion>(::dlsym(lib, "XTestFakeMotionEvent"));
      e.button = reinterpret_cast<FakeButton>(::dlsym(lib, "XTestFakeButtonEvent"));
      e.key = reinterpret_cast<FakeKey>(::dlsym(lib, "XTestFakeKeyEvent"));
    }
    return e;
  }();
  return ext;
}

}  // namespace

bool click(FX::FXApp* app, FX::FXWindow* window, FXint x, FXint y) {
  const TestExtension& ext = testExtension();
  if (!ext.motion || !ext.button) return false;
  Display* d = static_cast<Display*>(app->getDisplay());
  FX::FXWindow* w = window;
  // Offsets to the parent are added until a window with a server id is reached, so a point on a
  // window the server has no id for is turned into one on its nearest ancestor that has one.
  while (w && !w->id()) {
    x += w->getX();
    y += w->getY();
    w = w->getParent();
  }
  if (!w) return false;
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(d, static_cast<Window>(w->id()), DefaultRootWindow(d), x, y, &rx, &ry, &child);
  // Screen -1 tells XTest to use the current screen; the pointer moves to root coordinates, then
  // button 1 is pressed and released.
  ext.motion(d, -1, rx, ry, 0);
  ext.button(d, 1, True, 0);
  ext.button(d, 1, False, 0);
  XSync(d, False);
  pump(app);
  return true;
}

bool pressKey(FX::FXApp* app, unsigned int keysym) {
  const TestExtension& ext = testExtension();
  if (!ext.key) return false;
  Display* d = static_cast<Display*>(app->getDisplay());
  // A keysym with no keycode in the server's keymap gives 0, and nothing is typed.
  const KeyCode code = XKeysymToKeycode(d, keysym);
  if (!code) return false;
  ext.key(d, code, True, 0);
  ext.key(d, code, False, 0);
  XSync(d, False);
  pump(app);
  return true;
}

FX::FXColor screenPixel(FX::FXWindow* window, FXint x, FXint y) {
  FX::FXApp* app = window->getApp();
  pump(app);
  Display* d = static_cast<Display*>(app->getDisplay());
  XImage* image = XGetImage(d, static_cast<Window>(window->id()), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  XColor colour{};
  colour.pixel = pixel;
  XWindowAttributes attributes{};
  XGetWindowAttributes(d, static_cast<Window>(window->id()), &attributes);
  XQueryColor(d, attributes.colormap, &colour);
  // X colour channels are 16 bits; shifting by 8 keeps the high byte, so 0xFFFF becomes 0xFF.
  return FXRGB(colour.red >> 8, colour.green >> 8, colour.blue >> 8);
}

std::vector<FX::FXColor> screenPixels(FX::FXWindow* window, FXint x, FXint y, FXint w, FXint h) {
  std::vector<FX::FXColor> out;
  FX::FXApp* app = window->getApp();
  pump(app);
  if (w <= 0 || h <= 0) return out;
  Display* d = static_cast<Display*>(app->getDisplay());
  const Window id = static_cast<Window>(window->id());
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(d, id, &attributes)) return out;
  XImage* image = XGetImage(d, id, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image) return out;
  // The server says what colour each pixel value stands for.
  std::vector<XColor> colours(static_cast<size_t>(w) * h);
  for (FXint row = 0; row < h; ++row)
    for (FXint col = 0; col < w; ++col) colours[static_cast<size_t>(row) * w + col].pixel = XGetPixel(image, col, row);
  XDestroyImage(image);
  // A single round trip turns every pixel value into RGB through the window's colormap, which also
  // covers the 8-bit screen's palette.
  XQueryColors(d, attributes.colormap, colours.data(), static_cast<int>(colours.size()));
  out.reserve(colours.size());
  for (const XColor& c : colours) out.push_back(FXRGB(c.red >> 8, c.green >> 8, c.blue >> 8));
  return out;
}

TestWindow::TestWindow(FX::FXApp* app, FXint w, FXint h) {
  main = new FXZMainWindow(app, "test", nullptr, nullptr, FX::DECOR_NONE, 0, 0, w, h, 0, 0, 0, 0, 0, 0);
  // The frame fills the window, with 4-pixel padding on each side and 4-pixel spacing between its
  // children.
  frame = new FXZVerticalFrame(main, FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
}

TestWindow::~TestWindow() {
  // Server-side resources are destroyed before the C++ object is deleted.
  main->destroy();
  delete main;
}

void TestWindow::show() {
  main->create();
  main->show(FX::PLACEMENT_DEFAULT);
  main->getApp()->repaint();
  pump(main->getApp());
}

bool isAbove(FX::FXWindow* a, FX::FXWindow* b) {
  Display* d = static_cast<Display*>(a->getApp()->getDisplay());
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
  int ia = -1, ib = -1;
  for (unsigned int i = 0; i < count; ++i) {
    if (children[i] == static_cast<Window>(a->id())) ia = static_cast<int>(i);
    if (children[i] == static_cast<Window>(b->id())) ib = static_cast<int>(i);
  }
  if (children) XFree(children);
  // XQueryTree lists the root's children from bottom to top, so a later index is higher; if either
  // window is not found, the result is false.
  return ia > ib && ib >= 0;
}

}  // namespace lookgui
