// Walks over every computer, disk and holder of the engine, and lookups by
// id, number, range and volume. Computers are visited in the global list's
// order, disks in each computer's list order, holders in each disk's region
// list order.
#pragma once

#include <cstdint>

class da_computer;
class stddisk;
class holder;

// The next disk of the same computer, else the first disk of the computers
// that follow; null starts with the first disk of the first computer.
stddisk* next_disk_any(const stddisk* disk);

// The next holder of the same region list, else the first holder of the
// disks that follow (of that computer when given, else of every computer);
// null starts with the first holder of the first disk.
holder* next_holder(const holder* h, const da_computer* computer);

// The disk with that id on any computer; null for 0 and unknown ids.
stddisk* find_disk_by_id(uint32_t id);

// The disk of the same computer whose BIOS number is valid and 0x80; null
// when the given disk has no valid BIOS number or there is none.
stddisk* bios_boot_disk(const stddisk* disk);

// The holder's disk's computer, or null.
da_computer* computer_of_holder(const holder* h);

// The first holder of the disk's region list with that number under the
// numbering scheme; null for 0, "none" (0xFFFF) and numbers nobody has.
holder* holder_by_number(const stddisk* disk, uint32_t number, int scheme);

// The first holder of the disk's region list that shares a sector with the
// range.
holder* holder_overlapping(const stddisk* disk, uint32_t first, uint32_t count);

// The holder with that unique id on any disk; null for 0.
holder* holder_by_unique_id(uint32_t id);

// The partition of the computer whose volume has the number the computer
// gives for value (da_computer::volume_number); null when there is none.
holder* holder_by_volume_number(da_computer* computer, uint32_t value);

// The holder's volume label read afresh, or null.
const char16_t* fresh_label_of(holder* h);

// True when h lies on the disk with that id and shares a sector with the range.
bool holder_overlaps_range(const holder* h, uint32_t disk_id, uint32_t first, uint32_t count);

// Clears every holder's scratch mark and every disk's mark.
void reset_marks();

// Marks the disk's MBR dirty and writes it; false when a table write failed.
bool request_mbr_rewrite(stddisk* disk);
