// The snapshot device over an operating-system volume, made through the
// disk-access layer's snapshot functions: before the snapshot is started it
// reads the live volume directly, afterwards every read goes through the
// point-in-time snapshot. It is read-only; the data mover opens it like any
// other device (first sector 0, the volume's sector count).
//
// Created (volume open, snapshot locked, reads go to the volume) -> started
// (bitmap set, snapshot started and unlocked, reads go to the snapshot) ->
// destroyed (the snapshot closed when this object made it). The volume handle
// belongs to the caller and is never closed here.
//
// This machine's layer offers no snapshots: fkCreateSnapshot fails, so the
// construction fails with "Unable to create volume snapshot" and the engine
// goes on without one (a mounted volume then keeps the figures it had).
#pragma once

#include "engine/local/frimlok.h"
#include "engine/resizer/snapshot_device.h"

#include <cstdint>
#include <memory>

namespace resizer {

// The library functions the snapshot disk calls, so that tests can put an
// in-memory library behind it. Each answers FK_OK on success.
struct snapshot_library {
  fk_status (*get_volume_info)(fk_handle volume, fk_volume_info* info);
  fk_status (*read_volume)(fk_handle volume, uint32_t lba_low, uint32_t lba_high, uint32_t count, void* buffer);
  fk_status (*create_snapshot)(fk_handle volume, fk_handle* snapshot);
  fk_status (*lock)(fk_handle snapshot);
  fk_status (*unlock)(fk_handle snapshot);
  fk_status (*start)(fk_handle snapshot);
  fk_status (*set_bitmap)(fk_handle snapshot, const fk_snapshot_bitmap* bitmap);
  fk_status (*get_read_info)(fk_handle snapshot, fk_snapshot_read_info* info);
  fk_status (*read)(fk_handle snapshot, fk_snapshot_read* request);
  fk_status (*close)(fk_handle handle);
};

// The disk-access layer's own functions.
const snapshot_library& disk_access_snapshots();

class snapshot_disk final : public snapshot_device {
 public:
  // Over the open volume, with a snapshot of it made here (existing null) or
  // the one given (then not closed here). Throws resizer::Error: "Unable to
  // create volume snapshot" when the volume cannot be described or the
  // snapshot cannot be made or locked; whatever was acquired is released.
  explicit snapshot_disk(fk_handle volume, fk_handle existing = nullptr,
                         const snapshot_library& library = disk_access_snapshots());
  ~snapshot_disk() override;

  // Reads only (IO_READ): any other operation throws the internal
  // write-to-snapshot error; a count of 0 succeeds without a library call.
  // Throws "Read error" when a direct read of the volume fails, "Unable to
  // create volume snapshot" when the snapshot reads nothing or fails.
  bool transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done) override;
  // Sets the bitmap (null: every block kept), starts the snapshot and
  // unlocks it; from then on reads go through the snapshot.
  void start(uint32_t first_block, uint32_t block_size, uint32_t bit_count, const uint8_t* bitmap) override;
  // -1 before the start or when the library has no valid start sector.
  int64_t read_start() override;

  bool started() const { return started_; }
  bool owns_snapshot() const { return owns_snapshot_ != 0; }

 private:
  const snapshot_library& library_;
  fk_handle volume_;  // cleared when the snapshot starts
  fk_handle snapshot_ = nullptr;
  uint8_t owns_snapshot_ = 0;
  bool started_ = false;
};

// The device factory the data mover uses unless another is installed: a
// snapshot_disk over the volume through the disk-access layer.
std::unique_ptr<snapshot_device> make_disk_access_snapshot(fk_handle volume);

}  // namespace resizer
