/*
 * Keeps the process-wide sector-buffer cache and the live-view list, both made on first use and
 * deleted together by qv_closeEditorLists. Lookups walk a list from its start and return the first
 * buffer whose disk pointer and sector match. qv_bufferForPosition and qv_bufferOnArrival add a
 * buffer with one reference when none matches. The drop functions discard unmodified cached copies
 * in a sector range so that the next use reads the disk again, and qv_releaseSectorBuffer removes
 * and deletes one buffer, but never one with unsaved edits.
 */
#include "editor/core/buffer_list.h"

#include "editor/core/disk_position.h"
#include "editor/core/sector_buffer.h"
#include "editor/core/sector_view.h"
#include "engine/model/disk.h"
#include "engine/model/other_names.h"

namespace {

ptr_list* buffers = nullptr;
ptr_list* views = nullptr;

}  // namespace

ptr_list& qv_sectorBuffers() {
  // Made with true, so the list owns its buffers; after qv_closeEditorLists the next call starts a
  // fresh, empty list.
  if (!buffers) buffers = new ptr_list(true);
  return *buffers;
}

ptr_list& qv_liveViews() {
  // Made with false: the views are only listed here, and deleting the list leaves them alive.
  if (!views) views = new ptr_list(false);
  return *views;
}

void qv_closeEditorLists() {
  // Deleting the owning list deletes every cached buffer with its edits; nulling the pointers lets
  // the getters make new lists later.
  delete buffers;
  buffers = nullptr;
  delete views;
  views = nullptr;
}

// The new buffer is keyed only by pos.disk and pos.sector and is appended unchecked, so callers
// look it up first; a second buffer for the same sector would never be found, since lookups return
// the earlier one.
sector_buffer* qv_createSectorBuffer(ptr_list& list, const disk_position& pos, bool addReference) {
  auto* buffer = new sector_buffer(pos.disk, pos.sector);
  list.append(buffer);
  if (addReference) ++buffer->references;
  return buffer;
}

sector_buffer* qv_findSectorBuffer(ptr_list& list, const stddisk* disk, uint32_t sector) {
  for (ptr_list_iterator it(list); it.valid(); it.next()) {
    auto* buffer = it.currentAs<sector_buffer>();
    // Disks are compared by pointer, so another name of the same sectors counts as a different
    // disk here.
    if (buffer->disk() == disk && buffer->sector() == sector) return buffer;
  }
  return nullptr;
}

sector_buffer* qv_findSectorBuffer(ptr_list& list, const disk_position& pos) {
  return qv_findSectorBuffer(list, pos.disk, pos.sector);
}

sector_buffer* qv_bufferAt(const disk_position& pos) { return qv_findSectorBuffer(qv_sectorBuffers(), pos); }

sector_buffer* qv_bufferAt(const stddisk* disk, uint32_t sector) {
  return qv_findSectorBuffer(qv_sectorBuffers(), disk, sector);
}

sector_buffer* qv_bufferForPosition(const disk_position& pos) {
  // A buffer that is found is returned without raising its count; only a new one gets a reference.
  if (sector_buffer* buffer = qv_bufferAt(pos)) return buffer;
  return qv_createSectorBuffer(qv_sectorBuffers(), pos, true);
}

sector_buffer* qv_bufferOnArrival(const disk_position& pos) {
  sector_buffer* buffer = qv_bufferAt(pos);
  if (!buffer) return qv_createSectorBuffer(qv_sectorBuffers(), pos, true);
  // An edited copy is kept, and a copy without disk data has nothing stale to drop; the found
  // buffer's reference count is left as it is.
  if (pos.disk && !pos.disk->exclusive && !buffer->isModified() && buffer->diskData()) {
    buffer->discard();
    qv_redrawAllViews();
  }
  return buffer;
}

namespace {

// Drops the unmodified cached sectors of disk in [first, first + count);
// true when one held data.
bool dropCachedSectors(const stddisk* disk, uint64_t first, uint64_t count) {
  bool dropped = false;
  for (ptr_list_iterator it(qv_sectorBuffers()); it.valid(); it.next()) {
    auto* buffer = it.currentAs<sector_buffer>();
    // Testing sector - first >= count avoids computing first + count, which could overflow; the
    // subtraction runs only once sector >= first is known.
    if (buffer->disk() != disk || buffer->sector() < first || buffer->sector() - first >= count) continue;
    if (buffer->isModified()) continue;
    // Only a dropped copy that held disk data counts for the result, but every unmodified buffer
    // in range is discarded.
    dropped = dropped || buffer->diskData();
    buffer->discard();
  }
  return dropped;
}

}  // namespace

void qv_dropWrittenSectors(stddisk* disk, uint32_t first, uint32_t count) {
  if (!disk || count == 0) return;
  // The result is ignored: dropping the disk's own copies does not redraw here, only a drop on
  // another name does.
  dropCachedSectors(disk, first, count);
  qv_dropOtherNamesCopies(disk, first, count);
}

void qv_dropOtherNamesCopies(stddisk* disk, uint32_t first, uint32_t count) {
  if (!disk || count == 0) return;
  bool otherNameDropped = false;
  // Each range names a reader disk and its own sector numbers for the written sectors, so the drop
  // runs in that disk's numbering.
  for (const sectors_under_other_name& other : other_names_written(disk, first, count))
    if (dropCachedSectors(other.reader, other.first, other.count)) otherNameDropped = true;
  if (otherNameDropped) qv_redrawAllViews();
}

void qv_forgetFailedWrite(stddisk* disk, uint32_t first, uint32_t count) {
  if (!disk || count == 0) return;
  for (ptr_list_iterator it(qv_sectorBuffers()); it.valid(); it.next()) {
    auto* buffer = it.currentAs<sector_buffer>();
    // Edited buffers are given fresh disk data under their edits first, because the drop below
    // skips every modified buffer.
    if (buffer->disk() == disk && buffer->sector() >= first && buffer->sector() - first < count && buffer->isModified())
      buffer->rereadDiskData();
  }
  qv_dropWrittenSectors(disk, first, count);
  // Redraws even when nothing was dropped, since edited buffers now lie over newly read data.
  qv_redrawAllViews();
}

bool qv_releaseSectorBuffer(ptr_list& list, const disk_position& pos, bool release) {
  for (ptr_list_iterator it(list); it.valid(); it.next()) {
    auto* buffer = it.currentAs<sector_buffer>();
    if (buffer->disk() != pos.disk || buffer->sector() != pos.sector) continue;
    if (release) {
      // Guarded so a count already at zero stays zero. Example: references 2, release lowers it to
      // 1 and returns false; the next release reaches 0 and deletes the buffer unless it is
      // modified.
      if (buffer->references > 0) --buffer->references;
      if (buffer->references > 0) return false;
    }
    // Unsaved edits go only by an answer of the user (commit or revertAll).
    if (buffer->isModified()) return false;
    // The buffer is deleted only after take has removed it from list, so the list keeps no pointer
    // to freed memory.
    if (it.take() != buffer) return false;
    delete buffer;
    return true;
  }
  // No buffer of that disk and sector is on the list.
  return false;
}
