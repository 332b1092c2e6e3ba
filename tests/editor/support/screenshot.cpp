#include "editor/support/screenshot.h"

#include "platform/support/gui_harness.h"

#include <cstdlib>

#include <gtest/gtest.h>

// The X headers last: their macros (None, ...) clash with names above.
#include <X11/Xlib.h>

void screenshot(FX::FXApp* app, const std::string& name) {
  const char* folder = std::getenv("QV_SCREENSHOTS");
  if (!folder || !app->getDisplay()) return;
  testgui::pump(app);
  XSync(static_cast<Display*>(app->getDisplay()), False);
  const std::string command = std::string("import -display ") +
                              DisplayString(static_cast<Display*>(app->getDisplay())) + " -window root '" + folder +
                              "/" + name + ".png'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
