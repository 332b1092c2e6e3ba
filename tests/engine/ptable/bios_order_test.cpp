/*
 * Checks bios_disk_list against a da_computer filled with disks that have no sectors behind them,
 * each with a one-letter name, an optional BIOS number, an interface and a present flag. Each
 * parameter case appends its disks in list order, asks for lists a, b and c, and compares the
 * joined letters with the expected strings. Without library_order, A holds present numbered disks
 * by number, B adds unnumbered ones by bus rank and C adds them in list order. With library_order,
 * A is the numbered prefix, B is list order and C sorts whatever follows the prefix.
 */
#include "engine/ptable/bios_order.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A disk known only by its identity: no sectors behind it.
struct named_disk : plain_disk {
  // Only a non-negative bios sets bios_number and marks it valid, so -1 leaves the disk
  // unnumbered; the interface is set in every case, so each disk can be ranked by bus.
  named_disk(char name, int bios, uint32_t bus_type_value, uint32_t adapter_value = 0, uint32_t bus_value = 0,
             uint32_t device_value = 0, bool is_present = true)
      : name(name) {
    present = is_present;
    if (bios >= 0) {
      bios_number = uint8_t(bios);
      bios_number_valid = 1;
    }
    set_interface(bus_type_value, adapter_value, bus_value, device_value);
  }
  // Every transfer reports failure; the ordering cases need no sector data.
  bool raw_transfer(int, uint32_t, void*, uint32_t, uint32_t&) override { return false; }
  // The letter names() reports for this disk.
  char name;
};

struct disk_spec {
  char name;
  int bios;  // -1: none
  uint32_t bus_type, adapter, bus, device;
  bool present;
};

// One computer and the letters expected from lists a, b and c; library_order chooses which
// ordering rules the expectations follow.
struct order_case {
  const char* name;
  bool library_order;
  std::vector<disk_spec> disks;
  const char* a;
  const char* b;
  const char* c;
};

// Lets gtest print a failing parameter by its case name rather than as raw bytes.
void PrintTo(const order_case& c, std::ostream* os) { *os << c.name; }

// Joins the letters of a list, e.g. disks z then x give "zx". The downcast holds because this test
// appends only named_disk objects.
std::string names(const std::vector<stddisk*>& list) {
  std::string s;
  for (const stddisk* d : list) s += static_cast<const named_disk*>(d)->name;
  return s;
}

class bios_order : public testing::TestWithParam<order_case> {};

TEST_P(bios_order, ListsAsTheBiosNumbersThem) {
  const order_case& c = GetParam();
  da_computer computer;
  computer.library_order = c.library_order;
  for (const disk_spec& d : c.disks)
    computer.append_disk(new named_disk(d.name, d.bios, d.bus_type, d.adapter, d.bus, d.device, d.present));
  EXPECT_EQ(names(bios_disk_list(&computer, bios_list::a)), c.a);
  EXPECT_EQ(names(bios_disk_list(&computer, bios_list::b)), c.b);
  EXPECT_EQ(names(bios_disk_list(&computer, bios_list::c)), c.c);
}

// Bus type for disks in the others rank, which comes last in both bus orders, as the o and z
// expectations show.
constexpr uint32_t other = 0;

// Each case becomes a test named after its name field, so names must be unique identifiers. In the
// first case v has 0x82 but is absent and shows up in no list; y and w have no number, so A is
// "zx", B puts SCSI w before USB y, and C keeps y before w as they were appended.
INSTANTIATE_TEST_SUITE_P(Computers, bios_order,
                         testing::Values(order_case{"ByBiosNumberThenByInterface",
                                                    false,
                                                    {{'x', 0x81, other, 0, 0, 0, true},
                                                     {'y', -1, BUS_TYPE_USB, 0, 0, 0, true},
                                                     {'z', 0x80, other, 0, 0, 0, true},
                                                     {'w', -1, BUS_TYPE_SCSI, 0, 0, 0, true},
                                                     {'v', 0x82, other, 0, 0, 0, false}},
                                                    "zx",
                                                    "zxwy",
                                                    "zxyw"},
                                         order_case{
                                             "EqualNumbersKeepTheirOrder",
                                             false,
                                             {{'x', 0x80, other, 0, 0, 0, true}, {'y', 0x80, other, 0, 0, 0, true}},
                                             "xy",
                                             "xy",
                                             "xy"},
                                         // Without BIOS numbers: SCSI, ATA, RAID, 1394, USB, others; then
                                         // adapter, bus and device.
                                         order_case{"BusRanksWithoutLibraryOrder",
                                                    false,
                                                    {{'u', -1, BUS_TYPE_USB, 0, 0, 0, true},
                                                     {'i', -1, BUS_TYPE_IEEE1394, 0, 0, 0, true},
                                                     {'r', -1, BUS_TYPE_RAID, 0, 0, 0, true},
                                                     {'a', -1, BUS_TYPE_ATA, 0, 0, 1, true},
                                                     {'b', -1, BUS_TYPE_ATA, 0, 0, 0, true},
                                                     {'s', -1, BUS_TYPE_SCSI, 1, 0, 0, true},
                                                     {'t', -1, BUS_TYPE_SCSI, 0, 1, 0, true},
                                                     {'o', -1, other, 0, 0, 0, true}},
                                                    "",
                                                    "tsbariuo",
                                                    "uirabsto"},
                                         // In the library's order: ATA, RAID, SCSI, 1394, USB, others.
                                         order_case{"BusRanksInLibraryOrder",
                                                    true,
                                                    {{'u', -1, BUS_TYPE_USB, 0, 0, 0, true},
                                                     {'s', -1, BUS_TYPE_SCSI, 0, 0, 0, true},
                                                     {'r', -1, BUS_TYPE_RAID, 0, 0, 0, true},
                                                     {'a', -1, BUS_TYPE_ATA, 0, 0, 0, true}},
                                                    "",
                                                    "usra",
                                                    "arsu"},
                                         // A stops at the first disk without a number; B is the list order; C
                                         // sorts the rest, a numbered disk after the gap included.
                                         order_case{"LibraryOrderPrefix",
                                                    true,
                                                    {{'x', 0x81, other, 0, 0, 0, true},
                                                     {'y', -1, BUS_TYPE_USB, 0, 0, 0, true},
                                                     {'z', 0x80, other, 0, 0, 0, true},
                                                     {'w', -1, BUS_TYPE_ATA, 0, 0, 0, true}},
                                                    "x",
                                                    "xyzw",
                                                    "xwyz"}),
                         [](const testing::TestParamInfo<order_case>& info) { return std::string(info.param.name); });

}  // namespace
