// The engine over sfdisk-made images for the tests of its operations: the
// images made in a temporary folder and copied aside before the engine
// starts, so that cmp tells what an operation wrote; the journal on unless a
// test says otherwise; what the disks hold read back with the system's
// tools.
#pragma once

#include "engine/ops/engine.h"
#include "engine/support/image_engine.h"
#include "engine/support/tool_run.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

uint32_t api_error();

// An sfdisk script of a primary partition before an extended partition of
// one logical, with every other MBR entry taken too (one before the
// extended partition, one behind it) and free space before the first.
extern const char* const full_mbr;
// The FRIMLOK_DISKS options of an image drive of 16 heads and 32 sectors per
// track (a cylinder of 512 sectors), and the number fkOpenDrive gives the
// first drive.
inline const std::string small_cylinders = "?heads=16&spt=32";
inline constexpr uint32_t first_drive_index = 1;

// A parameter of an operation: its command code and argument.
using operation_parameter = std::pair<uint32_t, engine_word>;

class engine_operations : public testing::Test {
 protected:
  // images_on_disk: the test's folder on a disk's file system (tool_temp_dir).
  explicit engine_operations(bool images_on_disk = false) : dir_(images_on_disk) {}
  void TearDown() override { engine_.reset(); }

  // The path of the image called name in the test's folder.
  std::string image(const std::string& name) const { return dir_.file(name); }
  // Where the image was copied before the engine started.
  std::string saved(const std::string& name) const { return dir_.file(name + ".before"); }

  // Starts the engine over the images named (options as in FRIMLOK_DISKS
  // after a '?'), in that order, after copying each aside.
  void start(const std::vector<std::string>& drives, uint32_t flags = 3 | START_KEEP_JOURNAL);
  // Stops the engine and starts it again over the images as they are now,
  // without copying them aside: what a fresh start reads.
  void restart(const std::vector<std::string>& drives, uint32_t flags = 3 | START_KEEP_JOURNAL);
  // The id of the disk at that position (from 1).
  uint32_t disk_id(uint32_t position) const;
  void select_disk(uint32_t position);
  // Selects the partition of the disk with that number under scheme 0.
  void select_partition(uint32_t position, uint32_t number);
  // Selects the holder of the disk that holds the sector.
  void select_at(uint32_t position, uint32_t sector);
  // Prepares a move or resize of the partition of the first disk with that
  // number and gives it the parameters: the answer to the preparation and
  // to each parameter.
  std::vector<uint32_t> modify(uint32_t number, const std::vector<operation_parameter>& parameters);
  // Commits and checks what every commit leaves: no error, an empty journal.
  void commit();

  // The image is as it was when the engine started.
  bool untouched(const std::string& name) const;
  // count bytes of a from a_offset equal those of b from b_offset (cmp).
  static bool same_bytes(const std::string& a, uint64_t a_offset, const std::string& b, uint64_t b_offset,
                         uint64_t count);
  // The sectors hold nothing but zeros.
  static bool all_zeros(const std::string& path, uint64_t first_sector, uint64_t count);

  tool_temp_dir dir_;
  std::unique_ptr<engine_over_images> engine_;
  std::vector<uint32_t> disk_ids_;
};

// The sectors of the EBRs the image's chain links, from the MBR's extended
// entry on, as they are on the disk, up to a link back to one of them.
std::vector<uint64_t> ebr_chain(const std::string& path);

// sfdisk writes no boot-manager record; this one (form A: nothing but its
// size, with the checksum that makes its 14 bytes sum to 0) lets the MBR
// keep the real types of hidden entries.
void put_boot_manager_record(const std::string& path);

// One 512-byte sector of the image.
std::string sector_of(const std::string& path, uint64_t at);

// What a tool printed, up to its first few lines: sfdisk --verify over a
// chain gone wrong can list thousands of findings.
std::string first_lines(const std::string& text, size_t count = 4);

// The first rule of MBR tables that the image's tables break, read from its
// sectors as every reader of the chain reads them (types 0x05, 0x0F and 0x85
// extended); empty when they keep them all. The rules: no two MBR entries
// overlap; at most one extended entry in the MBR; every logical partition
// and every link lies inside the extended partition; no two partitions
// overlap and none covers a table sector; each EBR links at most one table
// and no link names a table already in the chain; no entry reaches past the
// image's end.
std::string table_rule_breach(const std::string& path);
// Every breach of those rules, the first first. Reading the chain ends at a
// fault of the chain itself (a link back, two links in one EBR, an overlong
// chain).
std::vector<std::string> table_rule_breaches(const std::string& path);

// A partition (no extended entry, nor an entry of no sectors: the active
// mark an MBR write puts on an empty table's first entry makes sfdisk list
// one) as the model's holder walk lists it or as sfdisk --dump lists it, to
// tell whether the model and the disk agree.
struct seen_partition {
  uint32_t number;
  uint64_t start, size;
  uint32_t type;
  friend bool operator==(const seen_partition&, const seen_partition&) = default;
  friend void PrintTo(const seen_partition& p, std::ostream* os);
};
// In the order of their first sectors.
std::vector<seen_partition> model_partitions(uint32_t disk_id);
std::vector<seen_partition> dumped_partitions(const std::string& path);
// The same read from the image's sectors as table_rule_breach reads them
// (the MBR's partitions numbered by their slots, the logical ones from 5 on
// in the order of the chain), for many images quicker than sfdisk. With
// zeroed_types, an entry of type 0 that keeps its sectors is a partition
// too, of type 0: one the engine hides by a zeroed type, which other readers
// take for an empty entry. The image's sectors are of sector_size bytes.
std::vector<seen_partition> image_partitions(const std::string& path, bool zeroed_types = false,
                                             uint32_t sector_size = 512);

// Every holder of the disk as the model's walk lists it (partition, free,
// table, start, sectors, type, number, unique id), without the address it
// has now: what a command leaves in the model.
using walked = std::tuple<bool, bool, bool, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t>;
std::vector<walked> model_walk(uint32_t disk_id);

// The partition sfdisk --dump lists at that start, or null.
const dump_partition* dumped_at(const dump_table& t, uint64_t start);
