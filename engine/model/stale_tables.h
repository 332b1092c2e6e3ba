// Partition tables written behind the engine's back. The engine reads a
// disk's tables once and from then on holds them in its model; its own
// commands write the tables from the model, so the two agree. A program
// that writes sectors itself (the sector editor saving the MBR) changes
// what the disk holds under a model that no longer knows it: such a write
// marks the disk's tables stale, and the model is read from the disk again
// when its user next asks for it (engine/ops/table_reread.h).
//
// Every entry point of the engine (start, stop, commit, query, command)
// runs inside an engine_call_scope: a write made while one is open is the
// engine's own and marks nothing.
#pragma once

#include <cstdint>

class stddisk;

class engine_call_scope {
 public:
  engine_call_scope();
  ~engine_call_scope();
  engine_call_scope(const engine_call_scope&) = delete;
  engine_call_scope& operator=(const engine_call_scope&) = delete;
};

// How many engine calls are running, the outermost included: 0 outside the
// engine, 1 inside one call, more while a callback of one called back in.
uint32_t engine_call_depth();

// True when [first, first + count) holds the sector of one of the disk's
// tables as the model has them: the MBR or an EBR of its chain, in the
// table tree or in the baseline read from the disk (which still holds an
// EBR the layout took out of the chain).
bool range_holds_table(stddisk* disk, uint32_t first, uint32_t count);

// Told of every write transfer: outside the engine's calls, a write over a
// table sector marks the disk's tables stale, and any write marks those of
// the disks that hold the written sectors read-only under another name
// (engine/model/other_names.h).
void note_sectors_written(stddisk* disk, uint32_t first, uint32_t count);
