// The disk-access layer: enumerates this machine's drives and their volumes
// and performs raw sector I/O on them. Every function returns FK_OK (0) on
// success.
//
// Drives. When the environment variable FRIMLOK_DISKS is set, the files or
// block devices it lists, separated by ':', are the drives, in that order.
// An entry may carry options after '?', separated by '&':
//   sector=N        sector size in bytes (default 512; block devices: the
//                   device's logical sector size)
//   heads=N, spt=N  heads and sectors per track (default 255 and 63)
//   bios=N          BIOS drive number; also reports a BIOS geometry derived
//                   from heads/spt (without it: no BIOS number, no geometry)
//   bad=A,B-C       sectors whose reads and writes fail
//   ro              open read-only
// Numbers are decimal or 0x-prefixed hexadecimal. An entry that cannot be
// used (missing file, bad option, less than one sector) is skipped with a
// message on stderr naming it and the reason; the other entries stay drives,
// numbered in list order without it. A drive is its whole sectors: the bytes
// of a partial last sector are not part of it. Without the variable the
// drives are the whole disks under /sys/block that this process can open
// (devices without a sector are skipped; partitions are not drives).
//
// A drive that cannot be opened for writing is opened read-only: its
// fk_drive_info::writable is false and fkWriteDrive fails on it.
//
// A drive opened for writing holds advisory write locks, flock(2) with
// LOCK_EX, while any handle or entry of this process keeps it open: on the
// image file or the device node, and on what else holds its sectors: a
// partition node's whole disk node (partitioning tools take that lock) and
// a loop device's backing file (named by /sys/block/loopN/loop), so that
// writers of one disk under any of its names meet. A drive whose lock
// another process holds (another copy of the program, `flock`, a tool at
// work) is opened read-only instead, with fk_drive_info::held_elsewhere
// set: what this process keeps of the drive would go stale under the
// other's writes. Within one scan, a drive over sectors that a writable
// drive listed before it keeps (the same file twice, a link to it, a loop
// device over it, a partition of it) is opened read-only with
// fk_drive_info::same_as naming that drive. Entries of one scan that share
// a lock without sharing sectors (two partitions of one disk), and the
// entries of a rescan made while the old ones live, share the one lock.
// Entries opened read-only take none.
//
// Volumes are the kernel's partitions of the drives that are block devices
// (/sys/dev/block/M:m/<partition>/start, size, partition), in drive order and
// then by partition number; image files have none. Each volume is one extent
// on its drive. A volume's number is its device number in the kernel's form
// (major << 20 | minor); fkGetVolumeNumber takes such a device number.
//   lock       exclusive open of the partition device (O_EXCL), whatever the
//              mode: it fails while the volume is mounted or otherwise in
//              use; the lock is held until fkUnlockVolume or fkClose
//   dismount   umount(2) of each of its mount points (/proc/self/mountinfo),
//              never forced; a volume mounted at "/" is refused
//   usage      bytes in use (statvfs of a mount point); for a volume that is
//              not mounted, the bytes the kernel has written to it (/sys)
//   open files the processes whose open files, current or root folder or
//              mapped files lie on the volume or are its device (/proc)
//   letters    exist only in the engine's model: fkSetVolumeLetter succeeds
//              without effect, every letter is free, a volume has none;
//              fkSetVolumeLetterEx (a letter for a region without a volume)
//              has nothing to attach the letter to and is refused
//   create, extend: refused (the kernel makes and sizes its partitions when
//              it re-reads a drive's table); delete succeeds without effect
//              (the partition goes when the kernel re-reads the table)
// Snapshots are not supported: fkCreateSnapshot and fkReadVolume answer
// FK_ERR_NOT_SUPPORTED.
//
// Lifecycle. fkInitLib reads FRIMLOK_DISKS (or /sys/block) afresh on every
// call, releasing whatever an earlier call had found; fkDoneLib releases
// every drive, volume and handle (and the locks they hold). Tests rescan by
// calling fkInitLib again after changing the variable. Handles are never
// reused, so a stale one is refused.
//
// The functions may be called from any thread; the tables are guarded, and
// I/O on one handle from one thread at a time is what the engine does.
//
// Tests give image drives volumes of their own and reshape the drive
// information through the fk_test_* hooks of frimlok_test_hooks.h; those
// never touch a device, and only test programs link them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Opaque handle of an open drive, volume or snapshot; null is no handle.
struct fk_object;
using fk_handle = fk_object*;

using fk_status = uint32_t;

enum : fk_status {
  FK_OK = 0,
  FK_ERR_NOT_STARTED = 1,    // fkInitLib has not run
  FK_ERR_BAD_ARGUMENT = 2,   // null record or pointer
  FK_ERR_BAD_INDEX = 3,      // no drive or volume with that index
  FK_ERR_BAD_HANDLE = 4,     // closed, stale or wrong kind of handle
  FK_ERR_IO = 5,             // the device failed or transferred too little
  FK_ERR_READ_ONLY = 6,      // a write to a drive opened read-only
  FK_ERR_OUT_OF_RANGE = 7,   // sectors beyond the end of the drive
  FK_ERR_NOT_SUPPORTED = 8,  // this layer does not offer the function
  FK_ERR_BUSY = 9,           // the volume is in use (mounted, held open)
  FK_ERR_REFUSED = 10,       // the root file system is never dismounted
  FK_ERR_NOT_LOCKED = 11,    // an unlock without a lock
  FK_ERR_BUFFER_TOO_SMALL = 12,
  // Success: the operating system needs a restart to take the new layout.
  FK_OK_RESTART_NEEDED = 3010,
};

