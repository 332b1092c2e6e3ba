// The one harness of every GUI test: a private virtual X server, the
// toolkit application of the test process, an event pump, a test window,
// screen pixels and simulated input.
//
// A test body takes the look application (FXZApp) on a screen of 24 or 8
// bits per pixel, puts widgets in a TestWindow and reads back what they show:
//
//   TEST(SkinnedButton, ShowsItsFrame) {
//     GUI_APP(app, testgui::Screen::Depth24);
//     testgui::TestWindow win(app);
//     auto* button = new FXButton(win.box(), u"Go");
//     win.show();                       // created, shown and drawn
//     EXPECT_EQ(testgui::pixel(button, 2, 2), FXRGB(...));
//   }
//
// Another application class is made by a function of the test's own that
// returns it new and not initialised (the harness initialises it on the
// test's screen and creates it): the plain toolkit application is
// testgui::toolkitApplication, a program whose application is one of the
// system's own classes passes its maker (tests/platform/app/own_app/,
// tests/browser/app/own_app/):
//
//   GUI_APP_MADE_BY(app, testgui::Screen::Depth24, makeMyApp);  // MyApp* app
//
// A fixture takes it in SetUp, into a member of the maker's type:
//
//   void SetUp() override { GUI_SETUP_APP(app, Screen::Depth24, testgui::toolkitApplication); }
//
// A test of what each screen shows is a TEST_P of a suite whose fixture is
// testgui::OnEachScreen, on the screen GetParam() gives: GUI_ON_EACH_SCREEN
// runs it on both, as Depths/Button.ShowsItsText/Depth24 and .../Depth8,
// and testgui::depthBits names the depth in the files it writes:
//
//   class Button : public testgui::OnEachScreen {};
//   TEST_P(Button, ShowsItsText) {
//     GUI_APP(app, GetParam());
//     ...
//     testgui::savePng(win.top(), std::string("button-") + testgui::depthBits(GetParam()) + ".png");
//   }
//   GUI_ON_EACH_SCREEN(Button);
//
// A test that only needs the server (it starts programs that open DISPLAY)
// says GUI_SERVER(testgui::Screen::Depth24) first.  A benchmark, which runs
// no test, takes its application from testgui::startApplication.
//
// Each test process has a server of its own (Xvfb: screen 0 of 24 bits,
// screen 1 of 8, started with -noreset, as an 8-bit server crashes when it
// resets), so that tests running side by side never draw over each other.
// It is a child of the test process that the kernel stops when the process
// ends in any way, a crash or a kill by ctest's timeout included.
// The toolkit allows one application per process, on one screen: a process
// that runs one test (as ctest runs them) makes it there; a process that
// runs several tests runs each GUI test in a process of its own (the same
// program filtered to that test) and takes its outcome.  In a fixture's
// SetUp a test that passed there shows as skipped with "passed in a process
// of its own", as SetUp cannot end a test as passed.
//
// Without a server the test skips with the reason; under CI=true it fails,
// so that a run without Xvfb is never green.
#pragma once

#include "platform/look/FXZApp.h"
#include "platform/look/FXZWindow.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

typedef struct _XDisplay Display;

