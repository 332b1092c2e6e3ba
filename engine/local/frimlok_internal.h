// Inside the disk-access layer: the records its source files share and what
// each file offers the others. The layer is split by concern:
//   frimlok_drive_list.cpp  FRIMLOK_DISKS and its options; opening a drive
//   frimlok_sys.cpp         /sys: the machine's whole disks, the kernel's
//                           partitions of a drive, device numbers
//   frimlok_mounts.cpp      mount points and labels, usage, and the processes
//                           with files open on a partition (/proc)
//   frimlok.cpp             the library's start and stop, handles, drive
//                           information and sector transfers
//   frimlok_volumes.cpp     volumes (and the snapshots the layer refuses)
// The test hooks (frimlok_test_hooks.h) are built apart, for test programs
// only; the volumes they add to image drives live in the state below.
// Nothing here is for the engine: it includes frimlok.h alone.
#pragma once

#include "engine/local/frimlok.h"

#include <atomic>
#include <compare>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace frimlok_internal {

inline constexpr const char* disks_variable = "FRIMLOK_DISKS";
inline constexpr const char* sys_block_dir = "/sys/block";
// The unit of a partition's start and size under /sys, whatever the drive's
// sector size.
inline constexpr uint64_t sys_sector_bytes = 512;
inline constexpr uint32_t default_sector_size = 512;
inline constexpr uint32_t default_heads = 255;
inline constexpr uint32_t default_sectors_per_track = 63;
// Whether a flush of a drive that is an image file waits for the file system
// to write the image back; the test hooks turn it off (fk_test_hooks.h).
inline std::atomic<bool> image_files_synced{true};
// Set as a program with the test hooks starts: only then are the drives'
// reads and writes logged and their reads held against failing sectors.
// The program itself logs nothing of the sectors it reads.
inline std::atomic<bool> transfers_watched{false};

struct sector_range {
  uint64_t first;
  uint64_t last;
};

// A read or write the test hooks' logs keep: its sectors, and how many
// reads and writes of the drive were asked before it.
struct logged_transfer {
  sector_range sectors;
  uint64_t order;
};
struct transfer_log {
  std::mutex lock;
  std::vector<logged_transfer> entries;
  void add(uint64_t first, uint32_t count, uint64_t order) {
    std::lock_guard<std::mutex> guard(lock);
    entries.push_back({{first, first + count - 1}, order});
  }
};

// What one FRIMLOK_DISKS entry asks for beyond its path.
struct entry_options {
  std::optional<uint32_t> sector_size;
  std::optional<uint32_t> heads;
  std::optional<uint32_t> sectors_per_track;
  std::optional<uint32_t> bios_number;
  std::vector<sector_range> bad;
  bool read_only = false;
};

// A file as flock(2) knows it.
struct file_identity {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const file_identity&) const = default;
};

// Where a drive's sectors are kept: an image file, or a whole disk that no
// file stands behind, and the bytes of it the drive spans. A partition node
// keeps its sectors in its whole disk, a loop device in its backing file; two
// drives whose bytes of one store overlap are one disk under two names.
struct drive_store {
  bool whole_disk = false;  // device is the whole disk's number, not a file's
  dev_t device = 0;         // a file's device, or the whole disk's number
  ino_t inode = 0;          // a file's inode
  uint64_t first_byte = 0;
  uint64_t end_byte = 0;  // one past the last byte
  // Besides the drive's own node or file, what a writer of the drive locks:
  // the whole disk's node of a partition, the backing file of a loop device
  // (while a name of it is left), the nodes of the loop devices over a file.
  std::vector<std::string> lock_paths;

  bool overlaps(const drive_store& other) const {
    return whole_disk == other.whole_disk && device == other.device && inode == other.inode &&
           first_byte < other.end_byte && other.first_byte < end_byte;
  }
};

