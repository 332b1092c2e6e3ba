// Small services over the disks that several parts of the engine share:
// handing every disk's layout to the operating system, flushing what was
// written, and lists of sector ranges of a disk.
#pragma once

#include <cstdint>
#include <vector>

class stddisk;

// A synchronize transfer (IO_SYNC) on every disk of every computer; false
// when any of them failed (the others are synchronized all the same).
bool synchronize_all_disks();
// A flush (stddisk::flush) of every disk of every computer written since its
// last one: what the engine's call wrote reaches the devices before the call
// answers. false when any of them failed (the others are flushed all the
// same).
bool flush_written_disks();

struct sector_range {
  uint32_t first = 0;
  uint32_t count = 0;
  friend bool operator==(const sector_range&, const sector_range&) = default;
};

enum class range_kind {
  // The space no partition and no table covers, from sector 0 to the last
  // sector. The MBR's track and every EBR are never free: whatever is
  // written to a free range cannot hit a partition table.
  free_space,
  // The MBR as the whole first track and each EBR as one sector; EBRs
  // inside the first track are left out.
  tables,
  // Every sector that neither a partition nor a table sector holds: the MBR
  // is only sector 0 here, so the rest of the first track is among them.
  unpartitioned,
};

// In ascending order, from the disk's region list.
std::vector<sector_range> disk_ranges(const stddisk* disk, range_kind kind);
// The sum of the counts.
uint64_t total_sectors(const std::vector<sector_range>& ranges);
