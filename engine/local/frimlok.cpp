// The layer's start and stop, its table of handles, and the drives: their
// information and their sector transfers. The other parts of the layer are
// named in frimlok_internal.h.
#include "engine/local/frimlok.h"

#include "engine/local/frimlok_internal.h"

#include <algorithm>
#include <cstdlib>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace frimlok_internal {

namespace {

constexpr uint32_t max_bios_cylinder = 1023;
constexpr uint32_t max_bios_sectors_per_track = 63;
constexpr uint32_t max_bios_heads = 256;

std::atomic<uint64_t> calls{0};

}  // namespace

drive_entry::~drive_entry() {
  if (fd >= 0) ::close(fd);
  for (const file_identity& file : write_locks) release_write_lock(file);
}

handle_entry::~handle_entry() {
  if (lock_fd >= 0) ::close(lock_fd);
  if (volume && volume->image) {
    if (image_locked) volume->image->locked = false;
    --volume->image->open_handles;
  }
}

library_state& state() {
  static library_state s;
  return s;
}

void count_call() { ++calls; }

uint64_t call_count() { return calls; }

std::shared_ptr<handle_entry> handle_of(fk_handle handle) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  const auto it = s.handles.find(reinterpret_cast<uintptr_t>(handle));
  return it == s.handles.end() ? nullptr : it->second;
}

std::shared_ptr<drive_entry> drive_of(fk_handle handle) {
  const auto h = handle_of(handle);
  return h ? h->drive : nullptr;
}

std::shared_ptr<handle_entry> volume_handle_of(fk_handle handle) {
  auto h = handle_of(handle);
  return h && h->volume ? h : nullptr;
}

fk_handle new_handle(library_state& s, std::shared_ptr<handle_entry> entry) {
  const uintptr_t id = ++s.last_handle;
  s.handles.emplace(id, std::move(entry));
  return reinterpret_cast<fk_handle>(id);
}