// An open drive. Handles share it; the descriptor closes with the last one,
// and the write locks go with it.
struct drive_entry {
  std::string path;
  std::string name;    // last path component
  uint32_t index = 0;  // 1-based, as fkOpenDrive takes it
  int fd = -1;
  bool writable = false;
  // Opened read-only because another process holds the drive's write lock.
  bool held_elsewhere = false;
  // Opened read-only because the drive of this index (from 1), listed
  // before it and writable, keeps some of its sectors.
  uint32_t same_as = 0;
  // Read-only: the writable drives of the scan over some of its bytes.
  std::vector<fk_shared_drive> shared;
  drive_store store;
  std::vector<file_identity> write_locks;  // this process's, while writable
  bool block_device = false;
  dev_t device = 0;  // a block device's own number
  uint32_t sector_size = default_sector_size;
  uint64_t sector_count = 0;
  uint32_t heads = default_heads;
  uint32_t sectors_per_track = default_sectors_per_track;
  uint32_t bios_number = 0;
  std::string model;
  std::vector<sector_range> bad;
  // The flushes asked of the drive, and whether the test hooks make them
  // fail as a device whose write-back fails would.
  std::atomic<uint32_t> flushes{0};
  std::atomic<bool> failing_flushes{false};
  // Set by the test hooks: the drive's write-back fails as a device's does
  // that runs out of room behind its cache (a loop device over a full
  // file system). Each write goes through, but the bytes it wrote over are
  // kept until the next flush, which puts them back and fails: what the
  // writes since the last flush wrote never reached the device.
  std::atomic<bool> losing_writes{false};
  // Set by the test hooks: one later flush fails, the flushes before it and
  // after it work: a write-back that fails once. With lose_at_failure it
  // loses the writes since the flush before it, as losing_writes would.
  // -1: none.
  std::atomic<int64_t> flushes_before_failure{-1};
  std::atomic<bool> lose_at_failure{false};
  std::mutex unflushed_lock;
  std::unordered_map<uint64_t, std::vector<uint8_t>> overwritten;  // by sector
  bool keeps_overwritten() const { return losing_writes || (lose_at_failure && flushes_before_failure >= 0); }
  // The writes asked of the drive since fkInitLib found it, failed ones
  // included; and, set by the test hooks, how many more go through before
  // the device takes none (every later write fails, reads and flushes
  // work): a device that dies in the middle of a change. -1: it lives.
  std::atomic<uint64_t> writes{0};
  std::atomic<int64_t> writes_before_death{-1};
  // Each of those writes, in order.
  transfer_log write_log;
  // Whether this write is one the dying device no longer takes.
  bool dead_for_write() {
    int64_t left = writes_before_death.load();
    while (left > 0 && !writes_before_death.compare_exchange_weak(left, left - 1)) {
    }
    return left == 0;
  }
  // Set by the test hooks: sectors whose writes (or reads) go through a
  // number of times more, then fail while the other transfer keeps
  // working, as a sector does that goes bad in the middle of a change.
  struct failing_sectors {
    sector_range sectors;
    uint32_t passing = 0;
  };
  std::mutex failing_lock;
  std::vector<failing_sectors> failing_writes, failing_reads;
  // Whether a transfer of count sectors from first fails: one that reaches
  // failing sectors uses up one of the transfers they have left.
  bool transfer_fails(std::vector<failing_sectors>& failing, uint64_t first, uint64_t count) {
    std::lock_guard<std::mutex> guard(failing_lock);
    bool fails = false;
    for (failing_sectors& f : failing) {
      if (first > f.sectors.last || f.sectors.first > first + count - 1) continue;
      if (f.passing == 0)
        fails = true;
      else
        --f.passing;
    }
    return fails;
  }
  bool write_fails(uint64_t first, uint64_t count) { return transfer_fails(failing_writes, first, count); }
  bool read_fails(uint64_t first, uint64_t count) { return transfer_fails(failing_reads, first, count); }
  // Each read asked of the drive (of one sector at least), in order.
  transfer_log read_log;
  // The reads and writes asked so far, counted together, which orders the
  // two logs against each other.
  std::atomic<uint64_t> transfers{0};

  drive_entry() = default;
  drive_entry(const drive_entry&) = delete;
  drive_entry& operator=(const drive_entry&) = delete;
  ~drive_entry();

