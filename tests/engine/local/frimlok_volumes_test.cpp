// The volume half of the disk-access layer: test volumes on image drives
// answer as the kernel's volumes do, and the kernel's partitions of a loop
// device are the volumes of that drive.
#include "common/ending_process.h"
#include "engine/local/frimlok.h"
#include "engine/local/frimlok_internal.h"
#include "engine/support/image_files.h"
#include "engine/support/layer_hooks.h"
#include "engine/support/loop_device.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"

#include <algorithm>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Tests the disk-access layer's volume calls from two sides: volumes registered through
// layer_hooks onto a one-megabyte image drive, and the kernel's partitions of a loop device made
// from an sfdisk image. Each test sets up its volumes first, then starts the layer with
// started_layer, opens handles by one-based index and checks info, extents, locks, dismounts,
// opened-file records and numbers against that setup. Registered test volumes stay across starts
// until fk_test_clear_volumes is called. Kernel tests skip when no loop device, partition node or
// mount is available. Strings from the layer are narrowed by a helper that turns each unit at or
// above 0x80 into '?'.
std::string utf8(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out.push_back(*s < 0x80 ? char(*s) : '?');
  return out;
}

// Each test gets a fresh temporary folder holding a 1 << 20 byte image, and a hooks object through
// which test volumes are registered before the layer starts.
class frimlok_volumes : public testing::Test {
 protected:
  void SetUp() override {
    image = dir.file("drive.img");
    make_image(image, 1 << 20);
  }
  tool_temp_dir dir;
  std::string image;
  layer_hooks hooks;
};

TEST_F(frimlok_volumes, TestVolumesAreListedByEveryStartUntilCleared) {
  hooks.add_volume(test_volume(1, 63, 100));
  hooks.add_volume(test_volume(1, 200, 50));
  {
    started_layer layer(image);
    ASSERT_EQ(layer.volume_count(), 2u);
    // Indexes are one-based, so with two volumes both 0 and 3 (the count plus one) are out of
    // range.
    for (uint32_t index : {0u, 3u}) {
      // Seeded with a non-null value so that the nullptr check proves the failed open wrote the
      // out handle.
      fk_handle h = reinterpret_cast<fk_handle>(1);
      EXPECT_EQ(fkOpenVolume(index, &h), FK_ERR_BAD_INDEX) << index;
      EXPECT_EQ(h, nullptr);
    }
  }
  {
    // Nothing is registered again here, so the count shows the registrations outlived the first
    // layer.
    started_layer layer(image);
    EXPECT_EQ(layer.volume_count(), 2u);
  }
  // Only clearing removes them, and the next start then sees no volumes.
  fk_test_clear_volumes();
  started_layer layer(image);
  EXPECT_EQ(layer.volume_count(), 0u);
}

// The drive options are a suffix appended to the image path, and sector_size is what the volume's
// info must then report.
struct extent_case {
  const char* name;
  uint32_t extent_count;
  std::string drive_options;
  uint32_t sector_size;
};
// Lets gtest print the case name instead of raw bytes in failure messages.
void PrintTo(const extent_case& c, std::ostream* os) { *os << c.name; }

class frimlok_volume_extents : public frimlok_volumes, public testing::WithParamInterface<extent_case> {};

