// The volumes of the drives: the kernel's partitions of the block devices
// and the image volumes of the test hooks; and the snapshots, which this
// layer does not offer.
#include "engine/local/frimlok.h"
#include "engine/local/frimlok_internal.h"

#include <algorithm>
#include <cstring>
#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace frimlok_internal {

namespace {

// Letters C..Z (bit 2 = C).
constexpr uint32_t all_letters_mask = ((1u << 26) - 1) & ~3u;

// Accepts exactly the modes 1, 2 and 4. Any other value, zero included, makes fkLockVolume return
// FK_ERR_BAD_ARGUMENT.
bool valid_lock_mode(uint32_t mode) { return mode == 1 || mode == 2 || mode == 4; }

}  // namespace

// Lists every partition of each drive that has a block device, in drive order, then one entry per
// image volume. Image volumes therefore always come after all the kernel's partitions.
std::vector<std::shared_ptr<volume_entry>> volumes_of(const std::vector<std::shared_ptr<drive_entry>>& drives,
                                                      const std::vector<std::shared_ptr<image_volume>>& images) {
  std::vector<std::shared_ptr<volume_entry>> volumes;
  for (const auto& d : drives) {
    if (!d->block_device) continue;
    for (auto& v : kernel_partitions(*d)) volumes.push_back(std::move(v));
  }
  for (const auto& t : images) {
    auto v = std::make_shared<volume_entry>();
    v->drive_index = t->drive_index;
    // drive_index counts from 1, so index 1 reads drives[0]. An image whose index is 0 or past the
    // last drive keeps volume_entry's default sector size.
    if (t->drive_index >= 1 && t->drive_index <= drives.size())
      v->sector_size = drives[t->drive_index - 1]->sector_size;
    v->first_sector = t->first_sector;
    v->sector_count = t->sector_count;
    v->number = t->number;
    // The shared pointer to the image is what the calls below test to take the image path instead
    // of the kernel path.
    v->image = t;
    volumes.push_back(std::move(v));
  }
  return volumes;
}

}  // namespace frimlok_internal

using namespace frimlok_internal;

// ---------------------------------------------------------------- volumes

fk_status fkGetVolumes(uint32_t* count) { return count_entries(&library_state::volumes, count); }

// The callback ties the handle to the entry. For an image volume it also counts one more open
// handle on the image.
fk_status fkOpenVolume(uint32_t index, fk_handle* handle) {
  return open_entry(&library_state::volumes, index, handle,
                    [](handle_entry& h, const std::shared_ptr<volume_entry>& v) {
                      h.volume = v;
                      if (v->image) ++v->image->open_handles;
                    });
}

// Reports letters C through Z as free without checking anything.
uint32_t fkGetFreeLetters() {
  count_call();
  return all_letters_mask;
}

// First gathers the extents, label and flags, then clears info and refills it. The caller's
// extents pointer and buffer size are saved across the clear.
fk_status fkGetVolumeInfo(fk_handle handle, fk_volume_info* info) {
  count_call();
  if (!info) return FK_ERR_BAD_ARGUMENT;
  const auto h = volume_handle_of(handle);
  if (!h) return FK_ERR_BAD_HANDLE;
  const volume_entry& v = *h->volume;
  std::vector<fk_volume_extent> extents{{v.drive_index, v.first_sector, v.sector_count}};
  std::string label;
  std::u16string label_units;
  uint32_t flags = 0;
  if (const auto& t = v.image) {
    // An image with two or more extents reports a second extent of the same length right after the
    // first. For a 100-sector image that is one extent at first_sector and one at
    // first_sector+100.
    if (t->extent_count >= 2) extents.push_back({v.drive_index, v.first_sector + v.sector_count, v.sector_count});
    {
      library_state& s = state();
      // The image label is read under the library lock, as the image stat and open-files fields
      // are below.
      std::lock_guard<std::mutex> guard(s.lock);
      label_units = t->label;
    }
    // A mounted image may be dismounted unless it is the root. An unmounted image gets neither
    // flag.
    if (t->mounted) flags |= FK_VOLUME_MOUNTED | (t->root ? 0u : uint32_t(FK_VOLUME_CAN_DISMOUNT));
  } else {
    const std::vector<std::string> points = mount_points_of(v);
    label = label_of(v, points);
    label_units = utf16_from_utf8(label);
    // A partition counts as mounted when it has any mount point. It can be dismounted only when
    // plain_unmount_possible accepts those points.
    if (!points.empty()) {
      flags |= FK_VOLUME_MOUNTED;
      if (plain_unmount_possible(points)) flags |= FK_VOLUME_CAN_DISMOUNT;
    }
  }
  fk_volume_extent* caller_extents = info->extents;
  const uint32_t caller_size = info->extents_size;
  *info = fk_volume_info{};
  info->volume_number = v.number;
  info->sector_size = v.sector_size;
  // The total is one extent's length times the number of extents: 100 sectors in two extents
  // reports 200.
  info->sector_count = v.sector_count * extents.size();
  // At most one unit fewer than the field holds is copied, so the zeroed field keeps a terminating
  // zero. A longer label is cut.
  const std::size_t units = std::min(label_units.size(), std::size(info->label) - 1);
  std::copy_n(label_units.begin(), units, info->label);
  // No drive letter is ever reported.
  info->letter = 0;
  info->flags = flags;
  // The caller learns the size the extents need; they are copied only when
  // they all fit.
  const uint32_t needed = uint32_t(extents.size() * sizeof(fk_volume_extent));
  info->extents = caller_extents;
  info->extents_size = needed;
  // With a null or too-small buffer nothing is copied and the call still succeeds.
  // read_single_extent relies on this to measure first and fill second.
  if (caller_extents && caller_size >= needed) std::copy(extents.begin(), extents.end(), caller_extents);
  return FK_OK;
}

