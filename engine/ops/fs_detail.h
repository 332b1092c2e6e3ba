// Detail records: what the data mover found out about a partition's file
// system, keyed by disk and sector range, so that a partition is probed once
// and its figures survive the re-reading of the partition tables during
// replays and commits. The engine owns the records from their first probe to
// engine_stop; partition records point at the one they were taken from.
#pragma once

#include <cstdint>
#include <list>

#include "engine/model/holder.h"
#include "engine/resizer/partition_info.h"

class stddisk;

struct fs_detail {
  partition_info info;
  // The partition's letters and values under the letter schemes, its disk
  // and its numbers under the numbering schemes, as recorded at the last
  // analysis that read letters.
  uint8_t letters[letter_scheme_count];
  uint32_t values[letter_scheme_count];
  uint32_t disk_id = 0;
  uint32_t numbers[numbering_scheme_count];
  void* plugin_holder = nullptr;  // no plug-in in this system
  uint8_t visited = 0;
  uint8_t reprobe_mark = 0;
  uint64_t last_usage = 0;

  fs_detail();
};

// The records, newest first. Addresses stay valid until the record is removed.
std::list<fs_detail>& fs_details();
uint32_t fs_detail_count();

// The first unvisited record of that device and first sector whose sector
// count is at least count; null when there is none.
fs_detail* find_detail(const simpledisk* device, uint32_t first_sector, uint32_t count);

// The holder's record: an unvisited one of its range (reused), else a new one
// probed with the volume locked directly (probe_detail_locked), added at the
// front. With read_letters the record takes the holder's letters, values,
// disk id and numbers. The record is marked visited.
fs_detail* find_or_create_detail(holder* h, bool read_letters);

// Probes the record's partition (open and check) while the holder's volume
// is locked through the disk-access layer: mode 1, else mode 2; a lock taken
// is given back afterwards. Neither asks the user nor reports progress.
void probe_detail_locked(fs_detail& detail, holder* h);

// True when the partition's record is missing, or neither checked nor in
// error. For a volume with a handle its usage is read first: a changed usage
// is remembered and invalidates a checked record (unless the volume is in
// lock state 4).
bool detail_needs_probe(holder* h);

void mark_unvisited_all();
void clear_reprobe_marks_all();
// Frees the records of the disk (every record when disk is null).
void free_details(const simpledisk* disk);
