#include "engine/local/disk_w.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/model/computer.h"
#include "engine/support/image_files.h"
#include "engine/support/tool_run.h"

namespace {

std::string utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

struct geometry_case {
  const char* name;
  std::string size;  // for truncate -s
  std::string options;
  uint32_t last_sector;
  uint8_t sectors_per_track;
  uint8_t highest_head;
  uint32_t highest_cylinder;
  bool bios_valid;
  uint8_t bios_number;
  uint32_t chs_limit;
  uint32_t bios_limit_sector;
};
void PrintTo(const geometry_case& c, std::ostream* os) { *os << c.name; }

class disk_w_geometry : public testing::TestWithParam<geometry_case> {};

TEST_P(disk_w_geometry, ComesFromTheDriveInformation) {
  const geometry_case& c = GetParam();
  tool_temp_dir dir;
  const std::string image = dir.file("g.img");
  ASSERT_EQ(run_tool({"truncate", "-s", c.size, image}).exit_code, 0);
  local_drives drives(image + (c.options.empty() ? "" : "?" + c.options));
  ASSERT_EQ(drives.count(), 1u) << drives.scan_messages();
  const disk_w* d = drives.disk(1);
  EXPECT_EQ(d->last_sector, c.last_sector);
  EXPECT_EQ(d->geometry.sector, c.sectors_per_track);
  EXPECT_EQ(d->geometry.head, c.highest_head);
  EXPECT_EQ(d->geometry.cylinder, c.highest_cylinder);
  EXPECT_EQ(d->bios_number_valid != 0, c.bios_valid);
  EXPECT_EQ(d->bios_geometry_valid(), c.bios_valid);
  EXPECT_EQ(d->bios_number, c.bios_number);
  EXPECT_EQ(d->chs_sector_limit(), c.chs_limit);
  EXPECT_EQ(d->bios_limit_sector, c.bios_limit_sector);
  EXPECT_EQ(d->get_drive_extra(), nullptr);
  EXPECT_EQ(d->present, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, disk_w_geometry,
    testing::Values(
        // 2048 sectors under 255 x 63: cylinder 0 is the highest.
        geometry_case{"Image", "1M", "", 2047, 63, 254, 0, false, 0, 0, 0},
        // Heads and sectors per track beyond the CHS form are cut to 255/63.
        geometry_case{"OversizedGeometry", "64M", "heads=256&spt=64", 131071, 63, 255, 8,
                      false, 0, 0, 0},
        // BIOS number 0x7F is no BIOS number: no BIOS geometry either.
        geometry_case{"BiosNumberBelow0x80", "8M", "bios=0x7F&heads=16", 16383, 63, 15, 16,
                      false, 0, 0, 0},
        // 16 heads x 63 sectors, 16384 sectors: cylinders 0..15 whole, so the
        // CHS limit is the last sector of cylinder 15.
        geometry_case{"BiosGeometry", "8M", "bios=0x80&heads=16", 16383, 63, 15, 16, true, 0x80,
                      63 * 16 * 16 - 1, 63 * 16 * 16 - 1},
        // 4 x 32 over 128 MiB: the BIOS reaches 1024 of 2048 cylinders.
        geometry_case{"BiosGeometryCapped", "128M", "bios=0x81&heads=4&spt=32", 262143, 32, 3,
                      2047, true, 0x81, 1024 * 4 * 32 - 1, 1024 * 4 * 32 - 1},
        // 0x1_0000_0005 sectors: the last sector stops at 0xFFFFFFFF.
        geometry_case{"MoreThan32BitSectors", std::to_string(0x100000005ull * 512), "",
                      0xFFFFFFFFu, 63, 254, 0xFFFFFFFFu / 255 / 63, false, 0, 0, 0}),
    [](const testing::TestParamInfo<geometry_case>& i) { return std::string(i.param.name); });

TEST(disk_w, IdentityAndAccessComeFromTheDrive) {
  tool_temp_dir dir;
  const std::string rw = dir.file("rw.img"), ro = dir.file("ro.img");
  make_image(rw, 1 << 20);
  make_image(ro, 1 << 20);
  local_drives drives(rw + ":" + ro + "?ro");
  ASSERT_EQ(drives.count(), 2u);
  const disk_w* a = drives.disk(1);
  const disk_w* b = drives.disk(2);
  EXPECT_EQ(a->drive_index, 1u);
  EXPECT_EQ(b->drive_index, 2u);
  EXPECT_EQ(a->exclusive, 1);
  EXPECT_EQ(b->exclusive, 0);
  EXPECT_EQ(utf8(a->system_name), rw);
  EXPECT_EQ(utf8(a->drive_text), "rw.img");
  EXPECT_EQ(a->model(), nullptr);
  EXPECT_EQ(a->bus_type, FK_BUS_UNKNOWN);
  EXPECT_TRUE(a->is_live());
  EXPECT_EQ(a->computer, &drives.computer());
  EXPECT_EQ(b->position_in_computer(), 2u);
}

TEST(disk_w, UnusableSectorSizeLeavesTheDriveOut) {
  tool_temp_dir dir;
  const std::string odd = dir.file("odd.img"), good = dir.file("good.img");
  make_image(odd, 1 << 20);
  make_image(good, 1 << 20);
  local_drives drives(odd + "?sector=1000:" + good);
  ASSERT_EQ(drives.count(), 1u);
  EXPECT_EQ(utf8(drives.disk(1)->system_name), good);
}

TEST(disk_w, EmptyImageIsNoDisk) {
  tool_temp_dir dir;
  const std::string empty = dir.file("empty.img");
  ASSERT_EQ(run_tool({"truncate", "-s", "0", empty}).exit_code, 0);
  local_drives drives(empty);
  EXPECT_EQ(drives.count(), 0u);
}

TEST(disk_w, DestroyingTheDiskClosesItsHandle) {
  tool_temp_dir dir;
  const std::string image = dir.file("a.img");
  make_image(image, 1 << 20);
  local_drives drives(image);
  ASSERT_EQ(drives.count(), 1u);
  const fk_handle handle = drives.disk(1)->drive_handle;
  delete drives.disk(1);
  EXPECT_EQ(drives.count(), 0u);
  EXPECT_EQ(fkClose(handle), FK_ERR_BAD_HANDLE);
}

TEST(disk_w, SynchronizeClearsTheWrittenFlag) {
  tool_temp_dir dir;
  const std::string image = dir.file("a.img");
  make_image(image, 1 << 20);
  local_drives drives(image);
  disk_w* d = drives.disk(1);
  // Nothing written: done at once.
  EXPECT_TRUE(d->transfer(IO_SYNC, 0, nullptr, 1, nullptr));
  std::string sector(512, 's');
  ASSERT_TRUE(d->transfer(IO_WRITE, 3, sector.data(), 1, nullptr));
  EXPECT_EQ(d->written, 1);
  uint32_t done = 0;
  EXPECT_TRUE(d->transfer(IO_SYNC, 0, nullptr, 1, &done));
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(d->written, 0);
  EXPECT_EQ(drives.computer().restart_needed, 0);
}

TEST(disk_w, FailedSynchronizeKeepsTheWrittenFlag) {
  tool_temp_dir dir;
  const std::string image = dir.file("a.img");
  make_image(image, 1 << 20);
  local_drives drives(image);
  disk_w* d = drives.disk(1);
  std::string sector(512, 's');
  ASSERT_TRUE(d->transfer(IO_WRITE, 3, sector.data(), 1, nullptr));
  // A handle the layer no longer knows makes the hand-over fail.
  const fk_handle real = d->drive_handle;
  d->drive_handle = reinterpret_cast<fk_handle>(~uintptr_t(0));
  EXPECT_FALSE(d->transfer(IO_SYNC, 0, nullptr, 1, nullptr));
  EXPECT_EQ(d->written, 1);
  d->drive_handle = real;
  EXPECT_TRUE(d->transfer(IO_SYNC, 0, nullptr, 1, nullptr));
  EXPECT_EQ(d->written, 0);
}

TEST(disk_w, HideAndLettersAreRefusedByTheLayer) {
  tool_temp_dir dir;
  const std::string image = dir.file("a.img");
  make_image(image, 1 << 20);
  local_drives drives(image);
  EXPECT_FALSE(drives.disk(1)->hide_from_os());
  EXPECT_FALSE(drives.disk(1)->set_volume_letter(63, 100, 'D'));
}

}  // namespace
