// The engine-wide layout steps: the first layout of a new computer, the
// baseline copy of each disk's table tree that undo and revert go back to,
// committing the current tree as the new baseline, reverting to it, and the
// copies of the free regions kept beside each disk's region list.
#pragma once

class da_computer;
class stddisk;

// Reads every disk's tables and builds their holders, attaches the volumes
// (when the computer started without error), takes the baselines, then lays
// the computer out: holders in the region lists, free regions, numbers,
// letters; and rebuilds the free-region copies.
void first_layout(da_computer* computer);

// Saves the disk's overlay byte pair and, when it has a table tree but no
// baseline yet, makes the baseline a copy of the tree.
void take_baseline(stddisk* disk);

// The first layout's steps for one disk whose tables were just read again
// into a new tree (and its partitions given their volume handlers): its
// baseline, its computer laid out, its tables taken as the disk holds them,
// the free-region copies.
void lay_out_tables_read_again(stddisk* disk);

// For every present disk of every computer that has both trees, the current
// tree becomes the new baseline; then every computer is laid out again.
void commit_baseline();

// Every present disk of every computer goes back to its baseline: the saved
// overlay byte pair and a fresh copy of the baseline tree; then every
// computer is laid out again.
void revert_to_baseline();

// Refills each disk's list of free-region copies from its region list.
void rebuild_free_region_copies(da_computer* computer);
