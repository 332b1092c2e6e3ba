// The free regions of a re-layout: the gaps between the occupied ranges of a
// disk's region list, aligned so that a partition made in one can start on a
// track and end on a cylinder; the unreadable regions, which stand for the
// space behind a table that could not be read and are never free; and the
// disk's summary flags that say what can be created on it.
#pragma once

class stddisk;

struct free_space_summary {
  bool any_free = false;    // at least one free region was inserted
  bool any_usable = false;  // one of them contains a cylinder start
};

// Inserts into the disk's region list an unreadable region (an
// unreadable_region, engine/model/holder.h) over each part of the space an
// unreadable table hides that no other region holds, exactly as far as that
// space reaches; then a free holder for each gap left after an occupied
// range that holds a track start before its last whole cylinder ends. Ends
// are computed in 64 bits; a region reaching past the last 32-bit sector
// occupies everything up to it. Both kinds go again with the region list
// at the next re-layout.
free_space_summary add_free_regions(stddisk* disk);

// Sets the disk's has-free-slot, has-DOS-partition and has-empty-entry flags.
void set_summary_flags(stddisk* disk, const free_space_summary& summary);
