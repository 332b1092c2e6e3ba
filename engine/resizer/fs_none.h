// The raw-sector file system (kind PART_FS_NONE): a partition seen as a plain
// sequence of sectors. It is never resized; a copy occupies exactly the
// source's size, converted to the target's sector size. After a copy of a
// FAT or NTFS partition it can rewrite the geometry and hidden-sector fields
// of the boot sector, so that the copy boots where it now lies.
#pragma once

#include "engine/resizer/fs_base.h"

#include <cstdint>

namespace resizer {

class fs_none final : public fs_base {
 public:
  uint32_t kind() const override { return PART_FS_NONE; }
  void open() override;
  void check(bool repairs_allowed, bool check_switch, const partition_info* checked_source) override {}
  void prepare_for_snapshot() override {}
  void prepare_target(const fs_options& options, fs_base* source) override;
  void copy_from(fs_base& source) override;
  void wipe() override;
  void copy_through_snapshot(fs_base& target, pipeline_lock* lock) override;
  void repair_boot_sector(const fs_options& options) override;
  void set_figures(const partition_info& info) override;
  void used_block_map(packed_array& map, bit_array& used) override;

  bool boot_repair() const { return boot_repair_ != 0; }
  uint32_t hidden_sectors() const { return hidden_sectors_; }

 private:
  // Writes the device's geometry and the hidden-sector value into the BIOS
  // parameter fields of a boot sector in buffer, when the switch is on.
  void repair_boot_buffer(uint8_t* boot_sector) const;
  void copy_backwards(fs_base& source, uint32_t chunk);
  void copy_forwards(fs_base& source, uint32_t chunk);
  void move_boot_locations(const fs_base& source);
  void repair_located_boot_sector();

  uint8_t boot_repair_ = 0;
  uint32_t hidden_sectors_ = 0;
};

}  // namespace resizer
