/*
 * Test-only entry points that reach into the layer's shared `library_state` and change or read it
 * under `s.lock`. Test volumes are kept in `s.image_volumes`, and each volume's id is its position
 * there plus one. Drive hooks go through `change_drive`, which finds the drive by index and
 * applies a lambda. Some lambdas also take the drive's own `failing_lock`, `unflushed_lock` or log
 * lock, always inside `s.lock`. A static initializer sets `transfers_watched` when the program
 * starts, so drive logs and counters cover every transfer.
 */
#include "engine/local/frimlok_test_hooks.h"

#include "engine/local/frimlok_internal.h"

#include <utility>

using namespace frimlok_internal;

namespace {

// A program with the hooks watches its drives' transfers from its start.
[[maybe_unused]] const bool watching = (transfers_watched = true);

// The numbers given to test volumes that do not bring their own.
constexpr uint32_t first_test_volume_number = 0xFFF00001;

// Does something to the drive (as fkOpenDrive numbers it) under the
// state's lock; false when the layer has no such drive.
template <typename Change>
bool change_drive(uint32_t drive_index, Change change) {
  // The state lock is held for the whole change, so any per-drive lock the lambda takes nests
  // inside it. Only the first drive with that index is changed.
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  for (const std::shared_ptr<drive_entry>& d : s.drives) {
    if (d->index != drive_index) continue;
    change(*d);
    return true;
  }
  return false;
}

}  // namespace

uint32_t fk_test_add_volume(const fk_test_volume& volume) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto t = std::make_shared<image_volume>();
  t->drive_index = volume.drive_index;
  t->first_sector = volume.first_sector;
  t->sector_count = volume.sector_count;
  t->extent_count = volume.extent_count;
  t->root = volume.root;
  t->label = volume.label;
  t->usage = volume.usage;
  for (const fk_test_process& p : volume.open_files) t->open_files.push_back({p.pid, p.files});
  t->mounted = volume.mounted;
  // The id is the size after the `push_back` below, so it counts from 1. With two volumes already
  // listed, the new id is 3, and without its own number the volume gets 0xFFF00003.
  const uint32_t id = uint32_t(s.image_volumes.size() + 1);
  t->number = volume.number ? volume.number : first_test_volume_number + id - 1;
  s.image_volumes.push_back(std::move(t));
  return id;
}

void fk_test_clear_volumes() {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.image_volumes.clear();
}

fk_test_volume_state fk_test_volume_state_of(uint32_t id) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  fk_test_volume_state out;
  // Id 0 or an id past the list returns the default state, with all counts 0 and both flags false.
  if (id == 0 || id > s.image_volumes.size()) return out;
  const image_volume& t = *s.image_volumes[id - 1];
  out.number = t.number;
  out.open_handles = t.open_handles;
  out.lock_calls = t.lock_calls;
  out.unlock_calls = t.unlock_calls;
  out.dismount_calls = t.dismount_calls;
  out.locked = t.locked;
  out.mounted = t.mounted;
  return out;
}

void fk_test_set_volume_mounted(uint32_t id, bool mounted) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // An id outside 1..size is ignored without any report.
  if (id >= 1 && id <= s.image_volumes.size()) s.image_volumes[id - 1]->mounted = mounted;
}

void fk_test_set_volume_label(uint32_t id, const std::u16string& label) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (id >= 1 && id <= s.image_volumes.size()) s.image_volumes[id - 1]->label = label;
}

bool fk_test_add_bad_sectors(uint32_t drive_index, uint64_t first, uint64_t last) {
  // `bad` is changed without a drive lock, so this depends on no transfer running, as the header
  // asks.
  return change_drive(drive_index, [&](drive_entry& d) { d.bad.push_back({first, last}); });
}

bool fk_test_fail_writes(uint32_t drive_index, uint64_t first, uint64_t last, uint32_t writes_left) {
  return change_drive(drive_index, [&](drive_entry& d) {
    std::lock_guard<std::mutex> guard(d.failing_lock);
    // Each entry pairs the sector range with the number of writes still let through.
    d.failing_writes.push_back({{first, last}, writes_left});
  });
}

