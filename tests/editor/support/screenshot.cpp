#include "editor/support/screenshot.h"

#include "platform/support/gui_harness.h"

#include <cstdlib>

#include <gtest/gtest.h>

void screenshot(FX::FXApp* app, const std::string& name) {
  const char* folder = std::getenv("QV_SCREENSHOTS");
  if (!folder || !app->getDisplay()) return;
  // The root window's pixels are the whole screen, every window on it
  // included, read from the server as any other window's.
  const std::string path = std::string(folder) + "/" + name + ".png";
  EXPECT_TRUE(testgui::savePng(app->getRootWindow(), path)) << path;
}
