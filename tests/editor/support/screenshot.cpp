#include "editor/support/screenshot.h"

#include "platform/support/gui_harness.h"

#include <cstdlib>

#include <gtest/gtest.h>

void screenshot(FX::FXApp* app, const std::string& name) {
  const char* folder = std::getenv("QV_SCREENSHOTS");
  if (!folder || !app->getDisplay()) return;
  testgui::pump(app);
  // The whole screen, read from the server by the harness: no tool of the
  // machine is needed for it.
  const std::string path = std::string(folder) + "/" + name + ".png";
  EXPECT_TRUE(testgui::savePng(app->getRootWindow(), path)) << path;
}
