// A computer over image drives, built and laid out the way the engine builds
// the machine's own: the drives listed in FRIMLOK_DISKS (with their options,
// e.g. "a.img?bios=0x80:b.img?bios=0x81"), started with the disk-access
// layer, each a disk_w of the computer in the layer's order, then the first
// layout (tables read, baselines taken, holders, free regions, numbers,
// letters). The layer is stopped when the machine goes.
#pragma once

#include "engine/model/computer.h"
#include "engine/support/image_files.h"

#include <cstdint>
#include <memory>
#include <string>

class disk_w;

class image_machine {
 public:
  explicit image_machine(const std::string& disks);
  ~image_machine();
  image_machine(const image_machine&) = delete;
  image_machine& operator=(const image_machine&) = delete;

  da_computer& computer() const { return *computer_; }
  disk_w* disk(uint32_t n) const;  // from 1
  uint32_t count() const { return computer_->disk_count(); }

 private:
  scoped_env env_;
  std::unique_ptr<da_computer> computer_;
};

// The partition of the disk's region list with that number under scheme 0.
class partition_holder;
class stddisk;
partition_holder* partition_numbered(stddisk* disk, uint32_t number);
