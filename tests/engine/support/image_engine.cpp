/*
 * Runs the engine over image files and reads its answers back for checking against sfdisk.
 * engine_over_images sets FRIMLOK_DISKS, installs a stepping disk clock and makes
 * make_image_computer the computer factory before engine_start, so the engine's computer is an
 * image_computer that opens the listed drives and lays them out. walk_disk_holders reads holders
 * through engine commands and queries, and sfdisk_dump and sfdisk_free_areas parse sfdisk's
 * output.
 */
#include "engine/support/image_engine.h"

#include "engine/local/disk_w.h"
#include "engine/local/frimlok.h"
#include "engine/model/disk.h"
#include "engine/model/layout_steps.h"
#include "engine/support/tool_run.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

namespace {

std::atomic<uint32_t> clock_now{1000};
std::atomic<uint32_t> clock_step{50};

// Each reading advances the shared clock by the step and returns the new value: from 1000 with a
// step of 50, the readings are 1050, 1100, 1150.
uint32_t stepping_clock() { return clock_now.fetch_add(clock_step.load()) + clock_step.load(); }

uint64_t number_after(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return 0;
  // Parses the decimal digits after the first occurrence of key; 0 when the key is absent or no
  // digits follow it.
  return std::strtoull(line.c_str() + at + key.size(), nullptr, 10);
}

}  // namespace

image_computer::image_computer(uint32_t start_flags) {
  fk_lib_info info;
  EXPECT_EQ(fkInitLib(&info), FK_OK);
  uint32_t n = 0;
  EXPECT_EQ(fkGetDrives(&n), FK_OK);
  for (uint32_t index = 1; index <= n; ++index) {
    fk_handle handle = nullptr;
    if (fkOpenDrive(index, &handle) != FK_OK || !handle) continue;
    auto* d = new disk_w(this, handle, index, !(info.flags_a & FK_LIB_A_NO_EXCLUSIVE_ACCESS), false);
    if (!d->constructed()) {
      delete d;
      continue;
    }
    append_disk(d);
  }
  name_writers_of_shared_sectors(this);
  first_layout(this);
}

image_computer::~image_computer() {
  // The disks, each made over one of the layer's drive handles, are destroyed before fkDoneLib
  // stops the layer.
  destroy_all_disks();
  fkDoneLib();
}

da_computer* make_image_computer(uint32_t start_flags) { return new image_computer(start_flags); }

stepping_disk_clock::stepping_disk_clock(uint32_t step_ms) {
  clock_step = step_ms;
  set_disk_clock(stepping_clock);
}

stepping_disk_clock::~stepping_disk_clock() { set_disk_clock(nullptr); }

// Members are built in declaration order (the variable, the clock, then the factory swap), so
// engine_start sees all three. The destructor stops the engine and restores the factory before the
// members undo the clock and the variable.
engine_over_images::engine_over_images(const std::string& disks, uint32_t flags, uint32_t clock_step_ms)
    : env_("FRIMLOK_DISKS", disks), clock_(clock_step_ms), previous_(engine_set_computer_factory(make_image_computer)) {
  engine_start(flags);
}

engine_over_images::~engine_over_images() {
  engine_stop();
  engine_set_computer_factory(previous_);
}

std::vector<queried_holder> walk_disk_holders(uint32_t disk_id, uint32_t limit) {
  std::vector<queried_holder> out;
  engine_command(CMD_SELECT_DISK, disk_id);
  // Selecting holder 0 places the walk before the first holder, so each CMD_NEXT_HOLDER yields the
  // next one until the address reads 0. The limit is checked before each step, so at most limit
  // holders are collected.
  engine_command(CMD_SELECT_HOLDER, 0);
  for (uint32_t step = 0;; ++step) {
    if (step == limit) {
      ADD_FAILURE() << "the holder walk of disk " << disk_id << " did not end";
      break;
    }
    engine_command(CMD_NEXT_HOLDER, 0);
    EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NONE);
    const engine_word address = engine_query(QUERY_HOLDER);
    if (address == 0) break;
    queried_holder h;
    h.address = address;
    h.partition = engine_query(QUERY_IS_PARTITION) != 0;
    h.free = engine_query(QUERY_IS_FREE) != 0;
    h.table = engine_query(QUERY_IS_TABLE) != 0;
    h.root_table = engine_query(QUERY_IS_ROOT_TABLE) != 0;
    h.start = engine_query(QUERY_HOLDER_START);
    h.sectors = engine_query(QUERY_HOLDER_SECTORS);
    h.type = uint32_t(engine_query(QUERY_PARTITION_TYPE));
    h.number = uint32_t(engine_query(QUERY_PARTITION_NUMBER));
    h.unique_id = uint32_t(engine_query(QUERY_HOLDER_ID));
    h.active = engine_query(QUERY_HOLDER_ACTIVE) != 0;
    out.push_back(h);
  }
  return out;
}

dump_table sfdisk_dump(const std::string& path) {
  dump_table t;
  const tool_result r = run_tool({"sfdisk", "--dump", path});
  if (r.exit_code != 0) return t;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("label-id:", 0) == 0) {
      // The value after the 9-character "label-id:" prefix is read as hex. Only this line sets ok,
      // so output without it gives ok false.
      t.label_id = uint32_t(std::strtoul(line.c_str() + 9, nullptr, 16));
      t.ok = true;
      continue;
    }
    const size_t colon = line.find(" : start=");
    if (colon == std::string::npos) continue;
    dump_partition p;
    // The number is the run of digits just before " : start=", so "disk.img3 : start=..." gives 3.
    // The type is read as hex, so type=83 gives 0x83.
    size_t digits = colon;
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(line[digits - 1]))) --digits;
    p.number = uint32_t(std::strtoul(line.c_str() + digits, nullptr, 10));
    p.start = number_after(line, "start=");
    p.size = number_after(line, "size=");
    const size_t type_at = line.find("type=");
    if (type_at != std::string::npos) p.type = uint32_t(std::strtoul(line.c_str() + type_at + 5, nullptr, 16));
    p.bootable = line.find("bootable") != std::string::npos;
    t.partitions.push_back(p);
  }
  return t;
}

std::vector<free_area> sfdisk_free_areas(const std::string& path) {
  std::vector<free_area> areas;
  const tool_result r = run_tool({"sfdisk", "-F", path});
  if (r.exit_code != 0) return areas;
  std::istringstream lines(r.out);
  std::string line;
  bool table = false;
  while (std::getline(lines, line)) {
    // The heading is right-aligned over the columns: wider numbers put
    // blanks before it.
    const size_t text = line.find_first_not_of(' ');
    if (text != std::string::npos && line.compare(text, 5, "Start") == 0) {
      table = true;
      continue;
    }
    // Only lines after the Start heading are rows; a line whose first two fields are not numbers,
    // such as an empty one, is skipped.
    if (!table) continue;
    std::istringstream fields(line);
    free_area a;
    if (fields >> a.start >> a.end) areas.push_back(a);
  }
  return areas;
}
