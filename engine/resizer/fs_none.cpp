#include "engine/resizer/fs_none.h"

#include "common/little_endian.h"
#include "engine/model/disk.h"
#include "engine/ptable/partition_types.h"
#include "engine/resizer/bit_array.h"
#include "engine/resizer/copy_writer.h"
#include "engine/resizer/error.h"
#include "engine/resizer/memory_budget.h"
#include "engine/resizer/packed_array.h"
#include "engine/resizer/snapshot_device.h"
#include "engine/resizer/work_pipeline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <sys/mman.h>

namespace resizer {

namespace {

// The BIOS parameter block fields that say where a boot sector lies.
constexpr size_t bpb_sectors_per_track = 24;   // u16
constexpr size_t bpb_heads = 26;               // u16
constexpr size_t bpb_hidden_sectors = 28;      // u32
constexpr size_t boot_signature_offset = 510;  // u16 0xAA55
constexpr uint16_t boot_signature = 0xAA55;
constexpr uint8_t jump_near = 0xE9;
constexpr uint8_t jump_short = 0xEB;
constexpr uint32_t boot_sector_bytes = 512;

// A wipe clears at least this many bytes at the head (where boot sectors and
// file-system headers live) and at least one sector at the tail (where
// backup boot sectors live).
constexpr uint32_t wipe_head_bytes = 69632;
constexpr uint32_t wipe_tail_bytes = 512;

constexpr uint32_t min_chunk_sectors = 64;
// Past this a copy gains nothing from a larger buffer: the disks bind it, and
// on data the system holds in its cache a buffer far beyond the processor's
// caches, filled afresh for every copy, makes it several times slower.
constexpr uint32_t copy_buffer_cap = 32u << 20;

struct free_deleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using aligned_buffer = std::unique_ptr<uint8_t[], free_deleter>;

// Copy buffers of this size or more are laid on huge pages where the system
// offers them: a fresh buffer of many MiB would otherwise take one page fault
// per 4 KiB on its first fill, each copy anew.
constexpr size_t huge_page_bytes = size_t{2} << 20;

// bytes (a multiple of alignment, a power of two) aligned to alignment.
aligned_buffer make_aligned(size_t bytes, uint32_t alignment) {
  size_t align = std::max<size_t>(alignment, alignof(std::max_align_t));
  if (bytes >= huge_page_bytes) align = std::max(align, huge_page_bytes);
  const size_t rounded = (bytes + align - 1) / align * align;
  auto* p = static_cast<uint8_t*>(std::aligned_alloc(align, rounded));
  if (!p) throw Error(text_no_memory);
  if (rounded >= huge_page_bytes) ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint only
  return aligned_buffer(p);
}

// Sectors of unit bytes per copy chunk: as many as the memory budget allows
// up to the cap, at least 64, and no more than the copy needs.
uint32_t chunk_units(uint32_t unit, uint64_t units_needed) {
  uint64_t chunk = std::min(memory_budget(), copy_buffer_cap) / unit;
  chunk = std::min(chunk, units_needed);
  return uint32_t(std::max<uint64_t>(chunk, min_chunk_sectors));
}

bool lies_in(uint32_t sector, uint32_t first, uint32_t count) {
  return sector >= first && uint64_t{sector} < uint64_t{first} + count;
}

// What a pipeline worker writes through: the target's worker write, which
// never asks the user (see fs_base::write_sectors_on_worker).
class worker_write_target final : public write_target {
 public:
  explicit worker_write_target(fs_base& target) : target_(target) {}
  void write_sectors(uint32_t first, uint32_t count, const void* buffer) override {
    target_.write_sectors_on_worker(first, count, buffer);
  }
  uint32_t sectors_written() const override { return target_.sectors_written(); }
  uint32_t progress_total() const override { return target_.progress_total(); }
  void report_progress(uint32_t done, uint32_t total) override { target_.report_progress(done, total); }

