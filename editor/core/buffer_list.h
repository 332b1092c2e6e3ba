// The editor's process-wide lists and the sector-buffer cache on them: one
// reference-counted sector_buffer per (disk, sector) that some view or
// command has needed, found again first-come, and the live views, in the
// order they were selected, so that an edit, a save or an undo in one window
// can redraw every window.
//
// The lists are made on first use; the last command dispatcher to go
// deletes them with qv_closeEditorLists. Everything runs on the GUI thread.
#pragma once

#include "editor/core/ptr_list.h"

#include <cstdint>

class stddisk;
class sector_buffer;
struct disk_position;

// The owning list of sector_buffer.
ptr_list& qv_sectorBuffers();
// The non-owning list of sector_view.
ptr_list& qv_liveViews();
// Deletes every cached buffer, with whatever edits it holds, and forgets
// every view.
void qv_closeEditorLists();

// A new buffer for pos's disk and current sector, appended to list; with
// addReference its count is raised by one.
sector_buffer* qv_createSectorBuffer(ptr_list& list, const disk_position& pos, bool addReference);
// The first buffer of that disk and sector on list, or null.
sector_buffer* qv_findSectorBuffer(ptr_list& list, const stddisk* disk, uint32_t sector);
sector_buffer* qv_findSectorBuffer(ptr_list& list, const disk_position& pos);
// The same on the process-wide list.
sector_buffer* qv_bufferAt(const disk_position& pos);
sector_buffer* qv_bufferAt(const stddisk* disk, uint32_t sector);
// The cached buffer of pos, or a new one (with a reference).
sector_buffer* qv_bufferForPosition(const disk_position& pos);
// The same for a view that comes to pos's sector. A disk without the
// access flag may change under the editor (another program holds it for
// writing, or this one writes its sectors under another of its names), and
// nothing can be edited on it: a cached copy of the sector is dropped, to
// be read from the disk again, and the views are redrawn, so that the
// other windows on the sector show what is read now.
sector_buffer* qv_bufferOnArrival(const disk_position& pos);
// After a write of count sectors from first on disk (whether it succeeded
// or not: a failing write may have written some): the cached copies of
// those sectors without unsaved edits are dropped, to be read from the disk
// again, on the disk and on its other names, the read-only disks that show
// some of the same sectors at numbers of their own (an image listed twice,
// a loop device over it, a partition and its whole disk:
// engine/model/other_names.h). When another name dropped one, every view is
// redrawn, so that its windows show what the disk now holds.
void qv_dropWrittenSectors(stddisk* disk, uint32_t first, uint32_t count);
// What qv_dropWrittenSectors does on the disk's other names alone: their
// copies of the sectors are dropped, and every view is redrawn when one
// held data. For after a flush of disk that took what was written over
// count sectors from first: a copy read there after the write but before
// the flush may hold what was there before it, since the disk may keep its
// writes in a cache of its own until the flush (a loop device keeps them
// from its file).
void qv_dropOtherNamesCopies(stddisk* disk, uint32_t first, uint32_t count);
// After a write or a flush of count sectors from first on disk that failed:
// nothing read of them since the write is taken for what the disk holds,
// since the kernel may keep bytes there that its write-back lost. The
// cached copies without unsaved edits are dropped as after any write
// (qv_dropWrittenSectors), to be read from the device again; a copy with
// edits keeps them over its disk data read again
// (sector_buffer::rereadDiskData). Every view is redrawn.
void qv_forgetFailedWrite(stddisk* disk, uint32_t first, uint32_t count);
// Finds the buffer of pos's disk and current sector; with release lowers its
// count and deletes it when the count reaches zero, without release deletes
// it at once. A buffer with unsaved edits is never deleted here: true when
// the buffer was deleted, false when it is kept (or was not found).
bool qv_releaseSectorBuffer(ptr_list& list, const disk_position& pos, bool release);