bool fk_test_fail_reads(uint32_t drive_index, uint64_t first, uint64_t last, uint32_t reads_left) {
  return change_drive(drive_index, [&](drive_entry& d) {
    std::lock_guard<std::mutex> guard(d.failing_lock);
    d.failing_reads.push_back({{first, last}, reads_left});
  });
}

bool fk_test_mend_sectors(uint32_t drive_index) {
  return change_drive(drive_index, [](drive_entry& d) {
    d.bad.clear();
    // -1 replaces any count that `fk_test_die_after_writes` stored here.
    d.writes_before_death = -1;
    std::lock_guard<std::mutex> guard(d.failing_lock);
    d.failing_writes.clear();
    d.failing_reads.clear();
  });
}

void fk_test_sync_image_files(bool sync) { image_files_synced = sync; }

bool fk_test_fail_flushes(uint32_t drive_index, bool fail) {
  return change_drive(drive_index, [fail](drive_entry& d) { d.failing_flushes = fail; });
}

bool fk_test_lose_unflushed_writes(uint32_t drive_index, bool lose) {
  return change_drive(drive_index, [lose](drive_entry& d) {
    std::lock_guard<std::mutex> guard(d.unflushed_lock);
    // `overwritten` is emptied under the same lock that guards `losing_writes`, so whatever it
    // held from before this call is dropped.
    d.overwritten.clear();
    d.losing_writes = lose;
  });
}

bool fk_test_fail_one_flush(uint32_t drive_index, uint32_t flushes_to_pass, bool lose_writes) {
  return change_drive(drive_index, [flushes_to_pass, lose_writes](drive_entry& d) {
    std::lock_guard<std::mutex> guard(d.unflushed_lock);
    d.overwritten.clear();
    d.lose_at_failure = lose_writes;
    d.flushes_before_failure = flushes_to_pass;
  });
}

bool fk_test_die_after_writes(uint32_t drive_index, uint32_t writes_left) {
  return change_drive(drive_index, [writes_left](drive_entry& d) { d.writes_before_death = writes_left; });
}

uint64_t fk_test_write_count(uint32_t drive_index) {
  uint64_t count = 0;
  // The lambda only reads the count, so it is 0 when no drive has that index.
  change_drive(drive_index, [&count](const drive_entry& d) { count = d.writes; });
  return count;
}

namespace {

// The member pointer picks `read_log` or `write_log`. That log's own lock is taken inside the
// state lock, and each entry is copied as its first sector, last sector and order.
std::vector<fk_test_write> listed(uint32_t drive_index, transfer_log drive_entry::*log) {
  std::vector<fk_test_write> listed;
  change_drive(drive_index, [&](drive_entry& d) {
    transfer_log& l = d.*log;
    std::lock_guard<std::mutex> guard(l.lock);
    for (const logged_transfer& t : l.entries) listed.push_back({t.sectors.first, t.sectors.last, t.order});
  });
  return listed;
}

}  // namespace

std::vector<fk_test_write> fk_test_read_log(uint32_t drive_index) {
  return listed(drive_index, &drive_entry::read_log);
}

std::vector<fk_test_write> fk_test_write_log(uint32_t drive_index) {
  return listed(drive_index, &drive_entry::write_log);
}

uint32_t fk_test_flush_count(uint32_t drive_index) {
  uint32_t count = 0;
  change_drive(drive_index, [&count](const drive_entry& d) { count = d.flushes; });
  return count;
}

fk_test_drive_info_fn fk_test_set_drive_info_hook(fk_test_drive_info_fn hook) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // `std::exchange` stores the new hook and returns the one it replaced; a null hook removes it.
  return std::exchange(s.drive_info_hook, hook);
}

fk_test_lib_info_fn fk_test_set_lib_info_hook(fk_test_lib_info_fn hook) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return std::exchange(s.lib_info_hook, hook);
}

uint64_t fk_test_call_count() { return call_count(); }

uint32_t fk_test_open_handle_count() {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Counts the drive and volume handles in `s.handles` at this moment.
  return uint32_t(s.handles.size());
}

uint32_t fk_test_handles_left_at_done() {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // This value is only set where `fkDoneLib` stops the layer, so it stays the same between stops.
  return s.handles_left_at_done;
}

uint32_t fk_test_global_flags() {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.global_flags;
}
