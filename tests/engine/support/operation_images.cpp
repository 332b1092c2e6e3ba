/*
 * Supports the operation tests with a fixture and a set of readers. The fixture copies sfdisk-made
 * images aside, starts the engine over them and selects disks and partitions by position. The
 * readers look at the images afterwards. read_image_tables parses the MBR and follows the EBR
 * chain from its first chain-type entry, and both table_rule_breaches and image_partitions build
 * on it, so the rule check and the partition list read the tables in the same way. Other helpers
 * compare bytes through cmp, read single sectors and turn the model's holder walk into values a
 * test can compare.
 */
#include "engine/support/operation_images.h"

#include "engine/support/sfdisk_images.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

constexpr uint64_t sector_bytes = 512;
constexpr size_t entries_offset = 0x1BE;
constexpr size_t entry_size = 16;
constexpr uint32_t max_chain = 256;

// Reads a little-endian 32-bit value, starting from the highest byte, so bytes 01 00 00 00 give 1.
uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(s[at + i]);
  return v;
}

bool is_extended(uint8_t type) { return type == 0x05 || type == 0x0F; }
// What Linux and its partitioning tools follow as a link.
bool is_chain_type(uint8_t type) { return is_extended(type) || type == 0x85; }

// One entry of a table sector, its first sector made absolute.
struct read_entry {
  uint8_t type = 0;
  uint64_t first = 0, end = 0;  // end: the sector after it
};

// Byte 4 of the 16-byte entry is its type, and bytes 8 and 12 hold the relative start and length.
// The start is made absolute by adding base: with base 4096, relative start 32 and length 2048,
// first is 4128 and end is 6176.
read_entry entry_at(const std::string& sector, size_t slot, uint64_t base) {
  const size_t at = entries_offset + slot * entry_size;
  read_entry e;
  e.type = uint8_t(sector[at + 4]);
  e.first = base + le32(sector, at + 8);
  e.end = e.first + le32(sector, at + 12);
  return e;
}

// An entry with a type and at least one sector; an all-zero slot fails this test and
// zeroed_partition too.
bool describes_sectors(const read_entry& e) { return e.type != 0 && e.end > e.first; }
// An entry the engine hides by a zeroed type: type 0, its sectors kept.
bool zeroed_partition(const read_entry& e) { return e.type == 0 && e.end > e.first; }
bool overlap(const read_entry& a, const read_entry& b) { return a.first < b.end && b.first < a.end; }
bool within(const read_entry& inner, const read_entry& outer) {
  return inner.first >= outer.first && inner.end <= outer.end;
}

// Prints the inclusive last sector, so first 1024 with end 2048 prints 1024-2047.
std::string span_text(const read_entry& e) { return std::to_string(e.first) + "-" + std::to_string(e.end - 1); }

// The first extended entry of a table sector: its relative start, or 0.
uint32_t extended_link(const std::string& sector) {
  // Only 0x05 and 0x0F are followed here, not 0x85, unlike read_chain.
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = entries_offset + i * entry_size;
    if (is_extended(uint8_t(sector[at + 4]))) return le32(sector, at + 8);
  }
  return 0;
}

// Drops the options after '?', so "disk?heads=16&spt=32" names the image "disk".
std::string drive_name(const std::string& drive) { return drive.substr(0, drive.find('?')); }

}  // namespace

const char* const full_mbr =
    "x1 : start=1024, size=1024, type=83\n"
    "x2 : start=4096, size=4096, type=5\n"
    "x3 : start=2048, size=1024, type=83\n"
    "x4 : start=8192, size=1024, type=83\n"
    "x5 : start=4128, size=2048, type=83\n";

uint32_t api_error() { return uint32_t(engine_query(QUERY_API_ERROR)); }

void engine_operations::start(const std::vector<std::string>& drives, uint32_t flags) {
  for (const std::string& drive : drives) {
    const std::string name = drive_name(drive);
    // ASSERT_EQ returns from start when cp fails, so the engine never starts over an image with no
    // saved copy for untouched to compare against.
    ASSERT_EQ(run_tool({"cp", "--sparse=always", image(name), saved(name)}).exit_code, 0) << name;
  }
  restart(drives, flags);
}

