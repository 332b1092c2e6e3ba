/*
 * Measures a disk's read rate by reading span sectors at random places into one sector-aligned
 * buffer. The disk's own start_read_speed and sample_read_speed time the reads and decide when to
 * stop. settled_read_rate runs a measurement only when the disk marks it due and has no usable
 * rate yet. Every finished run, cut short or not, clears speed_start_ms.
 */
#include "engine/ops/read_speed.h"

#include "engine/model/callbacks.h"
#include "engine/model/disk.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// Seconds times 1000 plus the milliseconds of the time of day.
uint32_t time_of_day_ms() {
  // The value only seeds random15 here, so its wrapping in 32 bits does no harm.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

struct aligned_free {
  void operator()(uint8_t* p) const { std::free(p); }
};

}  // namespace

uint32_t speed_read_span(uint32_t sector_size, uint64_t sector_count) {
  // With 512-byte sectors this gives 0x40000 / 512 = 512 sectors; a sector size of 0 gives 1.
  const uint64_t per_read = sector_size ? speed_read_bytes / sector_size : 1;
  return uint32_t(std::max<uint64_t>(1, std::min<uint64_t>(per_read, sector_count)));
}

uint32_t speed_read_lba(uint32_t random, uint64_t sector_count, uint32_t span) {
  // A disk no larger than span has no room, so every read starts at sector 0.
  const uint64_t room = sector_count > span ? sector_count - span : 0;
  return uint32_t(uint64_t(std::min(random, random15_max)) * room / random15_max);
}

uint32_t settled_read_rate(stddisk* disk) {
  if (!disk) return 0;
  // The due mark is cleared before measuring, so one due mark leads to one measurement at most; a
  // rate above 1 is kept without reading.
  if (disk->read_speed_due) {
    disk->read_speed_due = false;
    if (disk->read_rate <= 1) measure_read_speed(disk);
  }
  return disk->read_rate;
}

void measure_read_speed(stddisk* disk) {
  if (!disk || disk->sector_size == 0) return;
  // Widened before adding one, so the count does not wrap.
  const uint64_t sector_count = uint64_t(disk->last_sector) + 1;
  const uint32_t span = speed_read_span(disk->sector_size, sector_count);
  // Sector size plus 256 KiB less one byte, aligned to the sector size: room
  // for span whole sectors at an aligned address.
  const size_t bytes = size_t(span) * disk->sector_size;
  std::unique_ptr<uint8_t, aligned_free> buffer(static_cast<uint8_t*>(std::aligned_alloc(disk->sector_size, bytes)));
  // Without a buffer the disk keeps its rate and no measurement starts.
  if (!buffer) return;
  random15 random(time_of_day_ms());
  disk->start_read_speed();
  for (uint32_t reads = 0; reads < max_speed_reads; ++reads) {
    const uint32_t lba = speed_read_lba(random.next(), sector_count, span);
    if (!disk->transfer(IO_READ, lba, buffer.get(), span, nullptr)) break;
    // A true answer from the disk means enough time has passed.
    if (disk->sample_read_speed(false)) break;
  }
  // Finished: no measurement runs any more.
  disk->speed_start_ms = 0;
}
