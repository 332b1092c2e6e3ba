// Pictures of what a test shows, for a person to look at: when the
// environment variable QV_SCREENSHOTS names a folder, the test server's
// screen goes there as NAME.png. Without it nothing is taken.
#pragma once

#include <string>

#include <fx.h>

void screenshot(FX::FXApp* app, const std::string& name);
