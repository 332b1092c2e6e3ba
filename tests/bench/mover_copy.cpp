// Copy speed of the data mover between two image drives against dd on the
// same data: a 1 GiB partition of random bytes copied into another image.
// Both run from a warm page cache, write over existing files and end with
// the target's flush (the data mover's own, dd's conv=fsync). Prints the
// data mover's throughput over dd's at the end.
#include "engine/resizer/data_mover.h"
#include "engine/resizer/error.h"
#include "tests/bench/bench_tools.h"

#include <cstdio>
#include <string>

namespace {

constexpr uint64_t partition_mib = 1024;
constexpr uint64_t partition_bytes = partition_mib * bench::mib;
constexpr uint64_t image_mib = partition_mib + 2;
constexpr uint32_t partition_first = 2048;  // 1 MiB into the image
constexpr uint32_t partition_sectors = uint32_t(partition_bytes / 512);

std::string source_image, mover_target, dd_target;

void BM_data_mover_copy(benchmark::State& state) {
  // The two images as the engine's drives 1 and 2.
  bench::image_drives drives(source_image + "?ro:" + mover_target);
  if (!drives.disk(1) || !drives.disk(2)) {
    state.SkipWithError("the images are no usable drives");
    return;
  }
  bench::warm_cache(source_image);
  bench::warm_cache(mover_target);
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
  bench::warm_cache(source_image);
  bench::warm_cache(dd_target);
  bench::time_dd(state,
                 {"if=" + source_image, "of=" + dd_target, "bs=1M", "conv=notrunc,fsync", "skip=1", "seek=1",
                  "count=" + std::to_string(partition_mib), "status=none"},
                 partition_bytes);
}

BENCHMARK(BM_data_mover_copy)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_dd)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  bench::scratch_folder dir;
  if (dir.path().empty()) return 1;
  source_image = dir.path() + "/source.img";
  mover_target = dir.path() + "/mover-target.img";
  dd_target = dir.path() + "/dd-target.img";
  std::printf("Making three images of %llu MiB in %s ...\n", static_cast<unsigned long long>(image_mib),
              dir.path().c_str());
  std::fflush(stdout);
  if (!bench::make_image(source_image, image_mib, "/dev/urandom") ||
      !bench::make_image(mover_target, image_mib, "/dev/zero") ||
      !bench::make_image(dd_target, image_mib, "/dev/zero")) {
    std::fprintf(stderr, "could not make the images in %s\n", dir.path().c_str());
    return 1;
  }

  bench::ratio_reporter reporter;
  bench::run_benchmarks(argc, argv, reporter);

  // Both copies must have produced the same bytes.
  const bool same = bench::run_quietly({"cmp", mover_target, dd_target});
  reporter.print_ratio("BM_data_mover_copy", "BM_dd", "data mover", same ? "" : " -- THE COPIES DIFFER");
  return same ? 0 : 1;
}