// The caller first learns how much room the extents need, then gets them in
// a buffer of that size; a buffer too small for all of them gets none.
TEST_P(frimlok_volume_extents, InfoGivesTheSizeFirstAndTheExtentsWhenTheyFit) {
  const extent_case& c = GetParam();
  // The volume starts at sector 0x12345 and each of its extents is 77 sectors long.
  fk_test_volume made = test_volume(1, 0x12345, 77, u"DATA");
  made.number = 0x4242;
  made.extent_count = c.extent_count;
  hooks.add_volume(made);
  started_layer layer(image + c.drive_options);
  fk_handle v = layer.open_volume(1);

  fk_volume_info info;
  ASSERT_EQ(fkGetVolumeInfo(v, &info), FK_OK);
  // At 24 bytes an extent, two extents need 48 bytes; this first call must report that size in
  // extents_size and hand back no extents pointer.
  const uint32_t needed = c.extent_count * uint32_t(sizeof(fk_volume_extent));
  EXPECT_EQ(sizeof(fk_volume_extent), 24u);
  EXPECT_EQ(info.extents_size, needed);
  EXPECT_EQ(info.extents, nullptr);
  EXPECT_EQ(info.volume_number, 0x4242u);
  EXPECT_EQ(info.sector_size, c.sector_size);
  // The sector count covers all extents: 77 for one, 154 for two.
  EXPECT_EQ(info.sector_count, 77u * c.extent_count);
  EXPECT_EQ(utf8(info.label), "DATA");
  EXPECT_EQ(info.letter, 0);
  EXPECT_EQ(info.flags, 0u);

  // One slot more than the extent count, every field 99, so any write into a too-small buffer or
  // past the last extent shows up as a changed 99.
  std::vector<fk_volume_extent> extents(c.extent_count + 1, fk_volume_extent{99, 99, 99});
  info = fk_volume_info{};
  info.extents = extents.data();
  // One byte short: the call still returns FK_OK and corrects extents_size to the full size, but
  // writes no extent, so extents[0] keeps its 99.
  info.extents_size = needed - 1;
  ASSERT_EQ(fkGetVolumeInfo(v, &info), FK_OK);
  EXPECT_EQ(info.extents_size, needed);
  EXPECT_EQ(extents[0].drive_index, 99u);

  info = fk_volume_info{};
  info.extents = extents.data();
  info.extents_size = needed;
  ASSERT_EQ(fkGetVolumeInfo(v, &info), FK_OK);
  EXPECT_EQ(extents[0].drive_index, 1u);
  EXPECT_EQ(extents[0].first_sector, 0x12345u);
  EXPECT_EQ(extents[0].sector_count, 77u);
  if (c.extent_count == 2) {
    // The second extent follows the first directly: 0x12345 + 77.
    EXPECT_EQ(extents[1].first_sector, 0x12345u + 77u);
  }
  // The spare slot past the last extent must stay untouched even when the buffer is exactly the
  // right size.
  EXPECT_EQ(extents[c.extent_count].drive_index, 99u);
  fkClose(v);
}

// The third case appends "?sector=4096" to the image path, and the volume on that drive must take
// over its 4096-byte sectors.
INSTANTIATE_TEST_SUITE_P(Volumes, frimlok_volume_extents,
                         testing::Values(extent_case{"OneExtent", 1, "", 512}, extent_case{"TwoExtents", 2, "", 512},
                                         extent_case{"OnA4096ByteDrive", 1, "?sector=4096", 4096}),
                         [](const testing::TestParamInfo<extent_case>& i) { return std::string(i.param.name); });

// Each case gives the volume's mounted and root settings, the flags its info must show, and the
// expected status of a lock, a dismount and a lock after that dismount.
struct lock_case {
  const char* name;
  bool mounted;
  bool root;
  uint32_t flags;
  fk_status lock;
  fk_status dismount;
  fk_status lock_after_dismount;
};
void PrintTo(const lock_case& c, std::ostream* os) { *os << c.name; }

class frimlok_volume_locks : public frimlok_volumes, public testing::WithParamInterface<lock_case> {};

TEST_P(frimlok_volume_locks, LockFailsWhileMountedAndDismountNeverTakesTheRoot) {
  const lock_case& c = GetParam();
  fk_test_volume made = test_volume(1, 63, 100);
  made.mounted = c.mounted;
  made.root = c.root;
  const uint32_t id = hooks.add_volume(made);
  started_layer layer(image);
  fk_handle v = layer.open_volume(1);
  fk_volume_info info;
  ASSERT_EQ(fkGetVolumeInfo(v, &info), FK_OK);
  EXPECT_EQ(info.flags, c.flags);
  // All three accepted modes give the case's status; once the first succeeds, the same handle
  // locking again still gets FK_OK.
  for (uint32_t mode : {1u, 2u, 4u}) EXPECT_EQ(fkLockVolume(v, mode), c.lock) << mode;
  // An unlock succeeds only where the lock did; otherwise the handle holds nothing to release.
  EXPECT_EQ(fkUnlockVolume(v), c.lock == FK_OK ? FK_OK : FK_ERR_NOT_LOCKED);
  EXPECT_EQ(fkDismountVolume(v), c.dismount);
  EXPECT_EQ(fkLockVolume(v, 1), c.lock_after_dismount);
  // The volume's state shows it locked exactly when the last lock succeeded.
  EXPECT_EQ(fk_test_volume_state_of(id).locked, c.lock_after_dismount == FK_OK);
  // The dismount reaches the test volume once in every case, including the root case where the
  // call is refused.
  EXPECT_EQ(fk_test_volume_state_of(id).dismount_calls, 1u);
  fkClose(v);
}

