// How much processor time a test process spends while its windows wait for
// input: once the windows are drawn, the event loop runs (blocking, as the
// program's does) for a span of wall time, and the process's own CPU time
// over it is measured against the time it could have run, which other work
// on the machine does not change.
#pragma once

#include <chrono>

namespace FX {
class FXApp;
}

namespace testgui {

// The process's CPU time over `span` of the event loop, as a share of the
// time its thread could have run then (0.02 is 2 %): the least of up to a
// few spans, the first under idleCpuLimit ending the count.
double idleCpuShare(FX::FXApp* app, std::chrono::milliseconds span = std::chrono::seconds(1));

// The same for a process that keeps working: the most of a few spans. Other
// work on the machine only ever takes from what a working window gets to do
// of the time it could run (each of its waits for a timer lasts as long, and
// it works less between them), never adds to it, so the most of them is the
// nearest to its own share.
double busyCpuShare(FX::FXApp* app, std::chrono::milliseconds span = std::chrono::seconds(1));

// The most a waiting process may take.  A window that keeps painting or
// polling takes a large share of a core; what remains is the few wake-ups
// of a caret or a timer, which a sanitizer build makes several times
// dearer, more so on a machine busy with other work.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_IDLE_CPU_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QV_IDLE_CPU_SANITIZED 1
#endif
#endif
#ifdef QV_IDLE_CPU_SANITIZED
inline constexpr double idleCpuLimit = 0.05;
#else
inline constexpr double idleCpuLimit = 0.02;
#endif

}  // namespace testgui
