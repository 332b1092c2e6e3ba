#include "idle_cpu.h"

#include "platform/support/gui_harness.h"

#include <algorithm>
#include <fstream>
#include <sys/resource.h>

#include <fx.h>

namespace {

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// How long the calling thread has waited for a processor while it could
// run (the scheduler's count, in /proc/thread-self/schedstat after the
// time it ran); 0 where the kernel keeps no such count.
double runQueueSeconds() {
  std::ifstream in("/proc/thread-self/schedstat");
  unsigned long long ran = 0, waited = 0;
  if (!(in >> ran >> waited)) return 0;
  return static_cast<double>(waited) / 1e9;
}

// Ends the event loop's run when its time is up.
class Alarm : public FX::FXObject {
  FXDECLARE(Alarm)
 public:
  enum { ID_RING = 1 };
  long onRing(FX::FXObject*, FX::FXSelector, void*) {
    rung = 1;
    return 1;
  }
  FX::FXuint rung = 0;
};

FXDEFMAP(Alarm) AlarmMap[] = {FXMAPFUNC(FX::SEL_TIMEOUT, Alarm::ID_RING, Alarm::onRing)};
FXIMPLEMENT(Alarm, FX::FXObject, AlarmMap, ARRAYNUMBER(AlarmMap))

// The process's CPU time over one span of the event loop, as a share of
// the time the loop's thread could have run: the span's wall time less
// what the thread waited for a processor.  A loop that keeps the thread
// busy takes all of that on any machine; an idle one a sliver of it.
double spanCpuShare(FX::FXApp* app, std::chrono::milliseconds span) {
  Alarm alarm;
  const auto wallStart = std::chrono::steady_clock::now();
  const double waitedStart = runQueueSeconds();
  const double cpuStart = processCpuSeconds();
  app->addTimeout(&alarm, Alarm::ID_RING, static_cast<FX::FXuint>(span.count()));
  app->runUntil(alarm.rung);
  const double cpu = processCpuSeconds() - cpuStart;
  const double waited = runQueueSeconds() - waitedStart;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
  app->removeTimeout(&alarm, Alarm::ID_RING);
  const double couldRun = wall.count() - waited;
  return couldRun > 0 ? std::min(1.0, cpu / couldRun) : 0;
}

// Spans measured at most: other work on the machine only ever adds to
// what the same waiting costs (cold caches, a slower processor), never
// takes from it, so the least of them is the nearest to the waiting's
// own cost, and a window that keeps working exceeds the limit in each.
constexpr int MostSpans = 3;

}  // namespace

namespace testgui {

double idleCpuShare(FX::FXApp* app, std::chrono::milliseconds span) {
  // What the windows still had to do when they were shown (their first
  // paints, their layout) is done first: it is no waiting.
  settle(app);
  double least = 1;
  for (int i = 0; i < MostSpans && least >= idleCpuLimit; ++i) least = std::min(least, spanCpuShare(app, span));
  return least;
}

double busyCpuShare(FX::FXApp* app, std::chrono::milliseconds span) {
  settle(app);
  double most = 0;
  for (int i = 0; i < MostSpans; ++i) most = std::max(most, spanCpuShare(app, span));
  return most;
}

}  // namespace testgui