// Finds a volume whose number equals value and hands back that same number. Zero never matches,
// and an unknown value leaves number at 0 with FK_ERR_BAD_INDEX.
fk_status fkGetVolumeNumber(uint32_t value, uint32_t* number) {
  count_call();
  if (!number) return FK_ERR_BAD_ARGUMENT;
  *number = 0;
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Before the library has started there is no volume list to search.
  if (!s.started) return FK_ERR_NOT_STARTED;
  for (const auto& v : s.volumes) {
    if (value != 0 && v->number == value) {
      *number = v->number;
      return FK_OK;
    }
  }
  return FK_ERR_BAD_INDEX;
}

fk_status fkLockVolume(fk_handle handle, uint32_t mode) {
  count_call();
  const auto h = volume_handle_of(handle);
  if (!h) return FK_ERR_BAD_HANDLE;
  if (!valid_lock_mode(mode)) return FK_ERR_BAD_ARGUMENT;
  if (const auto& t = h->volume->image) {
    // The count grows on every lock call on an image, including calls that fail.
    ++t->lock_calls;
    // Locking again through the handle that already holds the lock succeeds without touching the
    // image flag.
    if (h->image_locked) return FK_OK;
    if (t->mounted) return FK_ERR_BUSY;
    bool expected = false;
    // The atomic exchange lets only one handle hold an image's lock. Any other handle gets
    // FK_ERR_BUSY until the holder unlocks.
    if (!t->locked.compare_exchange_strong(expected, true)) return FK_ERR_BUSY;
    h->image_locked = true;
    return FK_OK;
  }
  // The exclusive descriptor is itself the lock. The handle keeps it until fkUnlockVolume closes
  // it.
  if (h->lock_fd >= 0) return FK_OK;
  // The kernel grants an exclusive open only while nothing else holds the
  // partition: no mount, no swap, no other exclusive opener.
  const int fd = ::open(h->volume->device_path.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
  // EBUSY means something else still holds the partition. Every other failure to open is reported
  // as FK_ERR_IO.
  if (fd < 0) return errno == EBUSY ? FK_ERR_BUSY : FK_ERR_IO;
  h->lock_fd = fd;
  return FK_OK;
}

fk_status fkUnlockVolume(fk_handle handle) {
  count_call();
  const auto h = volume_handle_of(handle);
  if (!h) return FK_ERR_BAD_HANDLE;
  if (const auto& t = h->volume->image) {
    ++t->unlock_calls;
    // Only the handle that took the image lock can release it.
    if (!h->image_locked) return FK_ERR_NOT_LOCKED;
    h->image_locked = false;
    t->locked = false;
    return FK_OK;
  }
  // Closing the descriptor ends the exclusive hold, and -1 marks the handle as unlocked again.
  if (h->lock_fd < 0) return FK_ERR_NOT_LOCKED;
  ::close(h->lock_fd);
  h->lock_fd = -1;
  return FK_OK;
}

fk_status fkDismountVolume(fk_handle handle) {
  count_call();
  const auto h = volume_handle_of(handle);
  if (!h) return FK_ERR_BAD_HANDLE;
  if (const auto& t = h->volume->image) {
    ++t->dismount_calls;
    // A mounted root image is refused. Any other image, mounted or not, simply becomes unmounted.
    if (t->mounted && t->root) return FK_ERR_REFUSED;
    t->mounted = false;
    return FK_OK;
  }
  const std::vector<std::string> points = mount_points_of(*h->volume);
  // A partition mounted at / is refused before any of its other mount points is touched.
  if (std::find(points.begin(), points.end(), "/") != points.end()) return FK_ERR_REFUSED;
  // The latest mount first: one mounted over another must go before it.
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    // The first failed unmount ends the loop, leaving the earlier mounts in the list still
    // mounted.
    if (::umount2(it->c_str(), 0) != 0) return errno == EBUSY ? FK_ERR_BUSY : FK_ERR_IO;
  }
  return FK_OK;
}

