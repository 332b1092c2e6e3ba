/*
 * Tests for disk_w, the disk of a local drive: its geometry, BIOS limits, identity and access
 * flags come from the drive information the layer reports, and its transfers read, write and
 * synchronize sectors. Each test names its drives to local_drives (or image_machine) as image
 * paths joined by ':', each optionally followed by '?' and '&'-joined options, then checks the
 * disks the scan made, numbered from 1. The layer_hooks cases rewrite drive 1's reported
 * information through the shared current_reshape pointer, which each test sets before its scan.
 * Loop device tests skip themselves where no loop device can be attached.
 */
#include "engine/local/disk_w.h"

#include "engine/model/computer.h"
#include "engine/model/holder.h"
#include "engine/support/image_computer.h"
#include "engine/support/image_files.h"
#include "engine/support/layer_hooks.h"
#include "engine/support/loop_device.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Each UTF-16 unit below 0x80 becomes its own byte and any other becomes '?', so only ASCII paths
// compare exactly; u"ä.img" gives "?.img".
std::string utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

// One drive's size and options with every field the scan is expected to derive from them.
struct geometry_case {
  const char* name;
  std::string size;  // for truncate -s
  // Appended to the image path after '?' only when not empty.
  std::string options;
  uint32_t last_sector;
  uint8_t sectors_per_track;
  uint8_t highest_head;
  uint32_t highest_cylinder;
  bool bios_valid;
  uint8_t bios_number;
  // Expected chs_sector_limit(); 0 in every case without a valid BIOS number.
  uint32_t chs_limit;
  // Expected bios_limit_sector; equal to chs_limit in the cases shown, because none of them
  // reports BIOS extensions.
  uint32_t bios_limit_sector;
};
// Lets gtest print a case by its name alone instead of dumping its bytes.
void PrintTo(const geometry_case& c, std::ostream* os) { *os << c.name; }

class disk_w_geometry : public testing::TestWithParam<geometry_case> {};

TEST_P(disk_w_geometry, ComesFromTheDriveInformation) {
  const geometry_case& c = GetParam();
  tool_temp_dir dir;
  const std::string image = dir.file("g.img");
  ASSERT_EQ(run_tool({"truncate", "-s", c.size, image}).exit_code, 0);
  // "Image" has no options, so the bare path is scanned; "BiosGeometry" scans
  // "g.img?bios=0x80&heads=16".
  local_drives drives(image + (c.options.empty() ? "" : "?" + c.options));
  // The scan's messages are printed only when the drive is not found, to show why it was left out.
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
  // No drive extra record is kept without BIOS extensions; compare the extension cases, where it
  // is present.
  EXPECT_EQ(d->get_drive_extra(), nullptr);
  EXPECT_EQ(d->present, 1);
}

