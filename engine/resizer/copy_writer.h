// The writer behind a raw forward copy. Between two devices it hands each
// filled part of the copy buffer to a pipeline whose single worker writes it,
// so that the copying thread reads the next part meanwhile; on one device it
// writes synchronously.
#pragma once

#include "engine/resizer/work_pipeline.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace resizer {

// What the writer needs of the file system it writes to; the data mover's
// file-system objects provide it.
class write_target {
 public:
  // Writes count sectors from buffer at first, relative to the file system's
  // window. Throws resizer::Error ("Write error", "Operation canceled by
  // user", ...). Between two devices it runs on the pipeline's worker thread.
  virtual void write_sectors(uint32_t first, uint32_t count, const void* buffer) = 0;
  // Every sector written through the object so far.
  virtual uint32_t sectors_written() const = 0;
  // The sector count that progress reports are measured against.
  virtual uint32_t progress_total() const = 0;
  // Hands (sectors done, sectors total) to the progress function.
  virtual void report_progress(uint32_t done, uint32_t total) = 0;

 protected:
  ~write_target() = default;
};

// One part of the copy buffer: capacity sectors at buffer, to be written at
// position (count sectors).
struct copy_part {
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  uint32_t position = 0;
  uint32_t count = 0;
};

// Writes the parts the writer queues. It cannot be cloned: parts must reach
// the target in order, and the writer reuses a part only once the one queued
// before it has been written.
class write_consumer final : public pipeline_consumer {
 public:
  explicit write_consumer(write_target& target) : target_(target) {}

  void process(pipeline_item item) override;
  void discard(pipeline_item) override {}  // the parts belong to the writer

  // Sectors this consumer has written; readable from any thread.
  uint32_t sectors_done() const { return done_.load(std::memory_order_acquire); }

 private:
  write_target& target_;
  std::atomic<uint32_t> done_{0};
};

class copy_writer {
 public:
  static constexpr uint32_t part_count = 4;

  // buffer holds chunk_sectors sectors of sector_size bytes and must outlive
  // the writer. Progress is reported on the thread that calls write_part and
  // finish, never on the worker: a progress handler that waits for that very
  // thread (a GUI thread blocked for a free ring slot) would never return.
  copy_writer(uint32_t chunk_sectors, uint32_t sector_size, uint8_t* buffer, write_target& target, bool same_device);
  ~copy_writer();  // a pipeline still running is aborted
  copy_writer(const copy_writer&) = delete;
  copy_writer& operator=(const copy_writer&) = delete;

  // The part the caller fills next (the whole buffer on one device).
  copy_part& next_part() { return parts_[next_]; }

  // Writes the next part's first count sectors at position: at once on one
  // device, else queued (blocking while three parts are queued or being
  // written). Throws the write error; between devices it may be the error of
  // an earlier part. Reports progress afterwards.
  void write_part(uint32_t position, uint32_t count);

  // Waits for every queued part, throws the first write error, then reports
  // the final progress.
  void finish();

  const copy_part& part(uint32_t index) const { return parts_[index]; }
  bool pipelined() const { return pipeline_ != nullptr; }

 private:
  void report();

  write_target& target_;
  copy_part parts_[part_count];
  uint32_t next_ = 0;
  uint32_t written_before_ = 0;         // the target's count when the writer was made
  write_consumer* consumer_ = nullptr;  // owned by pipeline_
  std::unique_ptr<work_pipeline> pipeline_;
};

}  // namespace resizer
