#include "engine/resizer/copy_writer.h"

#include "engine/resizer/error.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using resizer::copy_part;
using resizer::copy_writer;

constexpr uint32_t sector_size = 512;
constexpr char text_write[] =
    "\x04"
    "Write error";

// A file system that keeps its sectors in memory. Its written count is a plain
// counter, as on the real objects: only the thread that writes may touch it
// while a copy runs, which a thread-sanitizer build checks.
//
// Progress reports stand for a GUI handler: one that arrives on another thread
// than the copying one must be handed to the copying thread and wait for it,
// which can never happen while that thread waits for a free ring slot. Such a
// report is recorded as a deadlock and given up after a while.
class memory_target : public resizer::write_target {
 public:
  memory_target(uint32_t sectors, std::thread::id copying_thread)
      : data_(size_t{sectors} * sector_size, 0), copying_thread_(copying_thread) {}

  void write_sectors(uint32_t first, uint32_t count, const void* buffer) override {
    if (write_delay_.count() != 0) std::this_thread::sleep_for(write_delay_);
    if (first <= fail_at_ && fail_at_ < first + count) throw resizer::Error(text_write);
    std::memcpy(data_.data() + size_t{first} * sector_size, buffer, size_t{count} * sector_size);
    written_ += count;
    std::lock_guard<std::mutex> hold(m_);
    order_.push_back(first);
  }
  uint32_t sectors_written() const override { return written_; }
  uint32_t progress_total() const override { return total_; }
  void report_progress(uint32_t done, uint32_t total) override {
    std::unique_lock<std::mutex> hold(m_);
    if (std::this_thread::get_id() != copying_thread_) {
      // Stands for the blocking hand-over to the copying thread.
      if (!served_.wait_for(hold, 500ms, [] { return false; })) ++deadlocks_;
      return;
    }
    reports_.emplace_back(done, total);
  }

  const uint8_t* sector(uint32_t i) const { return data_.data() + size_t{i} * sector_size; }
  std::vector<std::pair<uint32_t, uint32_t>> reports() {
    std::lock_guard<std::mutex> hold(m_);
    return reports_;
  }
  std::vector<uint32_t> order() {
    std::lock_guard<std::mutex> hold(m_);
    return order_;
  }
  int deadlocks() {
    std::lock_guard<std::mutex> hold(m_);
    return deadlocks_;
  }

  uint32_t total_ = 0;
  uint32_t fail_at_ = UINT32_MAX;
  std::chrono::milliseconds write_delay_{0};

 private:
  std::vector<uint8_t> data_;
  uint32_t written_ = 0;
  std::thread::id copying_thread_;
  std::mutex m_;
  std::condition_variable served_;
  std::vector<std::pair<uint32_t, uint32_t>> reports_;
  std::vector<uint32_t> order_;
  int deadlocks_ = 0;
};

// Every byte of sector s of a copy names s, so misplaced or stale data shows.
void fill_sector(uint8_t* at, uint32_t s) {
  for (uint32_t b = 0; b < sector_size; ++b) at[b] = static_cast<uint8_t>((s * 31 + b / 4) & 0xFF);
}
bool sector_holds(const uint8_t* at, uint32_t s) {
  for (uint32_t b = 0; b < sector_size; ++b) {
    if (at[b] != static_cast<uint8_t>((s * 31 + b / 4) & 0xFF)) return false;
  }
  return true;
}

// The copy loop of the raw file system: fill the next part, hand it over.
void copy_range(copy_writer& w, uint32_t sectors) {
  uint32_t position = 0;
  while (position < sectors) {
    copy_part& part = w.next_part();
    const uint32_t count = std::min(part.capacity, sectors - position);
    for (uint32_t i = 0; i < count; ++i) fill_sector(part.buffer + size_t{i} * sector_size, position + i);
    w.write_part(position, count);
    position += count;
  }
  w.finish();
}

std::string thrown_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const resizer::Error& e) {
    return e.text();
  }
  return "nothing thrown";
}

