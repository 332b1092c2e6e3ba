#include "editor/core/sector_runs.h"

#include "editor/core/buffer_list.h"
#include "editor/core/core_user.h"
#include "editor/core/ptr_list.h"
#include "editor/core/sector_buffer.h"
#include "engine/model/disk.h"

#include <cstring>
#include <vector>

namespace {

// The cached buffer of the disk with the lowest sector in [first, end), or
// null.
sector_buffer* lowestCachedIn(const stddisk* disk, uint64_t first, uint64_t end) {
  sector_buffer* lowest = nullptr;
  for (ptr_list_iterator it(qv_sectorBuffers()); it.valid(); it.next()) {
    auto* buffer = it.currentAs<sector_buffer>();
    if (buffer->disk() != disk || buffer->sector() < first || buffer->sector() >= end) continue;
    if (!lowest || buffer->sector() < lowest->sector()) lowest = buffer;
  }
  return lowest;
}

// Reads count sectors from the disk alone; false with the failing sector.
bool readFromDisk(stddisk* disk, uint32_t first, uint8_t* destination, uint32_t count, uint32_t& failing) {
  if (count == 0) return true;
  uint32_t done = 0;
  if (disk->transfer(IO_READ, first, destination, count, &done) && done == count) return true;
  failing = uint32_t(uint64_t(first) + (done < count ? done : 0));
  return false;
}

}  // namespace

bool qv_readSectorsUntilError(stddisk* disk, uint32_t first, uint8_t* destination, uint32_t count, uint32_t* failing) {
  uint32_t scratch = 0;
  uint32_t& failed = failing ? *failing : scratch;
  failed = first;
  if (!disk || (count && !destination)) return false;
  const std::size_t size = disk->sector_size;
  uint64_t at = first;
  const uint64_t end = uint64_t(first) + count;
  while (at < end) {
    sector_buffer* cached = lowestCachedIn(disk, at, end);
    const uint64_t before = cached ? cached->sector() : end;
    if (!readFromDisk(disk, uint32_t(at), destination, uint32_t(before - at), failed)) return false;
    destination += std::size_t(before - at) * size;
    at = before;
    if (!cached) break;
    const uint8_t* bytes = cached->data();
    if (!cached->readable()) {
      failed = cached->sector();
      return false;
    }
    std::memcpy(destination, bytes, size);
    destination += size;
    ++at;
  }
  return true;
}

bool qv_readSectors(stddisk* disk, uint32_t first, uint8_t* destination, uint32_t count) {
  if (!disk || (count && !destination)) return false;
  uint32_t failing = 0;
  if (qv_readSectorsUntilError(disk, first, destination, count, &failing)) return true;
  qv_coreUser().readError(failing);
  return false;
}

bool qv_writeSectors(stddisk* disk, uint32_t first, const uint8_t* source, uint32_t count, qv_write_order order) {
  if (!disk || (count && !source)) return false;
  if (count == 0) return true;
  uint32_t done = 0;
  const bool fromEnd = order == qv_write_order::from_end;
  // The transfer takes a writable buffer for both directions; a write only
  // reads it.
  auto* data = const_cast<uint8_t*>(source);
  const bool written = (fromEnd ? disk->transfer_from_end(IO_WRITE, first, data, count, &done)
                                : disk->transfer(IO_WRITE, first, data, count, &done)) &&
                       done == count;
  // Every sector of the run may have been written, also by a device that
  // took part of a failing run: each is read again on next use, under
  // every name of the disk; edits made meanwhile stay with their buffer.
  if (written) {
    qv_dropWrittenSectors(disk, first, count);
    return true;
  }
  qv_forgetFailedWrite(disk, first, count);
  const uint64_t end = uint64_t(first) + count;
  if (done >= count) done = 0;
  qv_coreUser().writeError(disk, uint32_t(fromEnd ? end - 1 - done : uint64_t(first) + done));
  return false;
}

bool qv_flushDirectWrites(stddisk* disk, uint32_t first, uint32_t last) {
  if (!disk) return true;
  if (disk->flush()) {
    // A window on another name drawn while the operation ran read the
    // sectors it shows from there, which the writes reach only now.
    if (last >= first) qv_dropOtherNamesCopies(disk, first, last - first + 1);
    return true;
  }
  // What was read of the sectors while the operation ran (a window drawn
  // meanwhile reads the sector it shows) came from the kernel's cache, which
  // the device did not take.
  if (last >= first) qv_forgetFailedWrite(disk, first, last - first + 1);
  qv_coreUser().writeError(disk, first);
  return false;
}

bool qv_settleTouchedSectors(stddisk* disk, uint64_t first, uint64_t last) {
  std::vector<sector_buffer*> modified;
  for (ptr_list_iterator it(qv_sectorBuffers()); it.valid(); it.next()) {
    auto* buffer = it.currentAs<sector_buffer>();
    if (buffer->disk() == disk && buffer->sector() >= first && buffer->sector() <= last && buffer->isModified())
      modified.push_back(buffer);
  }
  if (modified.empty()) return true;
  qv_core_user& user = qv_coreUser();
  FX::FXWindow* owner = user.owner();
  const int answer = user.askSaveSectors(owner, modified);
  if (answer == SAVE_ANSWER_SAVE) {
    sector_buffer* kept = qv_commitBuffers(modified);
    if (kept) user.saveError(owner, kept);
    return !kept;
  }
  if (answer == SAVE_ANSWER_DISCARD) {
    for (sector_buffer* buffer : modified) buffer->revertAll();
    return true;
  }
  return false;
}
