#include "engine/resizer/copy_writer.h"

namespace resizer {

namespace {

// A pipeline of this depth keeps at most three parts queued or being written
// while the fourth is filled.
constexpr uint32_t write_pipeline_depth = 2;

}  // namespace

void write_consumer::process(pipeline_item item) {
  const copy_part* part = reinterpret_cast<const copy_part*>(item);
  target_.write_sectors(part->position, part->count, part->buffer);
  done_.fetch_add(part->count, std::memory_order_release);
}

copy_writer::copy_writer(uint32_t chunk_sectors, uint32_t sector_size, uint8_t* buffer, write_target& target,
                         bool same_device)
    : target_(target), written_before_(target.sectors_written()) {
  if (same_device) {
    parts_[0].buffer = buffer;
    parts_[0].capacity = chunk_sectors;
    return;
  }
  // Four parts in rotation, each starting where the previous ends.
  uint32_t left = chunk_sectors;
  uint8_t* at = buffer;
  for (uint32_t i = 0; i < part_count; ++i) {
    const uint32_t sectors = left / (part_count - i);
    parts_[i].buffer = at;
    parts_[i].capacity = sectors;
    at += static_cast<size_t>(sectors) * sector_size;
    left -= sectors;
  }
  auto consumer = std::make_unique<write_consumer>(target);
  consumer_ = consumer.get();
  pipeline_ = std::make_unique<work_pipeline>(std::move(consumer), write_pipeline_depth);
}

copy_writer::~copy_writer() = default;

void copy_writer::report() {
  // The worker may still be writing: its own count, not the target's
  // unguarded counter, tells how far it got.
  const uint32_t done = pipeline_ && pipeline_->worker_count() != 0 ? written_before_ + consumer_->sectors_done()
                                                                    : target_.sectors_written();
  target_.report_progress(done, target_.progress_total());
}

void copy_writer::write_part(uint32_t position, uint32_t count) {
  copy_part& part = parts_[next_];
  part.position = position;
  part.count = count;
  if (!pipeline_) {
    target_.write_sectors(position, count, part.buffer);
  } else {
    pipeline_->put(reinterpret_cast<pipeline_item>(&part));
    next_ = (next_ + 1) % part_count;
  }
  report();
}

void copy_writer::finish() {
  if (pipeline_) pipeline_->finish(true);
  report();
}

}  // namespace resizer
