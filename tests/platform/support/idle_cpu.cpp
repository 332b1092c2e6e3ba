#include "idle_cpu.h"

#include <sys/resource.h>

#include <fx.h>

namespace {

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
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

}  // namespace

namespace testgui {

double idleCpuShare(FX::FXApp* app, std::chrono::milliseconds span) {
  Alarm alarm;
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = processCpuSeconds();
  app->addTimeout(&alarm, Alarm::ID_RING, static_cast<FX::FXuint>(span.count()));
  app->runUntil(alarm.rung);
  const double cpu = processCpuSeconds() - cpuStart;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
  app->removeTimeout(&alarm, Alarm::ID_RING);
  return wall.count() > 0 ? cpu / wall.count() : 0;
}

}  // namespace testgui
