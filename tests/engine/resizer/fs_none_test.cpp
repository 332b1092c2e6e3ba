// The raw-sector file system on image drives: copies forwards and backwards,
// between disks and sector sizes, wipes, boot-sector repair, read and write
// errors and cancels. Images are made with dd and compared with cmp; the
// FAT copy is checked with fsck.fat and mtools.
#include "engine/resizer/fs_none.h"

#include "engine/local/disk_w.h"
#include "engine/local/frimlok_test_hooks.h"
#include "engine/model/callbacks.h"
#include "engine/model/cancel_flag.h"
#include "engine/resizer/data_mover.h"
#include "engine/resizer/error.h"
#include "engine/resizer/fs_factory.h"
#include "engine/resizer/memory_budget.h"
#include "engine/support/image_files.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint64_t mib = 1 << 20;

std::string message(const char* text) { return text ? resizer::error_message_of(text) : "(none)"; }

// The copy buffer at its floor (4 MiB: 8192 sectors of 512 bytes), so that
// copies of a few MiB take several chunks and, between disks, every part of
// the writer's rotation.
resizer::memory_status little_memory() { return {3 * mib, 3 * mib}; }

class small_budget {
 public:
  small_budget() : old_(resizer::set_memory_status_source(little_memory)) {}
  ~small_budget() { resizer::set_memory_status_source(old_); }

 private:
  resizer::memory_status_source old_;
};

// Whether count bytes at a in file_a equal count bytes at b in file_b, as
// cmp sees them.
bool same_bytes(const std::string& file_a, uint64_t a, const std::string& file_b, uint64_t b, uint64_t count) {
  if (count == 0) return true;
  const tool_result r =
      run_tool({"cmp", "-i", std::to_string(a) + ":" + std::to_string(b), "-n", std::to_string(count), file_a, file_b});
  return r.exit_code == 0;
}

std::string copy_of(const std::string& path) {
  const std::string saved = path + ".orig";
  EXPECT_EQ(run_tool({"cp", path, saved}).exit_code, 0);
  return saved;
}

partition_info window(stddisk* disk, uint32_t first, uint32_t count, uint32_t kind = 0) {
  partition_info info;
  info.device = disk;
  info.sector_size = disk->sector_size;
  info.first_sector = first;
  info.sector_count = count;
  info.kind = kind;
  return info;
}

std::mutex progress_mutex;
std::vector<std::pair<uint32_t, uint32_t>> progress_reports;
void record_progress(uint32_t done, uint32_t total) {
  std::lock_guard<std::mutex> hold(progress_mutex);
  progress_reports.emplace_back(done, total);
}

class cancel_guard {
 public:
  cancel_guard() { set_cancel_requested(false); }
  ~cancel_guard() { set_cancel_requested(false); }
};

void cancel_on_first_report(uint32_t, uint32_t) { set_cancel_requested(true); }

class images : public testing::Test {
 protected:
  std::string make(const std::string& name, uint64_t bytes) {
    const std::string path = dir.file(name);
    make_image(path, bytes);
    return path;
  }
  tool_temp_dir dir;
  small_budget budget;
  cancel_guard no_cancel;
};

// ------------------------------------------------------ copies on one disk

struct same_disk_case {
  const char* name;
  uint32_t source_first;
  uint32_t target_first;
  uint32_t count;
};

void PrintTo(const same_disk_case& c, std::ostream* os) { *os << c.name; }

const same_disk_case same_disk_cases[] = {
    // Three chunks and a remainder; each overlap direction.
    {"one_sector_later", 2048, 2049, 20000}, {"one_sector_earlier", 2049, 2048, 20000},
    {"half_later", 2048, 12048, 20000},      {"apart", 2048, 30000, 20000},
    {"same_place", 2048, 2048, 20000},
};

class same_disk_copy : public images, public testing::WithParamInterface<same_disk_case> {};