TEST(CopyWriter, BetweenDevicesTheBufferIsCutIntoFourContiguousParts) {
  struct c {
    uint32_t chunk;
    uint32_t sizes[4];
  };
  const std::vector<c> cases = {
      {64, {16, 16, 16, 16}}, {10, {2, 2, 3, 3}}, {65, {16, 16, 16, 17}}, {67, {16, 17, 17, 17}}, {3, {0, 1, 1, 1}},
  };
  for (const c& k : cases) {
    std::vector<uint8_t> buffer(size_t{k.chunk} * sector_size);
    memory_target target(1, std::this_thread::get_id());
    copy_writer w(k.chunk, sector_size, buffer.data(), target, false);
    ASSERT_TRUE(w.pipelined());
    uint8_t* expected_start = buffer.data();
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(w.part(i).capacity, k.sizes[i]) << "chunk " << k.chunk << " part " << i;
      EXPECT_EQ(w.part(i).buffer, expected_start) << "chunk " << k.chunk << " part " << i;
      expected_start += size_t{k.sizes[i]} * sector_size;
    }
  }
}

TEST(CopyWriter, OnOneDeviceTheWholeBufferIsOnePartWrittenAtOnce) {
  std::vector<uint8_t> buffer(64 * sector_size);
  memory_target target(200, std::this_thread::get_id());
  target.total_ = 200;
  copy_writer w(64, sector_size, buffer.data(), target, true);
  EXPECT_FALSE(w.pipelined());
  EXPECT_EQ(w.next_part().capacity, 64u);
  EXPECT_EQ(w.next_part().buffer, buffer.data());

  fill_sector(buffer.data(), 5);
  w.write_part(5, 1);
  // Synchronous: written and reported before write_part returns.
  EXPECT_TRUE(sector_holds(target.sector(5), 5));
  EXPECT_EQ(target.reports(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 200}}));

  target.fail_at_ = 70;
  EXPECT_EQ(thrown_text([&] { w.write_part(70, 1); }), text_write);
}

TEST(CopyWriter, APipelinedCopyWritesEverySectorOnceInOrder) {
  constexpr uint32_t sectors = 1000;  // 15 parts and a short one of 64-sector chunks
  for (const auto delay : {0ms, 1ms}) {
    std::vector<uint8_t> buffer(64 * sector_size);
    memory_target target(sectors, std::this_thread::get_id());
    target.total_ = sectors;
    target.write_delay_ = delay;  // a slow target makes the producer wait for free parts
    {
      copy_writer w(64, sector_size, buffer.data(), target, false);
      copy_range(w, sectors);
    }
    for (uint32_t s = 0; s < sectors; ++s) {
      ASSERT_TRUE(sector_holds(target.sector(s), s)) << "sector " << s << " delay " << delay.count();
    }
    std::vector<uint32_t> expected;
    for (uint32_t first = 0; first < sectors; first += 16) expected.push_back(first);
    EXPECT_EQ(target.order(), expected);
    EXPECT_EQ(target.sectors_written(), sectors);
  }
}

TEST(CopyWriter, ProgressComesFromTheCopyingThreadAndNeverDeadlocks) {
  constexpr uint32_t sectors = 640;
  std::vector<uint8_t> buffer(64 * sector_size);
  memory_target target(sectors, std::this_thread::get_id());
  target.total_ = sectors;
  target.write_delay_ = 2ms;  // the ring fills, so the producer waits for free slots
  {
    copy_writer w(64, sector_size, buffer.data(), target, false);
    copy_range(w, sectors);
  }
  EXPECT_EQ(target.deadlocks(), 0);
  const auto reports = target.reports();
  ASSERT_FALSE(reports.empty());
  uint32_t last = 0;
  for (const auto& [done, total] : reports) {
    EXPECT_GE(done, last) << "progress never goes back";
    EXPECT_LE(done, sectors);
    EXPECT_EQ(total, sectors);
    last = done;
  }
  EXPECT_EQ(reports.back().first, sectors) << "the finish reports the whole copy";
}

TEST(CopyWriter, AWriteErrorReachesTheCopyingThread) {
  // A failing part is reported by a later write_part or by the finish; the
  // copy stops there and the sectors after it are never written.
  for (const uint32_t fail_at : {0u, 100u, 999u}) {
    constexpr uint32_t sectors = 1000;
    std::vector<uint8_t> buffer(64 * sector_size);
    memory_target target(sectors, std::this_thread::get_id());
    target.total_ = sectors;
    target.fail_at_ = fail_at;
    std::string error;
    {
      copy_writer w(64, sector_size, buffer.data(), target, false);
      error = thrown_text([&] { copy_range(w, sectors); });
    }
    EXPECT_EQ(error, text_write) << "failing at " << fail_at;
    for (uint32_t first : target.order()) EXPECT_LT(first, fail_at) << "failing at " << fail_at;
    EXPECT_EQ(target.deadlocks(), 0);
  }
}

}  // namespace
