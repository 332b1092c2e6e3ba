// stddisk::transfer over real drives of the disk-access layer: image files
// made and checked with dd.
#include "engine/local/disk_w.h"
#include "engine/model/callbacks.h"
#include "engine/model/computer.h"
#include "engine/support/image_files.h"
#include "engine/support/tool_run.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Fills the buffer with bytes from a seeded generator, so the same size and seed always produce
// the same data. That lets a test rebuild exactly what it wrote.
std::string pattern(size_t bytes, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(bytes, '\0');
  for (char& c : s) c = char(gen());
  return s;
}

// Installs an I/O error callback for one test and restores the old one.
class callback_guard {
 public:
  // Keeps the callback that set_io_error_callback hands back and puts it back in the destructor,
  // so the old callback returns even when an assertion ends the test early.
  explicit callback_guard(io_error_callback_fn fn) : old_(set_io_error_callback(fn)) {}
  ~callback_guard() { set_io_error_callback(old_); }

 private:
  io_error_callback_fn old_;
};

// ------------------------------------------------------------ against dd

class transfer_vs_dd : public testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    image = dir.file("disk.img");
    // 2 << 20 is 2 MiB: 4096 sectors of 512 bytes, or 512 sectors of 4096 bytes.
    make_image(image, 2 << 20);
  }
  uint32_t ss() const { return GetParam(); }
  // The query part of the entry sets the drive's sector size, which the test checks after opening.
  std::string entry() const { return image + "?sector=" + std::to_string(ss()); }
  tool_temp_dir dir;
  std::string image;
};

TEST_P(transfer_vs_dd, ReadsMatchDd) {
  local_drives drives(entry());
  ASSERT_EQ(drives.count(), 1u);
  // Drives are numbered from 1.
  disk_w* d = drives.disk(1);
  ASSERT_EQ(d->sector_size, ss());
  const uint32_t sectors = (2u << 20) / ss();
  ASSERT_EQ(d->last_sector, sectors - 1);
  struct range {
    uint32_t first, count;
  };
  // Covers the first sector, a short run after it, the last sector, a run across the middle and
  // the whole disk.
  for (const range r : {range{0, 1}, range{1, 7}, range{sectors - 1, 1}, range{sectors / 2, 129}, range{0, sectors}}) {
    // Filled with 0x5A first, so any sector left unread shows up as a mismatch against dd.
    std::string got(size_t(r.count) * ss(), '\x5A');
    uint32_t done = 0;
    ASSERT_TRUE(d->transfer(IO_READ, r.first, got.data(), r.count, &done)) << r.first;
    EXPECT_EQ(done, r.count);
    EXPECT_EQ(got, dd_read(image, ss(), r.first, r.count)) << r.first << "+" << r.count;
  }
}

TEST_P(transfer_vs_dd, WritesAreWhatDdReadsBack) {
  // The whole image before the writes, used at the end to check that only the written sectors
  // changed.
  const std::string before = dd_read(image, ss(), 0, (2u << 20) / ss());
  {
    local_drives drives(entry());
    disk_w* d = drives.disk(1);
    const std::string data = pattern(size_t(5) * ss(), 7);
    uint32_t done = 0;
    ASSERT_TRUE(d->transfer(IO_WRITE, 3, const_cast<char*>(data.data()), 5, &done));
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(dd_read(image, ss(), 3, 5), data);
    // And dd's own write is what we read.
    const std::string theirs = pattern(ss(), 8);
    dd_write(image, ss(), 20, theirs);
    std::string ours(ss(), '\0');
    ASSERT_TRUE(d->transfer(IO_READ, 20, ours.data(), 1, nullptr));
    EXPECT_EQ(ours, theirs);
  }
  std::string expected = before;
  // The same seeds regenerate the data written through transfer and through dd.
  expected.replace(size_t(3) * ss(), size_t(5) * ss(), pattern(size_t(5) * ss(), 7));
  expected.replace(size_t(20) * ss(), ss(), pattern(ss(), 8));
  EXPECT_EQ(dd_read(image, ss(), 0, (2u << 20) / ss()), expected);
}

