/*
 * Builds the three BIOS disk orders anew from the computer's disk chain on each call, keeping no
 * state. present_disks filters the chain, list_a picks the numbered disks, and the_others appends
 * the remaining present disks, sorted when asked by bus_type_rank, then adapter, bus and device.
 * bios_disk_list decides per list which of these steps run.
 */
#include "engine/ptable/bios_order.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"

#include <algorithm>

namespace {

// Unknown bus types sort after USB's rank of 4.
constexpr uint32_t other_bus_rank = 5;

std::vector<stddisk*> present_disks(const da_computer* computer) {
  std::vector<stddisk*> out;
  for (stddisk* d = computer ? computer->first_disk : nullptr; d; d = d->next_disk)
    if (d->present) out.push_back(d);
  return out;
}

// With the library's order the first disk lacking a BIOS number ends list A, so numbered disks
// after it fall to the others.
std::vector<stddisk*> list_a(const std::vector<stddisk*>& present, bool library_order) {
  std::vector<stddisk*> out;
  for (stddisk* d : present) {
    if (d->bios_number_valid)
      out.push_back(d);
    else if (library_order)
      break;
  }
  if (!library_order)
    std::stable_sort(out.begin(), out.end(),
                     [](const stddisk* a, const stddisk* b) { return a->bios_number < b->bios_number; });
  return out;
}

// The present disks not in a; sorted by their interface when asked.
std::vector<stddisk*> the_others(const std::vector<stddisk*>& present, const std::vector<stddisk*>& a, bool sorted,
                                 bool library_order) {
  std::vector<stddisk*> out;
  for (stddisk* d : present)
    if (std::find(a.begin(), a.end(), d) == a.end()) out.push_back(d);
  if (sorted)
    std::stable_sort(out.begin(), out.end(), [library_order](const stddisk* x, const stddisk* y) {
      const uint32_t rx = bus_type_rank(x->bus_type, library_order);
      const uint32_t ry = bus_type_rank(y->bus_type, library_order);
      if (rx != ry) return rx < ry;
      if (x->adapter != y->adapter) return x->adapter < y->adapter;
      if (x->bus != y->bus) return x->bus < y->bus;
      return x->device < y->device;
    });
  return out;
}

}  // namespace

// Only SCSI, ATA and RAID change places: ATA, RAID, SCSI with the library's order, SCSI, ATA, RAID
// without it.
uint32_t bus_type_rank(uint32_t bus_type, bool library_order) {
  switch (bus_type) {
    case BUS_TYPE_SCSI: return library_order ? 2 : 0;
    case BUS_TYPE_ATA: return library_order ? 0 : 1;
    case BUS_TYPE_RAID: return library_order ? 1 : 2;
    case BUS_TYPE_IEEE1394: return 3;
    case BUS_TYPE_USB: return 4;
    default: return other_bus_rank;
  }
}

std::vector<stddisk*> bios_disk_list(const da_computer* computer, bios_list which) {
  const bool library_order = computer && computer->library_order;
  const std::vector<stddisk*> present = present_disks(computer);
  std::vector<stddisk*> a = list_a(present, library_order);
  if (which == bios_list::a) return a;
  // With the library's order A is a prefix of the chain order, so B is the present list unchanged.
  if (which == bios_list::b && library_order) return present;
  // B always sorts the others; C sorts them only with the library's order.
  const bool sorted = which == bios_list::b ? true : library_order;
  std::vector<stddisk*> rest = the_others(present, a, sorted, library_order);
  a.insert(a.end(), rest.begin(), rest.end());
  return a;
}
