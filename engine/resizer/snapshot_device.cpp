/*
 * Keeps the factory that make_snapshot_device calls in an atomic, so installing and loading it are
 * each single atomic steps. A missing factory and a factory that returns null both end in the same
 * snapshot error.
 */
#include "engine/resizer/snapshot_device.h"

#include "engine/resizer/error.h"
#include "engine/resizer/snapshot_disk.h"

#include <atomic>

namespace resizer {

namespace {
// Snapshots through the disk-access layer unless a test installs another.
std::atomic<snapshot_device_factory> installed_factory{make_disk_access_snapshot};
}  // namespace

snapshot_device_factory set_snapshot_device_factory(snapshot_device_factory factory) {
  return installed_factory.exchange(factory);
}

std::unique_ptr<snapshot_device> make_snapshot_device(fk_handle volume) {
  const snapshot_device_factory factory = installed_factory.load();
  if (!factory) throw Error(text_snapshot);
  std::unique_ptr<snapshot_device> device = factory(volume);
  if (!device) throw Error(text_snapshot);
  return device;
}

}  // namespace resizer