 private:
  fs_base& target_;
};

// Hands the parts of a forward copy to a copy writer and, when a pipeline
// worker hands a failed write back, writes the parts the worker did not
// finish again on this thread, then goes on with a fresh writer.
class forward_writer {
 public:
  forward_writer(fs_base& target, uint32_t chunk, uint32_t unit, uint8_t* buffer, bool same_device)
      : target_(target),
        worker_target_(target),
        chunk_(chunk),
        unit_(unit),
        buffer_(buffer),
        same_device_(same_device) {
    start_writer();
  }
  ~forward_writer() {
    writer_.reset();  // the workers end before their writes are accounted
    target_.account_worker_writes();
  }

  copy_part& next_part() { return writer_->next_part(); }

  void write_part(const copy_part& part, uint32_t position, uint32_t count) {
    handed_.push_back({part.buffer, position, count});
    try {
      writer_->write_part(position, count);
    } catch (const Error& e) {
      if (e.text() != text_write_handed_back) throw;
      write_again_here();
    }
    retire_written();
  }

  void finish() {
    for (;;) {
      try {
        writer_->finish();
        return;
      } catch (const Error& e) {
        if (e.text() != text_write_handed_back) throw;
        write_again_here();
      }
    }
  }

 private:
  struct handed_part {
    const uint8_t* buffer;
    uint32_t position;
    uint32_t count;
  };

  void start_writer() {
    write_target& through =
        same_device_ ? static_cast<write_target&>(target_) : static_cast<write_target&>(worker_target_);
    writer_ = std::make_unique<copy_writer>(chunk_, unit_, buffer_, through, same_device_);
    retired_at_ = target_.sectors_written();
  }

  // Parts are written in the order they were handed, each counted only when
  // it was written whole: the written count tells which are done.
  void retire_written() {
    while (!handed_.empty() && handed_.front().count <= target_.sectors_written() - retired_at_) {
      retired_at_ += handed_.front().count;
      handed_.pop_front();
    }
  }

  void write_again_here() {
    writer_.reset();  // aborts the pipeline; what it had queued is ours again
    target_.account_worker_writes();
    retire_written();
    for (const handed_part& p : handed_) {
      target_.write_sectors(p.position, p.count, p.buffer);
      target_.report_progress(target_.sectors_written(), target_.progress_total());
    }
    handed_.clear();
    start_writer();
  }

