// The commit of a move of a 1 GiB partition through the engine's query and
// command interface, the journal on: moved up by 256 MiB over its own
// sectors, and moved apart to where it overlaps nothing; dd copying the
// same 1 GiB within the image is the yardstick of the move apart. Every run
// starts from a fresh copy of one image (2.5 GiB of zeros, an sfdisk table,
// the partition at 1 MiB filled with random bytes), flushed and in the page
// cache; the engine starts and the move is prepared before the clock runs,
// so that only the commit is timed. After each run the partition's bytes
// must be at their new place and the MBR must name them there: a copy that
// did nothing fails the run. Prints how long the move over itself takes
// against the move apart, and each move's throughput over dd's.
#include "engine/ops/engine.h"
#include "tests/bench/bench_tools.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr uint64_t sector_bytes = 512;
constexpr uint64_t sectors_per_mib = bench::mib / sector_bytes;
constexpr uint64_t image_mib = 2560;
constexpr uint64_t partition_mib = 1024;
constexpr uint64_t partition_bytes = partition_mib * bench::mib;
constexpr uint32_t partition_first = uint32_t(1 * sectors_per_mib);
constexpr uint32_t partition_sectors = uint32_t(partition_mib * sectors_per_mib);
// Up by a quarter of its size: the target overlaps the source.
constexpr uint32_t over_itself_first = partition_first + uint32_t(256 * sectors_per_mib);
// Up by its size and a quarter: behind the source with room between them.
constexpr uint32_t apart_first = partition_first + uint32_t(1280 * sectors_per_mib);
static_assert(apart_first + uint64_t(partition_sectors) <= image_mib * sectors_per_mib);

// A cylinder of 512 sectors: every place above is whole cylinders, so the
// engine takes the moves as asked and keeps the partition's size.
const std::string drive_options = "?heads=16&spt=32";
// Shared access and missing modules allowed, as the engine's tests start
// it over images; the journal kept until the commit.
constexpr uint32_t journal_kept = 3 | START_KEEP_JOURNAL;

std::string pristine_image, image;
bool every_run_sound = true;

// The run fails, and so does the program at its end.
void fail(benchmark::State& state, const char* why) {
  every_run_sound = false;
  state.SkipWithError(why);
}

// Writes the file's dirty pages to the disk, so that a run's flush pays for
// its own writes only, not for the copy that made its image.
bool flush_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0;
  return ::close(fd) == 0 && flushed;
}

// The image every run starts from: zeros throughout (every block of the
// file allocated, as on a disk), one partition, random bytes in it.
bool make_pristine_image() {
  const std::string script = "label: dos\\nstart=" + std::to_string(partition_first) +
                             ", size=" + std::to_string(partition_sectors) + ", type=83\\n";
  return bench::make_image(pristine_image, image_mib, "/dev/zero") &&
         bench::run_quietly(
             {"sh", "-c", "printf '" + script + "' | sfdisk --no-reread --no-tell-kernel \"$0\"", pristine_image}) &&
         bench::run_quietly({"dd", "if=/dev/urandom", "of=" + pristine_image, "bs=1M", "seek=1",
                             "count=" + std::to_string(partition_mib), "conv=notrunc", "iflag=fullblock"}) &&
         flush_file(pristine_image);
}

bool fresh_image() {
  if (!bench::run_quietly({"cp", "--sparse=never", pristine_image, image}) || !flush_file(image)) return false;
  bench::warm_cache(image);
  return true;
}

// The 1 GiB at `first` of the image is the partition's data as the pristine
// image holds it.
bool data_at(uint32_t first) {
  const std::string skips =
      std::to_string(uint64_t(first) * sector_bytes) + ":" + std::to_string(uint64_t(partition_first) * sector_bytes);
  return bench::run_quietly({"cmp", "-s", "-n", std::to_string(partition_bytes), "-i", skips, image, pristine_image});
}

uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The image's MBR names the partition at `first` alone.
bool named_at(uint32_t first) {
  unsigned char mbr[512];
  const int fd = ::open(image.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool read = ::pread(fd, mbr, sizeof mbr, 0) == ssize_t(sizeof mbr);
  ::close(fd);
  if (!read || mbr[510] != 0x55 || mbr[511] != 0xAA) return false;
  uint32_t named = 0, at_first = 0;
  for (int slot = 0; slot < 4; ++slot) {
    const unsigned char* entry = mbr + 0x1BE + 16 * slot;
    if (entry[4] == 0) continue;
    ++named;
    if (le32(entry + 8) == first && le32(entry + 12) == partition_sectors) ++at_first;
  }
  return named == 1 && at_first == 1;
}

// The engine over the image as the machine's only drive, stopped when the
// object goes.
class engine_over_image {
 public:
  engine_over_image() {
    ::setenv("FRIMLOK_DISKS", (image + drive_options).c_str(), 1);
    engine_start(journal_kept);
  }
  ~engine_over_image() { engine_stop(); }
  engine_over_image(const engine_over_image&) = delete;
  engine_over_image& operator=(const engine_over_image&) = delete;
};

uint32_t api_error() { return uint32_t(engine_query(QUERY_API_ERROR)); }

// The move of partition 1 to `first` journaled; null, or what went wrong.
const char* journal_move(uint32_t first) {
  engine_command(CMD_SELECT_DISK_AT, 1);
  engine_command(CMD_SELECT_DISK, engine_query(QUERY_DISK_ID));
  engine_command(CMD_SELECT_HOLDER_BY_NUMBER, 1);
  if (engine_query(QUERY_IS_PARTITION) != 1 || engine_query(QUERY_HOLDER_START) != partition_first)
    return "the engine does not see the partition";
  engine_command(CMD_PREPARE_MODIFY, 0);
  if (api_error() != API_ERR_NONE) return "the move was refused";
  engine_command(CMD_OP_START, first);
  if (api_error() != API_ERR_NONE) return "the new start was refused";
  engine_command(CMD_FINISH, 0);
  if (api_error() != API_ERR_NONE) return "the move did not finish";
  if (engine_query(QUERY_JOURNAL_COUNT) == 0) return "nothing was journaled";
  // The read speed is measured once, when first asked for: here, not in
  // the timed commit.
  engine_query(QUERY_DISK_READ_SPEED);
  return nullptr;
}

void time_commit(benchmark::State& state, uint32_t first) {
  if (!fresh_image()) {
    fail(state, "could not copy the image");
    return;
  }
  uint32_t error = API_ERR_NONE;
  engine_word left = 0;
  {
    engine_over_image engine;
    if (const char* refused = journal_move(first)) {
      fail(state, refused);
      return;
    }
    for (auto _ : state) engine_commit();
    error = api_error();
    left = engine_query(QUERY_JOURNAL_COUNT);
  }
  if (error != API_ERR_NONE || left != 0)
    fail(state, "the commit failed");
  else if (!named_at(first))
    fail(state, "the MBR does not name the partition at its new place");
  else if (!data_at(first))
    fail(state, "the partition's data is not at its new place");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(partition_bytes));
}

void BM_commit_move_over_itself(benchmark::State& state) { time_commit(state, over_itself_first); }

void BM_commit_move_apart(benchmark::State& state) { time_commit(state, apart_first); }

void BM_dd(benchmark::State& state) {
  if (!fresh_image()) {
    fail(state, "could not copy the image");
    return;
  }
  bench::time_dd(state,
                 {"if=" + image, "of=" + image, "bs=1M", "conv=notrunc,fsync", "skip=1",
                  "seek=" + std::to_string(apart_first / sectors_per_mib), "count=" + std::to_string(partition_mib),
                  "status=none"},
                 partition_bytes);
  if (!data_at(apart_first)) fail(state, "dd's copy is not where it went");
}

// One commit per run, from a fresh image each time.
BENCHMARK(BM_commit_move_over_itself)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_commit_move_apart)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_dd)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  bench::scratch_folder dir;
  if (dir.path().empty()) return 1;
  pristine_image = dir.path() + "/pristine.img";
  image = dir.path() + "/disk.img";
  std::printf("Making a %llu MiB image with a %llu MiB partition in %s ...\n",
              static_cast<unsigned long long>(image_mib), static_cast<unsigned long long>(partition_mib),
              dir.path().c_str());
  std::fflush(stdout);
  if (!make_pristine_image()) {
    std::fprintf(stderr, "could not make the image in %s\n", dir.path().c_str());
    return 1;
  }

  bench::ratio_reporter reporter;
  bench::run_benchmarks(argc, argv, reporter);

  reporter.print_time_ratio("BM_commit_move_over_itself", "BM_commit_move_apart",
                            "move over itself / move apart commit time");
  reporter.print_ratio("BM_commit_move_apart", "BM_dd", "move apart");
  reporter.print_ratio("BM_commit_move_over_itself", "BM_dd", "move over itself");
  return every_run_sound ? 0 : 1;
}
