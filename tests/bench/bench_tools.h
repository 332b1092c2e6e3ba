// What the speed benchmarks share: a scratch folder, images made with dd,
// a warm page cache, dd timed as the yardstick, and a report that keeps each
// run's throughput and time so that a benchmark can print how two runs
// compare at the end.
// Header-only: every tests/bench/*.cpp is a program of its own.
#pragma once

#include "engine/local/disk_w.h"
#include "engine/local/frimlok.h"
#include "engine/model/computer.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <spawn.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace bench {

inline constexpr uint64_t mib = 1 << 20;

// Runs a program with its output thrown away; true when it exits with 0.
inline bool run_quietly(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A fresh folder under /tmp, removed with everything in it when the object
// goes; path() is empty when it could not be made.
class scratch_folder {
 public:
  scratch_folder() {
    char name[] = "/tmp/qv-bench-XXXXXX";
    if (::mkdtemp(name))
      path_ = name;
    else
      std::perror("mkdtemp");
  }
  ~scratch_folder() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// An image of whole MiB copied from a device such as /dev/urandom or
// /dev/zero.
inline bool make_image(const std::string& path, uint64_t mebibytes, const std::string& from) {
  return run_quietly({"dd", "if=" + from, "of=" + path, "bs=1M", "count=" + std::to_string(mebibytes)});
}

// Reads the whole file once, so that every contender starts from the cache.
inline void warm_cache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  std::vector<char> buf(mib);
  while (::read(fd, buf.data(), buf.size()) > 0) {
  }
  ::close(fd);
}

// The benchmark body of dd with these operands, each run moving bytes.
inline void time_dd(benchmark::State& state, const std::vector<std::string>& operands, uint64_t bytes) {
  std::vector<std::string> argv{"dd"};
  argv.insert(argv.end(), operands.begin(), operands.end());
  for (auto _ : state) {
    if (!run_quietly(argv)) {
      state.SkipWithError("dd failed");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The drives of a FRIMLOK_DISKS list as the disks of a computer of their
// own, from disk 1; the layer stops when the object goes.
class image_drives {
 public:
  explicit image_drives(const std::string& disks) {
    ::setenv("FRIMLOK_DISKS", disks.c_str(), 1);
    fk_lib_info info;
    uint32_t count = 0;
    if (fkInitLib(&info) != FK_OK || fkGetDrives(&count) != FK_OK) return;
    for (uint32_t index = 1; index <= count; ++index) {
      fk_handle handle = nullptr;
      if (fkOpenDrive(index, &handle) != FK_OK) return;
      disks_.push_back(new disk_w(&computer, handle, index, true, false));
      computer.append_disk(disks_.back());
    }
  }
  ~image_drives() {
    computer.destroy_all_disks();
    fkDoneLib();
  }
  image_drives(const image_drives&) = delete;
  image_drives& operator=(const image_drives&) = delete;

  // The n-th drive counted from 1 when it is usable, else null.
  disk_w* disk(uint32_t n) const {
    disk_w* d = n >= 1 && n <= disks_.size() ? disks_[n - 1] : nullptr;
    return d && d->constructed() ? d : nullptr;
  }

  da_computer computer;

 private:
  std::vector<disk_w*> disks_;
};

// Shows the runs as usual and keeps each one's throughput, its time per
// iteration and its counters: with repetitions, those of the median of the
// repetitions. The other aggregates (the mean, the standard deviation, the
// coefficient of variation) are no run of their own: a deviation taken for
// a throughput would make a ratio of nothing.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string& name = r.run_name.function_name;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      // A repetition stands for the benchmark only until the median comes.
      if (!median && medians.count(name)) continue;
      if (median) medians.insert(name);
      const auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) rates[name] = it->second;
      times[name] = r.GetAdjustedRealTime();
      for (const auto& c : r.counters) counters[name][c.first] = c.second;
    }
  }

  // "what / dd throughput: ratio (ours MiB/s vs dd's MiB/s)" and the note,
  // when both benchmarks ran.
  void print_ratio(const std::string& ours, const std::string& dd, const std::string& what,
                   const std::string& note = "") const {
    const auto a = rates.find(ours);
    const auto b = rates.find(dd);
    if (a == rates.end() || b == rates.end() || b->second <= 0) return;
    std::printf("%s / dd throughput: %.3f (%.0f MiB/s vs %.0f MiB/s)%s\n", what.c_str(), a->second / b->second,
                a->second / mib, b->second / mib, note.c_str());
  }

  // "what: ratio (one's MiB/s vs the other's MiB/s)" when both ran: the
  // throughputs of two contenders other than dd.
  void print_rate_ratio(const std::string& one, const std::string& other, const std::string& what) const {
    const auto a = rates.find(one);
    const auto b = rates.find(other);
    if (a == rates.end() || b == rates.end() || b->second <= 0) return;
    std::printf("%s: %.3f (%.0f MiB/s vs %.0f MiB/s)\n", what.c_str(), a->second / b->second, a->second / mib,
                b->second / mib);
  }

  // "what: ratio (the one's time vs the other's)" when both ran.
  void print_time_ratio(const std::string& one, const std::string& other, const std::string& what) const {
    const auto a = times.find(one);
    const auto b = times.find(other);
    if (a == times.end() || b == times.end() || b->second <= 0) return;
    std::printf("%s: %.3f (%.0f vs %.0f per iteration)\n", what.c_str(), a->second / b->second, a->second, b->second);
  }
  // A counter of a run, 0 when there is none.
  double counter(const std::string& run, const std::string& name) const {
    const auto r = counters.find(run);
    if (r == counters.end()) return 0;
    const auto c = r->second.find(name);
    return c == r->second.end() ? 0 : c->second;
  }

  std::map<std::string, double> rates;
  std::map<std::string, double> times;  // real time per iteration, in the run's unit
  std::map<std::string, std::map<std::string, double>> counters;

 private:
  std::set<std::string> medians;  // the benchmarks whose median was kept
};

// Runs the benchmarks the command line selects through the reporter.
inline void run_benchmarks(int& argc, char** argv, ratio_reporter& reporter) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

}  // namespace bench
