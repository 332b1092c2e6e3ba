// The engine started over image drives: a computer factory that builds the
// local computer from the drives FRIMLOK_DISKS lists (each a disk_w, first
// layout run), a stepping clock for the read-speed measurement so that no
// test waits for it, and what sfdisk --dump and sfdisk -F print about an
// image, to check the engine's answers against.
#pragma once

#include "engine/model/computer.h"
#include "engine/ops/engine.h"
#include "engine/support/image_files.h"

#include <cstdint>
#include <string>
#include <vector>

// A computer over the drives of FRIMLOK_DISKS, started with the disk-access
// layer (stopped again when the computer goes).
class image_computer : public da_computer {
 public:
  explicit image_computer(uint32_t start_flags);
  ~image_computer() override;
};

da_computer* make_image_computer(uint32_t start_flags);

// The read-speed clock for the lifetime of the object: each reading is step
// milliseconds later than the one before.
class stepping_disk_clock {
 public:
  explicit stepping_disk_clock(uint32_t step_ms);
  ~stepping_disk_clock();
  stepping_disk_clock(const stepping_disk_clock&) = delete;
  stepping_disk_clock& operator=(const stepping_disk_clock&) = delete;
};

// engine_start(flags) over the drives listed in disks; engine_stop and the
// factory and clock restored when it goes.
class engine_over_images {
 public:
  explicit engine_over_images(const std::string& disks, uint32_t flags = 3, uint32_t clock_step_ms = 50);
  ~engine_over_images();
  engine_over_images(const engine_over_images&) = delete;
  engine_over_images& operator=(const engine_over_images&) = delete;

 private:
  scoped_env env_;
  stepping_disk_clock clock_;
  local_computer_factory previous_;
};

// One holder as the query interface describes it.
struct queried_holder {
  engine_word address = 0;
  bool partition = false, free = false, table = false, root_table = false;
  uint64_t start = 0, sectors = 0;
  uint32_t type = 0, number = 0, unique_id = 0;
  bool active = false;
};

// Every holder of the disk, walked with CMD_SELECT_DISK and CMD_NEXT_HOLDER
// from none; the walk gives up (and the test fails) after limit steps.
std::vector<queried_holder> walk_disk_holders(uint32_t disk_id, uint32_t limit = 10000);

struct dump_partition {
  uint32_t number = 0;
  uint64_t start = 0;
  uint64_t size = 0;
  uint32_t type = 0;
  bool bootable = false;
  friend bool operator==(const dump_partition&, const dump_partition&) = default;
};

struct dump_table {
  bool ok = false;
  uint32_t label_id = 0;
  std::vector<dump_partition> partitions;  // in the order printed
};

// What sfdisk --dump prints.
dump_table sfdisk_dump(const std::string& path);

struct free_area {
  uint64_t start = 0;
  uint64_t end = 0;  // last sector
};
// The areas sfdisk -F lists as unpartitioned.
std::vector<free_area> sfdisk_free_areas(const std::string& path);