void engine_operations::restart(const std::vector<std::string>& drives, uint32_t flags) {
  std::string list;
  for (const std::string& drive : drives) {
    if (!list.empty()) list += ":";
    // Drive strings keep their options; the engine gets the full paths joined by ':' in the order
    // given.
    list += dir_.path() + "/" + drive;
  }
  // The old engine is destroyed before the new one is built, so no two engines are open over the
  // same images at once.
  engine_.reset();
  engine_ = std::make_unique<engine_over_images>(list, flags);
  engine_command(CMD_NO_COMMIT_REFRESH, 1);
  disk_ids_.clear();
  // Each position from 1 is selected in turn and its id stored, so that disk_id maps positions to
  // ids without asking the engine again.
  for (uint32_t position = 1; position <= drives.size(); ++position) {
    engine_command(CMD_SELECT_DISK_AT, position);
    disk_ids_.push_back(uint32_t(engine_query(QUERY_DISK_ID)));
  }
}

uint32_t engine_operations::disk_id(uint32_t position) const {
  // Position 0, or any past the last disk, gives 0.
  return position >= 1 && position <= disk_ids_.size() ? disk_ids_[position - 1] : 0;
}

void engine_operations::select_disk(uint32_t position) { engine_command(CMD_SELECT_DISK, disk_id(position)); }

void engine_operations::select_partition(uint32_t position, uint32_t number) {
  select_disk(position);
  engine_command(CMD_SELECT_HOLDER_BY_NUMBER, number);
  // On failure this returns from select_partition and fails the test, naming the partition and
  // disk.
  ASSERT_EQ(engine_query(QUERY_IS_PARTITION), 1u) << "partition " << number << " of disk " << position;
}

void engine_operations::select_at(uint32_t position, uint32_t sector) {
  select_disk(position);
  engine_command(CMD_SELECT_HOLDER_AT, sector);
}

std::vector<uint32_t> engine_operations::modify(uint32_t number, const std::vector<operation_parameter>& parameters) {
  std::vector<uint32_t> answers;
  select_partition(1, number);
  // The first answer is the one to the preparation, and answer i+1 is the one to parameter i, so a
  // test can tell which parameter was refused. Only disk 1 is used.
  engine_command(CMD_PREPARE_MODIFY, 0);
  answers.push_back(api_error());
  for (const auto& [code, argument] : parameters) {
    engine_command(code, argument);
    answers.push_back(api_error());
  }
  return answers;
}

void engine_operations::commit() {
  engine_commit();
  // EXPECT rather than ASSERT: a failed commit check is recorded and the test goes on.
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), 0u);
}

bool engine_operations::untouched(const std::string& name) const {
  return run_tool({"cmp", "-s", image(name), saved(name)}).exit_code == 0;
}

bool engine_operations::same_bytes(const std::string& a, uint64_t a_offset, const std::string& b, uint64_t b_offset,
                                   uint64_t count) {
  // cmp -i takes both skips as "a:b" in bytes and -n stops after count bytes; exit code 0 means
  // they matched.
  const std::string skip = std::to_string(a_offset) + ":" + std::to_string(b_offset);
  return run_tool({"cmp", "-s", "-i", skip, "-n", std::to_string(count), a, b}).exit_code == 0;
}

bool engine_operations::all_zeros(const std::string& path, uint64_t first_sector, uint64_t count) {
  // /dev/zero reads as endless zeros; sectors are taken as 512 bytes here whatever the image's
  // sector size.
  return same_bytes(path, first_sector * sector_bytes, "/dev/zero", 0, count * sector_bytes);
}

void put_boot_manager_record(const std::string& path) {
  std::string record(14, '\0');
  record[11] = char(0xF2);  // checksum
  record[12] = 14;          // size
  // The 14 bytes cover 0x1AA up to 0x1B7, short of the partition entries at 0x1BE.
  write_bytes(path, 0x1AA, record);
}

std::vector<uint64_t> ebr_chain(const std::string& path) {
  std::vector<uint64_t> chain;
  // Each link is relative to the extended partition's start (base), not to the EBR that holds it.
  const uint64_t base = extended_link(read_bytes(path, 0, sector_bytes));
  uint64_t at = base;
  // Stops at a zero link, at max_chain sectors, or at a sector already in the chain.
  while (at != 0 && chain.size() < max_chain && !std::count(chain.begin(), chain.end(), at)) {
    chain.push_back(at);
    const uint32_t link = extended_link(read_bytes(path, at * sector_bytes, sector_bytes));
    at = link ? base + link : 0;
  }
  return chain;
}

const dump_partition* dumped_at(const dump_table& t, uint64_t start) {
  for (const dump_partition& p : t.partitions)
    if (p.start == start) return &p;
  return nullptr;
}

std::string sector_of(const std::string& path, uint64_t at) {
  return read_bytes(path, at * sector_bytes, sector_bytes);
}