  bool hits_bad_sector(uint64_t first, uint64_t count) const {
    const uint64_t last = first + count - 1;
    for (const sector_range& r : bad)
      if (first <= r.last && r.first <= last) return true;
    return false;
  }
};

// One process and its files on a volume.
struct process_files {
  uint32_t pid = 0;
  std::vector<std::u16string> files;
};

// A volume that the test hooks gave an image drive, and what happened to it.
// Its shape (label, usage, open files) is read and changed under the state's
// lock; the counters are atomic because handles release it from their
// destructors, under that lock.
struct image_volume {
  uint32_t drive_index = 1;
  uint64_t first_sector = 0;
  uint64_t sector_count = 0;
  uint32_t extent_count = 1;  // 2: a second piece follows the first
  bool root = false;          // mounted at "/": never dismounted
  std::u16string label;
  uint64_t usage = 0;
  std::vector<process_files> open_files;

  uint32_t number = 0;
  std::atomic<uint32_t> open_handles{0};
  std::atomic<uint32_t> lock_calls{0};
  std::atomic<uint32_t> unlock_calls{0};
  std::atomic<uint32_t> dismount_calls{0};
  std::atomic<bool> locked{false};
  std::atomic<bool> mounted{false};
};

// One volume: a kernel partition of a drive, or an image volume.
struct volume_entry {
  uint32_t drive_index = 0;
  uint32_t sector_size = default_sector_size;
  uint64_t first_sector = 0;  // in the drive's sectors
  uint64_t sector_count = 0;
  uint32_t number = 0;
  // A kernel partition:
  std::string device_path;  // /dev/<name>
  std::string sys_dir;      // its folder under /sys
  dev_t device = 0;
  // An image volume (null for a kernel partition):
  std::shared_ptr<image_volume> image;
};

// What a handle names. A volume handle holds the volume's lock while it has
// it: the exclusive descriptor of the partition device, or the image volume.
struct handle_entry {
  std::shared_ptr<drive_entry> drive;
  std::shared_ptr<volume_entry> volume;
  int lock_fd = -1;
  bool image_locked = false;
  std::optional<std::vector<uint8_t>> opened_files;  // measured by the last size call

  handle_entry() = default;
  handle_entry(const handle_entry&) = delete;
  handle_entry& operator=(const handle_entry&) = delete;
  ~handle_entry();
};

// Reshapes what fkGetDriveInfo and fkInitLib answer (set by the test hooks).
using drive_info_reshaper = void (*)(uint32_t drive_index, fk_drive_info* info);
using lib_info_reshaper = fk_status (*)(fk_lib_info* info);

struct library_state {
  std::mutex lock;
  bool started = false;
  uint32_t global_flags = 0;
  std::vector<std::shared_ptr<drive_entry>> drives;
  std::vector<std::shared_ptr<volume_entry>> volumes;
  std::unordered_map<uintptr_t, std::shared_ptr<handle_entry>> handles;
  uintptr_t last_handle = 0;
  // Set by the test hooks only.
  std::vector<std::shared_ptr<image_volume>> image_volumes;
  drive_info_reshaper drive_info_hook = nullptr;
  lib_info_reshaper lib_info_hook = nullptr;
  uint32_t handles_left_at_done = 0;
};

// --- frimlok.cpp ---
library_state& state();
// Every entry point counts itself, so that a test can tell that the engine
// did not call the layer at all.
void count_call();
uint64_t call_count();
std::shared_ptr<handle_entry> handle_of(fk_handle handle);
std::shared_ptr<drive_entry> drive_of(fk_handle handle);
// Null unless the handle names a volume.
std::shared_ptr<handle_entry> volume_handle_of(fk_handle handle);
// Enters a new handle in the table; the caller holds the state's lock.
fk_handle new_handle(library_state& s, std::shared_ptr<handle_entry> entry);
std::u16string utf16_from_utf8(const std::string& text);