TEST_P(same_disk_copy, EndsIdenticalToTheSource) {
  const same_disk_case& c = GetParam();
  const std::string image = make("disk.img", 32 * mib);
  const std::string original = copy_of(image);
  const uint64_t end = uint64_t(c.target_first) + c.count;
  {
    local_drives drives(image);
    ASSERT_EQ(drives.count(), 1u);
    stddisk* disk = drives.disk(1);
    partition_info source = window(disk, c.source_first, c.count);
    partition_info result = window(disk, c.target_first, c.count);
    uint8_t partly = 0;
    EXPECT_EQ(resizer::copy_partition(nullptr, source, result, &partly), nullptr);
    EXPECT_EQ(partly, 0);
    EXPECT_EQ(result.size_in_sectors, c.count);
    EXPECT_EQ(result.first_sector, c.target_first);
    EXPECT_EQ(result.checked, 1);
  }
  EXPECT_TRUE(same_bytes(original, uint64_t(c.source_first) * 512, image, uint64_t(c.target_first) * 512,
                         uint64_t(c.count) * 512));
  EXPECT_TRUE(same_bytes(original, 0, image, 0, uint64_t(c.target_first) * 512));
  EXPECT_TRUE(same_bytes(original, end * 512, image, end * 512, 32 * mib - end * 512));
}

// What the copy reads of its source, shown to an observer as it reads it:
// every sector once, and as it was before the copy began, so that a copy
// over its own sectors hands on each piece of its source before any of its
// writes went over it. A copy to the source's own place reads nothing.
class recorded_reads final : public source_read_observer {
 public:
  explicit recorded_reads(uint32_t count) : seen(count, 0), bytes(size_t(count) * 512, '\0') {}
  void source_read(uint32_t first, uint32_t count, const uint8_t* read) override {
    for (uint32_t i = 0; i < count; ++i) {
      ++seen[first + i];
      bytes.replace(size_t(first + i) * 512, 512, reinterpret_cast<const char*>(read) + size_t(i) * 512, 512);
    }
  }
  std::vector<uint32_t> seen;
  std::string bytes;
};

TEST_P(same_disk_copy, ShowsEachSourceSectorAsItWasBeforeTheCopy) {
  const same_disk_case& c = GetParam();
  const std::string image = make("disk.img", 32 * mib);
  const std::string original = copy_of(image);
  recorded_reads reads(c.count);
  {
    local_drives drives(image);
    stddisk* disk = drives.disk(1);
    partition_info source = window(disk, c.source_first, c.count);
    partition_info result = window(disk, c.target_first, c.count);
    fs_options options{};
    options.source_reads = &reads;
    uint8_t partly = 0;
    ASSERT_EQ(resizer::copy_partition(&options, source, result, &partly), nullptr);
  }
  const uint32_t expected = c.source_first == c.target_first ? 0 : 1;
  EXPECT_EQ(std::count(reads.seen.begin(), reads.seen.end(), expected), std::ptrdiff_t(c.count));
  if (expected == 0) return;
  const std::string shown = dir.file("shown");
  std::ofstream(shown, std::ios::binary) << reads.bytes;
  EXPECT_TRUE(same_bytes(original, uint64_t(c.source_first) * 512, shown, 0, uint64_t(c.count) * 512));
}

