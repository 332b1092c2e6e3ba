#include "engine/resizer/work_pipeline.h"

#include "engine/resizer/error.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using resizer::pipeline_consumer;
using resizer::pipeline_item;
using resizer::work_pipeline;

constexpr char text_read[] =
    "\x03"
    "Read error";
constexpr char text_write[] =
    "\x04"
    "Write error";

// Waits up to a few seconds for pred; false when it never became true.
bool wait_until(const std::function<bool()>& pred) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// True while the thread `id` of this process sleeps (the kernel's state
// S), which a producer here does only when it waits inside put: nothing
// else in its way blocks.
bool sleeps(pid_t id) {
  std::ifstream in("/proc/self/task/" + std::to_string(id) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The state follows the command's name, which ends with the last ')'.
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'S';
}

// Joins a producer thread that must come back; a hang would stall the whole
// run, so it ends the test program with a message instead.
void join_or_abort(std::thread& t, const std::atomic<bool>& returned, const char* what) {
  if (!wait_until([&] { return returned.load(); })) {
    std::fprintf(stderr, "%s never returned\n", what);
    std::abort();
  }
  t.join();
}

// Acts as a machine with the given processor count for one test.
class processors {
 public:
  explicit processors(uint32_t n) { resizer::override_processor_count(n); }
  ~processors() { resizer::override_processor_count(0); }
};