  fs_base& target_;
  worker_write_target worker_target_;
  const uint32_t chunk_;
  const uint32_t unit_;
  uint8_t* const buffer_;
  const bool same_device_;
  std::unique_ptr<copy_writer> writer_;
  std::deque<handed_part> handed_;
  uint32_t retired_at_ = 0;  // the written count when the oldest handed part began
};

}  // namespace

void fs_none::open() { block_count_ = size_; }

void fs_none::set_figures(const partition_info& info) {
  if (info.sector_count == 0 || info.sector_size == 0) throw Error(text_fs_none_invalid_info);
  size_ = info.sector_count;
  block_count_ = size_;
  sector_size_ = info.sector_size;
  if (is_ntfs_kind(info.kind) || is_fat_kind(info.kind)) boot_repair_ = 1;
}

void fs_none::prepare_target(const fs_options& options, fs_base* source) {
  if (options.format_level > 1) throw Error(text_format_impossible);
  if (source) {
    const uint32_t d = sector_size_;
    const uint32_t s = source->sector_size();
    if (d == 0 || s == 0) throw Error(text_fs_none_invalid_info);
    if (d < s) {
      if (s % d != 0) throw Error(text_resize_impossible);
      const uint32_t ratio = s / d;
      if (size_ / ratio < source->size()) throw Error(text_resize_impossible);
      size_ = ratio * source->size();
    } else {
      if (d % s != 0) throw Error(text_resize_impossible);
      const uint32_t ratio = d / s;
      const uint32_t needed = uint32_t((uint64_t{source->size()} + ratio - 1) / ratio);
      if (size_ < needed) throw Error(text_resize_impossible);
      size_ = needed;
    }
    if (source->kind() == PART_FS_NONE)
      boot_repair_ = static_cast<const fs_none*>(source)->boot_repair_;
    else if (is_ntfs_kind(source->kind()) || is_fat_kind(source->kind()))
      boot_repair_ = 1;
  } else {
    if (options.minimum_size) size_ = 1;
    free_blocks_ = size_;
  }
  block_count_ = size_;
  hidden_sectors_ = first_sector_ - options.sector_offset;
}

void fs_none::repair_boot_buffer(uint8_t* boot_sector) const {
  if (!boot_repair_ || !device_) return;
  write_le16(boot_sector + bpb_heads, uint16_t(uint32_t{device_->geometry.head} + 1));
  write_le16(boot_sector + bpb_sectors_per_track, device_->geometry.sector);
  write_le32(boot_sector + bpb_hidden_sectors, hidden_sectors_);
}

void fs_none::copy_from(fs_base& source) {
  const uint32_t s = source.sector_size();
  const uint32_t d = sector_size_;
  if (s == 0 || d == 0) throw Error(text_fs_none_invalid_info);
  const uint32_t unit = std::max(s, d);
  progress_total_ = sectors_written() + size_;
  const bool same_device = device_ && device_ == source.device();

  if (same_device && first_sector_ == source.first_sector()) {
    // The data is where it belongs already.
    if (boot_repair_) {
      aligned_buffer boot = make_aligned(d, d);
      read_sectors(0, 1, boot.get());
      repair_boot_buffer(boot.get());
      write_sectors(0, 1, boot.get());
    }
  } else if (same_device && first_sector_ > source.first_sector() &&
             lies_in(first_sector_, source.first_sector(), source.size())) {
    copy_backwards(source, chunk_units(unit, source.size()));
  } else {
    const uint64_t units = s >= d ? source.size() : size_;
    copy_forwards(source, chunk_units(unit, units));
  }

  if (s == boot_sector_bytes && d == boot_sector_bytes) {
    move_boot_locations(source);
    repair_located_boot_sector();
  }
}

void fs_none::copy_backwards(fs_base& source, uint32_t chunk) {
  // The target starts inside the source, above it: going down from the end,
  // every source sector is read before the target reaches it.
  aligned_buffer buffer = make_aligned(size_t{chunk} * sector_size_, sector_size_);
  uint32_t position = source.size();
  while (position > 0) {
    const uint32_t count = std::min(chunk, position);
    position -= count;
    source.read_sectors(position, count, buffer.get());
    if (position == 0) repair_boot_buffer(buffer.get());
    // A chunk that fails part-way leaves the source below it as it was.
    write_sectors_from_end(position, count, buffer.get());
    report_progress(sectors_written(), progress_total_);
  }
}

void fs_none::copy_forwards(fs_base& source, uint32_t chunk) {
  const uint32_t s = source.sector_size();
  const uint32_t d = sector_size_;
  const uint32_t unit = std::max(s, d);
  aligned_buffer buffer = make_aligned(size_t{chunk} * unit, unit);
  const bool same_device = device_ && device_ == source.device();
  forward_writer writer(*this, chunk, unit, buffer.get(), same_device);

  if (s >= d) {
    // Each source sector becomes ratio target sectors.
    const uint32_t ratio = s / d;
    const uint32_t total = source.size();
    for (uint32_t at = 0; at < total;) {
      copy_part& part = writer.next_part();
      const uint32_t count = std::min(part.capacity, total - at);
      source.read_sectors(at, count, part.buffer);
      if (at == 0) repair_boot_buffer(part.buffer);
      writer.write_part(part, at * ratio, count * ratio);
      at += count;
    }
  } else {
    // Each target sector takes ratio source sectors; past the source's end
    // the target gets zeros.
    const uint32_t ratio = d / s;
    const uint32_t total = size_;
    const uint64_t source_total = source.size();
    for (uint32_t at = 0; at < total;) {
      copy_part& part = writer.next_part();
      const uint32_t count = std::min(part.capacity, total - at);
      const uint64_t source_first = uint64_t{at} * ratio;
      const uint64_t wanted = uint64_t{count} * ratio;
      const uint32_t available =
          source_first < source_total ? uint32_t(std::min(wanted, source_total - source_first)) : 0;
      if (available) source.read_sectors(uint32_t(source_first), available, part.buffer);
      std::memset(part.buffer + size_t{available} * s, 0, size_t{count} * d - size_t{available} * s);
      if (at == 0) repair_boot_buffer(part.buffer);
      writer.write_part(part, at, count);
      at += count;
    }
  }
  writer.finish();
}

void fs_none::move_boot_locations(const fs_base& source) {
  for (uint32_t i = 0; i < boot_location_count; ++i) {
    const uint32_t location = source.boot_location(i);
    if (location != 0 && lies_in(location, source.first_sector(), source.size()))
      boot_locations_[i] = location - source.first_sector() + first_sector_;
  }
}

void fs_none::repair_located_boot_sector() {
  const uint32_t location = boot_locations_[0];
  // Only a sector inside the copy can be read through the window.
  if (location <= first_sector_ || !lies_in(location, first_sector_, size_)) return;
  aligned_buffer boot = make_aligned(boot_sector_bytes, boot_sector_bytes);
  read_sectors(location - first_sector_, 1, boot.get());
  const bool is_boot_sector = read_le16(boot.get() + boot_signature_offset) == boot_signature &&
                              (boot[0] == jump_near || boot[0] == jump_short);
  if (!is_boot_sector) {
    boot_locations_[0] = 0;
    return;
  }
  if (!boot_repair_) return;
  write_le16(boot.get() + bpb_heads, uint16_t(uint32_t{device_->geometry.head} + 1));
  write_le16(boot.get() + bpb_sectors_per_track, device_->geometry.sector);
  write_le32(boot.get() + bpb_hidden_sectors, first_sector_);
  write_sectors(location - first_sector_, 1, boot.get());
}

void fs_none::wipe() {
  const uint32_t a = sector_size_;
  if (a == 0) throw Error(text_fs_none_invalid_info);
  const uint32_t head = std::min(size_, (wipe_head_bytes - 1) / a + 1);
  aligned_buffer zeros = make_aligned(size_t{head} * a, a);
  std::memset(zeros.get(), 0, size_t{head} * a);
  write_sectors(0, head, zeros.get());
  const uint32_t remaining = size_ - head;
  if (remaining != 0) {
    const uint32_t tail = std::min(remaining, (wipe_tail_bytes - 1) / a + 1);
    write_sectors(size_ - tail, tail, zeros.get());
  }
}

void fs_none::copy_through_snapshot(fs_base& target, pipeline_lock* lock) {
  if (sector_size_ == 0) throw Error(text_fs_none_invalid_info);
  const uint32_t chunk = chunk_units(sector_size_, size_);
  aligned_buffer buffer = make_aligned(size_t{chunk} * sector_size_, sector_size_);
  // The target carries the caller's progress function; this object was
  // opened without one.
  progress_total_ = size_;
  target.report_progress(0, size_);
  for (uint32_t at = 0; at < size_;) {
    const uint32_t count = std::min(chunk, size_ - at);
    if (lock) lock->lock();
    try {
      read_sectors(at, count, buffer.get());
    } catch (...) {
      if (lock) lock->unlock();
      throw;
    }
    if (lock) lock->unlock();
    target.write_sectors(at, count, buffer.get());
    target.report_progress(target.sectors_written(), progress_total_);
    at += count;
  }
}

void fs_none::repair_boot_sector(const fs_options& options) {
  hidden_sectors_ = first_sector_ - options.sector_offset;
  if (options.no_boot_repair || !boot_repair_) return;
  aligned_buffer boot = make_aligned(sector_size_, sector_size_);
  read_sectors(0, 1, boot.get());
  repair_boot_buffer(boot.get());
  write_sectors(0, 1, boot.get());
}

void fs_none::used_block_map(packed_array& map, bit_array& used) {
  map.reset(0, 0);
  used.resize(size_);
  used.set_range(0, size_, 1);  // every sector is in use
  auto* snapshot = dynamic_cast<snapshot_device*>(device_);
  if (!snapshot) throw Error(text_snapshot);
  snapshot->start(0, 1, size_, nullptr);
}

}  // namespace resizer
