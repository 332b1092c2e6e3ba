/*
 * Checks how the engine sizes its memory budget: nine tenths of the smaller of available physical
 * memory and remaining address space, rounded down to a multiple of 4096 and kept between a 4 MiB
 * floor and a 256 MiB cap. memory_budget_for applies that rule to a memory_status.
 * read_memory_status builds a status from a meminfo file, a process status file and an
 * address-space limit. memory_budget takes its status from a replaceable source. The last test
 * lowers the real address-space limit in a forked child so that no other test runs under it.
 */
#include "engine/resizer/memory_budget.h"

#include "engine/support/tool_run.h"

#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using resizer::memory_budget;
using resizer::memory_budget_cap;
using resizer::memory_budget_floor;
using resizer::memory_budget_for;
using resizer::memory_status;
using resizer::read_memory_status;
using resizer::unlimited_address_space;

constexpr uint64_t KiB = 1024;
constexpr uint64_t MiB = 1024 * KiB;
constexpr uint64_t GiB = 1024 * MiB;

// Traced through the rule: 10 MiB + 12345 is 10498105 bytes, nine tenths is 9448294, and down to
// 2306 pages of 4096 that gives 9445376. 4660338 gives exactly the 4 MiB floor. 298257067 gives
// 268431360, one page under the 268435456 cap.
TEST(MemoryBudget, NineTenthsOfTheSmallerAmountWithinFloorAndCap) {
  struct c {
    const char* name;
    uint64_t physical, virtual_;
    uint32_t budget;
  };
  const std::vector<c> cases = {
      {"3 MiB available", 3 * MiB, 3 * MiB, 4 * MiB},
      {"nothing available", 0, unlimited_address_space, 4 * MiB},
      {"100 MiB physical, 50 MiB virtual", 100 * MiB, 50 * MiB, 47185920},  // 45 MiB
      {"50 MiB physical, 100 MiB virtual", 50 * MiB, 100 * MiB, 47185920},
      {"rounded down to 4096", 10 * MiB + 12345, unlimited_address_space, 9437184 + 8192},
      {"exactly the floor", 4660338, unlimited_address_space, 4194304},
      {"just under the cap", 298257067, unlimited_address_space, 268431360},
      {"exactly the cap", 298261618, unlimited_address_space, memory_budget_cap},
      {"16 GiB free", 16 * GiB, unlimited_address_space, memory_budget_cap},
      // Nine tenths is 4 GiB + 4096 here: a 32-bit budget would wrap to 4096.
      {"wraps in 32 bits", 4772190436, unlimited_address_space, memory_budget_cap},
      {"everything", UINT64_MAX, UINT64_MAX, memory_budget_cap},
  };
  for (const c& k : cases) {
    EXPECT_EQ(memory_budget_for({k.physical, k.virtual_}), k.budget) << k.name;
  }
  EXPECT_EQ(memory_budget_cap, 256 * MiB);
  EXPECT_EQ(memory_budget_floor, 4 * MiB);
}

// Status source for the next test: 100 MiB physical and 50 MiB virtual, so its budget is nine
// tenths of 50 MiB, 47185920.
memory_status fake_status() { return {100 * MiB, 50 * MiB}; }

TEST(MemoryBudget, TakesItsStatusFromTheInstalledSource) {
  const resizer::memory_status_source previous = resizer::set_memory_status_source(fake_status);
  EXPECT_EQ(memory_budget(), 47185920u);
  // Setting a source returns the one it replaces, so this line restores the real source and also
  // checks that the fake was the one installed.
  EXPECT_EQ(resizer::set_memory_status_source(previous), fake_status);
  const uint32_t real = memory_budget();
  EXPECT_GE(real, memory_budget_floor);
  EXPECT_LE(real, memory_budget_cap);
}

class MemoryStatusFiles : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_.file(name);
    std::ofstream(path) << text;
    return path;
  }
  tool_temp_dir dir_;
};

TEST_F(MemoryStatusFiles, AvailableMemoryComesFromMemAvailable) {
  const std::string meminfo = write("meminfo",
                                    "MemTotal:       16318712 kB\n"
                                    "MemFree:          812345 kB\n"
                                    "MemAvailable:    9876543 kB\n"
                                    "Buffers:          123456 kB\n"
                                    "Cached:          7000000 kB\n");
  const memory_status s = read_memory_status(meminfo, dir_.file("none"), unlimited_address_space);
  // When MemAvailable is present it is used, its kB value times 1024, and MemFree, Buffers and
  // Cached are ignored.
  EXPECT_EQ(s.available_physical, 9876543 * KiB);
  EXPECT_EQ(s.available_virtual, unlimited_address_space);
}

