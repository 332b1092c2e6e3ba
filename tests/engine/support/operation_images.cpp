#include "engine/support/operation_images.h"

#include "engine/support/sfdisk_images.h"

namespace {

constexpr uint64_t sector_bytes = 512;
constexpr size_t entries_offset = 0x1BE;
constexpr size_t entry_size = 16;
constexpr uint32_t max_chain = 256;

uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(s[at + i]);
  return v;
}

bool is_extended(uint8_t type) { return type == 0x05 || type == 0x0F; }

// The first extended entry of a table sector: its relative start, or 0.
uint32_t extended_link(const std::string& sector) {
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = entries_offset + i * entry_size;
    if (is_extended(uint8_t(sector[at + 4]))) return le32(sector, at + 8);
  }
  return 0;
}

std::string drive_name(const std::string& drive) { return drive.substr(0, drive.find('?')); }

}  // namespace

uint32_t api_error() { return uint32_t(engine_query(QUERY_API_ERROR)); }

void engine_operations::start(const std::vector<std::string>& drives, uint32_t flags) {
  std::string list;
  for (const std::string& drive : drives) {
    const std::string name = drive_name(drive);
    ASSERT_EQ(run_tool({"cp", "--sparse=always", image(name), saved(name)}).exit_code, 0) << name;
    if (!list.empty()) list += ":";
    list += dir_.path() + "/" + drive;
  }
  engine_ = std::make_unique<engine_over_images>(list, flags);
  engine_command(CMD_NO_COMMIT_REFRESH, 1);
  disk_ids_.clear();
  for (uint32_t position = 1; position <= drives.size(); ++position) {
    engine_command(CMD_SELECT_DISK_AT, position);
    disk_ids_.push_back(uint32_t(engine_query(QUERY_DISK_ID)));
  }
}

uint32_t engine_operations::disk_id(uint32_t position) const {
  return position >= 1 && position <= disk_ids_.size() ? disk_ids_[position - 1] : 0;
}

void engine_operations::select_disk(uint32_t position) { engine_command(CMD_SELECT_DISK, disk_id(position)); }

void engine_operations::select_partition(uint32_t position, uint32_t number) {
  select_disk(position);
  engine_command(CMD_SELECT_HOLDER_BY_NUMBER, number);
  ASSERT_EQ(engine_query(QUERY_IS_PARTITION), 1u) << "partition " << number << " of disk " << position;
}

void engine_operations::select_at(uint32_t position, uint32_t sector) {
  select_disk(position);
  engine_command(CMD_SELECT_HOLDER_AT, sector);
}

void engine_operations::commit() {
  engine_commit();
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), 0u);
}

bool engine_operations::untouched(const std::string& name) const {
  return run_tool({"cmp", "-s", image(name), saved(name)}).exit_code == 0;
}

bool engine_operations::same_bytes(const std::string& a, uint64_t a_offset, const std::string& b, uint64_t b_offset,
                                   uint64_t count) {
  const std::string skip = std::to_string(a_offset) + ":" + std::to_string(b_offset);
  return run_tool({"cmp", "-s", "-i", skip, "-n", std::to_string(count), a, b}).exit_code == 0;
}

bool engine_operations::all_zeros(const std::string& path, uint64_t first_sector, uint64_t count) {
  return same_bytes(path, first_sector * sector_bytes, "/dev/zero", 0, count * sector_bytes);
}

std::vector<uint64_t> ebr_chain(const std::string& path) {
  std::vector<uint64_t> chain;
  const uint64_t base = extended_link(read_bytes(path, 0, sector_bytes));
  uint64_t at = base;
  while (at != 0 && chain.size() < max_chain) {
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
