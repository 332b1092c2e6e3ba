#include "engine/resizer/work_pipeline.h"

#include "engine/resizer/error.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>

namespace resizer {

namespace {

std::atomic<uint32_t> cached_processor_count{0};

// Holds a pipeline_lock for one scope.
class locked {
 public:
  explicit locked(pipeline_lock& lock) : lock_(lock) { lock_.lock(); }
  ~locked() { lock_.unlock(); }
  locked(const locked&) = delete;
  locked& operator=(const locked&) = delete;

 private:
  pipeline_lock& lock_;
};

}  // namespace

uint32_t processor_count() {
  uint32_t count = cached_processor_count.load(std::memory_order_relaxed);
  if (count == 0) {
    count = std::max(1u, std::thread::hardware_concurrency());
    cached_processor_count.store(count, std::memory_order_relaxed);
  }
  return count;
}

void override_processor_count(uint32_t count) { cached_processor_count.store(count, std::memory_order_relaxed); }

void pipeline_consumer::discard(pipeline_item item) { delete reinterpret_cast<pipeline_heap_item*>(item); }

std::unique_ptr<pipeline_consumer> pipeline_consumer::clone() { return nullptr; }

work_pipeline::work_pipeline(std::unique_ptr<pipeline_consumer> consumer, uint32_t depth)
    : ring_size_(std::max(depth, 1u) + 1),
      consumer_(std::move(consumer)),
      ring_(ring_size_),
      lock_(std::make_unique<mutex_pipeline_lock>()),
      items_(0),
      free_(ring_size_ - 1) {
  std::vector<std::unique_ptr<pipeline_consumer>> clones;
  const uint32_t processors = processor_count();
  if (processors >= 2) {
    // The consumer given here serves one worker; each other worker gets a
    // clone. A consumer that stops cloning part-way gets fewer workers.
    while (clones.size() + 1 < processors) {
      std::unique_ptr<pipeline_consumer> clone = consumer_->clone();
      if (!clone) break;
      clones.push_back(std::move(clone));
    }
  }

  try {
    workers_.reserve(clones.size() + 1);
    for (std::unique_ptr<pipeline_consumer>& clone : clones) {
      clone->pipeline_ = this;
      // The clone belongs to its worker thread, which destroys it at its end
      // (or the failed thread start does).
      workers_.emplace_back([this, owned = std::move(clone)] { run_worker(owned.get()); });
    }
    consumer_->pipeline_ = this;
    workers_.emplace_back([this] { run_worker(consumer_.get()); });
  } catch (const std::system_error&) {
    finish(false);
    throw Error(text_no_memory);
  } catch (const std::bad_alloc&) {
    finish(false);
    throw Error(text_no_memory);
  }
}

work_pipeline::~work_pipeline() { finish(false); }

const char* work_pipeline::first_error() const {
  locked hold(*lock_);
  return error_;
}

void work_pipeline::discard_quietly(pipeline_item item) {
  // A discard that throws must not hide the error being reported.
  try {
    consumer_->discard(item);
  } catch (...) {
  }
}

void work_pipeline::discard_queued_locked() {
  // The take index moves with every discard, so an item is never discarded
  // twice by a later pass.
  while (take_index_ != put_index_) {
    const pipeline_item item = ring_[take_index_];
    take_index_ = (take_index_ + 1) % ring_size_;
    discard_quietly(item);
  }
}

void work_pipeline::put(pipeline_item item) {
  if (workers_.empty()) {
    // Finished: nobody would ever take the item.
    const char* error = first_error();
    discard_quietly(item);
    throw Error(error ? error : text_unhandled_exception);
  }
  free_.acquire();
  lock_->lock();
  if (error_) {
    const char* error = error_;
    lock_->unlock();
    discard_quietly(item);
    free_.release();  // the slot just taken goes back
    throw Error(error);
  }
  ring_[put_index_] = item;
  put_index_ = (put_index_ + 1) % ring_size_;
  lock_->unlock();
  items_.release();
}

void work_pipeline::store_error(const char* text) {
  locked hold(*lock_);
  if (error_) return;  // the first error wins
  error_ = text;
  // Wake a producer blocked for a free slot, so that it sees the error.
  free_.release();
}

void work_pipeline::run_worker(pipeline_consumer* consumer) {
  const char* failure = nullptr;
  try {
    for (;;) {
      items_.acquire();
      lock_->lock();
      if (put_index_ == take_index_ || error_) {
        // Pass the wake-up on, so that one release at the finish drains every
        // worker in turn.
        items_.release();
        lock_->unlock();
        break;
      }
      const pipeline_item item = ring_[take_index_];
      take_index_ = (take_index_ + 1) % ring_size_;
      lock_->unlock();
      free_.release();
      try {
        consumer->process(item);
      } catch (...) {
        try {
          consumer->discard(item);
        } catch (...) {
        }
        throw;
      }
    }
  } catch (...) {
    failure = text_of_current_exception();
  }
  if (failure) store_error(failure);
}

void work_pipeline::finish(bool normal) {
  if (workers_.empty()) return;
  if (!normal) {
    locked hold(*lock_);
    discard_queued_locked();
  }
  items_.release();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  const char* error = nullptr;
  {
    // Items a worker left behind when it stopped on an error.
    locked hold(*lock_);
    discard_queued_locked();
    error = error_;
  }
  if (normal && error) throw Error(error);
}

}  // namespace resizer
