// Detail records: what the data mover found out about a partition's file
// system, keyed by disk and sector range, so that a partition is probed once
// and its figures survive the re-reading of the partition tables during
// replays and commits. The engine owns the records from their first probe to
// engine_stop; partition records point at the one they were taken from.
//
// A record is found again by its first sector and any sector count not
// smaller than the partition's, so a record can be larger than the partition
// that takes it over. Whatever hands a record's window to the data mover
// first fits it to the partition as it is now (fit_detail_to_partition):
// a stale window would let a probe or a copy reach past the partition's end.
#pragma once

#include "engine/model/cancel_flag.h"
#include "engine/model/holder.h"
#include "engine/resizer/partition_info.h"

#include <cstdint>
#include <list>

class simpledisk;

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
  uint64_t last_usage = 0;  // the volume's usage when last looked at
  // A record of the planned state, not of the disk: the figures a planned
  // partition will have. Never found for a partition by its range, and
  // dropped whenever the model goes back to the disks.
  uint8_t planned = 0;

  fs_detail();
};

// The records, newest first. Addresses stay valid until the record is removed.
std::list<fs_detail>& fs_details();
uint32_t fs_detail_count();

// The first unvisited record of that device and first sector whose sector
// count is at least count; null when there is none.
fs_detail* find_detail(const simpledisk* device, uint32_t first_sector, uint32_t count);

// The record of a range: with a holder its disk and range (device, first and
// count are then not looked at), else the given ones. An unvisited record of
// the range is reused, fitted to the range; otherwise a new one is made (kind
// from the holder's partition type, detection on, the cancel flag), probed
// with the holder's volume locked directly (probe_detail_locked) and put at
// the front of the list. With read_letters and a holder the record takes the
// holder's letters, values, disk id and numbers. The record is marked
// visited. Null without a device, or when memory runs out.
fs_detail* find_or_create_detail(holder* h, simpledisk* device, uint32_t first_sector, uint32_t count,
                                 bool read_letters, const cancel_flag* cancel);
// The holder's record, with the engine's cancel flag.
fs_detail* find_or_create_detail(holder* h, bool read_letters);

// Probes the record's partition (open and check, read-only) while the
// holder's volume is locked through the disk-access layer: mode 1, else mode
// 2; a lock taken is given back afterwards. Neither asks the user nor reports
// progress. h may be null (no volume to lock). The data mover's answer: the
// record keeps the figures or the error text, and stays as it was when the
// probe was cancelled.
const char* probe_detail_locked(fs_detail& detail, holder* h);

// Fits the record to the range it describes now: a record of another place,
// or one reaching past the end of the range, is cut to the range. Its figures
// then described sectors it no longer covers, so the record no longer counts
// as checked nor as failed, and boot-sector locations outside the range are
// dropped. True when the record was changed.
bool fit_detail_to_range(fs_detail& detail, simpledisk* device, uint32_t first_sector, uint32_t count);
bool fit_detail_to_partition(fs_detail& detail, const holder* h);

// True when the holder's partition record has a detail record that is
// neither checked nor in error. For a volume with a handle its usage is read
// first: a changed usage is remembered and invalidates the record's figures
// (unless the volume was accepted without a lock, which keeps changing under
// us). A partition without a detail record has nothing to probe: false.
bool detail_needs_probe(holder* h);

// The progress of re-probes outside the start-time pass (position, total).
struct reprobe_progress_pair {
  uint32_t position = 0;
  uint32_t total = 0;
};
reprobe_progress_pair& reprobe_progress();

// Re-probes the holder's partition through its detail record when
// detail_needs_probe says so, reporting analysis_progress_callback before and
// (after the last of a series) after the probe. A mounted volume in use is
// probed through a snapshot of it, any other partition read directly and
// marked checked. done (may be null) becomes 1 after a probe without error.
// A cancelled probe leaves the record as it was and answers null. Another
// error text is returned; unless keep_error it is also reported through
// operation_error_callback (operation CMD_OPEN_PARTITION, with report as the
// report flag).
const char* reprobe_detail(holder* h, uint8_t report, uint8_t* done, bool keep_error);

void mark_unvisited_all();
void clear_reprobe_marks_all();

// The record while it is one of the list, else null: for a caller that kept
// its address across changes that may have freed it.
fs_detail* listed_detail(fs_detail* detail);

// Puts a record made elsewhere (a copy's target) at the front of the list.
// Null when memory runs out.
fs_detail* add_detail(const fs_detail& detail);
// Frees the record; partition records that pointed at it have none after.
void remove_detail(fs_detail* detail);
// Frees the records of the disk (every record when disk is null), likewise.
void free_details(const simpledisk* disk);
// Frees the records of the planned state, likewise.
void free_planned_details();
// Takes the other record's letters, values, disk id and numbers.
void copy_detail_extras(fs_detail& to, const fs_detail& from);