// An unmounted volume locks freely; a mounted one is busy until a dismount frees it; the root file
// system shows as mounted but not dismountable, so its dismount is refused and it stays busy.
INSTANTIATE_TEST_SUITE_P(Volumes, frimlok_volume_locks,
                         testing::Values(lock_case{"NotMounted", false, false, 0, FK_OK, FK_OK, FK_OK},
                                         lock_case{"Mounted", true, false, FK_VOLUME_MOUNTED | FK_VOLUME_CAN_DISMOUNT,
                                                   FK_ERR_BUSY, FK_OK, FK_OK},
                                         lock_case{"RootFileSystem", true, true, FK_VOLUME_MOUNTED, FK_ERR_BUSY,
                                                   FK_ERR_REFUSED, FK_ERR_BUSY}),
                         [](const testing::TestParamInfo<lock_case>& i) { return std::string(i.param.name); });

TEST_F(frimlok_volumes, OneHandleHoldsTheLockUntilItUnlocksOrCloses) {
  const uint32_t id = hooks.add_volume(test_volume(1, 63, 100));
  started_layer layer(image);
  fk_handle a = layer.open_volume(1);
  fk_handle b = layer.open_volume(1);
  EXPECT_EQ(fk_test_volume_state_of(id).open_handles, 2u);
  // Mode 3 is rejected, while 1, 2 and 4 are accepted elsewhere in this file.
  EXPECT_EQ(fkLockVolume(a, 3), FK_ERR_BAD_ARGUMENT);
  EXPECT_EQ(fkLockVolume(a, 1), FK_OK);
  EXPECT_EQ(fkLockVolume(a, 2), FK_OK);  // held already
  // The lock belongs to handle a, so b can neither take it nor release it.
  EXPECT_EQ(fkLockVolume(b, 1), FK_ERR_BUSY);
  EXPECT_EQ(fkUnlockVolume(b), FK_ERR_NOT_LOCKED);
  EXPECT_EQ(fkUnlockVolume(a), FK_OK);
  EXPECT_EQ(fkUnlockVolume(a), FK_ERR_NOT_LOCKED);
  // Once a has unlocked, b may take the lock, here with another mode.
  EXPECT_EQ(fkLockVolume(b, 4), FK_OK);
  EXPECT_EQ(fkLockVolume(a, 1), FK_ERR_BUSY);
  // Closing a handle gives up its lock.
  EXPECT_EQ(fkClose(b), FK_OK);
  EXPECT_FALSE(fk_test_volume_state_of(id).locked);
  EXPECT_EQ(fkLockVolume(a, 1), FK_OK);
  EXPECT_EQ(fkClose(a), FK_OK);
  EXPECT_EQ(fk_test_volume_state_of(id).open_handles, 0u);
  // A closed handle is no longer known: it gives FK_ERR_BAD_HANDLE rather than a lock status.
  EXPECT_EQ(fkLockVolume(a, 1), FK_ERR_BAD_HANDLE);
}

