/*
 * Overwrites count sectors from first, passes times, each pass with one fill byte and the last
 * with zeros. Writes go in chunks of up to wipe_write_bytes from a sector-aligned buffer. Progress
 * is reported after every write on a scale of count / 2, and a cancel request is checked after
 * each write.
 */
#include "engine/ops/wipe.h"

#include "engine/model/callbacks.h"
#include "engine/model/cancel_flag.h"
#include "engine/model/disk.h"
#include "engine/ops/executor_callbacks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr uint8_t last_pass_fill = 0x00;
constexpr uint8_t other_fill = 0xFF;

struct aligned_free {
  void operator()(uint8_t* p) const { std::free(p); }
};

// The last pass writes zeros; the ones before it alternate back from there.
uint8_t fill_of_pass(uint32_t pass, uint32_t passes) {
  // With 3 passes: pass 0 gives (2 % 2) = 0, so 0x00; pass 1 gives 0xFF; pass 2 gives 0x00.
  return (passes - 1 - pass) % 2 == 0 ? last_pass_fill : other_fill;
}

uint32_t halved_progress(uint64_t written_in_pass, uint32_t pass, uint64_t count, uint32_t passes) {
  // The sectors written over all passes, divided by passes and by 2, so the end of the last pass
  // meets total. With count 1000 and 2 passes, pass 0 ends at 250 and pass 1 at 500.
  return uint32_t((written_in_pass + uint64_t(pass) * count) / passes / 2);
}

}  // namespace

wipe_outcome wipe_sectors(stddisk* disk, uint32_t first, uint64_t count, uint32_t passes) {
  if (!disk || disk->sector_size == 0) return wipe_outcome::failed;
  if (count == 0 || passes == 0) return wipe_outcome::done;

  const uint32_t sector_size = disk->sector_size;
  // A sector larger than wipe_write_bytes is still written one at a time.
  const uint32_t sectors_per_write = std::max<uint32_t>(wipe_write_bytes / sector_size, 1);
  const size_t buffer_bytes = size_t(sectors_per_write) * sector_size;
  std::unique_ptr<uint8_t, aligned_free> buffer(static_cast<uint8_t*>(std::aligned_alloc(sector_size, buffer_bytes)));
  if (!buffer) return wipe_outcome::failed;

  const uint32_t total = uint32_t(count / 2);
  report_operation_progress(0, total);
  for (uint32_t pass = 0; pass < passes; ++pass) {
    std::memset(buffer.get(), fill_of_pass(pass, passes), buffer_bytes);
    for (uint64_t written = 0; written < count;) {
      const uint32_t n = uint32_t(std::min<uint64_t>(sectors_per_write, count - written));
      // A failed write ends the wipe; passes already written stay on the disk.
      if (!disk->transfer(IO_WRITE, uint32_t(first + written), buffer.get(), n, nullptr)) return wipe_outcome::failed;
      written += n;
      report_operation_progress(halved_progress(written, pass, count, passes), total);
      if (cancel_requested()) return wipe_outcome::cancelled;
    }
  }
  return wipe_outcome::done;
}
