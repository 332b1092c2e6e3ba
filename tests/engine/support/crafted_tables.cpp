/*
 * Builds partition-table images sector by sector: crafted_sectors turns each crafted_table into
 * one encoded sector keyed by its sector number, and write_sectors_image lays those sectors into a
 * sparse file of a given size. The helpers in the unnamed namespace share one layout: a primary at
 * 2048, an extended partition from 10240, and EBRs whose logical partitions start 2048 sectors
 * after them. Each damaged chain is a function-local static built on first call, and
 * damaged_chains copies all four into one list.
 */
#include "engine/support/crafted_tables.h"

#include "engine/support/sfdisk_images.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr uint64_t sector_bytes = 512;
constexpr uint8_t linux_type = 0x83;
constexpr uint8_t extended_type = 0x05;

// What every damaged chain has in common.
constexpr uint32_t extended_start = 10240;
// Relative to each EBR, so the logical of the EBR at 20480 starts at 22528.
constexpr uint32_t logical_offset = 2048;
constexpr uint32_t logical_size = 4096;
// A link covers its EBR and the logical partition after it.
constexpr uint32_t link_size = logical_offset + logical_size;

// Entry starts count from the table's own sector, which is 0 for the MBR, so these are absolute.
crafted_entry primary() { return {linux_type, 2048, 8192}; }
crafted_entry extended(uint32_t count) { return {extended_type, extended_start, count}; }
crafted_entry logical(uint32_t count = logical_size) { return {linux_type, logical_offset, count}; }
// A link to the EBR at sector at, counting from the extended partition's start.
crafted_entry link_to(uint32_t at) { return {extended_type, at - extended_start, link_size}; }

}  // namespace

void write_sectors_image(const std::string& path, uint64_t bytes, const table_sectors& sectors) {
  // O_TRUNC drops any earlier contents, so only the given sectors hold data.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  // ftruncate sets the size without writing, so the rest of the image reads as zeros.
  EXPECT_EQ(::ftruncate(fd, off_t(bytes)), 0);
  for (const auto& [at, data] : sectors)
    EXPECT_EQ(::pwrite(fd, data.data(), data.size(), off_t(at * sector_bytes)), ssize_t(data.size()));
  ::close(fd);
}

table_sectors crafted_sectors(const std::vector<crafted_table>& tables) {
  table_sectors sectors;
  for (const crafted_table& t : tables) {
    std::vector<std::string> entries;
    // An entry keeps the order of t.entries, so a fifth entry is passed on to table_sector_bytes
    // as given.
    for (const crafted_entry& e : t.entries) entries.push_back(entry_bytes(0, e.type, e.relative_start, e.count));
    // Two tables with the same at leave only the later one.
    sectors[t.at] = table_sector_bytes(entries);
  }
  return sectors;
}

const damaged_chain& looping_chain() {
  static const damaged_chain chain{"ALoopingChain",
                                   {{0, {primary(), extended(40960)}},
                                    {10240, {logical(), link_to(20480)}},
                                    {20480, {logical(), link_to(30720)}},
                                    {30720, {logical(), link_to(20480)}}}};
  return chain;
}

const damaged_chain& chain_linking_outside() {
  static const damaged_chain chain{"ALinkOutsideTheExtended",
                                   {{0, {primary(), extended(20480), {linux_type, 32768, 4096}}},
                                    {10240, {logical(), link_to(40960)}},
                                    {40960, {logical()}}}};
  return chain;
}

const damaged_chain& chain_with_two_links() {
  static const damaged_chain chain{"TwoLinksInOneEbr",
                                   {{0, {primary(), extended(40960)}},
                                    {10240, {logical(), link_to(20480), link_to(30720)}},
                                    {20480, {logical()}},
                                    {30720, {logical()}}}};
  return chain;
}

const damaged_chain& logical_past_the_end() {
  static const damaged_chain chain{"ALogicalPastTheDisksEnd",
                                   {{0, {primary(), extended(40960)}}, {10240, {logical(0xFFFFFFFFu)}}}};
  return chain;
}

const std::vector<damaged_chain>& damaged_chains() {
  static const std::vector<damaged_chain> all{looping_chain(), chain_linking_outside(), chain_with_two_links(),
                                              logical_past_the_end()};
  return all;
}
