// A read-only sector device over an operating-system volume that reads the
// volume through a point-in-time snapshot once the snapshot is started. The
// data mover opens it like any other device (first sector 0, the volume's
// sector count); the raw-sector file system starts it when it builds its
// used-block map.
#pragma once

#include "engine/local/frimlok.h"
#include "engine/model/disk.h"

#include <cstdint>
#include <memory>

namespace resizer {

class snapshot_device : public simpledisk {
 public:
  // Starts the snapshot over bit_count blocks of block_size sectors from
  // first_block; a null bitmap keeps every block. Throws resizer::Error.
  virtual void start(uint32_t first_block, uint32_t block_size, uint32_t bit_count, const uint8_t* bitmap) = 0;
  // The snapshot's start sector, or -1 when it is not available.
  virtual int64_t read_start() = 0;
};

// Builds the snapshot device over an open volume; throws resizer::Error
// ("Unable to create volume snapshot" when the system offers no snapshot).
using snapshot_device_factory = std::unique_ptr<snapshot_device> (*)(fk_handle volume);

// Installs the factory (null: snapshots cannot be made) and returns the
// previous one. The factory installed at start is make_disk_access_snapshot
// (engine/resizer/snapshot_disk.h).
snapshot_device_factory set_snapshot_device_factory(snapshot_device_factory factory);

// The installed factory's device; without one, "Unable to create volume
// snapshot".
std::unique_ptr<snapshot_device> make_snapshot_device(fk_handle volume);

}  // namespace resizer