std::string first_lines(const std::string& text, size_t count) {
  size_t end = 0;
  // Each pass finds the next newline after the previous one. For "a\nb\nc" with count 2, the
  // passes find 1 and then 3, and the result is "a\nb"; text with fewer newlines is returned
  // whole.
  for (size_t n = 0; n < count && end != std::string::npos; ++n) end = text.find('\n', end == 0 ? 0 : end + 1);
  return end == std::string::npos ? text : text.substr(0, end);
}

namespace {

// The tables of an image as every reader of the chain reads them: the MBR's
// entries, and from its first extended entry on the chain of EBRs with
// their logical partitions and links. Reading ends at a fault of the chain
// itself, which it names.
struct read_tables {
  // Numbered 1 to 4 by slot, holding only the entries kept as partitions or links.
  std::vector<std::pair<uint32_t, read_entry>> mbr;  // number, entry
  // Starting with 0 makes the MBR a table sector for the overlap check and makes a link back to
  // sector 0 a loop.
  std::vector<uint64_t> ebrs{0};                     // the MBR's sector too
  std::vector<read_entry> logicals;
  // Link entries, made absolute against the extended partition's start.
  std::vector<read_entry> links;
  std::optional<read_entry> extended;
  std::string chain_fault;
};

// The table sector at `at` of an image of sectors of that many bytes: its
// first 512 bytes, which hold the table.
std::string table_at(const std::string& path, uint64_t at, uint32_t sector_size) {
  return read_bytes(path, at * sector_size, sector_bytes);
}

void read_chain(const std::string& path, read_tables& t, bool zeroed_types, uint32_t sector_size) {
  // Needs t.extended to be set; its first sector is the first EBR.
  uint64_t at = t.extended->first;
  for (uint32_t depth = 0; at != 0; ++depth) {
    // depth counts the EBRs read, so reaching max_chain ends the read with a fault.
    if (depth == max_chain) {
      t.chain_fault = "a chain of more than " + std::to_string(max_chain) + " EBRs";
      return;
    }
    // Any sector already in ebrs, the MBR's 0 included, closes a loop.
    if (std::count(t.ebrs.begin(), t.ebrs.end(), at)) {
      t.chain_fault = "a link back to the table at " + std::to_string(at);
      return;
    }
    t.ebrs.push_back(at);
    const std::string ebr = table_at(path, at, sector_size);
    uint64_t next = 0;
    int links = 0;
    for (size_t i = 0; i < 4; ++i) {
      const uint8_t type = uint8_t(ebr[entries_offset + i * entry_size + 4]);
      // Non-link entries are logical partitions relative to this EBR's own sector; empty ones are
      // dropped unless zeroed_types keeps a type-0 entry that still has sectors.
      if (!is_chain_type(type)) {
        const read_entry logical = entry_at(ebr, i, at);
        if (describes_sectors(logical) || (zeroed_types && zeroed_partition(logical))) t.logicals.push_back(logical);
        continue;
      }
      // A second link ends the read; the entries gathered so far are kept.
      if (++links > 1) {
        t.chain_fault = "two links in the EBR at " + std::to_string(at);
        return;
      }
      // Unlike logicals, a link's start is relative to the extended partition's first sector.
      const read_entry link = entry_at(ebr, i, t.extended->first);
      t.links.push_back(link);
      next = link.first;
    }
    // next stays 0 when the EBR holds no link, which ends the chain.
    at = next;
  }
}

// With zeroed_types, the entries the engine hides by a zeroed type are
// partitions too.
read_tables read_image_tables(const std::string& path, bool zeroed_types = false, uint32_t sector_size = sector_bytes) {
  read_tables t;
  const std::string mbr = table_at(path, 0, sector_size);
  for (uint32_t i = 0; i < 4; ++i) {
    const read_entry e = entry_at(mbr, i, 0);
    if (!describes_sectors(e) && !(zeroed_types && zeroed_partition(e))) continue;
    t.mbr.emplace_back(i + 1, e);
    // Only the first chain-type MBR entry starts the chain; a later one stays in mbr, where
    // table_rule_breaches reports it.
    if (is_chain_type(e.type) && !t.extended) t.extended = e;
  }
  if (t.extended) read_chain(path, t, zeroed_types, sector_size);
  return t;
}

// size is end minus first.
seen_partition seen(uint32_t number, const read_entry& e) { return {number, e.first, e.end - e.first, e.type}; }

}  // namespace

