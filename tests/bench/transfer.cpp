// Sequential read speed of stddisk::transfer against dd on the same 1 GiB
// image, both from a warm page cache. Prints ours/dd throughput at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/local/disk_w.h"
#include "engine/local/frimlok.h"
#include "engine/model/computer.h"

extern char** environ;

namespace {

constexpr uint64_t image_bytes = 1ull << 30;
constexpr uint32_t sector_bytes = 512;
constexpr uint32_t run_sectors = 128;  // 64 KiB, dd's bs below

std::string image_path;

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

// Reads the whole file once so that both contenders start from the cache.
void warm_cache() {
  const int fd = ::open(image_path.c_str(), O_RDONLY);
  std::vector<char> buf(1 << 20);
  while (::read(fd, buf.data(), buf.size()) > 0) {
  }
  ::close(fd);
}

// The image as the engine's only drive.
struct engine_drive {
  engine_drive() {
    ::setenv("FRIMLOK_DISKS", (image_path + "?ro").c_str(), 1);
    fk_lib_info info;
    fkInitLib(&info);
    fk_handle handle = nullptr;
    fkOpenDrive(1, &handle);
    disk = new disk_w(&computer, handle, 1, true, false);
    computer.append_disk(disk);
  }
  ~engine_drive() {
    computer.destroy_all_disks();
    fkDoneLib();
  }
  da_computer computer;
  disk_w* disk = nullptr;
};

void BM_stddisk_transfer(benchmark::State& state) {
  engine_drive drive;
  if (!drive.disk->constructed()) {
    state.SkipWithError("the image is no usable drive");
    return;
  }
  std::vector<uint8_t> buffer(size_t(run_sectors) * sector_bytes);
  const uint32_t sectors = uint32_t(image_bytes / sector_bytes);
  warm_cache();
  for (auto _ : state) {
    for (uint32_t s = 0; s < sectors; s += run_sectors) {
      if (!drive.disk->transfer(IO_READ, s, buffer.data(), run_sectors, nullptr)) {
        state.SkipWithError("read failed");
        return;
      }
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image_bytes));
}

void BM_dd(benchmark::State& state) {
  warm_cache();
  for (auto _ : state) {
    if (!run({"dd", "if=" + image_path, "of=/dev/null", "bs=64k"})) {
      state.SkipWithError("dd failed");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image_bytes));
}

BENCHMARK(BM_stddisk_transfer)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_dd)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// Shows the runs as usual and keeps each one's throughput.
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
  image_path = dir + "/transfer.img";
  std::printf("Making a 1 GiB image in %s ...\n", dir.c_str());
  std::fflush(stdout);
  if (!run({"dd", "if=/dev/urandom", "of=" + image_path, "bs=1M", "count=1024"})) {
    std::fprintf(stderr, "could not make %s\n", image_path.c_str());
    std::filesystem::remove_all(dir);
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);

  const auto ours = reporter.rates.find("BM_stddisk_transfer");
  const auto dd = reporter.rates.find("BM_dd");
  if (ours != reporter.rates.end() && dd != reporter.rates.end() && dd->second > 0) {
    std::printf("stddisk::transfer / dd throughput: %.3f (%.0f MiB/s vs %.0f MiB/s)\n",
                ours->second / dd->second, ours->second / (1 << 20), dd->second / (1 << 20));
  }
  return 0;
}
