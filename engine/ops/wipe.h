// Wiping sectors: the routine behind wiping a partition or a free region and
// initialising a disk with passes. Each pass writes the whole range with one
// fill byte; the passes alternate 0xFF and 0x00 so that the last one writes
// zeros (an odd number of passes starts with 0x00, an even one with 0xFF).
#pragma once

#include <cstdint>

class stddisk;

// The bytes one write covers; the last write of a pass may cover fewer.
inline constexpr uint32_t wipe_write_bytes = 0x40000;

enum class wipe_outcome {
  done,       // every pass written
  cancelled,  // the cancel flag stopped it between two writes
  failed,     // a write failed (or there is no disk)
};

// Wipes count sectors from first with that many passes, reporting
// operation_progress_callback (0, count / 2) first and after every write the
// sectors written over all passes so far, divided by the passes and halved
// (the halving keeps both figures in 32 bits). Nothing is written for a
// count or passes of 0 (done). A cancel ends the wipe after the write it
// came during: what was written stays, and the outcome says so.
wipe_outcome wipe_sectors(stddisk* disk, uint32_t first, uint64_t count, uint32_t passes);