namespace testgui {

enum class Screen { Depth24, Depth8 };

// "24" or "8", for the names of the pictures a test writes.
const char* depthBits(Screen screen);

// The fixture of a test run on each screen (GUI_ON_EACH_SCREEN), and the
// name of its instance on one: Depth24 or Depth8.
using OnEachScreen = ::testing::TestWithParam<Screen>;
std::string depthTestName(const ::testing::TestParamInfo<Screen>& info);

// Makes the application of a test process: new, not initialised.
using ApplicationMaker = FX::FXApp* (*)();

// The look application, and the toolkit's plain one.
FXZApp* lookApplication();
FX::FXApp* toolkitApplication();

// The maker as the harness keeps it (one per maker function).
template <auto Make>
FX::FXApp* makeWith() {
  return Make();
}

enum class Outcome { Here, Passed, Skipped, Failed };

// The application `make` makes, on `screen`: made here (Here, `app` set),
// or what became of the test run in a process of its own; `message` says
// why it was skipped or failed.
Outcome acquire(Screen screen, ApplicationMaker make, FX::FXApp*& app, std::string& message);

// For a program that is no test (a benchmark): the application `make`
// makes, on `screen` of the server, made here; null and `message` when it
// cannot be.
FX::FXApp* startApplication(Screen screen, ApplicationMaker make, std::string& message);

// The server, and DISPLAY naming `screen` on it; `message` says why not.
Outcome useServer(Screen screen, std::string& message);

// Under CI=true nothing a GUI test needs may be missing: true there.
bool mustRun();

// Another X server beside the test process's own (Xvfb, one screen of 24
// bits), for programs started on a display of their own; stopped when the
// object goes.  display() names its screen (":N.0"); it is empty, and why()
// says why, when the server could not be started.
class OtherServer {
 public:
  OtherServer();
  ~OtherServer();
  OtherServer(const OtherServer&) = delete;
  OtherServer& operator=(const OtherServer&) = delete;

  const std::string& display() const { return display_; }
  const std::string& why() const { return why_; }

 private:
  int pid_ = 0;
  std::string folder_;
  std::string display_;
  std::string why_;
};

// The application the test process made, or null (from any thread).
FX::FXApp* application();
template <class App>
App* applicationAs() {
  return static_cast<App*>(application());
}

// Handles everything the server has sent, the idle tasks and the repaints
// that follow, until nothing is left.
void pump(FX::FXApp* app);
// A pump that also makes every window run its update pass (where views
// apply their pending changes) between the rounds, until all is quiet.
void settle(FX::FXApp* app);
// Runs the event loop until `done` holds, at most `limit` long; false when
// the limit was reached.
bool pumpUntil(FX::FXApp* app, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));
// The same while `busy` holds.
template <class Busy>
bool runWhile(FX::FXApp* app, Busy busy, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  return pumpUntil(
      app, [&] { return !busy(); }, limit);
}

// What the server shows in a window (after a pump): w x h pixels from
// (x, y), row by row, as opaque colours; empty when it cannot be read.
std::vector<FX::FXColor> pixels(FX::FXWindow* window, FXint x, FXint y, FXint w, FXint h);
// The column x from y0, h pixels down; one pixel (0 when unreadable).
std::vector<FX::FXColor> column(FX::FXWindow* window, FXint x, FXint y0, FXint h);
FX::FXColor pixel(FX::FXWindow* window, FXint x, FXint y);
// What the server shows in the whole window, as a PNG file at path; false
// when the pixels cannot be read or the file cannot be written.
bool savePng(FX::FXWindow* window, const std::string& path);

// Simulated input through the server's test extension, then a pump; false
// when the extension is not there.
bool click(FX::FXApp* app, FX::FXWindow* window, FXint x, FXint y);
bool pressKey(FX::FXApp* app, unsigned int keysym);
// Keys typed into a top-level window of any client of the server (this
// process's own, or a program it started), through the test extension on
// `display`: the window is given the keyboard, then each key is pressed and
// released.  A key is named as its keysym is ("1", "Right", "BackSpace",
// "F", which is typed with shift), after the modifiers held for it
// ("ctrl+s").  When it returns the server has handed every key to the
// window's client, ahead of anything `display` sends after it; false when
// the extension, or a key for a name, is missing (nothing is typed then).
bool typeKeys(Display* display, unsigned long window, const std::vector<std::string>& keys);
// The left button pressed at (x, y) of `from`, the pointer moved to (tx, ty)
// of `to` and the button released there.
bool drag(FX::FXApp* app, FX::FXWindow* from, FXint x, FXint y, FX::FXWindow* to, FXint tx, FXint ty);
// Puts the pointer at (x, y) of the window (may be outside it); no pump.
void warpPointer(FX::FXWindow* window, FXint x, FXint y);