// Worked numbers: 64M is 131072 sectors, last 131071, and 131072 / (256 × 63) leaves 8 as the
// highest cylinder; 0xFFFFFFFF / 255 = 16843009 exactly, / 63 gives 267349; 128M is 262144 sectors
// of 4 × 32 = 128 per cylinder, so 2048 cylinders, highest 2047, with a BIOS limit of 1024 × 128 −
// 1 = 131071; 1M of 4096-byte sectors is 256 sectors, last 255. Each generated test is named after
// its case.
INSTANTIATE_TEST_SUITE_P(
    Drives, disk_w_geometry,
    testing::Values(
        // 2048 sectors under 255 x 63: cylinder 0 is the highest.
        geometry_case{"Image", "1M", "", 2047, 63, 254, 0, false, 0, 0, 0},
        // Heads and sectors per track beyond the CHS form are cut to 255/63.
        geometry_case{"OversizedGeometry", "64M", "heads=256&spt=64", 131071, 63, 255, 8, false, 0, 0, 0},
        // BIOS number 0x7F is no BIOS number: no BIOS geometry either.
        geometry_case{"BiosNumberBelow0x80", "8M", "bios=0x7F&heads=16", 16383, 63, 15, 16, false, 0, 0, 0},
        // 16 heads x 63 sectors, 16384 sectors: cylinders 0..15 whole, so the
        // CHS limit is the last sector of cylinder 15.
        geometry_case{"BiosGeometry", "8M", "bios=0x80&heads=16", 16383, 63, 15, 16, true, 0x80, 63 * 16 * 16 - 1,
                      63 * 16 * 16 - 1},
        // 4 x 32 over 128 MiB: the BIOS reaches 1024 of 2048 cylinders.
        geometry_case{"BiosGeometryCapped", "128M", "bios=0x81&heads=4&spt=32", 262143, 32, 3, 2047, true, 0x81,
                      1024 * 4 * 32 - 1, 1024 * 4 * 32 - 1},
        // 0x1_0000_0005 sectors: the last sector stops at 0xFFFFFFFF.
        geometry_case{"MoreThan32BitSectors", std::to_string(0x100000005ull * 512), "", 0xFFFFFFFFu, 63, 254,
                      0xFFFFFFFFu / 255 / 63, false, 0, 0, 0},
        // 1 MiB of 4096-byte sectors.
        geometry_case{"SectorSize4096", "1M", "sector=4096", 255, 63, 254, 0, false, 0, 0, 0},
        // The highest BIOS number: 16 cylinders of 4 x 32, all within the
        // BIOS's reach.
        geometry_case{"BiosNumber0xFF", "1M", "bios=0xFF&heads=4&spt=32", 2047, 32, 3, 15, true, 0xFF, 2047, 2047}),
    [](const testing::TestParamInfo<geometry_case>& i) { return std::string(i.param.name); });

// Two images in one scan: the second is opened with "?ro", so it is not exclusive, yet
// held_elsewhere stays 0 because no other program holds it.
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
  EXPECT_EQ(a->held_elsewhere, 0);
  EXPECT_EQ(b->held_elsewhere, 0) << "read-only as asked, not for another program";
  EXPECT_EQ(utf8(a->system_name), rw);
  // drive_text is only the file name, while system_name is the full path.
  EXPECT_EQ(utf8(a->drive_text), "rw.img");
  EXPECT_EQ(a->model(), nullptr);
  EXPECT_EQ(a->bus_type, FK_BUS_UNKNOWN);
  EXPECT_TRUE(a->is_live());
  EXPECT_EQ(a->computer, &drives.computer());
  // Positions in the computer count from 1 in the order the drives were listed.
  EXPECT_EQ(b->position_in_computer(), 2u);
}

// A drive another program holds for writing gets no access flag, and the
// disk says why; sectors are read all the same and none is written.
TEST(disk_w, ADriveAnotherProgramHoldsHasNoAccessFlag) {
  // The lock is taken before local_drives scans, so the scan finds the first image already held.
  tool_temp_dir dir;
  const std::string held = dir.file("held.img"), free = dir.file("free.img");
  make_image(held, 1 << 20);
  make_image(free, 1 << 20);
  flock_holder other(held);
  ASSERT_TRUE(other.held());
  local_drives drives(held + ":" + free);
  ASSERT_EQ(drives.count(), 2u);
  disk_w* d = drives.disk(1);
  EXPECT_EQ(d->exclusive, 0);
  EXPECT_EQ(d->held_elsewhere, 1);
  EXPECT_EQ(drives.disk(2)->exclusive, 1);
  EXPECT_EQ(drives.disk(2)->held_elsewhere, 0);
  // The sector is read with dd beside the disk so the two reads can be compared, and so the file
  // can be shown unchanged after the refused write.
  const std::string before = dd_read(held, 512, 0, 1);
  std::string sector(512, '\0');
  EXPECT_TRUE(d->transfer(IO_READ, 0, sector.data(), 1, nullptr));
  EXPECT_EQ(sector, before);
  std::string data(512, '\x42');
  // The write is refused because the disk lacks the access flag, not because of its size; the
  // check below shows the file still holds its old bytes.
  EXPECT_FALSE(d->transfer(IO_WRITE, 0, data.data(), 1, nullptr));
  EXPECT_EQ(dd_read(held, 512, 0, 1), before);
}

