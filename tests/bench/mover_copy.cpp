// Copy speed of the data mover between two image drives against dd on the
// same data: a 1 GiB partition of random bytes copied into another image.
// Both run from a warm page cache and write over existing files. Prints the
// data mover's throughput over dd's at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/local/disk_w.h"
#include "engine/local/frimlok.h"
#include "engine/model/computer.h"
#include "engine/resizer/data_mover.h"
#include "engine/resizer/error.h"

extern char** environ;

namespace {

constexpr uint64_t mib = 1 << 20;
constexpr uint64_t partition_bytes = 1024 * mib;
constexpr uint64_t image_bytes = partition_bytes + 2 * mib;
constexpr uint32_t partition_first = 2048;  // 1 MiB into the image
constexpr uint32_t partition_sectors = uint32_t(partition_bytes / 512);

std::string source_image, mover_target, dd_target;

bool run(const std::vector<std::string>& argv) {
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

void warm_cache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buf(mib);
  while (::read(fd, buf.data(), buf.size()) > 0) {
  }
  ::close(fd);
}

// The two images as the engine's drives 1 and 2.
struct engine_drives {
  engine_drives() {
    ::setenv("FRIMLOK_DISKS", (source_image + "?ro:" + mover_target).c_str(), 1);
    fk_lib_info info;
    fkInitLib(&info);
    for (uint32_t index = 1; index <= 2; ++index) {
      fk_handle handle = nullptr;
      fkOpenDrive(index, &handle);
      auto* d = new disk_w(&computer, handle, index, true, false);
      computer.append_disk(d);
    }
  }
  ~engine_drives() {
    computer.destroy_all_disks();
    fkDoneLib();
  }
  stddisk* disk(uint32_t n) { return computer.disk_at(n); }
  da_computer computer;
};

void BM_data_mover_copy(benchmark::State& state) {
  engine_drives drives;
  if (drives.computer.disk_count() != 2) {
    state.SkipWithError("the images are no usable drives");
    return;
  }
  warm_cache(source_image);
  warm_cache(mover_target);
  for (auto _ : state) {
    partition_info source;
    source.device = drives.disk(1);
    source.sector_size = 512;
    source.first_sector = partition_first;
    source.sector_count = partition_sectors;
    partition_info result = source;
    result.device = drives.disk(2);
    uint8_t partly = 0;
    const char* error = resizer::copy_partition(nullptr, source, result, &partly);
    if (error) {
      state.SkipWithError(resizer::error_message_of(error));
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(partition_bytes));
}

void BM_dd(benchmark::State& state) {
  warm_cache(source_image);
  warm_cache(dd_target);
  for (auto _ : state) {
    if (!run({"dd", "if=" + source_image, "of=" + dd_target, "bs=1M", "conv=notrunc", "skip=1",
              "seek=1", "count=1024", "status=none"})) {
      state.SkipWithError("dd failed");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(partition_bytes));
}

BENCHMARK(BM_data_mover_copy)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_dd)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end() && !r.error_occurred) rates[r.run_name.function_name] = it->second;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  char dir_template[] = "/tmp/qv-bench-XXXXXX";
  if (!::mkdtemp(dir_template)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = dir_template;
  source_image = dir + "/source.img";
  mover_target = dir + "/mover-target.img";
  dd_target = dir + "/dd-target.img";
  std::printf("Making three images of %llu MiB in %s ...\n",
              static_cast<unsigned long long>(image_bytes / mib), dir.c_str());
  std::fflush(stdout);
  const std::string blocks = "count=" + std::to_string(image_bytes / mib);
  if (!run({"dd", "if=/dev/urandom", "of=" + source_image, "bs=1M", blocks}) ||
      !run({"dd", "if=/dev/zero", "of=" + mover_target, "bs=1M", blocks}) ||
      !run({"dd", "if=/dev/zero", "of=" + dd_target, "bs=1M", blocks})) {
    std::fprintf(stderr, "could not make the images in %s\n", dir.c_str());
    std::filesystem::remove_all(dir);
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Both copies must have produced the same bytes.
  const bool same = run({"cmp", mover_target, dd_target});
  std::filesystem::remove_all(dir);

  const auto ours = reporter.rates.find("BM_data_mover_copy");
  const auto dd = reporter.rates.find("BM_dd");
  if (ours != reporter.rates.end() && dd != reporter.rates.end() && dd->second > 0) {
    std::printf("data mover / dd throughput: %.3f (%.0f MiB/s vs %.0f MiB/s)%s\n",
                ours->second / dd->second, ours->second / mib, dd->second / mib,
                same ? "" : " -- THE COPIES DIFFER");
  }
  return same ? 0 : 1;
}
