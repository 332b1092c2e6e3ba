// Sequential read speed of stddisk::transfer against dd on the same 1 GiB
// image, both from a warm page cache. Prints ours/dd throughput at the end.
#include "tests/bench/bench_tools.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint64_t image_mib = 1024;
constexpr uint64_t image_bytes = image_mib * bench::mib;
constexpr uint32_t sector_bytes = 512;
// 1024 MiB is 2,097,152 sectors of 512 bytes, an exact multiple of 128. The read loop below
// therefore ends on the image's last sector and never asks for a partial run. A size or run length
// that does not divide evenly would make the last transfer reach past the image.
constexpr uint32_t run_sectors = 128;  // 64 KiB, dd's bs below

std::string image_path;

void BM_stddisk_transfer(benchmark::State& state) {
  bench::image_drives drives(image_path + "?ro");
  disk_w* disk = drives.disk(1);
  if (!disk) {
    state.SkipWithError("the image is no usable drive");
    return;
  }
  // The buffer is reused for every read, so the timed loop allocates nothing.
  std::vector<uint8_t> buffer(size_t(run_sectors) * sector_bytes);
  const uint32_t sectors = uint32_t(image_bytes / sector_bytes);
  // The cache is warmed after the drive opens and before timing starts, as BM_dd does, so both
  // read from memory.
  bench::warm_cache(image_path);
  for (auto _ : state) {
    // Each pass makes 2,097,152 / 128 = 16,384 reads of 64 KiB at sectors 0, 128, 256 and so on.
    for (uint32_t s = 0; s < sectors; s += run_sectors) {
      if (!disk->transfer(IO_READ, s, buffer.data(), run_sectors, nullptr)) {
        state.SkipWithError("read failed");
        return;
      }
    }
    // These keep the buffer's contents observable, so the compiler cannot treat the reads as dead
    // stores.
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  // Each iteration counts the whole image, the same byte count BM_dd is given, so print_ratio
  // compares equal work.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image_bytes));
}

void BM_dd(benchmark::State& state) {
  bench::warm_cache(image_path);
  bench::time_dd(state, {"if=" + image_path, "of=/dev/null", "bs=64k"}, image_bytes);
}

BENCHMARK(BM_stddisk_transfer)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_dd)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
  bench::scratch_folder dir;
  if (dir.path().empty()) return 1;
  image_path = dir.path() + "/transfer.img";
  std::printf("Making a 1 GiB image in %s ...\n", dir.path().c_str());
  std::fflush(stdout);
  if (!bench::make_image(image_path, image_mib, "/dev/urandom")) {
    std::fprintf(stderr, "could not make %s\n", image_path.c_str());
    return 1;
  }

  bench::ratio_reporter reporter;
  bench::run_benchmarks(argc, argv, reporter);
  reporter.print_ratio("BM_stddisk_transfer", "BM_dd", "stddisk::transfer");
  return 0;
}
