// The one toolkit application of a test process, on a private Xvfb display
// that the process starts for itself (the toolkit allows one application
// object per process, so every GUI test shares this one).
#pragma once

namespace FX {
class FXApp;
}

// Starts Xvfb once and points DISPLAY at it; false when it cannot run.
bool startTestDisplay();

// The application, initialised on the test display and created; null when
// there is no display.  Never deleted before the process ends.
FX::FXApp* testApplication();
