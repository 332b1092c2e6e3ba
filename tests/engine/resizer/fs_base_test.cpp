// The window of a data-mover file system: attaching, the guarded sector reads
// and writes, the cancel flag and the figures.
#include "engine/resizer/fs_base.h"

#include "engine/resizer/error.h"
#include "engine/resizer/fs_none.h"
#include "engine/support/memory_disk.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

using resizer::Error;
using resizer::fs_none;

// An aligned buffer of n sectors of 512 bytes, plus one spare byte for the
// unaligned cases.
struct sector_buffer {
  explicit sector_buffer(uint32_t sectors)
      : data(static_cast<uint8_t*>(std::aligned_alloc(512, (size_t(sectors) + 1) * 512))) {}
  ~sector_buffer() { std::free(data); }
  uint8_t* data;
};

template <typename F>
std::string error_of(F f) {
  try {
    f();
  } catch (const Error& e) {
    return e.message();
  }
  return "";
}

// --------------------------------------------------------- transfer bounds

struct bounds_case {
  const char* name;
  uint32_t disk_sectors;  // what the device stores
  uint32_t claimed_last;  // its last sector as it claims (0: the stored one)
  uint32_t window_first;
  uint32_t window_count;
  uint32_t stale_size;  // the size set from a stale record (0: none)
  uint32_t first;
  uint32_t count;
  bool allowed;
};

void PrintTo(const bounds_case& c, std::ostream* os) { *os << c.name; }

const bounds_case bounds_cases[] = {
    {"last_sector", 200, 0, 10, 100, 0, 99, 1, true},
    {"empty_at_end", 200, 0, 10, 100, 0, 100, 0, true},
    {"one_past_end", 200, 0, 10, 100, 0, 100, 1, false},
    {"whole_window", 200, 0, 10, 100, 0, 0, 100, true},
    {"count_over_size", 200, 0, 10, 100, 0, 0, 101, false},
    {"sum_wraps_32_bits", 200, 0, 10, 100, 0, 0xFFFFFFFF, 2, false},
    {"huge_count", 200, 0, 10, 100, 0, 50, 0xFFFFFFF0, false},
    // A record of the partition taken before it shrank: its size reaches
    // past the window, and past the window is the next partition.
    {"stale_size_past_window", 200, 0, 10, 100, 150, 100, 1, false},
    {"stale_size_straddling_end", 200, 0, 10, 100, 150, 95, 10, false},
    {"stale_size_inside_window", 200, 0, 10, 100, 150, 95, 5, true},
    // A window that reaches past the device's end.
    {"window_past_device", 200, 0, 150, 100, 0, 50, 1, false},
    {"window_up_to_device_end", 200, 0, 150, 50, 0, 49, 1, true},
    // A window at the top of the 32-bit sector space, whose device sector
    // numbers would wrap to the start of the disk.
    {"device_sector_wraps", 200, 0xFFFFFFFF, 0xFFFFFFF0, 0x20, 0, 0x10, 1, false},
};

class transfer_bounds : public testing::TestWithParam<bounds_case> {};