TEST_F(frimlok_volumes, OpenedFilesComeAsTheEnginesRecordMeasuredFirst) {
  fk_test_volume made = test_volume(1, 63, 100);
  // Process 412 has two names, one with non-ASCII units; process 7 has one.
  made.open_files = {{412, {u"/mnt/d/a.txt", u"/mnt/d/\u00e9t\u00e9"}}, {7, {u"/mnt/d"}}};
  hooks.add_volume(made);
  hooks.add_volume(test_volume(1, 300, 100));
  started_layer layer(image);
  fk_handle v = layer.open_volume(1);

  uint32_t size = 0;
  ASSERT_EQ(fkGetVolumeOpenedFiles(v, &size, nullptr), FK_OK);
  // count, then per process its id, its names and an empty name.
  const uint32_t expected = 4 + (4 + 2 * (12 + 1) + 2 * (10 + 1) + 2) + (4 + 2 * (6 + 1) + 2);
  // Worked through: 4 for the count, 4 + 26 + 22 + 2 = 54 for process 412, and 4 + 14 + 2 = 20 for
  // process 7, so 78 bytes.
  EXPECT_EQ(size, expected);
  // One byte short and filled with 0xEE: the call must fail, report the full size and leave the
  // buffer as it was.
  std::vector<uint8_t> small(size - 1, 0xEE);
  uint32_t small_size = uint32_t(small.size());
  EXPECT_EQ(fkGetVolumeOpenedFiles(v, &small_size, small.data()), FK_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(small_size, size);
  EXPECT_EQ(small[0], 0xEE);

  std::vector<uint8_t> buffer(size);
  uint32_t buffer_size = size;
  ASSERT_EQ(fkGetVolumeOpenedFiles(v, &buffer_size, buffer.data()), FK_OK);
  EXPECT_EQ(buffer_size, size);
  // The record is parsed back and must match the registered processes exactly, names and order
  // included.
  const opened_files_view view = read_opened_files(buffer.data(), buffer.size());
  ASSERT_TRUE(view.ok);
  EXPECT_EQ(view.processes, made.open_files) << describe(view.processes);

  // A volume nobody uses: a record of no process.
  fk_handle idle = layer.open_volume(2);
  ASSERT_EQ(fkGetVolumeOpenedFiles(idle, &size, nullptr), FK_OK);
  // The second volume, at sector 300, has no open files, so its record is only the 4-byte count of
  // zero.
  EXPECT_EQ(size, 4u);
  fkClose(v);
  fkClose(idle);
}

// The record's label has room for 256 units; the layer keeps the last one
// for the terminating zero.
TEST_F(frimlok_volumes, LongLabelIsCutAndTerminated) {
  // A 300-unit label must come back as its first 255 units plus the terminating zero.
  hooks.add_volume(test_volume(1, 63, 100, std::u16string(300, u'x')));
  started_layer layer(image);
  fk_handle v = layer.open_volume(1);
  fk_volume_info info;
  ASSERT_EQ(fkGetVolumeInfo(v, &info), FK_OK);
  EXPECT_EQ(std::u16string(info.label), std::u16string(255, u'x'));
  fkClose(v);
}

TEST_F(frimlok_volumes, LettersNumbersAndUsage) {
  fk_test_volume made = test_volume(1, 63, 100);
  made.usage = 123456789012ull;
  const uint32_t id = hooks.add_volume(made);
  started_layer layer(image);
  fk_handle v = layer.open_volume(1);
  // The number is read back from the volume's state rather than set by the test, and must not be
  // zero.
  const uint32_t number = fk_test_volume_state_of(id).number;
  ASSERT_NE(number, 0u);

  // A letter lives in the engine's model only: taken, and nothing changes.
  EXPECT_EQ(fkSetVolumeLetter(v, 'E'), FK_OK);
  fk_volume_info info;
  ASSERT_EQ(fkGetVolumeInfo(v, &info), FK_OK);
  // The accepted letter does not show in the info, and the volume number stays the one assigned.
  EXPECT_EQ(info.letter, 0);
  EXPECT_EQ(info.volume_number, number);
  EXPECT_EQ(fkGetFreeLetters(), 0x03FFFFFCu);

  uint32_t found = 0;
  EXPECT_EQ(fkGetVolumeNumber(number, &found), FK_OK);
  EXPECT_EQ(found, number);
  // Zero and the number after the real one are both unknown; a failed lookup must zero the out
  // value, seeded with 9 to show the write.
  for (uint32_t unknown : {0u, number + 1}) {
    found = 9;
    EXPECT_EQ(fkGetVolumeNumber(unknown, &found), FK_ERR_BAD_INDEX) << unknown;
    EXPECT_EQ(found, 0u);
  }

  fk_volume_stat stat;
  ASSERT_EQ(fkGetVolumeStat(v, &stat), FK_OK);
  // Usage is passed through unchanged, including a value wider than 32 bits.
  EXPECT_EQ(stat.usage, 123456789012ull);
  fkClose(v);
}

TEST_F(frimlok_volumes, WhatTheKernelDoesItselfIsRefusedAndHandlesKeepTheirKind) {
  hooks.add_volume(test_volume(1, 63, 100));
  started_layer layer(image);
  fk_handle v = layer.open_volume(1);
  fk_handle drive = layer.open_drive(1);
  // Extending, reading and snapshots of a volume are refused, and the snapshot out handle is still
  // set to nullptr.
  EXPECT_EQ(fkExtendVolume(v, 200, 0), FK_ERR_NOT_SUPPORTED);
  EXPECT_EQ(fkReadVolume(v, 0, 0, 1, nullptr), FK_ERR_NOT_SUPPORTED);
  fk_handle snapshot = reinterpret_cast<fk_handle>(1);
  EXPECT_EQ(fkCreateSnapshot(v, &snapshot), FK_ERR_NOT_SUPPORTED);
  EXPECT_EQ(snapshot, nullptr);
  // The partition goes when the kernel reads the new table; the handle stays.
  EXPECT_EQ(fkDeleteVolume(v), FK_OK);
  fk_volume_info info;
  // After the delete the handle still answers for info.
  EXPECT_EQ(fkGetVolumeInfo(v, &info), FK_OK);

  // A drive is no volume and a volume no drive.
  uint8_t sector[512];
  EXPECT_EQ(fkReadDrive(v, 0, 0, 1, sector), FK_ERR_BAD_HANDLE);
  // A null out pointer is caught before the handle's kind, so this gives FK_ERR_BAD_ARGUMENT
  // rather than FK_ERR_BAD_HANDLE.
  EXPECT_EQ(fkGetDriveInfo(v, nullptr), FK_ERR_BAD_ARGUMENT);
  fk_drive_info drive_info;
  EXPECT_EQ(fkGetDriveInfo(v, &drive_info), FK_ERR_BAD_HANDLE);
  EXPECT_EQ(fkGetVolumeInfo(drive, &info), FK_ERR_BAD_HANDLE);
  EXPECT_EQ(fkLockVolume(drive, 1), FK_ERR_BAD_HANDLE);
  EXPECT_EQ(fkDismountVolume(drive), FK_ERR_BAD_HANDLE);
  EXPECT_EQ(fkSetVolumeLetter(drive, 'D'), FK_ERR_BAD_HANDLE);
  EXPECT_EQ(fkDeleteVolume(drive), FK_ERR_BAD_HANDLE);
  fkClose(v);
  fkClose(drive);
}

// The layer ends with a volume locked and a drive handle still open; ending it must release both.
TEST_F(frimlok_volumes, DoneReleasesEveryHandleAndLock) {
  const uint32_t id = hooks.add_volume(test_volume(1, 63, 100));
  {
    started_layer layer(image);
    fk_handle v = layer.open_volume(1);
    // The drive handle is left open on purpose so that ending the layer has it to release.
    layer.open_drive(1);
    ASSERT_EQ(fkLockVolume(v, 1), FK_OK);
    EXPECT_EQ(fk_test_open_handle_count(), 2u);
  }
  // Ending the layer found both handles still open and closed them, leaving the volume unlocked
  // with no handles.
  EXPECT_EQ(fk_test_handles_left_at_done(), 2u);
  EXPECT_EQ(fk_test_open_handle_count(), 0u);
  EXPECT_EQ(fk_test_volume_state_of(id).open_handles, 0u);
  EXPECT_FALSE(fk_test_volume_state_of(id).locked);
}

// ------------------------------------------------------------ the kernel's volumes

uint32_t kernel_number(const std::string& node) {
  // Packs the node's device number as major shifted left by 20 OR minor, e.g. major 7, minor 1
  // gives 0x700001; a failed stat gives 0, which the tests treat as a missing partition node.
  struct stat st {};
  if (::stat(node.c_str(), &st) != 0) return 0;
  return (uint32_t(major(st.st_rdev)) << 20) | uint32_t(minor(st.st_rdev));
}

class frimlok_kernel_volumes : public testing::Test {
 protected:
  void SetUp() override {
    image = dir.file("loop.img");
    // Two partitions: one starting at 2048 and 8192 long with type 83, the other starting at 10240
    // and taking the rest with type c; the table read back gives the starts and sizes the kernel
    // tests compare with.
    sfdisk_make(image, 32, "2048,8192,83\n10240,,c\n");
    table = sfdisk_read(image);
    ASSERT_TRUE(table.ok);
    ASSERT_EQ(table.partitions.size(), 2u);
  }
  tool_temp_dir dir;
  std::string image;
  sfdisk_table table;
};

TEST_F(frimlok_kernel_volumes, PartitionsOfALoopDeviceAreItsVolumes) {
  loop_device loop(image);
  if (!loop.ok()) GTEST_SKIP() << "no loop device here: " << loop.why();
  // A loop device can exist without partition nodes, and without them there are no volumes to
  // test.
  if (kernel_number(loop.partition(2)) == 0) GTEST_SKIP() << "the kernel made no partition nodes";
  const std::string plain = dir.file("plain.img");
  make_image(plain, 1 << 20);
  // The image file after the loop device has no volumes of its own.
  started_layer layer(loop.path() + ":" + plain);
  ASSERT_EQ(layer.volume_count(), 2u);
  for (uint32_t n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    fk_handle v = layer.open_volume(n);
    fk_volume_extent extent;
    fk_volume_info info;
    info.extents = &extent;
    info.extents_size = sizeof extent;
    ASSERT_EQ(fkGetVolumeInfo(v, &info), FK_OK);
    EXPECT_EQ(info.extents_size, sizeof extent);
    // Each partition is one extent on the loop device, drive 1, placed where the partition table
    // puts it.
    EXPECT_EQ(extent.drive_index, 1u);
    EXPECT_EQ(extent.first_sector, table.find(n)->start);
    EXPECT_EQ(extent.sector_count, table.find(n)->size);
    // The volume number is the packed device number of the partition's node, and looking it up
    // must find the volume.
    EXPECT_EQ(info.volume_number, kernel_number(loop.partition(n)));
    EXPECT_EQ(info.flags, 0u);
    uint32_t found = 0;
    EXPECT_EQ(fkGetVolumeNumber(info.volume_number, &found), FK_OK);
    // Nothing holds it: the exclusive open is granted, and only once.
    EXPECT_EQ(fkLockVolume(v, 1), FK_OK);
    fk_handle other = layer.open_volume(n);
    EXPECT_EQ(fkLockVolume(other, 1), FK_ERR_BUSY);
    // Once the first handle unlocks, the second handle is granted the same exclusive open.
    EXPECT_EQ(fkUnlockVolume(v), FK_OK);
    EXPECT_EQ(fkLockVolume(other, 1), FK_OK);
    fkClose(other);
    fkClose(v);
  }
}

TEST_F(frimlok_kernel_volumes, MountedVolumeIsBusyListsItsFilesAndDismounts) {
  loop_device loop(image);
  if (!loop.ok()) GTEST_SKIP() << "no loop device here: " << loop.why();
  if (kernel_number(loop.partition(1)) == 0) GTEST_SKIP() << "the kernel made no partition nodes";
  // Partition 1 gets an ext2 file system labelled QVTEST, is mounted, and then holds a file this
  // process keeps open.
  const tool_result made = run_tool({"mkfs.ext2", "-q", "-F", "-L", "QVTEST", loop.partition(1)});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  scoped_mount mount(loop.partition(1), dir.file("mnt"), "ext2");
  if (!mount.ok()) GTEST_SKIP() << mount.why();
  const std::string file = mount.folder() + "/held open.txt";
  const int fd = ::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "x", 1), 1);

  started_layer layer(loop.path());
  fk_handle v = layer.open_volume(1);
  fk_volume_info info;
  ASSERT_EQ(fkGetVolumeInfo(v, &info), FK_OK);
  EXPECT_EQ(info.flags, FK_VOLUME_MOUNTED | FK_VOLUME_CAN_DISMOUNT);
  EXPECT_EQ(utf8(info.label), "QVTEST");
  // A mounted volume cannot be locked.
  EXPECT_EQ(fkLockVolume(v, 1), FK_ERR_BUSY);
  fk_volume_stat stat;
  ASSERT_EQ(fkGetVolumeStat(v, &stat), FK_OK);
  EXPECT_GT(stat.usage, 0u);

  uint32_t size = 0;
  ASSERT_EQ(fkGetVolumeOpenedFiles(v, &size, nullptr), FK_OK);
  std::vector<uint8_t> record(size);
  ASSERT_EQ(fkGetVolumeOpenedFiles(v, &size, record.data()), FK_OK);
  const opened_files_view view = read_opened_files(record.data(), record.size());
  ASSERT_TRUE(view.ok);
  // This process's expected entry: its pid with the file's path widened unit by unit, which holds
  // for this ASCII path.
  const fk_test_process mine{uint32_t(::getpid()), {std::u16string(file.begin(), file.end())}};
  // Only the presence of this process's entry is checked, not that it is alone in the list.
  EXPECT_NE(std::find(view.processes.begin(), view.processes.end(), mine), view.processes.end())
      << describe(view.processes);

  // The open file keeps the file system busy: no forced unmount.
  EXPECT_EQ(fkDismountVolume(v), FK_ERR_BUSY);
  ::close(fd);
  // With the descriptor closed, the dismount succeeds, the flags clear and the volume can be
  // locked and unlocked.
  EXPECT_EQ(fkDismountVolume(v), FK_OK);
  ASSERT_EQ(fkGetVolumeInfo(v, &info), FK_OK);
  EXPECT_EQ(info.flags, 0u);
  EXPECT_EQ(fkLockVolume(v, 1), FK_OK);
  EXPECT_EQ(fkUnlockVolume(v), FK_OK);
  fkClose(v);
}

