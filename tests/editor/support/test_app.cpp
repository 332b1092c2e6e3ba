// The test process's one toolkit application on its own Xvfb display, as
// the platform's tests have it, built into the editor's test program too.
#include "platform/support/test_app.cpp"
