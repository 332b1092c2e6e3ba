/*
 * Sets up an image whose partitions are marked sector by sector with their start as tag. After a
 * change, it checks that each marked partition's data is whole at some partition the tables now
 * name, and that the model matches a fresh start. Marks are always in 512-byte units, so starts
 * and sizes in the image's sector size are scaled by sector_size_ / 512 before marks are read or
 * written.
 */
#include "engine/support/marked_changes.h"

#include "engine/support/sector_marks.h"
#include "engine/support/sfdisk_images.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t mark_bytes = 512;

}  // namespace

void marked_changes::make(const std::string& script, uint32_t size_mib) {
  sector_size_ = mark_bytes;
  // A new image holds zeros where no partition is: what an earlier run of a
  // test left there (tables and data the change wrote) would name and hold
  // what that run did.
  std::remove(image("disk.img").c_str());
  sfdisk_make(image("disk.img"), size_mib, script);
  mark_partitions();
}

void marked_changes::make_tables(const std::vector<crafted_table>& tables, uint64_t bytes, uint32_t sector_size) {
  sector_size_ = sector_size;
  table_sectors sectors;
  for (const auto& [at, table] : crafted_sectors(tables)) {
    // A table of a larger sector holds its entries and its signature at the
    // same offsets, the rest of the sector zeros.
    std::string whole = table;
    whole.resize(sector_size, '\0');
    // With 4096-byte sectors, a table at sector 1 fills 512-byte sectors 8 to 15: its bytes from
    // sector 8 on, zeros after them.
    for (uint32_t part = 0; part < sector_size / mark_bytes; ++part)
      sectors[at * (sector_size / mark_bytes) + part] = whole.substr(part * mark_bytes, mark_bytes);
  }
  write_sectors_image(image("disk.img"), bytes, sectors);
  mark_partitions();
}

void marked_changes::mark_partitions() {
  const uint64_t scale = sector_size_ / mark_bytes;
  for (const seen_partition& p : partitions_on_image())
    mark_sectors(image("disk.img"), p.start * scale, p.size * scale, tag_of(p));
}

std::string marked_changes::drive() const {
  std::string options = small_cylinders;
  // Only a sector size other than 512 is named in the options, e.g. &sector=4096.
  if (sector_size_ != mark_bytes) options += "&sector=" + std::to_string(sector_size_);
  return "disk.img" + options;
}

void marked_changes::start_engine(uint32_t flags) { start({drive()}, flags); }

std::vector<seen_partition> marked_changes::partitions_on_image() const {
  return image_partitions(image("disk.img"), false, sector_size_);
}

bool marked_changes::whole_at(const seen_partition& was, uint64_t at) const {
  const uint64_t scale = sector_size_ / mark_bytes;
  return read_marks(image("disk.img"), at * scale, was.size * scale, tag_of(was)).whole();
}

void marked_changes::expect_every_partition_whole(const std::vector<seen_partition>& marked, const std::string& when) {
  const uint64_t scale = sector_size_ / mark_bytes;
  const std::vector<seen_partition> now = partitions_on_image();
  for (const seen_partition& was : marked) {
    bool found = false;
    for (const seen_partition& p : now)
      if (p.size >= was.size && whole_at(was, p.start)) found = true;
    if (found) continue;
    std::string where;
    // For the failure message, marks are described at each current partition that starts where the
    // lost one did or is large enough to hold it.
    for (const seen_partition& p : now)
      if (p.start == was.start || p.size >= was.size)
        where +=
            " at " + std::to_string(p.start) + ": " +
            describe(read_marks(image("disk.img"), p.start * scale, was.size * scale, tag_of(was)), was.size * scale) +
            ";";
    ADD_FAILURE() << when << ": the data of the partition at " << was.start << "+" << was.size
                  << " is nowhere whole on the disk's partitions:" << where;
  }
}

void marked_changes::expect_model_as_on_disk(const std::string& when) {
  EXPECT_EQ(model_partitions(disk_id(1)), partitions_on_image()) << when;
  expect_model_as_fresh_start(when, drive());
}

void marked_changes::expect_model_as_fresh_start(const std::string& when, const std::string& drive) {
  const std::vector<seen_partition> held = model_partitions(disk_id(1));
  const std::vector<walked> walk = model_walk(disk_id(1));
  restart({drive}, 3);
  EXPECT_EQ(model_partitions(disk_id(1)), held) << when << ", started again";
  std::vector<walked> fresh = model_walk(disk_id(1));
  auto without_ids = [](std::vector<walked> w) {
    // Element 7 of each walked entry is zeroed in both walks, so that element alone may differ
    // between the runs.
    for (walked& h : w) std::get<7>(h) = 0;
    return w;
  };
  EXPECT_EQ(without_ids(fresh), without_ids(walk)) << when << ", started again";
}

bool marked_changes::modify(uint32_t number, const std::vector<operation_parameter>& parameters) {
  const std::vector<uint32_t> answers = engine_operations::modify(number, parameters);
  // True only when every answer is API_ERR_NONE; an empty list of answers also counts as true.
  return answers == std::vector<uint32_t>(answers.size(), API_ERR_NONE);
}