TEST_P(transfer_vs_dd, ReadingPastTheEndFailsAndAborts) {
  // With no callback, the first error aborts without asking anyone.
  callback_guard guard(nullptr);
  local_drives drives(entry());
  disk_w* d = drives.disk(1);
  const uint32_t last = d->last_sector;
  std::string buf(size_t(2) * ss(), '\x11');
  uint32_t done = 99;
  // Two sectors starting at the last one: the last sector can be read, and the next lies past the
  // end.
  EXPECT_FALSE(d->transfer(IO_READ, last, buf.data(), 2, &done));
  // The sector before the end was read, the one past it aborted.
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(buf.substr(0, ss()), dd_read(image, ss(), last, 1));
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, transfer_vs_dd, testing::Values(512u, 4096u),
                         [](const testing::TestParamInfo<uint32_t>& i) { return "Bytes" + std::to_string(i.param); });

// ------------------------------------------------------------ I/O decisions

// What the error callback answers: `answers` in turn for each prompt of one
// sector (the last one repeats), or no callback at all.
struct decision_script {
  // Indexed by same_sector_prompts, capped at the last entry, so the last answer repeats.
  std::vector<int> answers;
  struct prompt {
    uint32_t disk_id;
    int operation;
    uint32_t sector;
    bool operator==(const prompt&) const = default;
  };
  std::vector<prompt> prompts;
  // The number of earlier prompts in a row about the current sector, 0 on the first prompt about
  // it.
  uint32_t same_sector_prompts = 0;
};
decision_script script;

// Records each prompt and picks an answer by how often the same sector was just asked about. With
// {RETRY, RETRY, IGNORE}, the prompts for sector 5 get retry, retry, ignore, and a fourth prompt
// would get ignore again. A prompt about a different sector starts over at the first answer.
int scripted_answer(uint32_t disk_id, int operation, uint32_t sector) {
  if (!script.prompts.empty() && script.prompts.back().sector == sector)
    ++script.same_sector_prompts;
  else
    script.same_sector_prompts = 0;
  script.prompts.push_back({disk_id, operation, sector});
  const size_t i = std::min<size_t>(script.same_sector_prompts, script.answers.size() - 1);
  return script.answers[i];
}

struct decision_case {
  const char* name;
  std::vector<int> answers;  // empty: no callback installed
  bool result;
  uint32_t done;
  // The sectors asked about, in order, for the forward read.
  std::vector<uint32_t> prompted_sectors;
  bool ignore_all_after;
  // Writing sectors 0..13 from the end: the sectors passed from the end and
  // the sectors asked about.
  uint32_t done_from_end;
  std::vector<uint32_t> prompted_from_end;
};
void PrintTo(const decision_case& c, std::ostream* os) { *os << c.name; }

class io_decisions : public testing::TestWithParam<decision_case> {
 protected:
  void SetUp() override {
    image = dir.file("bad.img");
    make_image(image, 64 * 512);
    // The script is shared and global, so it is reset for each case, and prompts from earlier
    // tests do not count.
    script = decision_script{};
    script.answers = GetParam().answers;
  }
  tool_temp_dir dir;
  std::string image;
};

// Sectors 5, 9 and 10 cannot be read or written.
constexpr const char* bad_sectors = "?bad=5,9-10";

