// The data mover's view of a partition: a window of sectors on a device with
// a size, a block size, figures and a label, plus the operations to open,
// check, prepare, copy, wipe and repair it. fs_base owns the window and the
// guarded sector transfers; each kind of file system derives from it.
#pragma once

#include "engine/model/cancel_flag.h"
#include "engine/resizer/copy_writer.h"
#include "engine/resizer/partition_info.h"

#include <atomic>
#include <cstdint>

class simpledisk;

namespace resizer {

class bit_array;
class packed_array;
class pipeline_lock;

// File-system kinds the data mover knows by name.
enum : uint32_t {
  PART_FS_NONE = 0,  // raw sectors
};

// Fills length bytes from the runtime's pseudo-random generator, seeded once
// per process with the current time. Good enough for volume ids, nothing more.
void fill_random(void* buffer, uint32_t length);

class fs_base : public write_target {
 public:
  fs_base();
  fs_base(const fs_base&) = delete;
  fs_base& operator=(const fs_base&) = delete;
  virtual ~fs_base();

  // --- the operations of a file system ---
  virtual uint32_t kind() const = 0;
  virtual void open() = 0;
  // checked_source: the source info when it describes this kind and was
  // already checked, else null.
  virtual void check(bool repairs_allowed, bool check_switch, const partition_info* checked_source) = 0;
  // Throws "Unable to create volume snapshot" unless the kind supports it.
  virtual void prepare_for_snapshot();
  // Sizes this (target) file system from the options and the source, which
  // may be null for a new file system.
  virtual void prepare_target(const fs_options& options, fs_base* source) = 0;
  virtual void copy_from(fs_base& source) = 0;
  virtual void wipe() = 0;
  // Copies this file system to target at the same offsets, reading each
  // chunk under lock (null: no lock).
  virtual void copy_through_snapshot(fs_base& target, pipeline_lock* lock) = 0;
  virtual void repair_boot_sector(const fs_options& options) {}
  // Clears info, then fills it with this object's window and figures.
  virtual void read_figures(partition_info& info) const;
  virtual void set_figures(const partition_info& info);
  // Throws "Unable to set volume label" unless the kind supports it.
  virtual void set_label(const fs_options& options);
  // Throws the internal no-snapshot-support text unless the kind has a map.
  virtual void used_block_map(packed_array& map, bit_array& used);

  // --- the window ---
  // Sector size 0 takes the device's. A null cancel flag never cancels; a
  // null progress function reports nowhere; locations (four sectors) may be
  // null. The size becomes the sector count.
  void attach(simpledisk* device, uint32_t sector_size, uint32_t first_sector, uint32_t sector_count,
              const cancel_flag* cancel, progress_function progress, const uint32_t* boot_locations);

  // count sectors from first (relative to the window) into or from buffer,
  // which must be aligned to the sector size. A range that reaches past the
  // file system's size, the window or the device is refused before any
  // transfer. After a complete transfer a set cancel flag throws "Operation
  // canceled by user"; a write counts its sectors before that.
  void read_sectors(uint32_t first, uint32_t count, void* buffer);
  void write_sectors(uint32_t first, uint32_t count, const void* buffer) override;
  // The same write for a copy that runs from the end: a disk of a computer
  // retries a failing range from its last sector down, so that nothing
  // below a sector that cannot be written is overwritten.
  void write_sectors_from_end(uint32_t first, uint32_t count, const void* buffer);

  // The write of a pipeline worker. The disk's own per-sector error handling
  // would ask the user through the I/O error callback, which the GUI answers
  // only on its own thread, while that thread may be the producer blocked on
  // the pipeline's ring. So a worker writes the range as a whole without
  // asking, and a failure throws text_write_handed_back, which tells the
  // producer to write the range again itself, where the question may be
  // asked. The disk's write counters are left to account_worker_writes.
  void write_sectors_on_worker(uint32_t first, uint32_t count, const void* buffer);
  // On the producer's thread, once the workers are done: adds what the
  // workers wrote to the disk's counters and marks the disk written.
  void account_worker_writes();

  // Once a step that wrote sectors through this object is over: flushes the
  // device, so that what the step wrote is on the disk when the data mover
  // calls it done. A failed flush throws text_flush_failed ("Write error"):
  // every write went through, but what the device kept of them is not
  // known. Nothing written, nothing flushed.
  void flush_writes();