std::vector<std::string> table_rule_breaches(const std::string& path) {
  const read_tables t = read_image_tables(path);
  std::vector<std::string> breaches;
  std::vector<read_entry> regions;  // partitions and table sectors
  int extended_entries = 0;
  for (size_t i = 0; i < t.mbr.size(); ++i) {
    const read_entry& e = t.mbr[i].second;
    for (size_t j = 0; j < i; ++j)
      if (overlap(t.mbr[j].second, e))
        breaches.push_back("MBR entries " + span_text(t.mbr[j].second) + " and " + span_text(e) + " overlap");
    if (is_chain_type(e.type) && ++extended_entries > 1)
      breaches.push_back("a second extended entry in the MBR: " + span_text(e));
    // Chain-type entries stay out of regions because they contain the EBRs and logicals and would
    // overlap every one of them.
    if (!is_chain_type(e.type)) regions.push_back(e);
  }
  if (!t.chain_fault.empty()) breaches.push_back(t.chain_fault);
  for (uint64_t at : t.ebrs) {
    // Each table sector, the MBR included, is a one-sector region with a nonzero type, so a
    // partition that covers it is reported as an overlap.
    const read_entry table{1, at, at + 1};
    // at != 0 skips the MBR; ebrs holds other sectors only after read_chain, which runs only when
    // t.extended is set.
    if (at != 0 && !within(table, *t.extended))
      breaches.push_back("a link outside the extended partition: " + span_text(table));
    regions.push_back(table);
  }
  for (const read_entry& link : t.links)
    if (link.end > link.first && !within(link, *t.extended))
      breaches.push_back("a link outside the extended partition: " + span_text(link));
  for (const read_entry& logical : t.logicals) {
    if (!within(logical, *t.extended))
      breaches.push_back("a logical partition outside the extended partition: " + span_text(logical));
    regions.push_back(logical);
  }
  // The disk's end in 512-byte sectors, rounded down from the file size.
  const uint64_t disk_end = std::filesystem::file_size(path) / sector_bytes;
  auto beyond_the_end = [&](const read_entry& e) {
    if (e.end > disk_end) breaches.push_back("an entry past the disk's end: " + span_text(e));
  };
  for (const auto& [number, e] : t.mbr) beyond_the_end(e);
  for (const read_entry& link : t.links) beyond_the_end(link);
  for (const read_entry& logical : t.logicals) beyond_the_end(logical);
  // Sorting only orders the messages by position: every pair is still compared.
  std::sort(regions.begin(), regions.end(), [](const read_entry& a, const read_entry& b) { return a.first < b.first; });
  for (size_t i = 1; i < regions.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (overlap(regions[j], regions[i]))
        breaches.push_back(span_text(regions[j]) + " and " + span_text(regions[i]) + " overlap");
  return breaches;
}

std::string table_rule_breach(const std::string& path) {
  const std::vector<std::string> breaches = table_rule_breaches(path);
  // An empty string means no rule is broken.
  return breaches.empty() ? std::string() : breaches.front();
}

std::vector<seen_partition> image_partitions(const std::string& path, bool zeroed_types, uint32_t sector_size) {
  const read_tables t = read_image_tables(path, zeroed_types, sector_size);
  std::vector<seen_partition> out;
  for (const auto& [number, e] : t.mbr)
    if (!is_extended(e.type)) out.push_back(seen(number, e));
  // Logicals are numbered from 5 in chain order, before the sort by start.
  uint32_t number = 5;
  for (const read_entry& logical : t.logicals) out.push_back(seen(number++, logical));
  std::sort(out.begin(), out.end(), [](const seen_partition& a, const seen_partition& b) { return a.start < b.start; });
  return out;
}

void PrintTo(const seen_partition& p, std::ostream* os) {
  *os << p.number << ": " << p.start << "+" << p.size << " type " << std::hex << p.type << std::dec;
}

std::vector<seen_partition> model_partitions(uint32_t disk_id) {
  std::vector<seen_partition> seen;
  // Free space and table holders are skipped.
  for (const queried_holder& h : walk_disk_holders(disk_id))
    if (h.partition) seen.push_back({h.number, h.start, h.sectors, h.type});
  return seen;
}

std::vector<walked> model_walk(uint32_t disk_id) {
  std::vector<walked> out;
  for (const queried_holder& h : walk_disk_holders(disk_id))
    out.emplace_back(h.partition, h.free, h.table, h.start, h.sectors, h.type, h.number, h.unique_id);
  return out;
}

std::vector<seen_partition> dumped_partitions(const std::string& path) {
  std::vector<seen_partition> seen;
  for (const dump_partition& p : sfdisk_dump(path).partitions)
    if (!is_extended(uint8_t(p.type)) && p.size != 0) seen.push_back({p.number, p.start, p.size, p.type});
  std::sort(seen.begin(), seen.end(),
            [](const seen_partition& a, const seen_partition& b) { return a.start < b.start; });
  return seen;
}