TEST_P(io_decisions, ReadOverUnreadableSectors) {
  const decision_case& c = GetParam();
  callback_guard guard(c.answers.empty() ? nullptr : scripted_answer);
  local_drives drives(image + bad_sectors);
  disk_w* d = drives.disk(1);
  // 0xEE fill, so a skipped sector must have been zeroed rather than left untouched.
  std::string buf(16 * 512, '\xEE');
  // 12345 shows that done is always overwritten.
  uint32_t done = 12345;
  EXPECT_EQ(d->transfer(IO_READ, 0, buf.data(), 16, &done), c.result);
  EXPECT_EQ(done, c.done);
  std::vector<uint32_t> sectors;
  for (const auto& p : script.prompts) {
    sectors.push_back(p.sector);
    EXPECT_EQ(p.disk_id, d->id);
    EXPECT_EQ(p.operation, IO_READ);
  }
  EXPECT_EQ(sectors, c.prompted_sectors);
  EXPECT_EQ(d->ignore_all != 0, c.ignore_all_after);

  // Every sector passed holds what dd reads, or zeros when it was skipped.
  const std::string disk = dd_read(image, 512, 0, 16);
  // Only sectors below done are checked. After an abort at sector 5, done is 5, so sectors 0..4
  // are checked.
  for (uint32_t s = 0; s < done; ++s) {
    const bool unreadable = s == 5 || s == 9 || s == 10;
    const std::string want = unreadable ? std::string(512, '\0') : disk.substr(s * 512, 512);
    EXPECT_EQ(buf.substr(s * 512, 512), want) << "sector " << s;
  }
}

// Written: the sectors passed, [first, end), except the failing ones, hold
// the data written from sector 0; the rest is as before.
void expect_written(const std::string& image, const std::string& before, const std::string& data, uint32_t first,
                    uint32_t end) {
  const std::string after = dd_read(image, 512, 0, 64);
  for (uint32_t s = 0; s < 64; ++s) {
    const bool unwritable = s == 5 || s == 9 || s == 10;
    const bool passed = s >= first && s < end;
    const std::string want = passed && !unwritable ? data.substr(s * 512, 512) : before.substr(s * 512, 512);
    EXPECT_EQ(after.substr(s * 512, 512), want) << "sector " << s;
  }
}

TEST_P(io_decisions, WriteOverUnwritableSectors) {
  const decision_case& c = GetParam();
  callback_guard guard(c.answers.empty() ? nullptr : scripted_answer);
  const std::string before = dd_read(image, 512, 0, 64);
  const std::string data = pattern(16 * 512, 3);
  {
    local_drives drives(image + bad_sectors);
    disk_w* d = drives.disk(1);
    uint32_t done = 12345;
    EXPECT_EQ(d->transfer(IO_WRITE, 0, const_cast<char*>(data.data()), 16, &done), c.result);
    EXPECT_EQ(done, c.done);
    for (const auto& p : script.prompts) EXPECT_EQ(p.operation, IO_WRITE);
    // For writes only the number of prompts is compared, not the sectors asked about.
    EXPECT_EQ(script.prompts.size(), c.prompted_sectors.size());
    // The written flag is set even when the transfer aborts.
    EXPECT_EQ(d->written, 1);
  }
  // Forward, the passed range is [0, min(done, 16)). In the Abort case done is 5, so sectors 0..4
  // hold the new data and 5..63 are as before.
  expect_written(image, before, data, 0, std::min<uint32_t>(c.done, 16));
}

// A copy that runs from the end (its target above its source) writes from
// the end: the same decisions, asked from the last failing sector down, and
// what an abort leaves is the range's end, every sector below the failing
// one as it was.
TEST_P(io_decisions, WriteFromTheEndOverUnwritableSectors) {
  const decision_case& c = GetParam();
  callback_guard guard(c.answers.empty() ? nullptr : scripted_answer);
  const std::string before = dd_read(image, 512, 0, 64);
  // 14 sectors, 0..13, contain all of 5, 9 and 10. From the end, 10 is met first. On abort, 13, 12
  // and 11 have passed, giving done 3 and one prompt, for 10.
  const std::string data = pattern(14 * 512, 4);
  {
    local_drives drives(image + bad_sectors);
    disk_w* d = drives.disk(1);
    uint32_t done = 12345;
    EXPECT_EQ(d->transfer_from_end(IO_WRITE, 0, const_cast<char*>(data.data()), 14, &done), c.result);
    EXPECT_EQ(done, c.done_from_end);
    std::vector<uint32_t> sectors;
    for (const auto& p : script.prompts) {
      sectors.push_back(p.sector);
      EXPECT_EQ(p.operation, IO_WRITE);
    }
    EXPECT_EQ(sectors, c.prompted_from_end);
    EXPECT_EQ(d->ignore_all != 0, c.ignore_all_after);
  }
  // From the end, the passed range is [14 - done_from_end, 14). For Abort that is 11..13.
  expect_written(image, before, data, 14 - c.done_from_end, 14);
}