// fkGetDrives and fkGetVolumes: the number of entries of one of the tables.
template <typename Table>
fk_status count_entries(Table library_state::*table, uint32_t* count) {
  count_call();
  if (!count) return FK_ERR_BAD_ARGUMENT;
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return FK_ERR_NOT_STARTED;
  *count = uint32_t((s.*table).size());
  return FK_OK;
}

// fkOpenDrive and fkOpenVolume: a new handle on the entry at index (from 1)
// of one of the tables; name(handle entry, table entry) says what the handle
// names, under the state's lock.
template <typename Table, typename Name>
fk_status open_entry(Table library_state::*table, uint32_t index, fk_handle* handle, Name name) {
  count_call();
  if (!handle) return FK_ERR_BAD_ARGUMENT;
  *handle = nullptr;
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return FK_ERR_NOT_STARTED;
  if (index == 0 || index > (s.*table).size()) return FK_ERR_BAD_INDEX;
  auto entry = std::make_shared<handle_entry>();
  name(*entry, (s.*table)[index - 1]);
  *handle = new_handle(s, std::move(entry));
  return FK_OK;
}

// --- frimlok_drive_list.cpp ---
// Decimal, or hexadecimal after "0x"; nothing on anything else or overflow.
std::optional<uint64_t> parse_number(std::string_view text);
// Gives up this entry's share of the write lock of a file; the lock goes
// with the last share.
void release_write_lock(const file_identity& file);
// Opens one drive; on failure reason says why and null is returned. listed
// are the drives found before it, in order: a drive over sectors that a
// writable one of them keeps is opened read-only.
std::shared_ptr<drive_entry> make_drive(const std::string& path, const entry_options& options,
                                        const std::vector<std::shared_ptr<drive_entry>>& listed, std::string& reason);
// The drives of a FRIMLOK_DISKS list, in its order; an entry that cannot be
// used is skipped with a message on stderr.
std::vector<std::shared_ptr<drive_entry>> drives_from_list(const std::string& list);

// --- frimlok_sys.cpp ---
std::string read_first_line(const std::string& path);
// "8:1" as a device number.
std::optional<dev_t> parse_device(std::string_view text);
// The whole disks under /sys/block that this process can open.
std::vector<std::shared_ptr<drive_entry>> drives_of_machine();
// Where the bytes of an open drive are kept (st: the drive's fstat, bytes:
// its size): a regular file is its own store; a block device is followed
// through /sys to its whole disk and from a loop device to its backing file,
// which the kernel names by device and inode.
drive_store store_of(const struct stat& st, uint64_t bytes);
// The kernel's partitions of a block-device drive, by partition number.
std::vector<std::shared_ptr<volume_entry>> kernel_partitions(const drive_entry& drive);
// The bytes the kernel has written to a partition since it started.
uint64_t kernel_written_bytes(const volume_entry& v);

// --- frimlok_mounts.cpp ---
// The mount points of a kernel partition, in the order they were mounted.
std::vector<std::string> mount_points_of(const volume_entry& v);
// Whether a plain unmount of these mount points can succeed as far as the
// mounts tell: none is "/", nothing else is mounted beneath one, and this
// process may unmount (CAP_SYS_ADMIN).  Open files can still keep it busy.
bool plain_unmount_possible(const std::vector<std::string>& points);
std::string label_of(const volume_entry& v, const std::vector<std::string>& points);
// Bytes in use on a mounted partition; for one that is not mounted, the bytes
// written to it.
uint64_t kernel_usage(const volume_entry& v, const std::vector<std::string>& points);
// Every process with files on the kernel partition, by process id.
std::vector<process_files> kernel_opened_files(const volume_entry& v);
// The engine's opened_files_list record of the processes.
std::vector<uint8_t> opened_files_record(const std::vector<process_files>& processes);

// --- frimlok_volumes.cpp ---
// The volumes of the drives: the kernel's partitions of the block devices,
// then the image volumes.
std::vector<std::shared_ptr<volume_entry>> volumes_of(const std::vector<std::shared_ptr<drive_entry>>& drives,
                                                      const std::vector<std::shared_ptr<image_volume>>& images);

}  // namespace frimlok_internal
