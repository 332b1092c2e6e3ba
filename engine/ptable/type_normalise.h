// Normalising partition types before the executor rewrites tables: every
// visible FAT and extended entry gets its CHS type; with LBA types, entries
// that the BIOS cannot reach by CHS get the LBA form back.
#pragma once

class da_computer;
class stddisk;

// Over the given disk's entries, or every disk of the computer when disk is
// null; then re-lays the computer out (writing the disk's tables when
// write is set). False when a table write failed.
bool normalise_partition_types(da_computer* computer, bool use_lba_types, stddisk* disk, bool write);