TEST_P(transfer_bounds, RefusedBeforeAnyTransferOrDone) {
  const bounds_case& c = GetParam();
  memory_disk disk(c.disk_sectors);
  if (c.claimed_last) disk.last_sector = c.claimed_last;
  fs_none fs;
  fs.attach(&disk, 0, c.window_first, c.window_count, nullptr, nullptr, nullptr);
  if (c.stale_size) {
    partition_info stale;
    stale.sector_size = 512;
    stale.sector_count = c.stale_size;
    fs.set_figures(stale);
    ASSERT_EQ(fs.size(), c.stale_size);
  }
  const std::string before = disk.bytes(0, disk.sectors());
  // Buffers only as large as a sane count needs: a refused range must not
  // touch them.
  sector_buffer buffer(c.allowed ? c.count : 1);

  const std::string read_error = error_of([&] { fs.read_sectors(c.first, c.count, buffer.data); });
  const std::string write_error = error_of([&] { fs.write_sectors(c.first, c.count, buffer.data); });
  if (c.allowed) {
    EXPECT_EQ(read_error, "");
    EXPECT_EQ(write_error, "");
    EXPECT_EQ(fs.sectors_written(), c.count);
    if (c.count) {
      EXPECT_EQ(disk.bytes(c.window_first + c.first, c.count),
                std::string(reinterpret_cast<char*>(buffer.data), c.count * 512u));
    }
  } else {
    EXPECT_EQ(read_error, "Internal error: attempt to read outside partition in generic\\fs");
    EXPECT_EQ(write_error, "Internal error: attempt to write outside partition in generic\\fs");
    EXPECT_EQ(disk.reads + disk.writes, 0u);
    EXPECT_EQ(fs.sectors_written(), 0u);
    EXPECT_EQ(disk.bytes(0, disk.sectors()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(window, transfer_bounds, testing::ValuesIn(bounds_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(fs_base, StaleSizeCannotCarryAWipePastThePartition) {
  // The window is the partition as it is now; the figures are an older,
  // larger record. The wipe's tail would land in the next partition.
  memory_disk disk(400);
  fs_none fs;
  fs.attach(&disk, 0, 10, 200, nullptr, nullptr, nullptr);
  partition_info stale;
  stale.sector_size = 512;
  stale.sector_count = 300;
  fs.set_figures(stale);
  const std::string next_partition = disk.bytes(210, 190);
  EXPECT_EQ(error_of([&] { fs.wipe(); }), "Internal error: attempt to write outside partition in generic\\fs");
  EXPECT_EQ(disk.bytes(210, 190), next_partition);
}

TEST(fs_base, UnalignedBuffersFailBeforeAnyTransfer) {
  memory_disk disk(100);
  fs_none fs;
  fs.attach(&disk, 0, 0, 100, nullptr, nullptr, nullptr);
  sector_buffer buffer(2);
  EXPECT_EQ(error_of([&] { fs.read_sectors(0, 1, buffer.data + 1); }), "Internal error: unaligned read in generic\\fs");
  EXPECT_EQ(error_of([&] { fs.write_sectors(0, 1, buffer.data + 1); }),
            "Internal error: unaligned write in generic\\fs");
  EXPECT_EQ(disk.reads + disk.writes, 0u);
  // A 4096-byte file system wants 4096-byte alignment, not just 512.
  memory_disk big(10, 4096);
  fs_none fs4k;
  fs4k.attach(&big, 0, 0, 10, nullptr, nullptr, nullptr);
  auto* raw = static_cast<uint8_t*>(std::aligned_alloc(4096, 3 * 4096));
  EXPECT_EQ(error_of([&] { fs4k.read_sectors(0, 1, raw + 512); }), "Internal error: unaligned read in generic\\fs");
  EXPECT_EQ(error_of([&] { fs4k.read_sectors(0, 1, raw); }), "");
  std::free(raw);
}

TEST(fs_base, DeviceErrorsBecomeReadAndWriteErrors) {
  memory_disk disk(100);
  disk.bad = {5};
  fs_none fs;
  fs.attach(&disk, 0, 0, 100, nullptr, nullptr, nullptr);
  sector_buffer buffer(10);
  EXPECT_EQ(error_of([&] { fs.read_sectors(0, 10, buffer.data); }), "Read error");
  EXPECT_EQ(error_of([&] { fs.write_sectors(0, 10, buffer.data); }), "Write error");
  EXPECT_EQ(fs.sectors_written(), 0u);
  // Without a device nothing can be transferred.
  fs_none layout_only;
  layout_only.attach(nullptr, 512, 0, 100, nullptr, nullptr, nullptr);
  EXPECT_EQ(error_of([&] { layout_only.read_sectors(0, 1, buffer.data); }), "Read error");
}

// --------------------------------------------------------------- attaching

struct attach_case {
  const char* name;
  bool with_device;
  uint32_t device_sector_size;
  uint32_t asked;
  uint32_t expected;  // 0: refused
  const char* error;
};

void PrintTo(const attach_case& c, std::ostream* os) { *os << c.name; }

const attach_case attach_cases[] = {
    {"device_size_taken", true, 4096, 0, 4096, ""},
    {"same_size_given", true, 512, 512, 512, ""},
    {"no_device_no_size", false, 512, 0, 0, "Internal error: sector size not specified in generic\\fs"},
    {"size_without_device", false, 512, 4096, 4096, ""},
    {"mismatch", true, 512, 4096, 0, "Internal error: sector size does not match in generic\\fs"},
};

class attach_sector_size : public testing::TestWithParam<attach_case> {};

TEST_P(attach_sector_size, TakesChecksOrRefuses) {
  const attach_case& c = GetParam();
  memory_disk disk(16, c.device_sector_size);
  fs_none fs;
  const std::string error =
      error_of([&] { fs.attach(c.with_device ? &disk : nullptr, c.asked, 3, 10, nullptr, nullptr, nullptr); });
  EXPECT_EQ(error, c.error);
  if (c.expected) {
    EXPECT_EQ(fs.sector_size(), c.expected);
    EXPECT_EQ(fs.first_sector(), 3u);
    EXPECT_EQ(fs.sector_count(), 10u);
    EXPECT_EQ(fs.size(), 10u);
  }
}

INSTANTIATE_TEST_SUITE_P(sizes, attach_sector_size, testing::ValuesIn(attach_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ cancel

TEST(fs_base, CancelIsSeenAfterACompleteTransfer) {
  memory_disk disk(100);
  cancel_flag flag{1};
  fs_none fs;
  fs.attach(&disk, 0, 0, 100, &flag, nullptr, nullptr);
  sector_buffer buffer(4);
  std::memset(buffer.data, 0, 4 * 512);
  EXPECT_EQ(error_of([&] { fs.read_sectors(2, 4, buffer.data); }), "Operation canceled by user");
  // The data was read completely all the same.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), 4 * 512), disk.bytes(2, 4));

  std::memset(buffer.data, 0xAB, 4 * 512);
  EXPECT_EQ(error_of([&] { fs.write_sectors(10, 4, buffer.data); }), "Operation canceled by user");
  EXPECT_EQ(disk.bytes(10, 4), std::string(4 * 512, '\xAB'));
  EXPECT_EQ(fs.sectors_written(), 4u);  // counted before the flag is looked at

  fs.detach_cancel();
  EXPECT_EQ(error_of([&] { fs.write_sectors(20, 1, buffer.data); }), "");
  EXPECT_EQ(fs.sectors_written(), 5u);
}

// ----------------------------------------------------------------- figures

TEST(fs_base, RawFiguresDescribeTheWindow) {
  memory_disk disk(1000);
  cancel_flag flag{0};
  const uint32_t locations[4] = {300, 0, 0, 400};
  fs_none fs;
  fs.attach(&disk, 0, 250, 500, &flag, nullptr, locations);
  fs.open();
  partition_info info;
  info.error = resizer::text_read_error;  // cleared by the read
  info.checked = 1;
  fs.read_figures(info);
  EXPECT_EQ(info.device, &disk);
  EXPECT_EQ(info.sector_size, 512u);
  EXPECT_EQ(info.first_sector, 250u);
  EXPECT_EQ(info.sector_count, 500u);
  EXPECT_EQ(info.size_in_sectors, 500u);
  EXPECT_EQ(info.block_count, 500u);
  EXPECT_EQ(info.sectors_per_block, 1u);
  EXPECT_EQ(info.free_blocks, 0u);
  EXPECT_EQ(info.kind, 0u);
  EXPECT_EQ(info.cancel, &flag);
  EXPECT_EQ(info.boot_locations[0], 300u);
  EXPECT_EQ(info.boot_locations[3], 400u);
  EXPECT_EQ(info.error, nullptr);
  EXPECT_EQ(info.checked, 0);
  EXPECT_EQ(std::memcmp(info.volume_id, fs.volume_id(), 16), 0);

  // Volume ids are random: two objects practically never share one, and
  // none is all zeros.
  fs_none other;
  EXPECT_NE(std::memcmp(fs.volume_id(), other.volume_id(), 16), 0);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(fs.volume_id()), 16), std::string(16, '\0'));
}

TEST(fs_base, RawFiguresComeFromTheSectorCount) {
  fs_none fs;
  partition_info info;
  info.sector_size = 512;
  info.sector_count = 77;
  info.size_in_sectors = 5;  // a raw file system is its sectors
  info.kind = 6;             // FAT32: its boot sector gets repaired after a copy
  fs.set_figures(info);
  EXPECT_EQ(fs.size(), 77u);
  EXPECT_EQ(fs.block_count(), 77u);
  EXPECT_TRUE(fs.boot_repair());
  for (const uint32_t kind : {0u, 1u, 3u, 7u}) {
    fs_none plain;
    info.kind = kind;
    plain.set_figures(info);
    EXPECT_FALSE(plain.boot_repair()) << kind;
  }
  info.sector_count = 0;
  EXPECT_EQ(error_of([&] { fs.set_figures(info); }),
            "Internal error: invalid partition information in fsnone\\fs_none");
  info.sector_count = 5;
  info.sector_size = 0;
  EXPECT_EQ(error_of([&] { fs.set_figures(info); }),
            "Internal error: invalid partition information in fsnone\\fs_none");
}

TEST(fs_base, ForcedBlockSizeDividesTheSize) {
  fs_none source;
  partition_info info;
  info.sector_size = 512;
  info.sector_count = 100;
  source.set_figures(info);
  fs_none target;
  target.attach(nullptr, 512, 0, 1000, nullptr, nullptr, nullptr);
  target.force_block_size(source);
  EXPECT_EQ(target.sectors_per_block(), 1u);
  EXPECT_EQ(target.block_count(), 1000u);
}

}  // namespace
