// Partition tables no partitioning tool writes (a chain that loops, a link
// outside the extended partition, two links in one EBR, a logical partition
// past the disk's end), made sector by sector for the tests of what the
// engine does with a damaged disk; and images that hold nothing but a set of
// table sectors.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The table sectors of an image by sector number, 512 bytes each.
using table_sectors = std::map<uint64_t, std::string>;

// A sparse image of bytes bytes holding nothing but the sectors.
void write_sectors_image(const std::string& path, uint64_t bytes, const table_sectors& sectors);

struct crafted_entry {
  uint8_t type = 0;
  uint32_t relative_start = 0, count = 0;
};

// One table sector with up to four entries (the CHS fields left zero), at
// sector at.
struct crafted_table {
  uint64_t at = 0;
  std::vector<crafted_entry> entries;
};

table_sectors crafted_sectors(const std::vector<crafted_table>& tables);

// The damaged chains below, each on a disk of 65536 sectors (32 MiB): a
// primary 83h at 2048+8192 and an extended partition from 10240 whose EBRs
// each hold a logical partition 2048 sectors after the table.
inline constexpr uint64_t damaged_disk_bytes = 32ull << 20;

struct damaged_chain {
  const char* name;
  std::vector<crafted_table> tables;
};

// EBRs at 10240, 20480 and 30720 (logicals of 4096 sectors at 12288, 22528
// and 32768) in an extended partition of 40960 sectors, the third linking
// back to the second.
const damaged_chain& looping_chain();
// EBRs at 10240 and 40960 in an extended partition of 20480 sectors, a
// primary 83h at 32768+4096 between them.
const damaged_chain& chain_linking_outside();
// The first EBR at 10240 links both 20480 and 30720.
const damaged_chain& chain_with_two_links();
// The one EBR at 10240 holds a logical partition of FFFFFFFFh sectors.
const damaged_chain& logical_past_the_end();

// All four.
const std::vector<damaged_chain>& damaged_chains();