INSTANTIATE_TEST_SUITE_P(directions, same_disk_copy, testing::ValuesIn(same_disk_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A copy one hundred sectors up whose first chunk cannot be written whole:
// the chunk is written from its end down to the failing sector, so every
// source sector not copied yet, below it, is as it was.
TEST_F(images, BackwardCopyStoppedByAWriteErrorKeepsTheSourceNotCopiedYet) {
  const std::string image = make("disk.img", 32 * mib);
  const std::string original = copy_of(image);
  const uint32_t source_first = 2048, target_first = 2148, count = 20000;
  // In the first chunk written (the source's last 8192 sectors go there),
  // above the source's end.
  const uint32_t bad = target_first + count - 48;
  const io_error_callback_fn old = set_io_error_callback(nullptr);
  {
    local_drives drives(image + "?bad=" + std::to_string(bad));
    stddisk* disk = drives.disk(1);
    partition_info source = window(disk, source_first, count);
    partition_info result = window(disk, target_first, count);
    uint8_t partly = 0;
    EXPECT_EQ(message(resizer::copy_partition(nullptr, source, result, &partly)), "Write error");
  }
  set_io_error_callback(old);
  const uint64_t end = uint64_t(target_first) + count;
  EXPECT_TRUE(same_bytes(original, 0, image, 0, uint64_t(bad + 1) * 512)) << "below the failing sector";
  EXPECT_TRUE(same_bytes(original, uint64_t(bad + 1 - (target_first - source_first)) * 512, image,
                         uint64_t(bad + 1) * 512, (end - bad - 1) * 512))
      << "above it, the copy";
  EXPECT_TRUE(same_bytes(original, end * 512, image, end * 512, 32 * mib - end * 512));
}

// ---------------------------------------------------- copies between disks

TEST_F(images, CopyBetweenDisksGoesThroughThePipeline) {
  const std::string a = make("a.img", 24 * mib);
  const std::string b = make("b.img", 24 * mib);
  const std::string b_before = copy_of(b);
  const uint32_t count = 40000;  // five chunks, twenty parts of the rotation
  progress_reports.clear();
  {
    local_drives drives(a + ":" + b);
    ASSERT_EQ(drives.count(), 2u);
    stddisk* target_disk = drives.disk(2);
    const uint32_t written_before = target_disk->sectors_written;
    clear_some_sector_written();
    partition_info source = window(drives.disk(1), 2048, count);
    partition_info result = window(target_disk, 4096, count);
    fs_options options;
    options.progress = record_progress;
    EXPECT_EQ(resizer::copy_partition(&options, source, result, nullptr), nullptr);
    // The worker's writes reach the disk's own counters and flags.
    EXPECT_EQ(target_disk->sectors_written - written_before, count);
    EXPECT_EQ(target_disk->written, 1);
    EXPECT_TRUE(some_sector_written());
  }
  EXPECT_TRUE(same_bytes(a, 2048 * 512, b, 4096 * 512, uint64_t(count) * 512));
  EXPECT_TRUE(same_bytes(b_before, 0, b, 0, 4096 * 512));
  const uint64_t end = (4096 + uint64_t(count)) * 512;
  EXPECT_TRUE(same_bytes(b_before, end, b, end, 24 * mib - end));

  ASSERT_FALSE(progress_reports.empty());
  for (size_t i = 1; i < progress_reports.size(); ++i)
    EXPECT_LE(progress_reports[i - 1].first, progress_reports[i].first);
  EXPECT_EQ(progress_reports.back(), std::make_pair(count, count));
}

// A copy is done when its target disk has it: one flush of the target at
// its end, whether the copy went through the pipeline (between two disks)
// or not (on one disk), and none of a source disk, which was only read. A
// flush the target fails is a failed copy: "Write error", partly written.
struct flushed_copy_case {
  const char* name;
  bool two_disks;
};

void PrintTo(const flushed_copy_case& c, std::ostream* os) { *os << c.name; }

class flushed_copy : public images, public testing::WithParamInterface<flushed_copy_case> {};

TEST_P(flushed_copy, EndsWithOneFlushOfTheTarget) {
  const flushed_copy_case& c = GetParam();
  const std::string a = make("a.img", 16 * mib);
  const std::string b = make("b.img", 16 * mib);
  local_drives drives(c.two_disks ? a + ":" + b : a);
  const uint32_t target_index = c.two_disks ? 2 : 1;
  partition_info source = window(drives.disk(1), 2048, 10000);
  partition_info result = window(drives.disk(target_index), c.two_disks ? 4096 : 14000, 10000);
  const uint32_t target_flushes = fk_test_flush_count(target_index);
  const uint32_t source_flushes = fk_test_flush_count(1);
  uint8_t partly = 0;
  EXPECT_EQ(resizer::copy_partition(nullptr, source, result, &partly), nullptr);
  EXPECT_EQ(fk_test_flush_count(target_index), target_flushes + 1);
  if (c.two_disks) {
    EXPECT_EQ(fk_test_flush_count(1), source_flushes);
  }

  ASSERT_TRUE(fk_test_fail_flushes(target_index, true));
  result = window(drives.disk(target_index), c.two_disks ? 4096 : 14000, 10000);
  EXPECT_EQ(message(resizer::copy_partition(nullptr, source, result, &partly)), "Write error");
  EXPECT_EQ(partly, 1);
  EXPECT_EQ(fk_test_flush_count(target_index), target_flushes + 2);
}

INSTANTIATE_TEST_SUITE_P(Copies, flushed_copy,
                         testing::Values(flushed_copy_case{"BetweenDisks", true},
                                         flushed_copy_case{"OnOneDisk", false}),
                         [](const testing::TestParamInfo<flushed_copy_case>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(images, WrittenCountIsReadableWhileThePipelineWrites) {
  const std::string a = make("a.img", 16 * mib);
  const std::string b = make("b.img", 16 * mib);
  local_drives drives(a + ":" + b);
  const uint32_t count = 30000;
  auto source = resizer::fs_open(window(drives.disk(1), 0, count), 0);
  auto target = resizer::fs_open(window(drives.disk(2), 100, count), 0);
  target->prepare_target(fs_options{}, source.get());
  std::atomic<bool> copying{true};
  std::vector<uint32_t> seen;
  std::thread watcher([&] {
    while (copying.load()) {
      seen.push_back(target->sectors_written());
      std::this_thread::yield();
    }
  });
  target->copy_from(*source);
  copying = false;
  watcher.join();
  EXPECT_EQ(target->sectors_written(), count);
  for (size_t i = 1; i < seen.size(); ++i) ASSERT_LE(seen[i - 1], seen[i]);
  for (const uint32_t n : seen) ASSERT_LE(n, count);
}

// ----------------------------------------------------- sizes and refusals

struct size_case {
  const char* name;
  uint32_t source_sector_size;
  uint32_t target_sector_size;
  uint32_t source_count;
  uint32_t target_count;
  uint32_t expected_size;  // 0: refused
};

void PrintTo(const size_case& c, std::ostream* os) { *os << c.name; }

const size_case size_cases[] = {
    {"smaller_same_size", 512, 512, 1000, 999, 0},           {"smaller_in_larger_sectors", 512, 4096, 1001, 125, 0},
    {"smaller_in_smaller_sectors", 4096, 512, 100, 799, 0},  {"larger_same_size", 512, 512, 1000, 1500, 1000},
    {"to_larger_sectors_padded", 512, 4096, 1001, 200, 126}, {"to_larger_sectors_exact", 512, 4096, 1000, 125, 125},
    {"to_smaller_sectors", 4096, 512, 100, 900, 800},
};

class sized_copy : public images, public testing::WithParamInterface<size_case> {};

TEST_P(sized_copy, OccupiesTheSourceSizeOrRefuses) {
  const size_case& c = GetParam();
  const std::string a = make("a.img", 8 * mib);
  const std::string b = make("b.img", 8 * mib);
  const std::string b_before = copy_of(b);
  const uint32_t source_first = 8;
  const uint32_t target_first = 16;
  partition_info result;
  const char* error = nullptr;
  uint8_t partly = 0;
  {
    local_drives drives(a + "?sector=" + std::to_string(c.source_sector_size) + ":" + b +
                        "?sector=" + std::to_string(c.target_sector_size));
    ASSERT_EQ(drives.count(), 2u);
    partition_info source = window(drives.disk(1), source_first, c.source_count);
    result = window(drives.disk(2), target_first, c.target_count);
    error = resizer::copy_partition(nullptr, source, result, &partly);
  }
  const uint32_t d = c.target_sector_size;
  const uint64_t source_bytes = uint64_t(c.source_count) * c.source_sector_size;
  if (!c.expected_size) {
    EXPECT_EQ(message(error), "Resize impossible");
    EXPECT_EQ(partly, 0);
    EXPECT_TRUE(same_bytes(b_before, 0, b, 0, 8 * mib));  // nothing written
    return;
  }
  ASSERT_EQ(error, nullptr) << message(error);
  EXPECT_EQ(result.size_in_sectors, c.expected_size);
  EXPECT_EQ(result.block_count, c.expected_size);
  EXPECT_EQ(result.sector_size, d);
  const uint64_t target_at = uint64_t(target_first) * d;
  EXPECT_TRUE(same_bytes(a, uint64_t(source_first) * c.source_sector_size, b, target_at, source_bytes));
  // The last target sector is filled up with zeros past the source's end.
  const uint64_t copy_end = target_at + uint64_t(c.expected_size) * d;
  const uint64_t pad = copy_end - target_at - source_bytes;
  EXPECT_EQ(read_bytes(b, target_at + source_bytes, pad), std::string(pad, '\0'));
  // Beyond the copy and before it the target disk is as it was.
  EXPECT_TRUE(same_bytes(b_before, copy_end, b, copy_end, 8 * mib - copy_end));
  EXPECT_TRUE(same_bytes(b_before, 0, b, 0, target_at));
}

INSTANTIATE_TEST_SUITE_P(sizes, sized_copy, testing::ValuesIn(size_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------- wipe

struct wipe_case {
  const char* name;
  uint32_t sector_size;
  uint32_t count;
  uint32_t head;  // sectors zeroed at the start
  uint32_t tail;  // and at the end
};

void PrintTo(const wipe_case& c, std::ostream* os) { *os << c.name; }

const wipe_case wipe_cases[] = {
    {"small_partition_whole", 512, 100, 100, 0},
    {"head_and_last_sector", 512, 1000, 136, 1},
    {"large_sectors", 4096, 100, 17, 1},
    {"head_plus_one", 512, 137, 136, 1},
};

class wipe : public images, public testing::WithParamInterface<wipe_case> {};

TEST_P(wipe, ZeroesExactlyItsRange) {
  const wipe_case& c = GetParam();
  const std::string image = make("disk.img", 4 * mib);
  const std::string original = copy_of(image);
  const uint32_t first = 40;
  const uint32_t a = c.sector_size;
  {
    local_drives drives(image + "?sector=" + std::to_string(a));
    partition_info source;
    partition_info result = window(drives.disk(1), first, c.count);
    uint8_t partly = 0;
    EXPECT_EQ(resizer::format_new(nullptr, source, result, &partly), nullptr);
    EXPECT_EQ(result.size_in_sectors, c.count);
    EXPECT_EQ(result.free_blocks, c.count);
  }
  const uint64_t start = uint64_t(first) * a;
  const uint64_t end = start + uint64_t(c.count) * a;
  const uint64_t head_end = start + uint64_t(c.head) * a;
  const uint64_t tail_start = end - uint64_t(c.tail) * a;
  EXPECT_EQ(read_bytes(image, start, head_end - start), std::string(head_end - start, '\0'));
  EXPECT_EQ(read_bytes(image, tail_start, end - tail_start), std::string(end - tail_start, '\0'));
  EXPECT_TRUE(same_bytes(original, head_end, image, head_end, tail_start - head_end));
  EXPECT_TRUE(same_bytes(original, 0, image, 0, start));
  EXPECT_TRUE(same_bytes(original, end, image, end, 4 * mib - end));
}

INSTANTIATE_TEST_SUITE_P(ranges, wipe, testing::ValuesIn(wipe_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ errors

struct read_error_case {
  const char* name;
  bool other_disk;
};

void PrintTo(const read_error_case& c, std::ostream* os) { *os << c.name; }

class read_error_copy : public images, public testing::WithParamInterface<read_error_case> {};

TEST_P(read_error_copy, StopsWithReadErrorAndReportsPartlyWritten) {
  const std::string a = make("a.img", 32 * mib);
  const std::string b = make("b.img", 32 * mib);
  const std::string b_before = copy_of(b);
  const uint32_t count = 20000;
  const uint32_t bad = 2048 + 10000;  // in the second chunk
  {
    local_drives drives(a + "?bad=" + std::to_string(bad) + ":" + b);
    stddisk* source_disk = drives.disk(1);
    stddisk* target_disk = GetParam().other_disk ? drives.disk(2) : source_disk;
    partition_info source = window(source_disk, 2048, count);
    partition_info result = window(target_disk, 24000, count);
    uint8_t partly = 0;
    EXPECT_EQ(message(resizer::copy_partition(nullptr, source, result, &partly)), "Read error");
    EXPECT_EQ(partly, 1);  // the first chunk reached the target
  }
  if (GetParam().other_disk) {
    // Between disks the chunk before the failing one goes in four parts and
    // the part with the bad sector is the fifth. The abort may discard parts
    // still queued for the writer, so each of the four is either a true copy
    // or untouched; nothing after them is written.
    for (uint64_t part = 0; part < 4; ++part) {
      const uint64_t from = (2048 + part * 2048) * 512, to = (24000 + part * 2048) * 512;
      EXPECT_TRUE(same_bytes(a, from, b, to, 2048 * 512) || same_bytes(b_before, to, b, to, 2048 * 512))
          << "part " << part;
    }
    const uint64_t unwritten = (24000 + 8192) * 512;
    EXPECT_TRUE(same_bytes(b_before, unwritten, b, unwritten, 32 * mib - unwritten));
  }
}

INSTANTIATE_TEST_SUITE_P(disks, read_error_copy,
                         testing::Values(read_error_case{"same_disk", false}, read_error_case{"other_disk", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The I/O error callback stands for the GUI's: it may only be asked on the
// thread that runs the engine call, which is the thread a pipeline worker
// would wait for while that thread waits on the ring.
std::thread::id engine_thread;
std::atomic<int> asked_elsewhere{0};
std::vector<uint32_t> asked_sectors;
int answer = IO_DECISION_ABORT;

int gui_io_error(uint32_t, int operation, uint32_t sector) {
  if (std::this_thread::get_id() != engine_thread) {
    ++asked_elsewhere;
    return IO_DECISION_ABORT;
  }
  if (operation == IO_WRITE) asked_sectors.push_back(sector);
  return answer;
}

struct write_error_case {
  const char* name;
  int decision;
  const char* message;  // null: the copy completes
};

void PrintTo(const write_error_case& c, std::ostream* os) { *os << c.name; }

class worker_write_error : public images, public testing::WithParamInterface<write_error_case> {};

TEST_P(worker_write_error, IsDecidedOnTheEngineThread) {
  const std::string a = make("a.img", 24 * mib);
  const std::string b = make("b.img", 24 * mib);
  const std::string b_before = copy_of(b);
  const uint32_t count = 40000;
  const uint32_t target_first = 4096;
  const uint32_t bad = target_first + 25000;  // a part in the middle of the rotation
  engine_thread = std::this_thread::get_id();
  asked_elsewhere = 0;
  asked_sectors.clear();
  answer = GetParam().decision;
  const io_error_callback_fn old = set_io_error_callback(gui_io_error);
  const char* error = nullptr;
  uint8_t partly = 0;
  {
    local_drives drives(a + ":" + b + "?bad=" + std::to_string(bad));
    partition_info source = window(drives.disk(1), 2048, count);
    partition_info result = window(drives.disk(2), target_first, count);
    error = resizer::copy_partition(nullptr, source, result, &partly);
  }
  set_io_error_callback(old);
  EXPECT_EQ(asked_elsewhere.load(), 0);
  EXPECT_EQ(asked_sectors, std::vector<uint32_t>{bad});
  if (GetParam().message) {
    EXPECT_EQ(message(error), GetParam().message);
    EXPECT_EQ(partly, 1);
    // What came before the failing sector is on the target.
    EXPECT_TRUE(same_bytes(a, 2048 * 512, b, uint64_t(target_first) * 512, uint64_t(bad - target_first) * 512));
    return;
  }
  EXPECT_EQ(error, nullptr) << message(error);
  // Every sector but the ignored one is the source's; that one is as it was.
  const uint64_t bad_at = uint64_t(bad) * 512;
  EXPECT_TRUE(same_bytes(a, 2048 * 512, b, uint64_t(target_first) * 512, bad_at - uint64_t(target_first) * 512));
  EXPECT_TRUE(same_bytes(b_before, bad_at, b, bad_at, 512));
  const uint64_t after = bad_at + 512;
  const uint64_t source_after = 2048 * 512 + (after - uint64_t(target_first) * 512);
  EXPECT_TRUE(same_bytes(a, source_after, b, after, uint64_t(target_first + count) * 512 - after));
}

INSTANTIATE_TEST_SUITE_P(decisions, worker_write_error,
                         testing::Values(write_error_case{"ignore", IO_DECISION_IGNORE, nullptr},
                                         write_error_case{"abort", IO_DECISION_ABORT, "Write error"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ cancel

struct cancel_case {
  const char* name;
  uint32_t target_first;  // the source is at 2048, 20000 sectors
  bool cancel_at_start;   // else at the first progress report
  const char* message;    // null: the copy runs to its end
  uint8_t partly;
};

void PrintTo(const cancel_case& c, std::ostream* os) { *os << c.name; }

const cancel_case cancel_cases[] = {
    {"overlapping_runs_to_its_end", 3000, true, nullptr, 0},
    {"overlapping_cancelled_meanwhile", 3000, false, nullptr, 0},
    {"apart_before_anything_was_written", 30000, true, "Operation canceled by user", 0},
    {"apart_after_the_first_chunk", 30000, false, "Operation canceled by user", 1},
};

class cancelled_copy : public images, public testing::WithParamInterface<cancel_case> {};

TEST_P(cancelled_copy, StopsOnlyWhereItMay) {
  const cancel_case& c = GetParam();
  const std::string image = make("disk.img", 32 * mib);
  const std::string original = copy_of(image);
  const uint32_t count = 20000;
  {
    local_drives drives(image);
    partition_info source = window(drives.disk(1), 2048, count);
    source.cancel = &engine_cancel_flag();
    partition_info result = window(drives.disk(1), c.target_first, count);
    fs_options options;
    if (c.cancel_at_start)
      set_cancel_requested(true);
    else
      options.progress = cancel_on_first_report;
    uint8_t partly = 0;
    EXPECT_EQ(message(resizer::copy_partition(&options, source, result, &partly)), c.message ? c.message : "(none)");
    EXPECT_EQ(partly, c.partly);
  }
  if (!c.message) {
    EXPECT_TRUE(same_bytes(original, 2048 * 512, image, uint64_t(c.target_first) * 512, uint64_t(count) * 512));
  } else if (!c.partly) {
    EXPECT_TRUE(same_bytes(original, 0, image, 0, 32 * mib));
  }
}

INSTANTIATE_TEST_SUITE_P(cases, cancelled_copy, testing::ValuesIn(cancel_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------ boot-sector repair

// Two FAT16 partitions' worth of room on a disk with an unusual geometry, so
// that the repaired fields differ from what mkfs.fat wrote.
class fat_copy : public images {
 protected:
  void SetUp() override {
    image = dir.file("fat.img");
    sfdisk_make(image, 20, "2048,16384,6\n20480,16384,6\n");
    mkfs_fat_at(image, 2048, 16384, 16);
  }
  std::string entry() const { return image + "?heads=128&spt=40"; }
  std::string image;
};

uint16_t le16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
uint32_t le32(const std::string& s, size_t at) { return uint32_t(le16(s, at)) | uint32_t(le16(s, at + 2)) << 16; }

TEST_F(fat_copy, CopiedBootSectorTellsWhereItNowLies) {
  partition_info result;
  {
    local_drives drives(entry());
    partition_info source = window(drives.disk(1), 2048, 16384, /*kind FAT16*/ 5);
    source.boot_locations[0] = 2048;
    result = window(drives.disk(1), 20480, 16384);
    ASSERT_EQ(resizer::copy_partition(nullptr, source, result, nullptr), nullptr);
  }
  EXPECT_EQ(result.boot_locations[0], 20480u);
  const std::string before = read_bytes(image, 2048 * 512, 512);
  const std::string after = read_bytes(image, 20480 * 512, 512);
  EXPECT_NE(le16(before, 26), 128u);   // mkfs.fat's own geometry differs
  EXPECT_EQ(le16(after, 26), 128u);    // heads
  EXPECT_EQ(le16(after, 24), 40u);     // sectors per track
  EXPECT_EQ(le32(after, 28), 20480u);  // hidden sectors
  EXPECT_EQ(after.substr(0, 24), before.substr(0, 24));
  EXPECT_EQ(after.substr(32), before.substr(32));
  EXPECT_TRUE(same_bytes(image, 2048 * 512 + 512, image, 20480 * 512 + 512, 16383 * 512));

  std::string fsck;
  EXPECT_TRUE(fsck_fat_at(image, 20480, 16384, &fsck)) << fsck;
  const tool_result note =
      run_tool({"env", "MTOOLS_SKIP_CHECK=1", "mtype", "-i", image + "@@" + std::to_string(20480 * 512), "::NOTE.TXT"});
  EXPECT_EQ(note.exit_code, 0) << note.err;
  EXPECT_EQ(note.out, "a file that must survive the table rewrite\n");
}

TEST_F(fat_copy, RawSourceKeepsItsBootSectorAsItIs) {
  {
    local_drives drives(entry());
    partition_info source = window(drives.disk(1), 2048, 16384, 0);
    partition_info result = window(drives.disk(1), 20480, 16384);
    ASSERT_EQ(resizer::copy_partition(nullptr, source, result, nullptr), nullptr);
  }
  EXPECT_TRUE(same_bytes(image, 2048 * 512, image, 20480 * 512, 16384 * 512));
}

TEST_F(fat_copy, LocatedSectorWithoutSignatureIsLeftAndForgotten) {
  partition_info result;
  {
    local_drives drives(entry());
    partition_info source = window(drives.disk(1), 2048, 16384, 5);
    source.boot_locations[0] = 2048 + 100;  // inside the FAT, no boot sector
    result = window(drives.disk(1), 20480, 16384);
    ASSERT_EQ(resizer::copy_partition(nullptr, source, result, nullptr), nullptr);
  }
  EXPECT_EQ(result.boot_locations[0], 0u);
  EXPECT_TRUE(same_bytes(image, (2048 + 100) * 512, image, (20480 + 100) * 512, 512));
}

TEST_F(fat_copy, RepairInPlaceRewritesOnlyTheParameterFields) {
  const std::string before = read_bytes(image, 2048 * 512, 512);
  {
    local_drives drives(entry());
    partition_info source = window(drives.disk(1), 2048, 16384, 5);
    partition_info result;
    fs_options options;
    options.sector_offset = 48;  // the hidden count is relative to something else
    EXPECT_EQ(resizer::data_mover_call(resizer::MOVER_FROM_SOURCE | resizer::MOVER_REPAIR_BOOT, &options, source,
                                       result, nullptr),
              nullptr);
  }
  const std::string after = read_bytes(image, 2048 * 512, 512);
  EXPECT_EQ(le16(after, 26), 128u);
  EXPECT_EQ(le16(after, 24), 40u);
  EXPECT_EQ(le32(after, 28), 2048u - 48u);
  EXPECT_EQ(after.substr(0, 24), before.substr(0, 24));
  EXPECT_EQ(after.substr(32), before.substr(32));
}

}  // namespace
