// Normalising partition types before the executor rewrites tables: every
// visible FAT and extended entry gets its CHS type; with LBA types, entries
// that the BIOS cannot reach by CHS get the LBA form back.
#pragma once

#include <cstdint>

class da_computer;
class holder;
class stddisk;

// The CHS type a visible FAT16 (or FAT12) entry gets for the region it
// describes: 0x06 for a holder that is not a partition, 0x01 for a partition
// whose information marks FAT12, 0x06 above 65535 sectors, else 0x04.
uint8_t fat16_type_for(holder* region);

// Over the given disk's entries, or every disk of the computer when disk is
// null; then re-lays the computer out (writing the disk's tables when
// write is set). False when a table write failed.
bool normalise_partition_types(da_computer* computer, bool use_lba_types, stddisk* disk, bool write);

// A write of the MBR gives it one active entry where it has none. The
// planned state, whose changed tables are not written, shows the flags of
// its changed MBR so, as the commit will write it.
void show_boot_flags_as_written(stddisk* disk);