// Ignore asks once about each of 5, 9 and 10 and passes all sectors. IgnoreAll asks at the first
// failure only, then skips the rest silently and leaves ignore_all set. RetryTwiceThenIgnore asks
// three times per bad sector. Each aborting case stops at 5 forward and at 10 from the end.
INSTANTIATE_TEST_SUITE_P(
    Answers, io_decisions,
    testing::Values(decision_case{"Abort", {IO_DECISION_ABORT}, false, 5, {5}, false, 3, {10}},
                    decision_case{"Ignore", {IO_DECISION_IGNORE}, true, 16, {5, 9, 10}, false, 14, {10, 9, 5}},
                    decision_case{"IgnoreAll", {IO_DECISION_IGNORE_ALL}, true, 16, {5}, true, 14, {10}},
                    decision_case{"RetryTwiceThenIgnore",
                                  {IO_DECISION_RETRY, IO_DECISION_RETRY, IO_DECISION_IGNORE},
                                  true,
                                  16,
                                  {5, 5, 5, 9, 9, 9, 10, 10, 10},
                                  false,
                                  14,
                                  {10, 10, 10, 9, 9, 9, 5, 5, 5}},
                    decision_case{
                        "RetryThenAbort", {IO_DECISION_RETRY, IO_DECISION_ABORT}, false, 5, {5, 5}, false, 3, {10, 10}},
                    // Answers the engine does not define count as abort, never as done.
                    decision_case{"UnknownZero", {0}, false, 5, {5}, false, 3, {10}},
                    decision_case{"UnknownVerifyCode", {IO_VERIFY}, false, 5, {5}, false, 3, {10}},
                    decision_case{"UnknownLarge", {99}, false, 5, {5}, false, 3, {10}},
                    decision_case{"UnknownNegative", {-1}, false, 5, {5}, false, 3, {10}},
                    decision_case{"NoCallback", {}, false, 5, {}, false, 3, {}}),
    [](const testing::TestParamInfo<decision_case>& i) { return std::string(i.param.name); });

// ignore_all, once set, holds across later transfers. The first read of 0..7 meets sector 5 only,
// so there is one prompt. The read of all 64 sectors and the write over 8..11 then pass sectors 9,
// 10 and 40 without a prompt, even though the answer is now abort.
TEST(io_decisions_ignore_all, PersistsAcrossLaterTransfers) {
  tool_temp_dir dir;
  const std::string image = dir.file("bad.img");
  make_image(image, 64 * 512);
  script = decision_script{};
  script.answers = {IO_DECISION_IGNORE_ALL};
  callback_guard guard(scripted_answer);
  local_drives drives(image + "?bad=5,9-10,40");
  disk_w* d = drives.disk(1);
  std::string buf(64 * 512, '\0');
  ASSERT_TRUE(d->transfer(IO_READ, 0, buf.data(), 8, nullptr));
  ASSERT_EQ(script.prompts.size(), 1u);
  // From now on nobody is asked, whatever the callback would answer.
  script.answers = {IO_DECISION_ABORT};
  uint32_t done = 0;
  EXPECT_TRUE(d->transfer(IO_READ, 0, buf.data(), 64, &done));
  EXPECT_EQ(done, 64u);
  EXPECT_EQ(buf.substr(40 * 512, 512), std::string(512, '\0'));
  EXPECT_TRUE(d->transfer(IO_WRITE, 8, buf.data(), 4, &done));
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(script.prompts.size(), 1u);
  EXPECT_EQ(d->ignore_all, 1);
}