// fkInitLib's answer.
enum : uint32_t {
  // flags_a
  FK_LIB_A_NO_EXCLUSIVE_ACCESS = 0x1,  // drives are not opened exclusively
  FK_LIB_A_MODULES_MISSING = 0x2,
  // flags_b
  FK_LIB_B_LIBRARY_ORDER = 0x1,  // the drive order is the layer's own
  FK_LIB_B_OS_KIND_2 = 0x2,
  FK_LIB_B_LAYOUT_UPDATE = 0x4,  // layouts are handed over by fkInvalidateDrive
};

struct fk_lib_info {
  uint32_t flags_a = 0;
  uint32_t flags_b = 0;
};

// fk_drive_info::flags
enum : uint32_t {
  FK_DRIVE_PRESENT = 0x1,          // the information is valid
  FK_DRIVE_BIOS_GEOMETRY = 0x2,    // bios_geometry holds the BIOS's CHS limits
  FK_DRIVE_BIOS_EXTENSIONS = 0xC,  // both bits: extra holds the BIOS record
  FK_DRIVE_UNAVAILABLE = 0x40,     // the drive cannot be used
};

// fk_drive_info::bus_type
enum : uint32_t {
  FK_BUS_UNKNOWN = 0,
};

// The BIOS's highest CHS address of a drive, in the register form: the sector
// byte holds cylinder bits 8-9 in its bits 6-7.
struct fk_bios_geometry {
  uint8_t sector_and_cylinder_high = 0;
  uint8_t cylinder_low = 0;
  uint8_t highest_head = 0;
};

inline constexpr std::size_t fk_drive_extra_size = 33;

// A writable drive that keeps some of a read-only drive's sectors under
// another name, and where: the read-only drive's first byte is byte offset
// of that drive (negative when it begins before that drive does).
struct fk_shared_drive {
  uint32_t drive = 0;  // the writable drive's index (from 1)
  int64_t offset = 0;
  friend bool operator==(const fk_shared_drive&, const fk_shared_drive&) = default;
};

struct fk_drive_info {
  uint64_t sector_count = 0;
  uint32_t heads = 0;
  uint32_t sectors_per_track = 0;
  uint32_t sector_size = 0;
  uint32_t bus_type = FK_BUS_UNKNOWN;
  uint32_t bus = 0;
  uint32_t adapter = 0;
  uint32_t device = 0;
  std::string model;           // 8-bit, as the device reports it
  std::u16string system_name;  // the device's path
  uint32_t flags = 0;
  uint32_t bios_number = 0;  // 0 = none
  fk_bios_geometry bios_geometry;
  // 3 bytes, then the BIOS extended drive parameters (u64 sector count at 19,
  // u16 bytes per sector at 27); valid with FK_DRIVE_BIOS_EXTENSIONS.
  uint8_t extra[fk_drive_extra_size] = {};
  std::u16string drive_text;    // a short name of the drive
  bool writable = false;        // opened for writing
  bool held_elsewhere = false;  // read-only: another process holds the write lock
  // Read-only: the drive of this index, listed before and writable, keeps
  // some of the same sectors under another name (0: none).
  uint32_t same_as = 0;
  // Read-only: every writable drive of the scan that keeps some of this
  // drive's sectors, same_as's among them, in list order: a write through
  // one of them changes what this drive reads.
  std::vector<fk_shared_drive> shared;
};

// One partition of a drive layout handed to fkInvalidateDrive.
struct fk_partition_record {
  uint64_t starting_offset = 0;  // bytes
  uint64_t length = 0;           // bytes
  uint32_t hidden_sectors = 0;
  uint32_t partition_number = 0;
  uint8_t type = 0;
  uint8_t boot_indicator = 0;
  uint8_t recognized = 0;
  uint8_t rewrite = 1;
};

struct fk_drive_layout {
  uint32_t signature = 0;
  std::vector<fk_partition_record> partitions;
};

// One piece of a volume on a drive.
struct fk_volume_extent {
  uint32_t drive_index = 0;  // the index given to fkOpenDrive
  uint64_t first_sector = 0;
  uint64_t sector_count = 0;
};

// fk_volume_info::flags
enum : uint32_t {
  FK_VOLUME_CAN_DISMOUNT = 0x1,  // mounted, not at "/", nothing beneath, and we may unmount
  FK_VOLUME_MOUNTED = 0x2,
};

