// The disk-access layer's test hooks for one test: test volumes given to
// image drives, reshaped drive information and library answers, all gone
// again when the object goes; the layer started over image drives; and a
// reader of the layer's opened-files record.
#pragma once

#include "engine/local/frimlok.h"
#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/image_files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class layer_hooks {
 public:
  layer_hooks() = default;
  // Clears the test volumes and removes both hooks.
  ~layer_hooks();
  layer_hooks(const layer_hooks&) = delete;
  layer_hooks& operator=(const layer_hooks&) = delete;

  uint32_t add_volume(const fk_test_volume& volume) { return fk_test_add_volume(volume); }
  void on_drive_info(fk_test_drive_info_fn hook) { fk_test_set_drive_info_hook(hook); }
  void on_lib_info(fk_test_lib_info_fn hook) { fk_test_set_lib_info_hook(hook); }
};

// A test volume of one extent.
fk_test_volume test_volume(uint32_t drive_index, uint64_t first_sector, uint64_t sector_count,
                           const std::u16string& label = u"");

// The layer started over FRIMLOK_DISKS = disks; stopped when the object goes.
class started_layer {
 public:
  explicit started_layer(const std::string& disks);
  ~started_layer();
  started_layer(const started_layer&) = delete;
  started_layer& operator=(const started_layer&) = delete;

  fk_status status() const { return status_; }
  uint32_t volume_count() const;
  fk_handle open_volume(uint32_t index) const;  // null (and a test failure) when it fails
  fk_handle open_drive(uint32_t index) const;

 private:
  scoped_env env_;
  fk_status status_ = FK_ERR_NOT_STARTED;
};

// The opened-files record read back; ok is false when it is malformed
// (runs past its end, or has bytes after the last process).
struct opened_files_view {
  bool ok = false;
  std::vector<fk_test_process> processes;
};
opened_files_view read_opened_files(const uint8_t* data, std::size_t size);

bool operator==(const fk_test_process& a, const fk_test_process& b);
std::string describe(const std::vector<fk_test_process>& processes);
