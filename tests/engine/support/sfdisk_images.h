// Partitioned disk images for the table tests: made with sfdisk (and
// mkfs.fat inside partitions) and read back with sfdisk -J, so that what the
// engine reads and writes is checked against the tool's own view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sfdisk_partition {
  uint32_t number = 0;  // from the node name: img5 is 5
  uint64_t start = 0;
  uint64_t size = 0;
  uint32_t type = 0;  // sfdisk prints it in hexadecimal without prefix
  bool bootable = false;

  friend bool operator==(const sfdisk_partition&, const sfdisk_partition&) = default;
};

struct sfdisk_table {
  bool ok = false;  // sfdisk -J ran and printed a dos label
  uint32_t id = 0;  // the disk signature
  std::vector<sfdisk_partition> partitions;

  friend bool operator==(const sfdisk_table&, const sfdisk_table&) = default;
  const sfdisk_partition* find(uint32_t number) const;
};

// A sparse image of size_mib MiB partitioned by sfdisk from script (its
// input format, "label: dos" added in front).
void sfdisk_make(const std::string& path, uint32_t size_mib, const std::string& script);

// What sfdisk -J prints about the image.
sfdisk_table sfdisk_read(const std::string& path);

// sfdisk --verify: true when it finds no error; its output in out.
bool sfdisk_verify(const std::string& path, std::string* out = nullptr);
// sfdisk --verify over many images in one run (a run of sfdisk costs far
// more than its check of one more image): for each image, in order, empty
// when it finds no error, else what it printed about it.
std::vector<std::string> sfdisk_verify_each(const std::vector<std::string>& paths);

// Formats sectors [start, start + count) of the image as FAT (bits 12, 16
// or 32) and puts a small file on it.
void mkfs_fat_at(const std::string& path, uint64_t start, uint64_t count, int bits);

// fsck.fat -n over a copy of the partition; true when it found no fault.
bool fsck_fat_at(const std::string& path, uint64_t start, uint64_t count, std::string* out = nullptr);

// Raw bytes of the image.
std::string read_bytes(const std::string& path, uint64_t offset, uint64_t length);
void write_bytes(const std::string& path, uint64_t offset, const std::string& data);

// One 16-byte partition entry in its on-disk form.
std::string entry_bytes(uint8_t boot, uint8_t type, uint32_t relative_start, uint32_t count,
                        const uint8_t start_chs[3] = nullptr, const uint8_t end_chs[3] = nullptr);

// A table sector: four entries (missing ones empty) and the signature.
std::string table_sector_bytes(const std::vector<std::string>& entries, bool signature = true);