// Succeeds for any valid volume handle without using the letter.
fk_status fkSetVolumeLetter(fk_handle handle, uint8_t) {
  count_call();
  return volume_handle_of(handle) ? FK_OK : FK_ERR_BAD_HANDLE;
}

fk_status fkGetVolumeStat(fk_handle handle, fk_volume_stat* stat) {
  count_call();
  if (!stat) return FK_ERR_BAD_ARGUMENT;
  const auto h = volume_handle_of(handle);
  if (!h) return FK_ERR_BAD_HANDLE;
  *stat = fk_volume_stat{};
  if (const auto& t = h->volume->image) {
    library_state& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    stat->usage = t->usage;
    return FK_OK;
  }
  // For a kernel partition, usage is computed from the partition and its current mount points.
  stat->usage = kernel_usage(*h->volume, mount_points_of(*h->volume));
  return FK_OK;
}

fk_status fkGetVolumeOpenedFiles(fk_handle handle, uint32_t* size, void* buffer) {
  count_call();
  if (!size) return FK_ERR_BAD_ARGUMENT;
  const auto h = volume_handle_of(handle);
  // A bad handle also reports a size of zero.
  if (!h) {
    *size = 0;
    return FK_ERR_BAD_HANDLE;
  }
  // The list is taken once, at the size call, so that the copy that follows
  // hands out exactly what was measured.
  if (!buffer || !h->opened_files) {
    std::vector<process_files> processes;
    if (const auto& t = h->volume->image) {
      library_state& s = state();
      std::lock_guard<std::mutex> guard(s.lock);
      processes = t->open_files;
    } else {
      processes = kernel_opened_files(*h->volume);
    }
    // The record is cached on the handle. A copy call that finds no cached record takes a fresh
    // list first.
    h->opened_files = opened_files_record(processes);
  }
  const std::vector<uint8_t>& record = *h->opened_files;
  if (!buffer) {
    *size = uint32_t(record.size());
    return FK_OK;
  }
  // A buffer that is too small keeps the cache, so a retry with the returned size copies the same
  // bytes.
  if (*size < record.size()) {
    *size = uint32_t(record.size());
    return FK_ERR_BUFFER_TOO_SMALL;
  }
  std::memcpy(buffer, record.data(), record.size());
  *size = uint32_t(record.size());
  // After a successful copy the cache is dropped, so the next size call takes a new list.
  h->opened_files.reset();
  return FK_OK;
}

// Creation is always refused. The out number and handle are cleared first, so a caller never reads
// stale values.
fk_status fkCreateVolume(fk_handle, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t* number, uint8_t, uint32_t,
                         uint32_t, fk_handle* volume) {
  count_call();
  if (number) *number = 0;
  if (volume) *volume = nullptr;
  return FK_ERR_NOT_SUPPORTED;
}

fk_status fkDeleteVolume(fk_handle handle) {
  count_call();
  return volume_handle_of(handle) ? FK_OK : FK_ERR_BAD_HANDLE;
}

fk_status fkExtendVolume(fk_handle handle, uint32_t, uint32_t) {
  count_call();
  return volume_handle_of(handle) ? FK_ERR_NOT_SUPPORTED : FK_ERR_BAD_HANDLE;
}

// ---------------------------------------------------------------- snapshots

fk_status fkCreateSnapshot(fk_handle, fk_handle* snapshot) {
  // No snapshot is ever created, and the out handle is cleared first.
  count_call();
  if (snapshot) *snapshot = nullptr;
  return FK_ERR_NOT_SUPPORTED;
}

// No snapshot handle ever exists.
fk_status fkLock(fk_handle) {
  count_call();
  return FK_ERR_BAD_HANDLE;
}
fk_status fkUnlock(fk_handle) {
  count_call();
  return FK_ERR_BAD_HANDLE;
}
fk_status fkStart(fk_handle) {
  count_call();
  return FK_ERR_BAD_HANDLE;
}
fk_status fkSetBitmap(fk_handle, const fk_snapshot_bitmap*) {
  count_call();
  return FK_ERR_BAD_HANDLE;
}
fk_status fkGetReadInfo(fk_handle, fk_snapshot_read_info*) {
  count_call();
  return FK_ERR_BAD_HANDLE;
}
fk_status fkRead(fk_handle, fk_snapshot_read*) {
  count_call();
  return FK_ERR_BAD_HANDLE;
}

// A valid handle gets FK_ERR_NOT_SUPPORTED and an invalid one FK_ERR_BAD_HANDLE, the same split as
// fkExtendVolume.
fk_status fkReadVolume(fk_handle handle, uint32_t, uint32_t, uint32_t, void*) {
  count_call();
  return volume_handle_of(handle) ? FK_ERR_NOT_SUPPORTED : FK_ERR_BAD_HANDLE;
}