// A gate that holds a worker inside process until the test opens it.
class gate {
 public:
  void open() {
    std::lock_guard<std::mutex> hold(m_);
    open_ = true;
    cv_.notify_all();
  }
  void pass() {
    std::unique_lock<std::mutex> hold(m_);
    cv_.wait(hold, [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// What every consumer of one pipeline (the original and its clones) saw.
struct journal {
  std::mutex m;
  std::vector<pipeline_item> processed;  // every process call, in order
  std::map<pipeline_item, int> discarded;
  std::set<std::thread::id> threads;
  std::atomic<int> live_consumers{0};

  // What process does with an item; may throw.
  std::function<void(pipeline_item)> action = [](pipeline_item) {};

  size_t processed_count() {
    std::lock_guard<std::mutex> hold(m);
    return processed.size();
  }
  int discard_total() {
    std::lock_guard<std::mutex> hold(m);
    int n = 0;
    for (const auto& [item, times] : discarded) n += times;
    return n;
  }
};

class recording_consumer : public pipeline_consumer {
 public:
  recording_consumer(journal& j, int clones_left) : j_(j), clones_left_(clones_left) { ++j_.live_consumers; }
  ~recording_consumer() override { --j_.live_consumers; }

  void process(pipeline_item item) override {
    {
      std::lock_guard<std::mutex> hold(j_.m);
      j_.processed.push_back(item);
      j_.threads.insert(std::this_thread::get_id());
    }
    j_.action(item);
  }
  void discard(pipeline_item item) override {
    std::lock_guard<std::mutex> hold(j_.m);
    ++j_.discarded[item];
  }
  // clones_left < 0: clones for ever; otherwise that many more.
  std::unique_ptr<pipeline_consumer> clone() override {
    if (clones_left_ == 0) return nullptr;
    if (clones_left_ > 0) --clones_left_;
    return std::make_unique<recording_consumer>(j_, clones_left_);
  }

 private:
  journal& j_;
  int clones_left_;
};

std::unique_ptr<pipeline_consumer> unclonable(journal& j) { return std::make_unique<recording_consumer>(j, 0); }
std::unique_ptr<pipeline_consumer> clonable(journal& j) { return std::make_unique<recording_consumer>(j, -1); }

std::string thrown_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const resizer::Error& e) {
    return e.text();
  }
  return "nothing thrown";
}

TEST(WorkPipeline, OneWorkerProcessesEveryItemInOrder) {
  processors one(1);
  journal j;
  work_pipeline p(clonable(j), 3);
  EXPECT_EQ(p.worker_count(), 1u);
  for (pipeline_item i = 1; i <= 40; ++i) p.put(i);
  p.finish(true);
  EXPECT_EQ(p.worker_count(), 0u);
  std::vector<pipeline_item> expected;
  for (pipeline_item i = 1; i <= 40; ++i) expected.push_back(i);
  EXPECT_EQ(j.processed, expected);
  EXPECT_TRUE(j.discarded.empty());
  EXPECT_EQ(p.first_error(), nullptr);
}

struct worker_case {
  uint32_t processors;
  int clones_left;  // -1 for ever
  uint32_t items;
  uint32_t workers;
};

TEST(WorkPipeline, WorkerCountFollowsProcessorsAndCloning) {
  const std::vector<worker_case> cases = {
      {1, -1, 10, 1},                 // one processor: one worker even when clonable
      {2, -1, 10, 2}, {4, -1, 3, 4},  // more workers than items
      {8, -1, 1, 8},  {4, 0, 10, 1},  // a consumer that cannot be cloned: one worker
      {8, 0, 2, 1},   {4, 1, 10, 2},  // cloning stops part-way: as many workers as consumers
  };
  for (const worker_case& c : cases) {
    SCOPED_TRACE("processors " + std::to_string(c.processors) + " clones " + std::to_string(c.clones_left) + " items " +
                 std::to_string(c.items));
    processors machine(c.processors);
    journal j;
    {
      work_pipeline p(std::make_unique<recording_consumer>(j, c.clones_left), 2);
      EXPECT_EQ(p.worker_count(), c.workers);
      EXPECT_EQ(j.live_consumers.load(), static_cast<int>(c.workers));
      for (pipeline_item i = 1; i <= c.items; ++i) p.put(i);
      p.finish(true);
      // The clones went with their workers; the original stays with the pipeline.
      EXPECT_EQ(j.live_consumers.load(), 1);
    }
    EXPECT_EQ(j.live_consumers.load(), 0);
    std::multiset<pipeline_item> got(j.processed.begin(), j.processed.end());
    std::multiset<pipeline_item> want;
    for (pipeline_item i = 1; i <= c.items; ++i) want.insert(i);
    EXPECT_EQ(got, want) << "every item exactly once";
    EXPECT_LE(j.threads.size(), c.workers);
    EXPECT_TRUE(j.discarded.empty());
  }
}

TEST(WorkPipeline, AnUnclonableConsumerRunsOnOneThreadOnAManyProcessorMachine) {
  processors four(4);
  journal j;
  // Slow items give other workers, if there were any, every chance to join in.
  j.action = [](pipeline_item) { std::this_thread::sleep_for(1ms); };
  work_pipeline p(unclonable(j), 4);
  for (pipeline_item i = 1; i <= 30; ++i) p.put(i);
  p.finish(true);
  EXPECT_EQ(j.processed.size(), 30u);
  EXPECT_EQ(j.threads.size(), 1u);
  EXPECT_EQ(j.threads.count(std::this_thread::get_id()), 0u) << "the worker is not the producer";
}

TEST(WorkPipeline, FinishWithNothingQueuedEndsTheWorkersAtOnce) {
  for (const bool normal : {true, false}) {
    processors four(4);
    journal j;
    work_pipeline p(clonable(j), 2);
    ASSERT_EQ(p.worker_count(), 4u);
    const auto start = std::chrono::steady_clock::now();
    p.finish(normal);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(p.worker_count(), 0u);
    p.finish(normal);  // a second finish does nothing
    EXPECT_TRUE(j.processed.empty());
    EXPECT_TRUE(j.discarded.empty());
  }
  // Destroyed while running with nothing queued: ends as well.
  journal j;
  { work_pipeline p(unclonable(j), 2); }
  EXPECT_EQ(j.live_consumers.load(), 0);
}

TEST(WorkPipeline, PutBlocksWhileTheRingIsFull) {
  processors one(1);
  journal j;
  gate g;
  j.action = [&](pipeline_item item) {
    if (item == 1) g.pass();
  };
  work_pipeline p(unclonable(j), 2);
  p.put(1);
  ASSERT_TRUE(wait_until([&] { return j.processed_count() == 1; }));
  p.put(2);
  p.put(3);  // the ring of depth 2 is full now
  std::atomic<bool> returned{false};
  std::atomic<pid_t> producer_id{0};
  std::thread producer([&] {
    producer_id = ::gettid();
    p.put(4);
    returned = true;
  });
  // Either the put came back or it waits for a slot.
  ASSERT_TRUE(wait_until([&] { return returned.load() || (producer_id.load() != 0 && sleeps(producer_id.load())); }));
  EXPECT_FALSE(returned.load());
  g.open();
  join_or_abort(producer, returned, "put on a full ring");
  p.finish(true);
  EXPECT_EQ(j.processed, (std::vector<pipeline_item>{1, 2, 3, 4}));
}

TEST(WorkPipeline, ErrorOnItemOneOfFiveIsThrownByTheNextPutWhichDiscardsItsItem) {
  processors one(1);
  journal j;
  j.action = [](pipeline_item item) {
    if (item == 1) throw resizer::Error(text_read);
  };
  {
    work_pipeline p(unclonable(j), 2);
    p.put(1);
    ASSERT_TRUE(wait_until([&] { return p.first_error() != nullptr; }));
    EXPECT_EQ(p.first_error(), text_read);
    EXPECT_EQ(thrown_text([&] { p.put(2); }), text_read);
    // The producer unwinds here; the pipeline is aborted by its destructor.
  }
  EXPECT_EQ(j.processed, (std::vector<pipeline_item>{1}));
  EXPECT_EQ(j.discarded, (std::map<pipeline_item, int>{{1, 1}, {2, 1}}));
}

TEST(WorkPipeline, ProducerThatPutsFiveAndHitsTheErrorLosesNoItem) {
  // Without waiting for the worker: whichever put or the finish reports the
  // error, every item handed over is processed or discarded, never both,
  // never twice, and nothing after item 1 is processed.
  for (int round = 0; round < 20; ++round) {
    processors one(1);
    journal j;
    j.action = [](pipeline_item item) {
      if (item == 1) throw resizer::Error(text_read);
    };
    std::string error;
    pipeline_item handed = 0;
    {
      work_pipeline p(unclonable(j), 2);
      try {
        for (pipeline_item i = 1; i <= 5; ++i) {
          handed = i;
          p.put(i);
        }
        p.finish(true);
      } catch (const resizer::Error& e) {
        error = e.text();
      }
    }
    EXPECT_EQ(error, text_read);
    EXPECT_EQ(j.processed, (std::vector<pipeline_item>{1}));
    for (pipeline_item i = 1; i <= handed; ++i) {
      EXPECT_EQ(j.discarded[i], 1) << "item " << i << " round " << round;
    }
    EXPECT_EQ(j.discard_total(), static_cast<int>(handed));
  }
}

TEST(WorkPipeline, ErrorAfterTheLastPutIsThrownByANormalFinish) {
  processors one(1);
  journal j;
  j.action = [](pipeline_item item) {
    if (item == 3) throw resizer::Error(text_write);
  };
  work_pipeline p(unclonable(j), 4);
  for (pipeline_item i = 1; i <= 3; ++i) p.put(i);
  EXPECT_EQ(thrown_text([&] { p.finish(true); }), text_write);
  EXPECT_EQ(j.processed, (std::vector<pipeline_item>{1, 2, 3}));
  EXPECT_EQ(j.discarded, (std::map<pipeline_item, int>{{3, 1}}));
  EXPECT_EQ(thrown_text([&] { p.finish(true); }), "nothing thrown") << "already finished";
}

TEST(WorkPipeline, AnAbortingFinishThrowsNothingEvenAfterAnError) {
  processors one(1);
  journal j;
  j.action = [](pipeline_item) { throw resizer::Error(text_write); };
  work_pipeline p(unclonable(j), 2);
  p.put(1);
  ASSERT_TRUE(wait_until([&] { return p.first_error() != nullptr; }));
  EXPECT_EQ(thrown_text([&] { p.finish(false); }), "nothing thrown");
}

// Item 1 fails with a read error, in two orders that each test forces:
// either both items are being processed before item 1 fails (item 2 then
// fails too, once item 1's error is stored, and its error is dropped), or
// item 1's error is stored before item 2 is put, and the put meets it.
// Either way the first error is what the producer gets, and every item is
// discarded once.
TEST(WorkPipeline, TheFirstWorkerErrorIsKeptAndLaterOnesAreDropped) {
  struct order {
    const char* name;
    bool second_put_after_the_error;
    const char* second_put_throws;
    std::vector<pipeline_item> processed;
  };
  const order orders[] = {
      {"both items taken before item 1 fails", false, "nothing thrown", {1, 2}},
      {"item 2 put once item 1's error is stored", true, text_read, {1}},
  };
  for (const order& o : orders) {
    SCOPED_TRACE(o.name);
    processors two(2);
    journal j;
    work_pipeline* pipeline = nullptr;
    gate item_two_taken;
    std::atomic<bool> item_two_saw_the_first_error{false};
    j.action = [&](pipeline_item item) {
      if (item == 1) {
        if (!o.second_put_after_the_error) item_two_taken.pass();
        throw resizer::Error(text_read);
      }
      item_two_taken.open();
      // The worker only records what it saw: the test's own thread checks.
      item_two_saw_the_first_error = wait_until([&] { return pipeline->first_error() != nullptr; });
      throw resizer::Error(text_write);
    };
    work_pipeline p(clonable(j), 2);
    pipeline = &p;
    ASSERT_EQ(p.worker_count(), 2u);
    p.put(1);
    if (o.second_put_after_the_error) {
      ASSERT_TRUE(wait_until([&] { return p.first_error() != nullptr; }));
    }
    EXPECT_EQ(thrown_text([&] { p.put(2); }), o.second_put_throws);
    EXPECT_EQ(thrown_text([&] { p.finish(true); }), text_read);
    EXPECT_EQ(p.first_error(), text_read);
    {
      std::lock_guard<std::mutex> hold(j.m);
      std::vector<pipeline_item> processed = j.processed;
      std::sort(processed.begin(), processed.end());
      EXPECT_EQ(processed, o.processed);
    }
    EXPECT_EQ(item_two_saw_the_first_error.load(), !o.second_put_after_the_error);
    EXPECT_EQ(j.discarded, (std::map<pipeline_item, int>{{1, 1}, {2, 1}}));
  }
}

TEST(WorkPipeline, WhatAWorkerThrowsBecomesAnErrorText) {
  struct c {
    std::string name;
    std::function<void()> fail;
    const char* text;
  };
  const std::vector<c> cases = {
      {"error text", [] { throw resizer::Error(text_read); }, text_read},
      {"allocation failure", [] { throw std::bad_alloc(); }, resizer::text_no_memory},
      {"other exception", [] { throw std::runtime_error("x"); }, resizer::text_unhandled_exception},
      {"not an exception class", [] { throw 42; }, resizer::text_unhandled_exception},
      {"error without text", [] { throw resizer::Error(nullptr); }, resizer::text_unhandled_exception},
  };
  for (const c& k : cases) {
    processors one(1);
    journal j;
    j.action = [&](pipeline_item) { k.fail(); };
    work_pipeline p(unclonable(j), 2);
    p.put(1);
    EXPECT_EQ(thrown_text([&] { p.finish(true); }), k.text) << k.name;
  }
}

TEST(WorkPipeline, AnErrorWakesAProducerBlockedForAFreeSlot) {
  processors one(1);
  journal j;
  gate g;
  j.action = [&](pipeline_item item) {
    if (item == 1) {
      g.pass();
      throw resizer::Error(text_write);
    }
  };
  work_pipeline p(unclonable(j), 2);
  p.put(1);
  ASSERT_TRUE(wait_until([&] { return j.processed_count() == 1; }));
  p.put(2);
  p.put(3);
  std::string thrown;
  std::atomic<bool> returned{false};
  std::atomic<pid_t> producer_id{0};
  std::thread producer([&] {
    producer_id = ::gettid();
    thrown = thrown_text([&] { p.put(4); });
    returned = true;
  });
  ASSERT_TRUE(wait_until([&] { return returned.load() || (producer_id.load() != 0 && sleeps(producer_id.load())); }));
  ASSERT_FALSE(returned.load()) << "the put waits for a slot";
  g.open();  // item 1 fails; nobody will ever take items 2 and 3
  join_or_abort(producer, returned, "put blocked when the worker failed");
  EXPECT_EQ(thrown, text_write);
  p.finish(false);
  EXPECT_EQ(j.processed, (std::vector<pipeline_item>{1}));
  EXPECT_EQ(j.discarded, (std::map<pipeline_item, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
}

// Heap items released by the consumer's default discard; each counts how often
// it was destroyed, so a double release shows (and a sanitizer build aborts).
std::mutex destroyed_mutex;
std::map<int, int> destroyed;

class counted_item : public resizer::pipeline_heap_item {
 public:
  explicit counted_item(int id) : id_(id) {}
  ~counted_item() override {
    std::lock_guard<std::mutex> hold(destroyed_mutex);
    ++destroyed[id_];
  }
  int id() const { return id_; }

 private:
  int id_;
};

class heap_consumer : public pipeline_consumer {
 public:
  explicit heap_consumer(gate& g) : g_(g) {}
  void process(pipeline_item item) override {
    auto* counted = reinterpret_cast<counted_item*>(item);
    {
      std::lock_guard<std::mutex> hold(m);
      processed.push_back(counted->id());
    }
    if (counted->id() == 1) g_.pass();
    delete counted;  // processing takes the item over
  }
  std::mutex m;
  std::vector<int> processed;

 private:
  gate& g_;
};

int destroyed_total() {
  std::lock_guard<std::mutex> hold(destroyed_mutex);
  int n = 0;
  for (const auto& [id, times] : destroyed) n += times;
  return n;
}

TEST(WorkPipeline, AbortDiscardsEveryQueuedItemExactlyOnceAndProcessesNoneOfThem) {
  processors one(1);
  {
    std::lock_guard<std::mutex> hold(destroyed_mutex);
    destroyed.clear();
  }
  gate g;
  auto owned = std::make_unique<heap_consumer>(g);
  heap_consumer* consumer = owned.get();
  work_pipeline p(std::move(owned), 4);
  p.put(reinterpret_cast<pipeline_item>(new counted_item(1)));
  ASSERT_TRUE(wait_until([&] {
    std::lock_guard<std::mutex> hold(consumer->m);
    return consumer->processed.size() == 1;
  }));
  for (int id = 2; id <= 5; ++id) p.put(reinterpret_cast<pipeline_item>(new counted_item(id)));

  // The abort discards the queued items while item 1 is still being
  // processed; only then may the worker go on.
  std::thread aborter([&] { p.finish(false); });
  EXPECT_TRUE(wait_until([] { return destroyed_total() == 4; }));
  g.open();
  aborter.join();

  EXPECT_EQ(consumer->processed, (std::vector<int>{1}));
  std::lock_guard<std::mutex> hold(destroyed_mutex);
  EXPECT_EQ(destroyed, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
}

TEST(WorkPipeline, APutAfterTheFinishIsRefusedAndItsItemDiscarded) {
  processors one(1);
  journal j;
  work_pipeline p(unclonable(j), 2);
  p.finish(true);
  EXPECT_NE(thrown_text([&] { p.put(7); }), "nothing thrown");
  EXPECT_EQ(j.discarded, (std::map<pipeline_item, int>{{7, 1}}));
}

TEST(WorkPipeline, DepthZeroStillQueuesOneItem) {
  processors one(1);
  journal j;
  work_pipeline p(unclonable(j), 0);
  for (pipeline_item i = 1; i <= 5; ++i) p.put(i);
  p.finish(true);
  EXPECT_EQ(j.processed.size(), 5u);
}

}  // namespace
