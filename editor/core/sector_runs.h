// Runs of sectors for the block operations: reading a run that takes every
// cached sector from the sector cache (with the user's unsaved edits),
// writing a run straight to the disk with its result examined, flushing the
// disk once the writes are over, and settling the unsaved edits of the
// sectors a direct write is about to overwrite.
//
// Failures are told to the user of the core, and the questions asked of it
// (core_user.h). GUI thread only.
#pragma once

#include <cstdint>

class stddisk;

// Reads count sectors from first into destination (count x sector size
// bytes). Cached sectors come from their buffers (the modified copy when
// there is one), the runs between them from the disk, each run in one
// transfer. false at the first sector that cannot be read, after its read
// error was reported.
bool qv_readSectors(stddisk* disk, uint32_t first, uint8_t* destination, uint32_t count);
// The same read telling nobody: false at the first sector that cannot be
// read, whose number goes to failing; the sectors before it are in
// destination.
bool qv_readSectorsUntilError(stddisk* disk, uint32_t first, uint8_t* destination, uint32_t count, uint32_t* failing);

// The order in which a run's sectors are written one by one when the run
// fails as a whole: a copy that runs from the end writes from the end, so
// that it never overwrites a sector it has not copied yet.
enum class qv_write_order { forwards, from_end };

// Writes count sectors from source to the disk at first and drops the
// cached buffers of the sectors it wrote, so that they are read again (a
// failed write as qv_forgetFailedWrite says).
// false when a sector could not be written: the write error names it, and
// nothing after it in the order of the write was written (the sectors
// before it were).
bool qv_writeSectors(stddisk* disk, uint32_t first, const uint8_t* source, uint32_t count,
                     qv_write_order order = qv_write_order::forwards);

// Ends a block operation's direct writes to the disk over the sectors
// first..last, however it ended (the sectors written before a failure or
// Cancel stay written): flushes the disk, so that what they wrote is on the
// device when the operation is over, and the disk's other names read it
// from then on (qv_dropOtherNamesCopies). A flush that fails is a write that
// failed over them all (qv_forgetFailedWrite): the write error names first,
// the first sector the operation writes. true when the flush succeeded.
bool qv_flushDirectWrites(stddisk* disk, uint32_t first, uint32_t last);

// Before a direct write over the sectors first..last: when any of them has
// unsaved edits in the sector cache, the save prompt asks once about all of
// them. Yes saves them as one save (qv_commitBuffers; a sector that cannot
// be saved is told and stops it), No drops their edits. true when the
// operation may go on: nothing was modified, or the edits were saved or
// dropped as the user answered.
bool qv_settleTouchedSectors(stddisk* disk, uint64_t first, uint64_t last);