// Two processes work in a folder of a mounted file system; one ends while
// the walk of /proc reads its files. The list names the other one alone,
// and the walk keeps no descriptor open.
TEST(frimlok_opened_files, AProcessEndingWhileItsFilesAreReadIsPassedOver) {
  tool_temp_dir dir;
  scoped_mount mount("tmpfs", dir.file("mnt"), "tmpfs");
  if (!mount.ok()) GTEST_SKIP() << mount.why();
  struct stat st {};
  ASSERT_EQ(::stat(mount.folder().c_str(), &st), 0);
  // Only the device is set: the walk matches open files by the tmpfs's device number.
  frimlok_internal::volume_entry volume;
  volume.device = st.st_dev;
  // Counted before the walk so the final check shows the walk leaves no descriptor open.
  const int descriptors = open_descriptor_count();

  // The first helper, given "maps", is the one expected to end while its files are read, as
  // ended_mid_read later checks; the second, given an empty string, stays.
  process_ending_mid_read ending("maps", mount.folder());
  process_ending_mid_read staying("", mount.folder());
  ASSERT_TRUE(ending.started() && staying.started());
  ASSERT_TRUE(ending.ready(mount.folder()) && staying.ready(mount.folder()));
  std::vector<frimlok_internal::process_files> found;
  // A process ending mid-read must not make the walk throw; it is passed over.
  ASSERT_NO_THROW(found = frimlok_internal::kernel_opened_files(volume));
  EXPECT_TRUE(ending.ended_mid_read()) << "the walk did not read the process's maps";
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pid, uint32_t(staying.pid()));
  // The staying process's only name on this file system is the mount folder itself.
  EXPECT_EQ(found[0].files,
            (std::vector<std::u16string>{std::u16string(mount.folder().begin(), mount.folder().end())}));
  EXPECT_EQ(open_descriptor_count(), descriptors);
}

