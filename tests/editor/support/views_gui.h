// Helpers for GUI tests of the editor's views on the test process's own X
// server (platform/support/test_app.h): running the event loop until it is
// quiet, reading back what a window shows, moving the pointer, and standing
// in for the event loop's timers and idle tasks.
#pragma once

#include "platform/fxtypes.h"

#include <fx.h>

#include <chrono>
#include <vector>

namespace viewsgui {

// Handles everything the server has sent and the repaints and idle tasks
// that follow, until nothing is left.
void pump(FX::FXApp* app);

// Runs the event loop while `busy` answers true, at most `limit` long;
// false when the limit was reached.
template <class Busy>
bool runWhile(FX::FXApp* app, Busy busy, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (busy()) {
    if (std::chrono::steady_clock::now() > end) return false;
    app->runOneEvent(false);
  }
  return true;
}

// The colours a window shows in the column x from y0, h pixels down.
std::vector<FX::FXColor> column(FX::FXWindow* window, FXint x, FXint y0, FXint h);
FX::FXColor pixel(FX::FXWindow* window, FXint x, FXint y);

// Puts the pointer at (x, y) of the window (may be outside it).
void warpPointer(FX::FXWindow* window, FXint x, FXint y);

// A timer or idle task of `target` coming due: it is taken off the event
// loop's list and its message handled, as the loop does.
long fireTimer(FX::FXWindow* target, FXuint id);
long runChore(FX::FXWindow* target, FXuint id);

// A mouse event at (x, y) of a window, with `state` for keys and buttons.
FX::FXEvent mouseEvent(FXuint type, FXint x, FXint y, FXuint state = 0);

}  // namespace viewsgui
