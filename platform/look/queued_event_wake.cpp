#include "platform/look/queued_event_wake.h"

#include <atomic>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

#include <fx.h>
#include <X11/Xlib.h>

namespace {

// One application per process has a display, so one descriptor serves.
std::atomic<int> wakeDescriptor{-1};
// Set when the descriptor was made readable and not yet drained, so that
// the many requests made while events wait write to it once.
std::atomic<bool> wakePending{false};
// What was called after each request before (a synchronous display's
// XSync), called still.
int (*previousAfter)(Display*) = nullptr;

int afterRequest(Display* display) {
  const int fd = wakeDescriptor.load();
  if (fd >= 0 && XQLength(display) > 0 && !wakePending.exchange(true)) {
    const uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
  }
  return previousAfter ? previousAfter(display) : 0;
}

}  // namespace

class queued_event_wake : public FX::FXObject {
  FXDECLARE(queued_event_wake)
 public:
  enum { ID_QUEUED = 1 };
  queued_event_wake() = default;
  queued_event_wake(FX::FXApp* app, int fd) : app_(app), fd_(fd) {}

  // The loop takes the queued events right after its inputs are handled;
  // nothing here needs an update pass.
  long onQueued(FX::FXObject*, FX::FXSelector, void*) {
    wakePending = false;
    uint64_t count = 0;
    (void)!::read(fd_, &count, sizeof count);
    return 0;
  }

  FX::FXApp* app_ = nullptr;
  int fd_ = -1;
};

FXDEFMAP(queued_event_wake) queued_event_wakeMap[] = {
    FXMAPFUNC(FX::SEL_IO_READ, queued_event_wake::ID_QUEUED, queued_event_wake::onQueued),
};

FXIMPLEMENT(queued_event_wake, FX::FXObject, queued_event_wakeMap, ARRAYNUMBER(queued_event_wakeMap))

queued_event_wake* qv_watchQueuedEvents(FX::FXApp* app) {
  Display* display = app ? static_cast<Display*>(app->getDisplay()) : nullptr;
  if (!display || wakeDescriptor.load() >= 0) return nullptr;
  const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return nullptr;
  auto* watch = new queued_event_wake(app, fd);
  app->addInput(fd, FX::INPUT_READ, watch, queued_event_wake::ID_QUEUED);
  wakePending = false;
  wakeDescriptor = fd;
  previousAfter = XSetAfterFunction(display, afterRequest);
  return watch;
}

void qv_endQueuedEventWatch(queued_event_wake* watch) {
  if (!watch) return;
  if (Display* display = static_cast<Display*>(watch->app_->getDisplay())) XSetAfterFunction(display, previousAfter);
  previousAfter = nullptr;
  wakeDescriptor = -1;
  watch->app_->removeInput(watch->fd_, FX::INPUT_READ);
  ::close(watch->fd_);
  delete watch;
}
