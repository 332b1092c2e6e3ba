/*
 * Implements a partition's volume handler through the layer's volume calls. A handler and its
 * clones share one library handle, held in a shared_volume_handle whose closer is fkClose. Each
 * operation fetches that handle and yields false, zero or null when there is none. The three locks
 * are the exception: they succeed without a handle. Number, letter and label are cached from
 * fk_volume_info at construction, and fresh_label reads the label again.
 */
#include "engine/local/vol_handler_w.h"

#include "engine/local/disk_w.h"
#include "engine/model/holder.h"
#include "engine/model/opened_files.h"

#include <algorithm>
#include <memory>

namespace {

// The library's lock modes behind the engine's three lock operations.
constexpr uint32_t library_lock_mode1 = 1;
constexpr uint32_t library_lock_mode2 = 2;
constexpr uint32_t library_lock_mode4 = 4;

// The lock state of a handler that has no volume to lock.
constexpr uint32_t no_volume_lock_flags = VOLUME_LOCK_SHARED_2;

void close_library_handle(void* handle) { fkClose(static_cast<fk_handle>(handle)); }

// A null library handle gives a null reference, so there is nothing to close later.
volume_handle_ref share(fk_handle handle) {
  return handle ? std::make_shared<shared_volume_handle>(handle, close_library_handle) : nullptr;
}

}  // namespace

vol_handler_w::vol_handler_w() { lock_flags = no_volume_lock_flags; }

vol_handler_w::vol_handler_w(fk_handle handle, const fk_volume_info& info)
    : volume_number(info.volume_number), shared_handle(share(handle)), drive_letter(info.letter) {
  take_label(info.label);
}

// The copy shares the same library handle, so closing either handler closes it for both. link_to
// ties the copy to this handler.
vol_handler* vol_handler_w::clone() {
  auto* copy = new vol_handler_w();
  copy->volume_number = volume_number;
  copy->shared_handle = shared_handle;
  copy->drive_letter = drive_letter;
  // The whole label buffer is copied, terminator included.
  std::copy(std::begin(label_text), std::end(label_text), copy->label_text);
  link_to(copy);
  return copy;
}

fk_handle vol_handler_w::library_handle() const {
  return shared_handle ? static_cast<fk_handle>(shared_handle->get()) : nullptr;
}

void* vol_handler_w::handle() const { return library_handle(); }

// An empty label is returned as null, not as an empty string.
const char16_t* vol_handler_w::label() const { return label_text[0] ? label_text : nullptr; }

void vol_handler_w::take_label(const char16_t* units) {
  std::fill(std::begin(label_text), std::end(label_text), u'\0');
  // The library's label may fill all its units without a terminating zero;
  // ours always has one after them.
  std::copy_n(units, label_units, label_text);
}

uint32_t vol_handler_w::volume_flags() {
  const fk_handle h = library_handle();
  if (!h) return 0;
  fk_volume_info info;
  return fkGetVolumeInfo(h, &info) == FK_OK ? info.flags : 0;
}

void vol_handler_w::close() {
  // Closes the shared handle for every clone, then reset drops this handler's reference and
  // number.
  if (shared_handle) shared_handle->close();
  reset();
}

bool vol_handler_w::create_volume(holder* partition) {
  const auto* disk = partition ? dynamic_cast<const disk_w*>(partition->disk) : nullptr;
  if (!disk) return false;
  uint32_t new_number = 0;
  fk_handle new_handle = nullptr;
  // The new volume spans the whole partition and uses the cached letter. On failure the old number
  // and handle stay as they were.
  if (fkCreateVolume(disk->drive_handle, partition->first_sector, 0, partition->sector_count, 0, &new_number,
                     drive_letter, 0, 0, &new_handle) != FK_OK)
    return false;
  volume_number = new_number;
  shared_handle = share(new_handle);
  return true;
}

bool vol_handler_w::delete_volume() {
  const fk_handle h = library_handle();
  if (!h) return false;
  const bool deleted = fkDeleteVolume(h) == FK_OK;
  // The handler and its linked clones are reset whether or not the layer deleted the volume.
  reset_with_linked();
  return deleted;
}

bool vol_handler_w::extend_volume(uint32_t size) {
  const fk_handle h = library_handle();
  return h && fkExtendVolume(h, size, 0) == FK_OK;
}

opened_files_list* vol_handler_w::opened_files() {
  const fk_handle h = library_handle();
  if (!h) return nullptr;
  uint32_t size = 0;
  // The first call only measures. An empty list gives null rather than an empty list.
  if (fkGetVolumeOpenedFiles(h, &size, nullptr) != FK_OK || size == 0) return nullptr;
  auto list = std::make_unique<opened_files_list>();
  // The buffer is rounded up to an even number of bytes: a 7-byte record gets 8.
  list->bytes.resize((uint64_t(size) + 1) & ~uint64_t(1));
  // The capacity is the buffer size limited to 32 bits, never below the measured size. The copy
  // therefore gets the record the layer cached at the measuring call.
  uint32_t capacity = uint32_t(std::min<uint64_t>(list->bytes.size(), UINT32_MAX));
  if (fkGetVolumeOpenedFiles(h, &capacity, list->bytes.data()) != FK_OK) return nullptr;
  return list.release();
}

const char16_t* vol_handler_w::fresh_label() {
  // Clearing first means a failed read leaves no label, and label() then returns null.
  std::fill(std::begin(label_text), std::end(label_text), u'\0');
  if (const fk_handle h = library_handle()) {
    fk_volume_info info;
    if (fkGetVolumeInfo(h, &info) == FK_OK) take_label(info.label);
  }
  return label();
}

uint64_t vol_handler_w::usage() {
  const fk_handle h = library_handle();
  fk_volume_stat stat;
  return h && fkGetVolumeStat(h, &stat) == FK_OK ? stat.usage : 0;
}

bool vol_handler_w::lock_in_mode(uint32_t mode) {
  const fk_handle h = library_handle();
  // Without a library handle every lock succeeds at once, whereas unlock fails without one.
  return !h || fkLockVolume(h, mode) == FK_OK;
}

bool vol_handler_w::lock_mode2() { return lock_in_mode(library_lock_mode2); }
bool vol_handler_w::lock_mode1() { return lock_in_mode(library_lock_mode1); }
bool vol_handler_w::lock_mode4() { return lock_in_mode(library_lock_mode4); }

bool vol_handler_w::set_letter(uint8_t letter) {
  const fk_handle h = library_handle();
  return h && fkSetVolumeLetter(h, letter) == FK_OK;
}

bool vol_handler_w::dismount() {
  const fk_handle h = library_handle();
  return h && fkDismountVolume(h) == FK_OK;
}

bool vol_handler_w::unlock() {
  const fk_handle h = library_handle();
  return h && fkUnlockVolume(h) == FK_OK;
}

// Drops only this handler's reference and number. The handle stays open while a clone still shares
// it.
void vol_handler_w::reset() {
  volume_number = 0;
  shared_handle.reset();
}
