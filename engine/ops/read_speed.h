// Measuring a disk's read speed: reads of up to 256 KiB at random places of
// the disk until the disk's measurement says enough time has passed
// (stddisk::start_read_speed, stddisk::sample_read_speed). The rate goes to
// stddisk::read_rate; QUERY_DISK_READ_SPEED reads it, the estimates of the
// operations use it, each through settled_read_rate.
#pragma once

#include <cstdint>

class stddisk;

// A generator of 15-bit random numbers (0 .. random15_max) of our own, so
// that the read pattern depends on no library's range.
inline constexpr uint32_t random15_max = 0x7FFF;

class random15 {
 public:
  explicit random15(uint32_t seed) : state_(seed) {}
  uint32_t next() {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 16) & random15_max;
  }

 private:
  uint32_t state_;
};

// Bytes covered by one read of the measurement.
inline constexpr uint32_t speed_read_bytes = 0x40000;
// However fast the disk or however slow the clock, a measurement ends after
// this many reads.
inline constexpr uint32_t max_speed_reads = 65536;

// Sectors per read on a disk of that sector count: 256 KiB worth, but never
// more than the disk holds and at least one.
uint32_t speed_read_span(uint32_t sector_size, uint64_t sector_count);
// The first sector of a read of span sectors for a random number: from 0
// (random 0) to sector_count - span (random15_max), so that every read lies
// inside the disk. Computed in 64 bits.
uint32_t speed_read_lba(uint32_t random, uint64_t sector_count, uint32_t span);

// Runs one measurement on the disk. A failing read ends it (the disk keeps
// the rate it had).
void measure_read_speed(stddisk* disk);

// The disk's read rate, measured first when the analysis pass left the
// measurement due (once: a disk already measured is not measured again).
// The measurement takes more than half a second of reading per disk, and
// only the operations' estimates use its result: a start that never asks
// for it does not wait for it.
uint32_t settled_read_rate(stddisk* disk);
