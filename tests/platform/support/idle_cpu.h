// How much processor time a test process spends while its windows wait for
// input: the event loop runs (blocking, as the program's does) for a span
// of wall time, and the process's own CPU time over it is measured.
#pragma once

#include <chrono>

namespace FX {
class FXApp;
}

namespace testgui {

// The process's CPU time over `span` of the event loop, as a share of one
// core (0.02 is 2 %).
double idleCpuShare(FX::FXApp* app, std::chrono::milliseconds span = std::chrono::seconds(1));

}  // namespace testgui
