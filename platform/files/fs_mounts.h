// What the library needs to know about the mounts and block devices under
// a folder: the volume's kind, label and sector size.
#pragma once

#include "platform/files/fs_object.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

struct fs_mount {
  std::string mount_point;  // unescaped, absolute
  std::string fs_type;
  std::string source;
  unsigned major = 0;  // the device the kernel gives the mount
  unsigned minor = 0;
};

// The mount that holds the folder (an absolute path, symbolic links
// resolved first); false with errno set when it cannot be found.
bool fs_find_mount(const std::string& folder, fs_mount& out);

// The kind of volume a mount stands for.  block_device: the mount's device
// is a block device known to /sys; removable: the kernel calls it so.
fs_entry_kind fs_kind_of_mount(const std::string& fs_type, bool block_device, bool removable);

// fs_kind_of_mount of the mount, asking /sys about its device.
fs_entry_kind fs_mount_kind(const fs_mount& mount);

// The label of the mount's block device from /dev/disk/by-label; empty
// when it has none (or the system keeps no such list).
std::string fs_mount_label(const fs_mount& mount);

// Logical block size of the block device dev (a partition answers for its
// disk); 0 when /sys does not say.
uint32_t fs_logical_sector_size(dev_t dev);