TEST(io_decisions_ignore_all, BelongsToOneDisk) {
  tool_temp_dir dir;
  const std::string image = dir.file("bad.img");
  make_image(image, 64 * 512);
  script = decision_script{};
  script.answers = {IO_DECISION_IGNORE_ALL};
  callback_guard guard(scripted_answer);
  // Two drives from the same image, separated by ':', each with sector 5 bad. The second drive is
  // asked on its own and aborts, so the first drive's ignore_all does not carry over to it.
  local_drives drives(image + "?bad=5:" + image + "?bad=5");
  std::string buf(8 * 512, '\0');
  ASSERT_TRUE(drives.disk(1)->transfer(IO_READ, 0, buf.data(), 8, nullptr));
  script.answers = {IO_DECISION_ABORT};
  EXPECT_FALSE(drives.disk(2)->transfer(IO_READ, 0, buf.data(), 8, nullptr));
  ASSERT_EQ(script.prompts.size(), 2u);
  EXPECT_EQ(script.prompts[1].disk_id, drives.disk(2)->id);
}

// ------------------------------------------------------------ read-only drives

TEST(transfer_read_only, WritesFailAndLeaveTheImageAlone) {
  tool_temp_dir dir;
  const std::string image = dir.file("ro.img");
  make_image(image, 64 * 512);
  const std::string before = dd_read(image, 512, 0, 64);
  callback_guard guard(nullptr);
  // Opened read-only: exclusive is 0, a write fails with done 0 and the image unchanged, and reads
  // still work.
  local_drives drives(image + "?ro");
  disk_w* d = drives.disk(1);
  EXPECT_EQ(d->exclusive, 0);
  const std::string data = pattern(4 * 512, 1);
  uint32_t done = 9;
  EXPECT_FALSE(d->transfer(IO_WRITE, 0, const_cast<char*>(data.data()), 4, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(dd_read(image, 512, 0, 64), before);
  std::string buf(512, '\0');
  EXPECT_TRUE(d->transfer(IO_READ, 0, buf.data(), 1, nullptr));
  EXPECT_EQ(buf, before.substr(0, 512));
}

// ------------------------------------------------------------ relocated MBR

class relocated_mbr : public testing::Test {
 protected:
  void SetUp() override {
    image = dir.file("reloc.img");
    make_image(image, 64 * 512);
  }
  tool_temp_dir dir;
  std::string image;
};

TEST_F(relocated_mbr, ReadOfSectorsZeroToTwoGivesOneOneTwo) {
  local_drives drives(image);
  disk_w* d = drives.disk(1);
  d->set_mbr_relocated(true);
  std::string buf(3 * 512, '\0');
  uint32_t done = 0;
  ASSERT_TRUE(d->transfer(IO_READ, 0, buf.data(), 3, &done));
  EXPECT_EQ(done, 3u);
  // Sector 0 is read from image sector 1, then 1 and 2 follow as usual, giving image sectors 1, 1,
  // 2.
  EXPECT_EQ(buf, dd_read(image, 512, 1, 1) + dd_read(image, 512, 1, 2));
  EXPECT_TRUE(d->mbr_relocated());
  // Reads that do not start at 0 are plain.
  ASSERT_TRUE(d->transfer(IO_READ, 1, buf.data(), 3, nullptr));
  EXPECT_EQ(buf, dd_read(image, 512, 1, 3));
}

TEST_F(relocated_mbr, WriteFromZeroKeepsTheFirstBufferSector) {
  const std::string before = dd_read(image, 512, 0, 64);
  const std::string data = pattern(3 * 512, 11);
  {
    local_drives drives(image);
    disk_w* d = drives.disk(1);
    d->set_mbr_relocated(true);
    uint32_t done = 0;
    ASSERT_TRUE(d->transfer(IO_WRITE, 0, const_cast<char*>(data.data()), 3, &done));
    EXPECT_EQ(done, 3u);
    EXPECT_TRUE(d->mbr_relocated());
  }
  // Sector 0 is never touched; the MBR the caller wrote is in sector 1, and a
  // read of 0..2 gives back the first and the last buffer sector.
  EXPECT_EQ(dd_read(image, 512, 0, 1), before.substr(0, 512));
  EXPECT_EQ(dd_read(image, 512, 1, 1), data.substr(0, 512));
  EXPECT_EQ(dd_read(image, 512, 2, 1), data.substr(1024, 512));
  // Everything from sector 3 on is untouched by the write.
  EXPECT_EQ(dd_read(image, 512, 3, 61), before.substr(3 * 512));
}

TEST_F(relocated_mbr, SingleSectorAtZeroGoesToSectorOne) {
  const std::string before = dd_read(image, 512, 0, 2);
  local_drives drives(image);
  disk_w* d = drives.disk(1);
  d->set_mbr_relocated(true);
  const std::string data = pattern(512, 5);
  ASSERT_TRUE(d->transfer(IO_WRITE, 0, const_cast<char*>(data.data()), 1, nullptr));
  // Image sector 0 keeps its old contents, and sector 1 now holds the data.
  EXPECT_EQ(dd_read(image, 512, 0, 2), before.substr(0, 512) + data);
  std::string back(512, '\0');
  ASSERT_TRUE(d->transfer(IO_READ, 0, back.data(), 1, nullptr));
  EXPECT_EQ(back, data);
}

// From the end the rest goes first and the MBR last, so that a failure in
// the rest leaves the MBR (the buffer's first sector) unwritten.
TEST_F(relocated_mbr, WriteFromTheEndKeepsItsOrder) {
  callback_guard guard(nullptr);
  // Two passes over the same image file: a healthy one, then one where sector 2 fails. With no
  // callback, that failure aborts. before is read again at the start of each pass.
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    const std::string before = dd_read(image, 512, 0, 64);
    const std::string data = pattern(3 * 512, failing ? 13 : 12);
    {
      local_drives drives(failing ? image + "?bad=2" : image);
      disk_w* d = drives.disk(1);
      d->set_mbr_relocated(true);
      uint32_t done = 99;
      EXPECT_EQ(d->transfer_from_end(IO_WRITE, 0, const_cast<char*>(data.data()), 3, &done), !failing);
      EXPECT_EQ(done, failing ? 0u : 3u);
      EXPECT_TRUE(d->mbr_relocated());
    }
    const std::string after = dd_read(image, 512, 0, 64);
    EXPECT_EQ(after.substr(0, 512), before.substr(0, 512));
    // On failure, sector 1 also keeps its old contents, because the MBR part would only be written
    // after the rest and is never reached.
    EXPECT_EQ(after.substr(512, 1024), failing ? before.substr(512, 1024) : data.substr(0, 512) + data.substr(1024));
    EXPECT_EQ(after.substr(3 * 512), before.substr(3 * 512));
  }
}

TEST_F(relocated_mbr, FailureOfEitherPartFailsTheTransfer) {
  callback_guard guard(nullptr);
  local_drives drives(image + "?bad=2");
  disk_w* d = drives.disk(1);
  d->set_mbr_relocated(true);
  std::string buf(3 * 512, '\0');
  uint32_t done = 0;
  EXPECT_FALSE(d->transfer(IO_READ, 0, buf.data(), 3, &done));
  // Sector 1 into the first buffer sector, then sector 1 again before 2 fails.
  EXPECT_EQ(done, 2u);
  // The relocation stays on after a failed transfer.
  EXPECT_TRUE(d->mbr_relocated());
}

}  // namespace
