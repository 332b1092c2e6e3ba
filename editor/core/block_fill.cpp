/*
 * Fills a block with one byte value. A block inside one sector becomes a single setBytes edit of
 * that sector's cached buffer. A longer block first has its sectors' unsaved edits settled, then
 * is written straight to the disk: a partial first sector by read, fill and write, whole sectors
 * from a prefilled batch buffer, and a partial last sector the same way. Cancel is checked between
 * writes, and the touched range is flushed at the end.
 */
#include "editor/core/block_fill.h"

#include "editor/core/block_progress.h"
#include "editor/core/buffer_list.h"
#include "editor/core/disk_position.h"
#include "editor/core/sector_buffer.h"
#include "editor/core/sector_runs.h"
#include "engine/model/disk.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Whole sectors written at a time, in bytes.
constexpr uint32_t fill_batch_bytes = 65536;

}  // namespace

bool qv_fillBlock(const disk_position& block, uint8_t value) {
  stddisk* disk = block.disk;
  // A block whose last sector lies before its first is refused.
  if (!disk || !disk->exclusive || block.sector < block.previousSector) return false;
  const uint32_t S = disk->sector_size;

  if (block.sector == block.previousSector) {
    sector_buffer* buffer = qv_bufferAt(disk, block.sector);
    if (!buffer || block.offset < block.previousOffset) return false;
    // Both ends are inclusive: offsets 10 to 13 fill 4 bytes.
    const uint32_t length = block.offset - block.previousOffset + 1;
    const std::vector<uint8_t> bytes(length, value);
    // Undo puts the cursor back on the block's first byte.
    disk_position first = block;
    first.swap();
    return buffer->setBytes(bytes.data(), length, first, block.previousOffset, true);
  }

  if (!qv_settleTouchedSectors(disk, block.previousSector, block.sector)) return false;
  // Sectors per write: 512-byte sectors give 128, and a sector over 64 KiB still gives 1.
  const uint32_t batch = std::max<uint32_t>(1, fill_batch_bytes / S);
  std::vector<uint8_t> filled(std::size_t(batch) * S, value);
  std::vector<uint8_t> partial(S);
  const uint64_t total = uint64_t(block.sector) - block.previousSector + 1;
  bool cancel = false;
  qv_progress_run progress(catalogString(MSG_FILL_PROGRESS), total, &cancel);
  uint64_t done = 0;
  auto written = [&](uint64_t count) { progress.advance(done += count); };
  // A sector the block covers only in part keeps the bytes outside it.
  auto fillPart = [&](uint32_t sector, uint32_t from, uint32_t to) {
    if (!qv_readSectors(disk, sector, partial.data(), 1)) return false;
    std::memset(partial.data() + from, value, to - from + 1);
    if (!qv_writeSectors(disk, sector, partial.data(), 1)) return false;
    written(1);
    return true;
  };

  auto fillAll = [&]() {
    uint64_t sector = block.previousSector;
    if (block.previousOffset != 0) {
      if (!fillPart(block.previousSector, block.previousOffset, S - 1)) return false;
      ++sector;
    }
    // When the block ends before its sector's last byte, the whole-sector loop stops before
    // block.sector, and fillPart keeps that sector's tail.
    const bool lastPartial = block.offset != S - 1;
    const uint64_t wholeEnd = lastPartial ? block.sector : uint64_t(block.sector) + 1;
    while (sector < wholeEnd) {
      if (cancel) return false;
      const uint32_t count = uint32_t(std::min<uint64_t>(batch, wholeEnd - sector));
      if (!qv_writeSectors(disk, uint32_t(sector), filled.data(), count)) return false;
      written(count);
      sector += count;
    }
    if (lastPartial) {
      if (cancel) return false;
      if (!fillPart(block.sector, 0, block.offset)) return false;
    }
    return true;
  };
  // The flush runs even after a failed or cancelled fill, so the sectors already written are
  // covered; the result is true only when both succeed.
  const bool allFilled = fillAll();
  return qv_flushDirectWrites(disk, block.previousSector, block.sector) && allFilled;
}
