// The system's application (FXZApp) for GUI tests of the look layer, on a
// private virtual X server of the test process with two screens: one of 24
// bits per pixel and one of 8 (a palette display).
//
// The toolkit allows one application per process and one display per
// application, and tests run in parallel.  So a test process that runs a
// single test (as ctest runs them) opens the application on the screen the
// test asks for; a process that runs several tests runs each GUI test in a
// process of its own (the same test program, filtered to that test), so
// that no two tests share an application, a screen or another test's
// windows.
#pragma once

#include "platform/look/FXZApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lookgui {

enum class Screen { Depth24, Depth8 };

enum class Outcome { Here, ChildPassed, ChildSkipped, ChildFailed, Unavailable };

// The application on `screen`, or what became of the test run elsewhere.
Outcome acquire(Screen screen, FXZApp*& app, std::string& message);

// Handles everything the server has sent, and the repaints that follow.
void pump(FX::FXApp* app);

// Simulated input (the server's test extension); false when not available.
bool click(FX::FXApp* app, FX::FXWindow* window, FXint x, FXint y);
bool pressKey(FX::FXApp* app, unsigned int keysym);

// What the server shows at (x, y) of a window: read back from the screen.
FX::FXColor screenPixel(FX::FXWindow* window, FXint x, FXint y);
// The same for w x h pixels from (x, y), row by row; empty when unreadable.
std::vector<FX::FXColor> screenPixels(FX::FXWindow* window, FXint x, FXint y, FXint w, FXint h);

// A top-level window holding the widgets of one test, at a fixed place and
// size without decorations, in a vertical frame with a padding of 4; shown
// by show() (created, shown and drawn) and deleted at the end.
class TestWindow {
public:
  explicit TestWindow(FX::FXApp* app, FXint w = 320, FXint h = 200);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  void show();
  FX::FXComposite* box() const { return frame; }
  FX::FXMainWindow* top() const { return main; }

private:
  FX::FXMainWindow* main;
  FX::FXComposite* frame;
};

// Stacking order: true when `a` is above `b` (both top-level windows).
bool isAbove(FX::FXWindow* a, FX::FXWindow* b);

}  // namespace lookgui

// Starts a GUI test body (of a TEST, not of a fixture): `appVar` is the
// application on `screen`.  When the test ran in a process of its own, its
// outcome there is this test's.
#define LOOK_GUI_APP(appVar, screen)                                                  \
  FXZApp* appVar = nullptr;                                                           \
  do {                                                                                \
    std::string lookMessage_;                                                         \
    switch (::lookgui::acquire(screen, appVar, lookMessage_)) {                       \
      case ::lookgui::Outcome::Here: break;                                           \
      case ::lookgui::Outcome::ChildPassed: return;                                   \
      case ::lookgui::Outcome::ChildSkipped: GTEST_SKIP() << lookMessage_;            \
      case ::lookgui::Outcome::ChildFailed:                                           \
        FAIL() << "failed in a process of its own (its output is above)";             \
      case ::lookgui::Outcome::Unavailable: GTEST_SKIP() << lookMessage_;             \
    }                                                                                 \
  } while (0)
