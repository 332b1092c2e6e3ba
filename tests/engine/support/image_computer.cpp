/*
 * Builds a da_computer over the drives FRIMLOK_DISKS lists: the layer is started, each drive it
 * reports is wrapped in a disk_w, then the first layout runs. partition_numbered finds a partition
 * holder by number on one disk.
 */
#include "engine/support/image_computer.h"

#include "engine/local/disk_w.h"
#include "engine/local/frimlok.h"
#include "engine/model/holder.h"
#include "engine/model/layout_steps.h"

#include <gtest/gtest.h>

image_machine::image_machine(const std::string& disks)
    : env_("FRIMLOK_DISKS", disks), computer_(std::make_unique<da_computer>()) {
  fk_lib_info info;
  EXPECT_EQ(fkInitLib(&info), FK_OK);
  uint32_t n = 0;
  EXPECT_EQ(fkGetDrives(&n), FK_OK);
  for (uint32_t index = 1; index <= n; ++index) {
    fk_handle handle = nullptr;
    if (fkOpenDrive(index, &handle) != FK_OK || !handle) continue;
    // Exclusive access is asked for unless the layer reports it cannot give it; drives that fail
    // to open or construct are skipped.
    auto* d = new disk_w(computer_.get(), handle, index, !(info.flags_a & FK_LIB_A_NO_EXCLUSIVE_ACCESS), false);
    if (!d->constructed()) {
      delete d;
      continue;
    }
    computer_->append_disk(d);
  }
  first_layout(computer_.get());
}

image_machine::~image_machine() {
  // The disks go before fkDoneLib stops the layer.
  computer_.reset();
  fkDoneLib();
}

disk_w* image_machine::disk(uint32_t n) const { return static_cast<disk_w*>(computer_->disk_at(n)); }

partition_holder* partition_numbered(stddisk* disk, uint32_t number) {
  for (holder* h = disk ? disk->first_holder : nullptr; h; h = h->next)
    if (h->is_partition() && h->number(0) == number) return static_cast<partition_holder*>(h);
  return nullptr;
}
