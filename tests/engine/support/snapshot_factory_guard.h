// Installs a snapshot device factory for one scope and puts the previous
// one back at its end, also when the test fails on the way.
#pragma once

#include "engine/resizer/snapshot_device.h"

class snapshot_factory_guard {
 public:
  explicit snapshot_factory_guard(resizer::snapshot_device_factory f) : old_(resizer::set_snapshot_device_factory(f)) {}
  ~snapshot_factory_guard() { resizer::set_snapshot_device_factory(old_); }
  snapshot_factory_guard(const snapshot_factory_guard&) = delete;
  snapshot_factory_guard& operator=(const snapshot_factory_guard&) = delete;

 private:
  resizer::snapshot_device_factory old_;
};