struct fk_volume_info {
  uint32_t volume_number = 0;
  uint32_t sector_size = 0;
  uint64_t sector_count = 0;
  char16_t label[256] = {};
  // The caller's extent buffer and its size in bytes. The call sets
  // extents_size to the size all the extents need, and copies them only when
  // they fit.
  fk_volume_extent* extents = nullptr;
  uint32_t extents_size = 0;
  uint8_t letter = 0;
  uint32_t flags = 0;
};

struct fk_volume_stat {
  uint64_t usage = 0;
};

struct fk_snapshot_bitmap {
  const uint8_t* bitmap = nullptr;  // may be null: every block kept
  uint32_t first_block = 0;
  uint32_t block_size = 0;
  uint32_t bit_count = 0;
  uint32_t bitmap_size = 0;  // bytes
};

enum : uint32_t {
  FK_READ_INFO_START_VALID = 0x4,
};

struct fk_snapshot_read_info {
  uint64_t start_sector = 0;
  uint32_t flags = 0;
};

struct fk_snapshot_read {
  void* buffer = nullptr;  // may be null
  uint32_t buffer_size = 0;
  uint64_t first_sector = 0;
  uint32_t remaining = 0;
  uint32_t sectors_read = 0;  // set by the layer
};

// --- library ---
fk_status fkInitLib(fk_lib_info* info);
fk_status fkDoneLib();
fk_status fkSetGlobalFlags(uint32_t flags);

// --- drives ---
fk_status fkGetDrives(uint32_t* count);
// index 1..count.
fk_status fkOpenDrive(uint32_t index, fk_handle* handle);
fk_status fkGetDriveInfo(fk_handle drive, fk_drive_info* info);
// Closes a drive, volume or snapshot handle.
fk_status fkClose(fk_handle handle);
fk_status fkReadDrive(fk_handle drive, uint32_t lba_low, uint32_t lba_high, uint32_t count, void* buffer);
fk_status fkWriteDrive(fk_handle drive, uint32_t lba_low, uint32_t lba_high, uint32_t count, const void* buffer);
// Makes every sector written to the drive so far reach the device, past the
// kernel's cache (fdatasync): FK_ERR_IO when the device did not take them
// all, though each write had succeeded. A drive opened read-only has nothing
// to flush.
fk_status fkFlushDrive(fk_handle drive);
// Flushes the drive as fkFlushDrive does (failing as it fails) and has the
// kernel re-read a block device's partition table. layout may be null; the
// kernel reads the layout from the disk.
fk_status fkInvalidateDrive(fk_handle drive, const fk_drive_layout* layout);
fk_status fkMakeDriveInvisible(fk_handle drive);
fk_status fkSetVolumeLetterEx(fk_handle drive, uint32_t start_low, uint32_t start_high, uint32_t count_low,
                              uint32_t count_high, uint8_t letter);

// --- volumes ---
fk_status fkGetVolumes(uint32_t* count);
// index 1..count.
fk_status fkOpenVolume(uint32_t index, fk_handle* handle);
// Bit 2 = letter C. Letters exist only in the engine's model: all are free.
uint32_t fkGetFreeLetters();
fk_status fkGetVolumeInfo(fk_handle volume, fk_volume_info* info);
fk_status fkGetVolumeNumber(uint32_t value, uint32_t* number);
fk_status fkLockVolume(fk_handle volume, uint32_t mode);
fk_status fkUnlockVolume(fk_handle volume);
fk_status fkDismountVolume(fk_handle volume);
fk_status fkSetVolumeLetter(fk_handle volume, uint8_t letter);
fk_status fkGetVolumeStat(fk_handle volume, fk_volume_stat* stat);
// The open files as the engine's opened_files_list record (u32 process
// count; per process a u32 id, its file names as zero-ended UTF-16 strings,
// an empty name). With a null buffer: *size = the bytes needed, and the list
// is kept for the next call on that handle; with a buffer of *size bytes: the
// list is copied into it and *size = its length (FK_ERR_BUFFER_TOO_SMALL with
// the size needed when it does not fit).
fk_status fkGetVolumeOpenedFiles(fk_handle volume, uint32_t* size, void* buffer);
fk_status fkCreateVolume(fk_handle drive, uint32_t start_low, uint32_t start_high, uint32_t count_low,
                         uint32_t count_high, uint32_t* number, uint8_t letter, uint32_t reserved_a,
                         uint32_t reserved_b, fk_handle* volume);
fk_status fkDeleteVolume(fk_handle volume);
fk_status fkExtendVolume(fk_handle volume, uint32_t size_low, uint32_t size_high);

// --- snapshots ---
fk_status fkCreateSnapshot(fk_handle volume, fk_handle* snapshot);
fk_status fkLock(fk_handle snapshot);
fk_status fkUnlock(fk_handle snapshot);
fk_status fkStart(fk_handle snapshot);
fk_status fkSetBitmap(fk_handle snapshot, const fk_snapshot_bitmap* bitmap);
fk_status fkGetReadInfo(fk_handle snapshot, fk_snapshot_read_info* info);
fk_status fkRead(fk_handle snapshot, fk_snapshot_read* request);
fk_status fkReadVolume(fk_handle volume, uint32_t lba_low, uint32_t lba_high, uint32_t count, void* buffer);
