// The data mover's bounded producer/consumer queue. One producer thread puts
// item words into a ring; one or more worker threads take them and hand each
// to a consumer. Copying between two devices uses it so that reading the next
// chunk overlaps writing the last one.
//
// The first error of any worker stops the pipeline: the producer sees it at
// its next put or at a normal finish. Items that are never processed always
// go to the consumer's discard, exactly once.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace resizer {

class work_pipeline;

// Item words are pointer-wide: consumers pass addresses in them.
using pipeline_item = uintptr_t;

// An item that the default discard releases: a heap object deleted through
// this base.
class pipeline_heap_item {
 public:
  virtual ~pipeline_heap_item() = default;
};

class pipeline_consumer {
 public:
  pipeline_consumer() = default;
  pipeline_consumer(const pipeline_consumer&) = delete;
  pipeline_consumer& operator=(const pipeline_consumer&) = delete;
  virtual ~pipeline_consumer() = default;

  // Does the work of one item on a worker thread. May throw (resizer::Error
  // above all); an item whose processing throws is then handed to discard, so
  // process must leave it unreleased when it throws.
  virtual void process(pipeline_item item) = 0;

  // Releases an item that will not be processed. The pipeline calls it on the
  // producer's thread too, possibly while a worker processes another item with
  // this consumer. The default deletes the item as a pipeline_heap_item.
  virtual void discard(pipeline_item item);

  // A new consumer for another worker thread, or null when this one cannot be
  // cloned (the default): the pipeline then runs a single worker.
  virtual std::unique_ptr<pipeline_consumer> clone();

  // The pipeline whose worker runs this consumer.
  work_pipeline* pipeline() const { return pipeline_; }

 private:
  friend class work_pipeline;
  work_pipeline* pipeline_ = nullptr;
};

class pipeline_lock {
 public:
  virtual ~pipeline_lock() = default;
  virtual void lock() = 0;
  virtual void unlock() = 0;
};

class mutex_pipeline_lock final : public pipeline_lock {
 public:
  void lock() override { mutex_.lock(); }
  void unlock() override { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

class work_pipeline {
 public:
  // Starts the workers at once: one per processor when the machine has two or
  // more and the consumer can be cloned, else one. A ring of depth items
  // (at least one) bounds what is queued. Throws "Not enough memory" when no
  // thread can be started.
  work_pipeline(std::unique_ptr<pipeline_consumer> consumer, uint32_t depth);
  ~work_pipeline();  // aborts a running pipeline first
  work_pipeline(const work_pipeline&) = delete;
  work_pipeline& operator=(const work_pipeline&) = delete;

  // Queues one item; blocks while the ring is full. When a worker has failed,
  // the item is discarded and the first worker error is thrown.
  void put(pipeline_item item);

  // normal: the workers process everything queued and end; the first worker
  // error, if any, is thrown. Abort: everything queued is discarded, the
  // workers end, nothing is thrown. Does nothing once finished.
  void finish(bool normal);

  uint32_t worker_count() const { return static_cast<uint32_t>(workers_.size()); }

  // The stored first worker error (an error text), null while none.
  const char* first_error() const;

 private:
  void run_worker(pipeline_consumer* consumer);
  void discard_queued_locked();
  void discard_quietly(pipeline_item item);
  void store_error(const char* text);

  const uint32_t ring_size_;  // depth + 1: one slot stays empty
  std::unique_ptr<pipeline_consumer> consumer_;
  std::vector<pipeline_item> ring_;
  uint32_t put_index_ = 0;   // under lock_
  uint32_t take_index_ = 0;  // under lock_
  std::unique_ptr<pipeline_lock> lock_;
  const char* error_ = nullptr;       // under lock_; once set, never changes
  std::vector<std::thread> workers_;  // touched by the producer only
  std::counting_semaphore<> items_;   // items ready to take
  std::counting_semaphore<> free_;    // free ring slots
};

// The processor count of the machine, asked once and kept.
uint32_t processor_count();
// Replaces the kept processor count (0: ask the machine again next time), so
// that tests can act as a machine of one or of several processors.
void override_processor_count(uint32_t count);

}  // namespace resizer
