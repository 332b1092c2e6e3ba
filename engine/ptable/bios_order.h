// The order in which a PC BIOS numbers a computer's disks, as the letter
// schemes need it. Three lists of the computer's present disks:
//   A: the disks the BIOS numbers. Unless the computer follows the library's
//      order: those with a BIOS number, by that number (equal numbers keep
//      their list order). With the library's order: the disks in list order
//      up to the first without a BIOS number.
//   B: unless the library's order: A, then the disks without a BIOS number
//      sorted by their interface; with it: every present disk in list order.
//   C: A, then the other present disks, sorted by their interface with the
//      library's order and in list order without it.
#pragma once

#include <cstdint>
#include <vector>

class da_computer;
class stddisk;

// Storage bus types as the disk-access layer reports them.
enum : uint32_t {
  BUS_TYPE_SCSI = 1,
  BUS_TYPE_ATA = 3,
  BUS_TYPE_IEEE1394 = 4,
  BUS_TYPE_USB = 7,
  BUS_TYPE_RAID = 8,
};

enum class bios_list { a, b, c };

std::vector<stddisk*> bios_disk_list(const da_computer* computer, bios_list which);

// Rank of a bus type among disks without a BIOS number (lower first).
uint32_t bus_type_rank(uint32_t bus_type, bool library_order);
