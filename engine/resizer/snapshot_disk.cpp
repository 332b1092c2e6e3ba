/*
 * Wraps a volume and its snapshot as a read-only simpledisk that takes its sector size and last
 * sector from the volume and uses a fixed geometry. The constructor describes the volume, then
 * makes or adopts a snapshot and locks it. transfer reads the volume directly until start sets the
 * bitmap, starts and unlocks the snapshot and drops the volume handle. After that, reads loop over
 * the snapshot, and read_start can report its start sector. Every library call goes through a
 * snapshot_library table.
 */
#include "engine/resizer/snapshot_disk.h"

#include "engine/model/callbacks.h"
#include "engine/resizer/error.h"

#include <algorithm>

namespace resizer {

namespace {

// The geometry the data mover sees on a snapshot: 63 sectors per track, 16
// heads.
constexpr uint8_t snapshot_sectors_per_track = 63;
constexpr uint8_t snapshot_highest_head = 15;
constexpr uint32_t snapshot_heads = snapshot_highest_head + 1u;

// A volume of more sectors than 32-bit numbers reach ends here.
constexpr uint32_t capped_last_sector = 0xFFFFFFFEu;

// Without this check a count of 0 would wrap to the top when 1 is subtracted. A volume of 2^32
// sectors gives 0xFFFFFFFF, which is capped to 0xFFFFFFFE.
uint32_t last_sector_of(uint64_t sector_count) {
  if (sector_count == 0) return 0;
  return uint32_t(std::min<uint64_t>(sector_count - 1, capped_last_sector));
}

}  // namespace

const snapshot_library& disk_access_snapshots() {
  static const snapshot_library library{fkGetVolumeInfo, fkReadVolume, fkCreateSnapshot, fkLock, fkUnlock,
                                        fkStart,         fkSetBitmap,  fkGetReadInfo,    fkRead, fkClose};
  return library;
}

snapshot_disk::snapshot_disk(fk_handle volume, fk_handle existing, const snapshot_library& library)
    : library_(library), volume_(volume), snapshot_(existing) {
  geometry.sector = snapshot_sectors_per_track;
  geometry.head = snapshot_highest_head;

  fk_volume_info info{};
  if (library_.get_volume_info(volume_, &info) != FK_OK) throw Error(text_snapshot);
  sector_size = info.sector_size;
  last_sector = last_sector_of(info.sector_count);
  // Example: 1,000,000 sectors give last sector 999,999, and 999,999 / 16 / 63 gives 992
  // cylinders.
  geometry.cylinder = last_sector / snapshot_heads / snapshot_sectors_per_track;

  if (!snapshot_) {
    fk_handle made = nullptr;
    if (library_.create_snapshot(volume_, &made) != FK_OK || !made) throw Error(text_snapshot);
    snapshot_ = made;
    owns_snapshot_ = 1;
  }
  // When locking fails, only a snapshot made here is closed, so an adopted handle stays open for
  // whoever gave it.
  if (library_.lock(snapshot_) != FK_OK) {
    if (owns_snapshot_) library_.close(snapshot_);
    throw Error(text_snapshot);
  }
}

snapshot_disk::~snapshot_disk() {
  if (owns_snapshot_) library_.close(snapshot_);
}

bool snapshot_disk::transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done) {
  if (done) *done = 0;
  if (operation != IO_READ) throw Error(text_write_to_snapshot);
  if (count == 0) return true;

  if (!started()) {
    if (!buffer) throw Error(text_read_to_null_buffer);
    if (library_.read_volume(volume_, first, 0, count, buffer) != FK_OK) throw Error(text_read_error);
  } else {
    fk_snapshot_read request;
    request.buffer = buffer;
    // With a null buffer the request carries a size of 0, and the pointer is never advanced below.
    request.buffer_size = buffer ? count * sector_size : 0;
    request.first_sector = first;
    request.remaining = count;
    while (request.remaining != 0) {
      request.sectors_read = 0;
      // A read that reports nothing would repeat for ever.
      if (library_.read(snapshot_, &request) != FK_OK || request.sectors_read == 0 ||
          request.sectors_read > request.remaining)
        throw Error(text_snapshot);
      const uint32_t got = request.sectors_read;
      // Moving remaining, first_sector and the buffer on together lets the next call continue a
      // partial read. For example, 100 sectors may come back as 64 and then 36.
      request.remaining -= got;
      request.first_sector += got;
      if (request.buffer) {
        request.buffer = static_cast<uint8_t*>(request.buffer) + size_t{got} * sector_size;
        request.buffer_size -= got * sector_size;
      }
    }
  }
  if (done) *done = count;
  return true;
}

void snapshot_disk::start(uint32_t first_block, uint32_t block_size, uint32_t bit_count, const uint8_t* bitmap) {
  if (started()) throw Error(text_snapshot_started_twice);
  fk_snapshot_bitmap request;
  request.bitmap = bitmap;
  request.first_block = first_block;
  request.block_size = block_size;
  request.bit_count = bit_count;
  // Rounds bits up to whole bytes, so 13 bits give 2 bytes. The sum is taken in 64 bits, so a
  // bit_count near 2^32 cannot wrap.
  request.bitmap_size = bitmap ? uint32_t((uint64_t{bit_count} + 7) / 8) : 0;
  if (library_.set_bitmap(snapshot_, &request) != FK_OK || library_.start(snapshot_) != FK_OK ||
      library_.unlock(snapshot_) != FK_OK)
    throw Error(text_snapshot);
  // From here on, reads cannot reach the live volume. The handle itself still belongs to the
  // caller, who closes it.
  volume_ = nullptr;
  started_ = true;
}

int64_t snapshot_disk::read_start() {
  if (!started()) return -1;
  fk_snapshot_read_info info;
  if (library_.get_read_info(snapshot_, &info) != FK_OK) throw Error(text_snapshot);
  if (!(info.flags & FK_READ_INFO_START_VALID)) return -1;
  if (info.start_sector > last_sector) throw Error(text_start_sector_too_big);
  return int64_t(info.start_sector);
}

std::unique_ptr<snapshot_device> make_disk_access_snapshot(fk_handle volume) {
  return std::make_unique<snapshot_disk>(volume);
}

}  // namespace resizer