TEST_F(frimlok_kernel_volumes, AMountBeneathKeepsTheVolumeFromBeingDismountable) {
  loop_device loop(image);
  if (!loop.ok()) GTEST_SKIP() << "no loop device here: " << loop.why();
  if (kernel_number(loop.partition(1)) == 0) GTEST_SKIP() << "the kernel made no partition nodes";
  const tool_result made = run_tool({"mkfs.ext2", "-q", "-F", loop.partition(1)});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  scoped_mount mount(loop.partition(1), dir.file("mnt"), "ext2");
  if (!mount.ok()) GTEST_SKIP() << mount.why();
  started_layer layer(loop.path());
  fk_handle v = layer.open_volume(1);
  fk_volume_info info;
  {
    // A plain unmount of the volume would fail while this is mounted in it.
    scoped_mount beneath("tmpfs", mount.folder() + "/sub", "tmpfs");
    ASSERT_TRUE(beneath.ok()) << beneath.why();
    ASSERT_EQ(fkGetVolumeInfo(v, &info), FK_OK);
    // With a file system mounted beneath it, the volume shows as mounted but not dismountable.
    EXPECT_EQ(info.flags, uint32_t(FK_VOLUME_MOUNTED));
  }
  ASSERT_EQ(fkGetVolumeInfo(v, &info), FK_OK);
  // Once the inner mount is gone the flag comes back, so it is worked out on each info call.
  EXPECT_EQ(info.flags, FK_VOLUME_MOUNTED | FK_VOLUME_CAN_DISMOUNT);
  fkClose(v);
}

}  // namespace