  // The sectors of the window the writes through this object went over, the
  // sectors of a write that failed part-way that went through included
  // (those before the failing one, or after it for a write from the end):
  // a copy in one direction writes one run of them.
  written_extent written() const;

  // From now on every read through this object that succeeds is shown to
  // the observer before it returns (null: to nobody).
  void observe_reads(source_read_observer* observer) { read_observer_ = observer; }

  // Takes the other's sectors per block (raw-sector file systems only).
  void force_block_size(const fs_base& other);
  // From now on the cancel flag is not looked at (an overlapping copy must
  // not stop half-way).
  void detach_cancel();

  // --- write_target ---
  uint32_t sectors_written() const override { return written_.load(std::memory_order_acquire); }
  uint32_t progress_total() const override { return progress_total_; }
  void report_progress(uint32_t done, uint32_t total) override { progress_(done, total); }

  // --- figures ---
  simpledisk* device() const { return device_; }
  uint32_t sector_size() const { return sector_size_; }
  uint32_t first_sector() const { return first_sector_; }
  uint32_t sector_count() const { return sector_count_; }
  uint32_t size() const { return size_; }
  uint32_t free_blocks() const { return free_blocks_; }
  uint32_t sectors_per_block() const { return sectors_per_block_; }
  uint32_t block_count() const { return block_count_; }
  uint32_t boot_location(uint32_t i) const { return boot_locations_[i]; }
  const uint8_t* label() const { return label_; }
  const uint8_t* volume_id() const { return volume_id_; }
  bool cancel_detached() const { return effective_cancel_ != cancel_; }

 protected:
  bool cancel_requested() const { return effective_cancel_->load() != 0; }
  // write_sectors with the disk's retry of a failing range running forwards
  // or from the end.
  void write_in_order(uint32_t first, uint32_t count, const void* buffer, bool from_end);
  // Throws "Operation canceled by user" when the cancel flag is set.
  void check_cancel() const;

  simpledisk* device_ = nullptr;  // null: an object that only computes a layout
  uint32_t sector_size_ = 0;
  uint32_t first_sector_ = 0;
  uint32_t sector_count_ = 1;
  uint32_t size_ = 1;  // the file system's size in sectors
  uint32_t free_blocks_ = 0;
  uint32_t reserved_blocks_ = 0;
  uint32_t sectors_per_block_ = 1;
  uint32_t block_count_ = 0;
  uint32_t fs_figure_ = 0;
  uint32_t progress_total_ = 0;
  uint8_t label_[fs_label_size] = {};
  uint8_t volume_id_[fs_volume_id_size] = {};
  // Figures of file systems with structure; zero for raw sectors.
  uint32_t extra_figure_a_ = 0;
  uint32_t format_byte_ = 0;
  uint64_t wide_figure_ = 0;
  uint32_t extra_figure_b_ = 0;
  uint32_t boot_locations_[boot_location_count] = {};
  const cancel_flag* cancel_ = nullptr;
  const cancel_flag* effective_cancel_;
  progress_function progress_;

 private:
  // Throws outside_text unless [first, first + count) lies in the size, the
  // window, the device and 32-bit sector numbers; unaligned_text unless the
  // buffer is aligned.
  void check_transfer(uint32_t first, uint32_t count, const void* buffer, const char* outside_text,
                      const char* unaligned_text) const;
  void count_written(uint32_t count);
  void note_written(uint32_t first, uint32_t count);

  // Read by the copying thread while a pipeline worker writes.
  std::atomic<uint32_t> written_{0};
  // Sectors the workers wrote past the disk's own counters.
  std::atomic<uint32_t> worker_device_writes_{0};
  // Shown every read that succeeds (observe_reads); null: nobody.
  source_read_observer* read_observer_ = nullptr;
  // The run of written sectors (written()); empty while first >= end.
  std::atomic<uint32_t> written_first_{UINT32_MAX};
  std::atomic<uint32_t> written_end_{0};
};

// What a pipeline worker throws when its write failed and the producer is to
// write the range again (see fs_base::write_sectors_on_worker). Read as any
// other text it is "Write error".
// What flush_writes throws: read as any other text it is "Write error", but
// the writes themselves went through.
inline constexpr char text_flush_failed[] =
    "\x04"
    "Write error";

inline constexpr char text_write_handed_back[] =
    "\x04"
    "Write error";

}  // namespace resizer