std::u16string utf16_from_utf8(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    uint32_t cp;
    unsigned extra;
    if (b < 0x80) {
      cp = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      extra = 3;
    } else {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    bool valid = true;
    for (unsigned k = 1; valid && k <= extra; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
        valid = false;
      else
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (!valid || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += extra + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

namespace {

// The BIOS's CHS limits for a drive: its geometry with at most 1024
// cylinders, 256 heads and 63 sectors per track.
fk_bios_geometry bios_geometry_of(const drive_entry& d) {
  const uint32_t spt = std::min(d.sectors_per_track, max_bios_sectors_per_track);
  const uint32_t heads = std::min(d.heads, max_bios_heads);
  const uint64_t cylinders = d.sector_count / (uint64_t(heads) * spt);
  const uint32_t highest_cylinder = uint32_t(std::min<uint64_t>(cylinders == 0 ? 0 : cylinders - 1, max_bios_cylinder));
  fk_bios_geometry g;
  g.sector_and_cylinder_high = uint8_t(spt | ((highest_cylinder >> 8) << 6));
  g.cylinder_low = uint8_t(highest_cylinder & 0xFF);
  g.highest_head = uint8_t(heads - 1);
  return g;
}

// Checks a transfer request and gives its byte offset and length.
fk_status check_range(const drive_entry& d, uint32_t lba_low, uint32_t lba_high, uint32_t count, const void* buffer,
                      uint64_t& offset, uint64_t& length) {
  if (count == 0) {
    offset = length = 0;
    return FK_OK;
  }
  if (!buffer) return FK_ERR_BAD_ARGUMENT;
  const uint64_t first = (uint64_t(lba_high) << 32) | lba_low;
  if (first >= d.sector_count || d.sector_count - first < count) return FK_ERR_OUT_OF_RANGE;
  if (d.hits_bad_sector(first, count)) return FK_ERR_IO;
  offset = first * d.sector_size;
  length = uint64_t(count) * d.sector_size;
  return FK_OK;
}

// Moves length bytes between the drive and at from offset on, in pieces of
// at most 1 GiB; a short transfer is an error (the end of the file came
// early).
template <typename Move, typename Bytes>
fk_status move_all(int fd, Bytes* at, uint64_t offset, uint64_t length, Move move) {
  while (length > 0) {
    const std::size_t chunk = std::size_t(std::min<uint64_t>(length, 1u << 30));
    const ssize_t moved = move(fd, at, chunk, off_t(offset));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return FK_ERR_IO;
    at += moved;
    offset += uint64_t(moved);
    length -= uint64_t(moved);
  }
  return FK_OK;
}

fk_status read_at(int fd, uint8_t* at, uint64_t offset, uint64_t length) {
  return move_all(fd, at, offset, length, ::pread);
}

fk_status write_at(int fd, const uint8_t* at, uint64_t offset, uint64_t length) {
  return move_all(fd, at, offset, length, ::pwrite);
}

// The kernel's cache of the drive no longer stands for what the device
// holds: a write or a write-back it failed can leave its bytes there, and
// every later read would take them for the disk's. The cache drops its
// whole pages over the bytes (length 0: every byte of the drive); a page it
// still has to write back stays.
void forget_cached_bytes(const drive_entry& d, uint64_t offset, uint64_t length) {
  static const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
  const uint64_t from = offset / page * page;
  const uint64_t to = length == 0 ? 0 : (offset + length + page - 1) / page * page;
  ::posix_fadvise(d.fd, off_t(from), off_t(length == 0 ? 0 : to - from), POSIX_FADV_DONTNEED);
}

// The test hooks' failing write-back: the bytes the writes since the last
// flush went over are kept (the first time each sector is written), so that
// the flush can put them back.
void keep_overwritten(drive_entry& d, uint64_t first, uint32_t count) {
  std::lock_guard<std::mutex> guard(d.unflushed_lock);
  std::vector<uint8_t> bytes(d.sector_size);
  for (uint64_t sector = first; sector < first + count; ++sector) {
    if (d.overwritten.count(sector)) continue;
    if (read_at(d.fd, bytes.data(), sector * d.sector_size, d.sector_size) == FK_OK) d.overwritten[sector] = bytes;
  }
}

// The device never got what was written since the last flush.
void lose_unflushed_writes(drive_entry& d) {
  std::lock_guard<std::mutex> guard(d.unflushed_lock);
  for (const auto& [sector, bytes] : d.overwritten) write_at(d.fd, bytes.data(), sector * d.sector_size, bytes.size());
  d.overwritten.clear();
  ::fdatasync(d.fd);
}

// Makes what was written to the drive reach the device itself: the kernel
// keeps a write in its cache and reports a failing write-back (a full file
// system under an image or a loop device's backing file, a device that fails
// its cache flush) only here. A drive opened read-only wrote nothing. After
// a failure nothing the cache holds of the drive is taken for the device's:
// the next read of any sector reads the device.
fk_status flush_drive(drive_entry& d) {
  ++d.flushes;
  if (!d.writable) return d.failing_flushes ? FK_ERR_IO : FK_OK;
  const bool synced = d.block_device || image_files_synced;
  fk_status result = !synced || ::fdatasync(d.fd) == 0 ? FK_OK : FK_ERR_IO;
  const int64_t before_failure = d.flushes_before_failure.load();
  const bool fails_once = before_failure == 0;
  if (fails_once) {
    d.flushes_before_failure = -1;
    result = FK_ERR_IO;
  } else if (before_failure > 0) {
    d.flushes_before_failure = before_failure - 1;
  }
  if (d.losing_writes || (fails_once && d.lose_at_failure)) {
    lose_unflushed_writes(d);
    result = FK_ERR_IO;
  } else if (before_failure > 0) {
    // What was written since reached the device.
    std::lock_guard<std::mutex> guard(d.unflushed_lock);
    d.overwritten.clear();
  }
  if (d.failing_flushes) result = FK_ERR_IO;
  if (result != FK_OK) forget_cached_bytes(d, 0, 0);
  return result;
}

}  // namespace

}  // namespace frimlok_internal

using namespace frimlok_internal;

// ---------------------------------------------------------------- library

fk_status fkInitLib(fk_lib_info* info) {
  count_call();
  if (!info) return FK_ERR_BAD_ARGUMENT;
  const char* list = std::getenv(disks_variable);
  auto drives = list ? drives_from_list(list) : drives_of_machine();
  for (std::size_t i = 0; i < drives.size(); ++i) drives[i]->index = uint32_t(i + 1);
  library_state& s = state();
  std::vector<std::shared_ptr<image_volume>> images;
  lib_info_reshaper hook;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    images = s.image_volumes;
    hook = s.lib_info_hook;
  }
  auto volumes = volumes_of(drives, images);
  fk_lib_info answer;
  answer.flags_a = 0;
  answer.flags_b = FK_LIB_B_LIBRARY_ORDER;
  const fk_status status = hook ? hook(&answer) : FK_OK;
  std::unordered_map<uintptr_t, std::shared_ptr<handle_entry>> released;
  std::lock_guard<std::mutex> guard(s.lock);
  released.swap(s.handles);
  s.drives.clear();
  s.volumes.clear();
  s.global_flags = 0;
  s.started = status == FK_OK;
  *info = answer;
  if (!s.started) return status;
  s.drives = std::move(drives);
  s.volumes = std::move(volumes);
  return FK_OK;
}

fk_status fkDoneLib() {
  count_call();
  library_state& s = state();
  std::unordered_map<uintptr_t, std::shared_ptr<handle_entry>> released;
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.started) s.handles_left_at_done = uint32_t(s.handles.size());
  released.swap(s.handles);
  s.drives.clear();
  s.volumes.clear();
  s.started = false;
  return FK_OK;
}

fk_status fkSetGlobalFlags(uint32_t flags) {
  count_call();
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return FK_ERR_NOT_STARTED;
  s.global_flags = flags;
  return FK_OK;
}

// ---------------------------------------------------------------- drives

fk_status fkGetDrives(uint32_t* count) { return count_entries(&library_state::drives, count); }

fk_status fkOpenDrive(uint32_t index, fk_handle* handle) {
  return open_entry(&library_state::drives, index, handle,
                    [](handle_entry& h, const std::shared_ptr<drive_entry>& d) { h.drive = d; });
}

fk_status fkGetDriveInfo(fk_handle handle, fk_drive_info* info) {
  count_call();
  if (!info) return FK_ERR_BAD_ARGUMENT;
  const auto d = drive_of(handle);
  if (!d) return FK_ERR_BAD_HANDLE;
  *info = fk_drive_info{};
  info->sector_count = d->sector_count;
  info->heads = d->heads;
  info->sectors_per_track = d->sectors_per_track;
  info->sector_size = d->sector_size;
  info->bus_type = FK_BUS_UNKNOWN;
  info->model = d->model;
  info->system_name = utf16_from_utf8(d->path);
  info->drive_text = utf16_from_utf8(d->name);
  info->flags = FK_DRIVE_PRESENT;
  info->bios_number = d->bios_number;
  if (d->bios_number != 0 && d->sectors_per_track != 0) {
    info->flags |= FK_DRIVE_BIOS_GEOMETRY;
    info->bios_geometry = bios_geometry_of(*d);
  }
  info->writable = d->writable;
  info->held_elsewhere = d->held_elsewhere;
  info->same_as = d->same_as;
  info->shared = d->shared;
  drive_info_reshaper hook;
  {
    library_state& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    hook = s.drive_info_hook;
  }
  if (hook) hook(d->index, info);
  return FK_OK;
}

fk_status fkClose(fk_handle handle) {
  count_call();
  library_state& s = state();
  std::shared_ptr<handle_entry> released;
  std::lock_guard<std::mutex> guard(s.lock);
  const auto it = s.handles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == s.handles.end()) return FK_ERR_BAD_HANDLE;
  released = std::move(it->second);
  s.handles.erase(it);
  return FK_OK;
}