TEST(disk_w, UnusableSectorSizeLeavesTheDriveOut) {
  tool_temp_dir dir;
  const std::string odd = dir.file("odd.img"), good = dir.file("good.img");
  make_image(odd, 1 << 20);
  make_image(good, 1 << 20);
  // 256 is a power of two, but too small for a partition table.
  for (const char* size : {"1000", "256"}) {
    SCOPED_TRACE(size);
    // The odd-sized drive comes first and is dropped; the 4096-byte drive behind it becomes disk
    // 1, not disk 2.
    local_drives drives(odd + "?sector=" + size + ":" + good + "?sector=4096");
    ASSERT_EQ(drives.count(), 1u);
    disk_w* d = drives.disk(1);
    EXPECT_EQ(utf8(d->system_name), good);
    EXPECT_EQ(d->sector_size, 4096u);
    std::string got(4096, '\0');
    // Sector 3 of 4096 bytes starts at byte 12288, the same offset dd reads with its block size of
    // 4096.
    ASSERT_TRUE(d->transfer(IO_READ, 3, got.data(), 1, nullptr));
    EXPECT_EQ(got, dd_read(good, 4096, 3, 1));
  }
}

TEST(disk_w, EmptyImageIsNoDisk) {
  tool_temp_dir dir;
  const std::string empty = dir.file("empty.img");
  // A zero-length file gives no sectors, so the scan keeps no drive at all.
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
  // The handle is copied before the disk is deleted so it can be tried afterwards.
  const fk_handle handle = drives.disk(1)->drive_handle;
  delete drives.disk(1);
  EXPECT_EQ(drives.count(), 0u);
  // FK_ERR_BAD_HANDLE shows the destructor already closed the handle, since a second close is
  // refused.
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
  // Any successful write sets the written flag that a synchronize later clears.
  EXPECT_EQ(d->written, 1);
  uint32_t done = 0;
  EXPECT_TRUE(d->transfer(IO_SYNC, 0, nullptr, 1, &done));
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(d->written, 0);
  // A plain image needs no restart after its data is handed over.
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
  // An all-ones value is taken as a handle the layer does not know, so the layer refuses the
  // synchronize.
  d->drive_handle = reinterpret_cast<fk_handle>(~uintptr_t(0));
  EXPECT_FALSE(d->transfer(IO_SYNC, 0, nullptr, 1, nullptr));
  EXPECT_EQ(d->written, 1);
  // With the real handle restored, the same synchronize succeeds and clears the flag, so nothing
  // was lost by the failure.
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

// ------------------------------------------------------------ reshaped drive information

// What the drive reports, changed for drive 1 by the case under test.
using reshape_fn = void (*)(fk_drive_info* info);
// Set by each parameterized test before it scans; null means drive information is left as
// reported.
reshape_fn current_reshape = nullptr;
// Installed as the layer hook; only drive 1's information is passed to the current case.
void reshape_drive_1(uint32_t index, fk_drive_info* info) {
  if (index == 1 && current_reshape) current_reshape(info);
}

struct unusable_case {
  const char* name;
  reshape_fn reshape;
};
void PrintTo(const unusable_case& c, std::ostream* os) { *os << c.name; }

class disk_w_unusable : public testing::TestWithParam<unusable_case> {};

// One image is listed twice so that drive 2 is an unchanged twin of the reshaped drive 1.
TEST_P(disk_w_unusable, DriveIsLeftOutAndItsHandleClosed) {
  tool_temp_dir dir;
  const std::string image = dir.file("u.img");
  make_image(image, 1 << 20);
  layer_hooks hooks;
  current_reshape = GetParam().reshape;
  hooks.on_drive_info(reshape_drive_1);
  local_drives drives(image + ":" + image);
  ASSERT_EQ(drives.count(), 1u);
  // Drive 1 was left out, so the remaining disk is drive 2 even though it is disk 1.
  EXPECT_EQ(drives.disk(1)->drive_index, 2u);
  // Only drive 2's handle is still open, so the handle of the left-out drive was closed.
  EXPECT_EQ(fk_test_open_handle_count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Drives, disk_w_unusable,
                         testing::Values(
                             // No heads: not a drive of 255 heads.
                             unusable_case{"NoHeads", [](fk_drive_info* i) { i->heads = 0; }},
                             unusable_case{"NoSectorsPerTrack", [](fk_drive_info* i) { i->sectors_per_track = 0; }},
                             unusable_case{"NoSectors", [](fk_drive_info* i) { i->sector_count = 0; }},
                             unusable_case{"NotPresent", [](fk_drive_info* i) { i->flags &= ~FK_DRIVE_PRESENT; }},
                             unusable_case{"Unavailable", [](fk_drive_info* i) { i->flags |= FK_DRIVE_UNAVAILABLE; }},
                             unusable_case{"SectorSizeNotAPowerOfTwo",
                                           [](fk_drive_info* i) { i->sector_size = 1000; }}),
                         [](const testing::TestParamInfo<unusable_case>& i) { return std::string(i.param.name); });

// The BIOS's extended drive parameters: a 64-bit sector count and the bytes
// per sector, after 3 bytes of their own.
void put_extensions(fk_drive_info* info, uint64_t count, uint16_t bytes_per_sector) {
  // The flag makes the extra bytes count; without it the record is not taken.
  info->flags |= FK_DRIVE_BIOS_EXTENSIONS;
  // The count is stored little-endian at extra[19..26]: 16384 = 0x4000 puts 0x40 in extra[20] and
  // zero in the other seven bytes.
  for (unsigned i = 0; i < 8; ++i) info->extra[19 + i] = uint8_t(count >> (8 * i));
  // The bytes per sector follow at extra[27..28], low byte first; 4096 gives 0x00 then 0x10.
  info->extra[27] = uint8_t(bytes_per_sector);
  info->extra[28] = uint8_t(bytes_per_sector >> 8);
}

struct extension_case {
  const char* name;
  reshape_fn reshape;
  // Expected bios_limit_sector once the extension record is read.
  uint32_t bios_limit_sector;
};
void PrintTo(const extension_case& c, std::ostream* os) { *os << c.name; }

class disk_w_bios_extensions : public testing::TestWithParam<extension_case> {};

// 8 MiB under 16 heads x 63 sectors: the CHS form reaches sector 16127.
TEST_P(disk_w_bios_extensions, RecordIsKeptAndItsCountLimitsTheBios) {
  // 8M is 16384 sectors and 16 × 63 = 1008 sectors per cylinder, so 16 whole cylinders end at 16 ×
  // 1008 − 1 = 16127, and the partial 17th cylinder makes 16 the highest cylinder.
  tool_temp_dir dir;
  const std::string image = dir.file("e.img");
  ASSERT_EQ(run_tool({"truncate", "-s", "8M", image}).exit_code, 0);
  layer_hooks hooks;
  current_reshape = GetParam().reshape;
  hooks.on_drive_info(reshape_drive_1);
  local_drives drives(image + "?bios=0x80&heads=16");
  ASSERT_EQ(drives.count(), 1u);
  const disk_w* d = drives.disk(1);
  ASSERT_NE(d->get_drive_extra(), nullptr);
  EXPECT_EQ(d->chs_sector_limit(), 16127u);
  EXPECT_EQ(d->bios_limit_sector, GetParam().bios_limit_sector);
  // Whatever the BIOS says, the drive is used to its last sector.
  EXPECT_EQ(d->last_sector, 16383u);
  EXPECT_EQ(d->geometry.cylinder, 16u);
}

// Traced through the cases: a count of 16384 gives 16383, its last sector, above the CHS limit;
// 0x100000005 stops at 0xFFFFFFFF; a count of 1000 is below 16127, so the CHS limit stays; a count
// in 4096-byte units is ignored, leaving 16127.
INSTANTIATE_TEST_SUITE_P(
    Drives, disk_w_bios_extensions,
    testing::Values(
        extension_case{"CountBeyondTheChsLimit", [](fk_drive_info* i) { put_extensions(i, 16384, 512); }, 16383},
        extension_case{"CountBeyond32Bits", [](fk_drive_info* i) { put_extensions(i, 0x100000005ull, 512); },
                       0xFFFFFFFFu},
        extension_case{"CountWithinTheChsLimit", [](fk_drive_info* i) { put_extensions(i, 1000, 512); }, 16127},
        // A count in other units than 512-byte sectors is not taken.
        extension_case{"SectorsOf4096Bytes", [](fk_drive_info* i) { put_extensions(i, 16384, 4096); }, 16127}),
    [](const testing::TestParamInfo<extension_case>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------ transfer and synchronize

TEST(disk_w, SectorsOf4096BytesTransferWhole) {
  // The 1 MiB image at 4096 bytes per sector has sectors 0 to 255.
  tool_temp_dir dir;
  const std::string image = dir.file("big.img");
  make_image(image, 1 << 20);
  local_drives drives(image + "?sector=4096");
  disk_w* d = drives.disk(1);
  ASSERT_EQ(d->sector_size, 4096u);
  // The shared buffer must hold at least one whole sector of this size.
  EXPECT_GE(shared_sector_buffer_size(), 4096u);
  std::string got(2 * 4096, '\0');
  ASSERT_TRUE(d->transfer(IO_READ, 5, got.data(), 2, nullptr));
  // Two sectors from sector 5 cover bytes 20480 to 28671.
  EXPECT_EQ(got, dd_read(image, 4096, 5, 2));
  std::string data(4096, '\x5A');
  ASSERT_TRUE(d->transfer(IO_WRITE, 255, data.data(), 1, nullptr));
  EXPECT_EQ(dd_read(image, 4096, 255, 1), data);
  // Sector 256 lies past the last sector, so the read fails.
  EXPECT_FALSE(d->transfer(IO_READ, 256, got.data(), 1, nullptr));
}

TEST(disk_w, SynchronizeAfterNoWriteDoesNotCallTheLayer) {
  tool_temp_dir dir;
  const std::string image = dir.file("a.img");
  make_image(image, 1 << 20);
  local_drives drives(image);
  disk_w* d = drives.disk(1);
  std::string sector(512, '\0');
  ASSERT_TRUE(d->transfer(IO_READ, 0, sector.data(), 1, nullptr));
  // fk_test_call_count counts calls into the layer; it is taken after the read so that only the
  // synchronize is measured.
  const uint64_t calls = fk_test_call_count();
  uint32_t done = 0;
  EXPECT_TRUE(d->transfer(IO_SYNC, 0, nullptr, 1, &done));
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(fk_test_call_count(), calls);
  // After a write it does call the layer, once.
  ASSERT_TRUE(d->transfer(IO_WRITE, 1, sector.data(), 1, nullptr));
  const uint64_t after_write = fk_test_call_count();
  EXPECT_TRUE(d->transfer(IO_SYNC, 0, nullptr, 1, nullptr));
  // Exactly one layer call is made to hand over the written data.
  EXPECT_EQ(fk_test_call_count(), after_write + 1);
}

// The editor writes a table sector raw; the engine's model still holds the
// old table. Handing the model's layout over and rewriting the tables from
// it would put the old sector back.
TEST(disk_w, SynchronizeKeepsSectorsTheEditorWroteEvenWithLayoutUpdate) {
  tool_temp_dir dir;
  const std::string image = dir.file("t.img");
  // standard_layout is written with sfdisk, and image_machine builds the engine's model of its
  // tables.
  sfdisk_make(image, 64, standard_layout);
  image_machine machine(image);
  ASSERT_EQ(machine.count(), 1u);
  disk_w* d = machine.disk(1);
  // With layout_update set, the synchronize also hands over the model's layout, the step that
  // could restore the old sector.
  machine.computer().layout_update = 1;
  std::string mbr(512, '\0');
  ASSERT_TRUE(d->transfer(IO_READ, 0, mbr.data(), 1, nullptr));
  mbr[0x1BE + 4] = char(0x0C);  // the first partition becomes FAT32 LBA
  ASSERT_TRUE(d->transfer(IO_WRITE, 0, mbr.data(), 1, nullptr));
  ASSERT_TRUE(d->transfer(IO_SYNC, 0, nullptr, 1, nullptr));
  // The synchronize succeeded, so the written flag is cleared.
  EXPECT_EQ(d->written, 0);
  EXPECT_EQ(read_bytes(image, 0, 512), mbr);
  // sfdisk reads the edited type back from the image, so the raw write is what remains on disk.
  EXPECT_EQ(sfdisk_read(image).find(1)->type, 0x0Cu);
  // Nothing was marked for writing either.
  EXPECT_FALSE(d->root_table()->is_dirty());
}

// ------------------------------------------------------------ block devices

struct loop_case {
  // One loop device setup: its access mode and logical sector size.
  const char* name;
  bool read_only;
  uint32_t sector_size;  // for losetup; 0: its default
};
void PrintTo(const loop_case& c, std::ostream* os) { *os << c.name; }

class disk_w_loop : public testing::TestWithParam<loop_case> {};

TEST_P(disk_w_loop, SizeAndAccessAreTheKernels) {
  const loop_case& c = GetParam();
  tool_temp_dir dir;
  const std::string image = dir.file("loop.img");
  make_image(image, 3 << 20);
  // Attaches the image as a loop device; the test skips when that cannot be done here.
  loop_device loop(image, c.read_only, c.sector_size);
  if (!loop.ok()) GTEST_SKIP() << "no loop device here: " << loop.why();
  // blockdev's byte size and logical sector size are the kernel's figures the disk must match.
  const tool_result bytes = run_tool({"blockdev", "--getsize64", loop.path()});
  const tool_result logical = run_tool({"blockdev", "--getss", loop.path()});
  ASSERT_EQ(bytes.exit_code, 0) << bytes.err;
  ASSERT_EQ(logical.exit_code, 0) << logical.err;

  local_drives drives(loop.path());
  ASSERT_EQ(drives.count(), 1u) << drives.scan_messages();
  disk_w* d = drives.disk(1);
  EXPECT_EQ(d->sector_size, std::stoul(logical.out));
  // The last sector plus one, times the sector size, must give the device's whole byte size; with
  // 4096-byte sectors, 3 MiB is 768 sectors, last 767.
  EXPECT_EQ((uint64_t(d->last_sector) + 1) * d->sector_size, std::stoull(bytes.out));
  EXPECT_EQ(utf8(d->system_name), loop.path());
  EXPECT_EQ(d->exclusive, c.read_only ? 0 : 1);
  // The whole disk's node carries the lock while it may be written.
  EXPECT_EQ(file_lock_free(loop.path()), c.read_only);
  std::string sector(d->sector_size, '\0');
  ASSERT_TRUE(d->transfer(IO_READ, 1, sector.data(), 1, nullptr));
  EXPECT_EQ(sector, dd_read(image, d->sector_size, 1, 1));
  std::string data(d->sector_size, '\x42');
  EXPECT_EQ(d->transfer(IO_WRITE, 1, data.data(), 1, nullptr), !c.read_only);
  // A read-only device may fail to synchronize; the assertion accepts that case only.
  ASSERT_TRUE(d->transfer(IO_SYNC, 0, nullptr, 1, nullptr) || c.read_only);
  // A read-only device keeps its old sector; a writable one now holds the written bytes.
  EXPECT_EQ(dd_read(image, d->sector_size, 1, 1), c.read_only ? sector : data);
}

// A block device whose node another program has locked (as partitioning
// tools do) is read-only here.
TEST(disk_w, ADeviceAnotherProgramHoldsHasNoAccessFlag) {
  tool_temp_dir dir;
  const std::string image = dir.file("loop.img");
  make_image(image, 3 << 20);
  loop_device loop(image);
  if (!loop.ok()) GTEST_SKIP() << "no loop device here: " << loop.why();
  // The lock is taken on the device node before the scan, as a partitioning tool would hold it.
  flock_holder other(loop.path());
  ASSERT_TRUE(other.held());
  local_drives drives(loop.path());
  ASSERT_EQ(drives.count(), 1u) << drives.scan_messages();
  EXPECT_EQ(drives.disk(1)->exclusive, 0);
  EXPECT_EQ(drives.disk(1)->held_elsewhere, 1);
}

// Covers a writable device, a read-only one, and one with 4096-byte logical sectors; the tests are
// named after the cases.
INSTANTIATE_TEST_SUITE_P(Devices, disk_w_loop,
                         testing::Values(loop_case{"Writable", false, 0}, loop_case{"ReadOnly", true, 0},
                                         loop_case{"Sectors4096", false, 4096}),
                         [](const testing::TestParamInfo<loop_case>& i) { return std::string(i.param.name); });

}  // namespace
