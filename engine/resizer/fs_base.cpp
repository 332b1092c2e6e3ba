#include "engine/resizer/fs_base.h"

#include "engine/model/callbacks.h"
#include "engine/model/disk.h"
#include "engine/resizer/error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace resizer {

namespace {

// The cancel flag of objects that were given none, or whose flag is detached.
const cancel_flag never_cancelled{0};

void no_progress(uint32_t, uint32_t) {}

bool aligned_to(const void* buffer, uint32_t sector_size) {
  return sector_size != 0 && reinterpret_cast<uintptr_t>(buffer) % sector_size == 0;
}

// One past the highest sector number a 32-bit device address can reach.
constexpr uint64_t sector_number_end = uint64_t{1} << 32;

}  // namespace

void fill_random(void* buffer, uint32_t length) {
  static std::once_flag seeded;
  std::call_once(seeded, [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(std::rand());
}

fs_base::fs_base() : effective_cancel_(&never_cancelled), progress_(no_progress) {
  fill_random(volume_id_, sizeof volume_id_);
}

fs_base::~fs_base() = default;

void fs_base::prepare_for_snapshot() { throw Error(text_snapshot); }

void fs_base::set_label(const fs_options&) { throw Error(text_set_label); }

void fs_base::used_block_map(packed_array&, bit_array&) { throw Error(text_no_snapshot_support); }

void fs_base::attach(simpledisk* device, uint32_t sector_size, uint32_t first_sector, uint32_t sector_count,
                     const cancel_flag* cancel, progress_function progress, const uint32_t* boot_locations) {
  if (sector_size == 0) {
    if (!device) throw Error(text_sector_size_not_specified);
    sector_size = device->sector_size;
  } else if (device && sector_size != device->sector_size) {
    throw Error(text_sector_size_mismatch);
  }
  device_ = device;
  sector_size_ = sector_size;
  first_sector_ = first_sector;
  sector_count_ = sector_count;
  size_ = sector_count;
  cancel_ = cancel;
  effective_cancel_ = cancel ? cancel : &never_cancelled;
  progress_ = progress ? progress : no_progress;
  if (boot_locations) std::memcpy(boot_locations_, boot_locations, sizeof boot_locations_);
}

void fs_base::check_transfer(uint32_t first, uint32_t count, const void* buffer, const char* outside_text,
                             const char* unaligned_text) const {
  // In 64 bits: a size or window that has gone stale (larger than the
  // partition it was taken from) must not carry a transfer past the
  // partition's end, nor a 32-bit sum wrap around to its start.
  const uint64_t end = uint64_t{first} + count;
  if (count > size_ || end > size_ || end > sector_count_) throw Error(outside_text);
  if (device_) {
    const uint64_t device_end = uint64_t{first_sector_} + end;
    if (device_end > uint64_t{device_->last_sector} + 1 || device_end > sector_number_end) throw Error(outside_text);
    // The device moves count of its own sectors: a buffer sized for another
    // sector size would overflow or stay short.
    if (device_->sector_size != sector_size_) throw Error(text_sector_size_mismatch);
  }
  if (!aligned_to(buffer, sector_size_)) throw Error(unaligned_text);
}

void fs_base::check_cancel() const {
  if (cancel_requested()) throw Error(text_canceled);
}

void fs_base::count_written(uint32_t count) { written_.fetch_add(count, std::memory_order_release); }

void fs_base::note_written(uint32_t first, uint32_t count) {
  if (count == 0) return;
  uint32_t low = written_first_.load();
  while (first < low && !written_first_.compare_exchange_weak(low, first)) {
  }
  const uint32_t end = first + count;
  uint32_t high = written_end_.load();
  while (end > high && !written_end_.compare_exchange_weak(high, end)) {
  }
}

written_extent fs_base::written() const {
  const uint32_t first = written_first_.load(), end = written_end_.load();
  return first < end ? written_extent{first, end} : written_extent{};
}

void fs_base::read_sectors(uint32_t first, uint32_t count, void* buffer) {
  check_transfer(first, count, buffer, text_read_outside, text_unaligned_read);
  if (count == 0) return;
  if (!device_ || !device_->transfer(IO_READ, first_sector_ + first, buffer, count, nullptr))
    throw Error(text_read_error);
  if (read_observer_) read_observer_->source_read(first, count, static_cast<const uint8_t*>(buffer));
  check_cancel();
}

void fs_base::write_sectors(uint32_t first, uint32_t count, const void* buffer) {
  write_in_order(first, count, buffer, false);
}

void fs_base::write_sectors_from_end(uint32_t first, uint32_t count, const void* buffer) {
  write_in_order(first, count, buffer, true);
}

void fs_base::write_in_order(uint32_t first, uint32_t count, const void* buffer, bool from_end) {
  check_transfer(first, count, buffer, text_write_outside, text_unaligned_write);
  if (count == 0) return;
  const uint32_t at = first_sector_ + first;
  void* data = const_cast<void*>(buffer);
  // Only a disk of a computer retries a failing range sector by sector,
  // where the order matters.
  auto* disk = from_end ? dynamic_cast<stddisk*>(device_) : nullptr;
  uint32_t done = 0;
  const bool written = disk ? disk->transfer_from_end(IO_WRITE, at, data, count, &done)
                            : device_ && device_->transfer(IO_WRITE, at, data, count, &done);
  // A failing write passed done sectors in its order before it stopped.
  done = std::min(done, count);
  if (!written) {
    note_written(disk ? first + count - done : first, done);
    throw Error(text_write_error);
  }
  note_written(first, count);
  count_written(count);
  check_cancel();
}

void fs_base::write_sectors_on_worker(uint32_t first, uint32_t count, const void* buffer) {
  check_transfer(first, count, buffer, text_write_outside, text_unaligned_write);
  if (count == 0) return;
  if (!device_) throw Error(text_write_error);
  const uint32_t at = first_sector_ + first;
  void* data = const_cast<void*>(buffer);
  if (auto* disk = dynamic_cast<stddisk*>(device_)) {
    // The relocated MBR is the disk's own business: leave that write to the
    // producer's full transfer.
    if (at == 0 && disk->mbr_relocated()) throw Error(text_write_handed_back);
    uint32_t done = count;
    // What a failed write went over is written again by the producer, in
    // its own order; the run it notes then covers it.
    if (!disk->raw_transfer(IO_WRITE, at, data, count, done)) throw Error(text_write_handed_back);
    worker_device_writes_.fetch_add(count, std::memory_order_relaxed);
  } else if (!device_->transfer(IO_WRITE, at, data, count, nullptr)) {
    // Only a disk of a computer asks the user about failing sectors.
    throw Error(text_write_error);
  }
  note_written(first, count);
  count_written(count);
  check_cancel();
}

void fs_base::account_worker_writes() {
  const uint32_t count = worker_device_writes_.exchange(0, std::memory_order_acq_rel);
  auto* disk = dynamic_cast<stddisk*>(device_);
  if (count == 0 || !disk) return;
  // An empty write marks the disk and the process as written the way every
  // write does, without moving data; the counts are added by hand.
  disk->transfer(IO_WRITE, first_sector_, nullptr, 0, nullptr);
  disk->sectors_written += count;
  disk->speed_sectors_written += count;
}

void fs_base::flush_writes() {
  if (sectors_written() != 0 && device_ && !device_->flush()) throw Error(text_flush_failed);
}

void fs_base::force_block_size(const fs_base& other) {
  if (kind() != PART_FS_NONE) throw Error(text_block_size_forced);
  if (other.sectors_per_block_ == 0) throw Error(text_fs_invalid_info);
  sectors_per_block_ = other.sectors_per_block_;
  block_count_ = size_ / sectors_per_block_;
}

void fs_base::detach_cancel() { effective_cancel_ = &never_cancelled; }

void fs_base::read_figures(partition_info& info) const {
  info.clear();
  info.device = device_;
  info.sector_size = sector_size_;
  info.first_sector = first_sector_;
  info.sector_count = sector_count_;
  info.size_in_sectors = size_;
  info.kind = kind();
  info.free_blocks = free_blocks_;
  info.reserved_blocks = reserved_blocks_;
  info.sectors_per_block = sectors_per_block_;
  info.block_count = block_count_;
  info.extra_figure_a = extra_figure_a_;
  info.format_byte = format_byte_;
  info.wide_figure = wide_figure_;
  info.extra_figure_b = extra_figure_b_;
  std::memcpy(info.boot_locations, boot_locations_, sizeof boot_locations_);
  info.fs_figure = fs_figure_;
  info.cancel = cancel_;
  std::memcpy(info.volume_id, volume_id_, sizeof volume_id_);
  std::memcpy(info.label, label_, sizeof label_);
}

void fs_base::set_figures(const partition_info& info) {
  if (info.sector_size == 0 || info.size_in_sectors == 0 || info.block_count == 0 ||
      uint64_t{info.block_count} < uint64_t{info.reserved_blocks} + info.free_blocks)
    throw Error(text_fs_invalid_info);
  size_ = info.size_in_sectors;
  sector_size_ = info.sector_size;
  free_blocks_ = info.free_blocks;
  reserved_blocks_ = info.reserved_blocks;
  sectors_per_block_ = info.sectors_per_block;
  block_count_ = info.block_count;
  extra_figure_a_ = info.extra_figure_a;
  format_byte_ = info.format_byte;
  wide_figure_ = info.wide_figure;
  extra_figure_b_ = info.extra_figure_b;
  std::memcpy(volume_id_, info.volume_id, sizeof volume_id_);
  std::memcpy(label_, info.label, sizeof label_);
}

}  // namespace resizer