fk_status fkReadDrive(fk_handle handle, uint32_t lba_low, uint32_t lba_high, uint32_t count, void* buffer) {
  count_call();
  const auto d = drive_of(handle);
  if (!d) return FK_ERR_BAD_HANDLE;
  uint64_t offset = 0, length = 0;
  if (const fk_status st = check_range(*d, lba_low, lba_high, count, buffer, offset, length)) return st;
  // The kernel keeps a cache of each block device node of its own: what
  // another name of the disk wrote since (its image file, the loop device
  // over it, its whole disk) is not in this node's. A drive this process
  // does not write is read from the device itself: the cache drops the
  // whole pages that hold the range (it keeps a page the range only
  // touches).
  if (d->block_device && !d->writable) forget_cached_bytes(*d, offset, length);
  if (count != 0 && transfers_watched) {
    d->read_log.add(offset / d->sector_size, count, d->transfers++);
    if (d->read_fails(offset / d->sector_size, count)) return FK_ERR_IO;
  }
  return read_at(d->fd, static_cast<uint8_t*>(buffer), offset, length);
}

fk_status fkWriteDrive(fk_handle handle, uint32_t lba_low, uint32_t lba_high, uint32_t count, const void* buffer) {
  count_call();
  const auto d = drive_of(handle);
  if (!d) return FK_ERR_BAD_HANDLE;
  if (!d->writable) return FK_ERR_READ_ONLY;
  uint64_t offset = 0, length = 0;
  if (const fk_status st = check_range(*d, lba_low, lba_high, count, buffer, offset, length)) return st;
  ++d->writes;
  if (transfers_watched) d->write_log.add(offset / d->sector_size, count, d->transfers++);
  if (d->dead_for_write() || d->write_fails(offset / d->sector_size, count)) return FK_ERR_IO;
  if (d->keeps_overwritten()) keep_overwritten(*d, offset / d->sector_size, count);
  const fk_status written = write_at(d->fd, static_cast<const uint8_t*>(buffer), offset, length);
  // Part of it may have reached the cache: what the cache holds of the range
  // is not what the device holds.
  if (written != FK_OK) forget_cached_bytes(*d, offset, length);
  return written;
}

fk_status fkFlushDrive(fk_handle handle) {
  count_call();
  const auto d = drive_of(handle);
  return d ? flush_drive(*d) : FK_ERR_BAD_HANDLE;
}

fk_status fkInvalidateDrive(fk_handle handle, const fk_drive_layout*) {
  count_call();
  const auto d = drive_of(handle);
  if (!d) return FK_ERR_BAD_HANDLE;
  if (const fk_status flushed = flush_drive(*d)) return flushed;
  if (!d->block_device) return FK_OK;
  if (::ioctl(d->fd, BLKRRPART) == 0) return FK_OK;
  // A partition in use keeps the kernel on the old layout until a restart.
  return errno == EBUSY ? FK_OK_RESTART_NEEDED : FK_ERR_IO;
}

fk_status fkMakeDriveInvisible(fk_handle handle) {
  count_call();
  return drive_of(handle) ? FK_ERR_NOT_SUPPORTED : FK_ERR_BAD_HANDLE;
}

fk_status fkSetVolumeLetterEx(fk_handle handle, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t) {
  count_call();
  return drive_of(handle) ? FK_ERR_NOT_SUPPORTED : FK_ERR_BAD_HANDLE;
}
