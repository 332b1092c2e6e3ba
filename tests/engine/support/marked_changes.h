// The engine over an image whose partitions have every sector marked with
// their place in them (engine/support/sector_marks.h), for the tests of
// changes that fail part-way: after each, where every partition's data is,
// and whether the model is what a fresh start reads, is told from the
// image's own bytes. The image is "disk.img" on a drive of 16 heads and 32
// sectors per track (a cylinder of 512 sectors), of 512-byte sectors or,
// for make_tables, of the size given.
#pragma once

#include "engine/support/crafted_tables.h"
#include "engine/support/operation_images.h"

#include <cstdint>
#include <string>
#include <vector>

// The image's drive, and the flags the engine starts with: with the
// journal off, or kept until a commit.
inline constexpr uint32_t marked_drive_index = 1;
inline constexpr uint32_t journal_off = 3;
inline constexpr uint32_t journal_on = 3 | START_KEEP_JOURNAL;

// A primary before an extended partition of two logicals, their EBRs at
// 10240 and 20480, and free space behind the extended partition.
inline const char* const two_logicals =
    "x1 : start=2048, size=8192, type=83\n"
    "x2 : start=10240, size=40960, type=5\n"
    "x5 : start=12288, size=8192, type=83\n"
    "x6 : start=22528, size=8192, type=7\n";

// Two primaries and an extended partition of two logicals, as sfdisk
// writes them: the EBRs at 16384 and 22559.
inline const char* const two_logicals_after_primaries =
    "x1 : start=2048, size=8192, type=83\n"
    "x2 : start=12288, size=4096, type=83\n"
    "x3 : start=16384, size=32768, type=5\n"
    "x5 : start=16416, size=4064, type=83\n"
    "x6 : start=22560, size=4064, type=83\n";

// The same with a third logical, its EBR at 28703.
inline const char* const three_logicals_after_primaries =
    "x1 : start=2048, size=8192, type=83\n"
    "x2 : start=12288, size=4096, type=83\n"
    "x3 : start=16384, size=32768, type=5\n"
    "x5 : start=16416, size=4064, type=83\n"
    "x6 : start=22560, size=4064, type=83\n"
    "x7 : start=28704, size=4064, type=83\n";

class marked_changes : public engine_operations {
 protected:
  // The image from an sfdisk script, size_mib MiB, each partition's sectors
  // marked with its first sector.
  void make(const std::string& script, uint32_t size_mib = 32);
  // The same from table sectors of sector_size bytes (sfdisk writes tables
  // of 512-byte sectors only), bytes long.
  void make_tables(const std::vector<crafted_table>& tables, uint64_t bytes, uint32_t sector_size);
  void mark_partitions();
  void start_engine(uint32_t flags);
  // The image's drive, with its options, as start takes it.
  std::string drive() const;

  // The partitions the image's tables name now.
  std::vector<seen_partition> partitions_on_image() const;
  // A partition's data is known by the sector it starts at on the image
  // that was marked.
  static uint32_t tag_of(const seen_partition& p) { return uint32_t(p.start); }
  // Whether the image holds the whole data of `was` at `at` (sectors of the
  // image's size).
  bool whole_at(const seen_partition& was, uint64_t at) const;

  // Every partition the image's tables name now holds the whole data of one
  // of the partitions it was marked with, each where the tables name it;
  // and each of those partitions that the change did not delete is named.
  void expect_every_partition_whole(const std::vector<seen_partition>& marked, const std::string& when);
  // The model is what a fresh start reads from the image.
  void expect_model_as_on_disk(const std::string& when);
  // The model is what a fresh start reads over the drive given, with its
  // options.
  void expect_model_as_fresh_start(const std::string& when, const std::string& drive);

  // A move or resize prepared with every parameter accepted.
  bool modify(uint32_t number, const std::vector<operation_parameter>& parameters);

  uint32_t sector_size_ = 512;
};