// Stacking order: true when `a` is above `b` (both top-level windows).
bool isAbove(FX::FXWindow* a, FX::FXWindow* b);
// The window manager's close request to a top-level window, as its close
// box sends it; no pump, but the request waits in the application's queue
// when this returns, so that the next look at the events finds it.
void requestClose(FX::FXWindow* top);

// A timer or idle task of `target` coming due: it is taken off the event
// loop's list and its message handled, as the loop does.
long fireTimer(FX::FXWindow* target, FXuint id);
long runChore(FX::FXWindow* target, FXuint id);

// A mouse event at (x, y) of a window, with `state` for keys and buttons.
FX::FXEvent mouseEvent(FXuint type, FXint x, FXint y, FXuint state = 0);

// A top-level window holding the widgets of one test, at a fixed place and
// size without decorations, in a vertical frame with a padding of 4; shown
// by show() and deleted at the end.
class TestWindow {
 public:
  explicit TestWindow(FX::FXApp* app, FXint w = 320, FXint h = 200);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  // Creates and shows the window and pumps until it is drawn.
  void show();
  FX::FXComposite* box() const { return frame; }
  FX::FXMainWindow* top() const { return main; }

 private:
  FXZMainWindow* main;
  FXZVerticalFrame* frame;
};

}  // namespace testgui

// The application `make` makes on `screen` as `var`, at the start of a
// TEST body.
#define GUI_APP_MADE_BY(var, screen, make) \
  decltype(make()) var = nullptr;          \
  GUI_TAKE_APP_(var, screen, make, return )

// The look application (FXZApp*) on `screen` as `var`.
#define GUI_APP(var, screen) GUI_APP_MADE_BY(var, screen, ::testgui::lookApplication)

// In a fixture's SetUp: the member `var` is the application `make` makes.
#define GUI_SETUP_APP(var, screen, make) \
  GUI_TAKE_APP_(var, screen, make, GTEST_SKIP() << "passed in a process of its own")

// The TEST_Ps of `suite` on the 24-bit screen and on the 8-bit one.
#define GUI_ON_EACH_SCREEN(suite)                                                                                   \
  INSTANTIATE_TEST_SUITE_P(Depths, suite, ::testing::Values(::testgui::Screen::Depth24, ::testgui::Screen::Depth8), \
                           ::testgui::depthTestName)

// The server started and DISPLAY naming `screen`, or the test ends.
#define GUI_SERVER(screen)                                           \
  do {                                                               \
    std::string guiMessage_;                                         \
    switch (::testgui::useServer(screen, guiMessage_)) {             \
      case ::testgui::Outcome::Here:                                 \
      case ::testgui::Outcome::Passed: break;                        \
      case ::testgui::Outcome::Skipped: GTEST_SKIP() << guiMessage_; \
      case ::testgui::Outcome::Failed: FAIL() << guiMessage_;        \
    }                                                                \
  } while (0)

// A GUI test missing something of the server's (an extension, the focus):
// it skips, or fails under CI=true.
#define GUI_SKIP_OR_FAIL(why)                  \
  do {                                         \
    if (::testgui::mustRun()) FAIL() << (why); \
    GTEST_SKIP() << (why);                     \
  } while (0)

#define GUI_TAKE_APP_(var, screen, make, onPassed)                                          \
  do {                                                                                      \
    FX::FXApp* guiApp_ = nullptr;                                                           \
    std::string guiMessage_;                                                                \
    switch (::testgui::acquire(screen, &::testgui::makeWith<make>, guiApp_, guiMessage_)) { \
      case ::testgui::Outcome::Here: var = static_cast<decltype(var)>(guiApp_); break;      \
      case ::testgui::Outcome::Passed: onPassed;                                            \
      case ::testgui::Outcome::Skipped: GTEST_SKIP() << guiMessage_;                        \
      case ::testgui::Outcome::Failed: FAIL() << guiMessage_;                               \
    }                                                                                       \
  } while (0)