TEST_F(MemoryStatusFiles, WithoutMemAvailableFreeBuffersAndCacheCount) {
  const std::string meminfo = write("meminfo",
                                    "MemTotal:        1000000 kB\n"
                                    "MemFree:          100000 kB\n"
                                    "Buffers:           20000 kB\n"
                                    "Cached:             3000 kB\n"
                                    "SwapCached:        99999 kB\n");
  const memory_status s = read_memory_status(meminfo, dir_.file("none"), unlimited_address_space);
  // 100000 + 20000 + 3000 = 123000 kB; SwapCached is not counted.
  EXPECT_EQ(s.available_physical, 123000 * KiB);
}

TEST_F(MemoryStatusFiles, AnAddressSpaceLimitLeavesWhatIsNotMappedYet) {
  const std::string meminfo = write("meminfo", "MemAvailable:   8000000 kB\n");
  const std::string status = write("status",
                                   "Name:\tqv\n"
                                   "VmPeak:\t  300000 kB\n"
                                   "VmSize:\t  200000 kB\n"
                                   "VmRSS:\t   10000 kB\n");
  struct c {
    uint64_t limit;
    uint64_t available_virtual;
  };
  // The limit minus VmSize, not VmPeak: 250000 − 200000 leaves 50000 KiB, and a limit at or below
  // VmSize gives 0, never a wrapped value. 50000 KiB is 51200000 bytes, whose nine tenths,
  // 46080000, is already a multiple of 4096.
  const std::vector<c> cases = {
      {250000 * KiB, 50000 * KiB}, {200000 * KiB, 0}, {100000 * KiB, 0},  // already over the limit
  };
  for (const c& k : cases) {
    EXPECT_EQ(read_memory_status(meminfo, status, k.limit).available_virtual, k.available_virtual) << k.limit;
  }
  // 50000 KiB of address space left caps the budget below the physical memory.
  EXPECT_EQ(memory_budget_for(read_memory_status(meminfo, status, 250000 * KiB)), 46080000u);
}

TEST_F(MemoryStatusFiles, UnreadableMeminfoGivesTheFloor) {
  const memory_status s = read_memory_status(dir_.file("missing"), dir_.file("missing"), unlimited_address_space);
  EXPECT_EQ(s.available_physical, 0u);
  // Nothing readable gives 0 physical memory, which the floor lifts to 4 MiB.
  EXPECT_EQ(memory_budget_for(s), memory_budget_floor);
}

TEST(MemoryBudget, ThisProcessesAddressSpaceLimitIsHonoured) {
  // In a child, so that the lowered limit touches no other test.
  const pid_t child = fork();
  // The child reports by exit code: 0 pass, 1 fail, 3 skip, and 4 when setrlimit is refused.
  ASSERT_GE(child, 0);
  if (child == 0) {
    const memory_status before = resizer::system_memory_status();
    if (before.available_virtual != unlimited_address_space && before.available_virtual < 64 * MiB) {
      _exit(3);  // already limited below what the check needs
    }
    // Leave about 20 MiB above what is mapped now.
    std::ifstream status("/proc/self/status");
    std::string line;
    uint64_t vm_kb = 0;
    while (std::getline(status, line)) {
      // rfind at position 0 is a prefix test; substr(7) drops "VmSize:", and stoull skips the
      // blanks and stops at " kB".
      if (line.rfind("VmSize:", 0) == 0) vm_kb = std::stoull(line.substr(7));
    }
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = vm_kb * KiB + 20 * MiB;
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
    const memory_status after = resizer::system_memory_status();
    // The 10 MiB lower bound leaves room for memory mapped between reading VmSize and measuring
    // again; the 18 MiB budget bound is nine tenths of 20 MiB.
    const bool within = after.available_virtual <= 20 * MiB && after.available_virtual >= 10 * MiB;
    const uint32_t budget = memory_budget();
    // _exit ends the child without running atexit handlers or flushing stdio.
    _exit(within && budget <= 18 * MiB ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "the address space is limited already";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
