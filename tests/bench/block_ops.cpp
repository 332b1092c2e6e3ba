// The editor's block operations over a 512 MiB image drive, each against dd
// moving the same bytes with 64 KiB blocks, all through the page cache:
// filling the whole image with a byte (qv_fillBlock), pasting its first
// half over its second (block_clipboard::pasteAt), writing it to a file
// (qv_writeBlockToFile) and reading that file back (qv_readBlockFromFile).
// The operations that write the drive end with its flush, and so do their
// dd runs (conv=fsync): each is timed until its bytes are on the disk.
// Prints each ratio of the throughputs at the end.
#include "editor/core/block_clipboard.h"
#include "editor/core/block_files.h"
#include "editor/core/block_fill.h"
#include "editor/core/buffer_list.h"
#include "editor/core/disk_position.h"
#include "platform/resources/message_catalog.h"
#include "tests/bench/bench_tools.h"

#include <cstdio>
#include <string>

namespace {

constexpr uint64_t image_mib = 512;
// 512 MiB is 536,870,912 bytes, which makes 1,048,576 sectors of 512 bytes; half is 524,288, so
// the first half is sectors 0 to 524,287.
constexpr uint64_t image_bytes = image_mib * bench::mib;
constexpr uint32_t sector_bytes = 512;
constexpr uint32_t sectors = uint32_t(image_bytes / sector_bytes);
constexpr uint32_t half = sectors / 2;

std::string image_path;
std::string file_path;

// The editor's file calls take an FXString, so the UTF-8 path goes through an ICU UnicodeString.
FXString fileName() { return FXString(icu::UnicodeString::fromUTF8(file_path)); }

// Runs one operation on the image drive per iteration.
template <class Operation>
void onTheImage(benchmark::State& state, uint64_t bytes, Operation operation) {
  // The drive layer is started anew for each benchmark and stopped when drives goes at the end of
  // this function.
  bench::image_drives drives(image_path);
  disk_w* disk = drives.disk(1);
  if (!disk) {
    state.SkipWithError("the image is no usable drive");
    return;
  }
  // The cache is warmed only once the drive opened, so a skipped run reads nothing.
  bench::warm_cache(image_path);
  for (auto _ : state) {
    if (!operation(disk)) {
      state.SkipWithError("the operation failed");
      break;
    }
  }
  // The editor's lists are closed while drives still holds the disk they may point into.
  qv_closeEditorLists();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// A block from the first byte of sector first to the last byte of sector last: blockOf(disk, 0,
// sectors - 1) spans sectors 0 to 1,048,575, the whole image.
disk_position blockOf(stddisk* disk, uint32_t first, uint32_t last) {
  disk_position block;
  block.init(disk, first, 0);
  block.sector = last;
  block.offset = sector_bytes - 1;
  return block;
}

void BM_fill(benchmark::State& state) {
  onTheImage(state, image_bytes, [](disk_w* disk) { return qv_fillBlock(blockOf(disk, 0, sectors - 1), 0xE5); });
}

void BM_dd_fill(benchmark::State& state) {
  // 536,870,912 / 65,536 gives 8,192 blocks; notrunc keeps the image's size and fsync puts the
  // bytes on the disk, as the fill's flush does.
  bench::time_dd(state,
                 {"if=/dev/zero", "of=" + image_path, "bs=64k", "conv=notrunc,fsync",
                  "count=" + std::to_string(image_bytes / 65536)},
                 image_bytes);
}

void BM_paste(benchmark::State& state) {
  // Only the half that is pasted counts as moved, 268,435,456 bytes per iteration.
  onTheImage(state, image_bytes / 2, [](disk_w* disk) {
    block_clipboard& clipboard = qv_blockClipboard();
    // Sectors 0 to 524,287 are copied and pasted from sector 524,288 on, filling the second half
    // exactly.
    clipboard.copyFrom(blockOf(disk, 0, half - 1), 0);
    disk_position target;
    target.init(disk, half, 0);
    qv_bufferForPosition(target);
    return clipboard.pasteAt(target);
  });
}

void BM_dd_paste(benchmark::State& state) {
  // 4,096 blocks of 64 KiB: skip is 0 and seek is the same 4,096, so dd copies the first half over
  // the second within the one file.
  const std::string blocks = std::to_string(image_bytes / 2 / 65536);
  bench::time_dd(
      state,
      {"if=" + image_path, "of=" + image_path, "bs=64k", "conv=notrunc,fsync", "count=" + blocks, "seek=" + blocks},
      image_bytes / 2);
}

void BM_write_to_file(benchmark::State& state) {
  onTheImage(state, image_bytes, [](disk_w* disk) {
    disk_position start;
    start.init(disk, 0, 0);
    return qv_writeBlockToFile(fileName(), start, 0, image_bytes);
  });
}

void BM_dd_write_to_file(benchmark::State& state) {
  // No fsync here, since the copy goes to a file and not to the drive; notrunc overwrites the file
  // main made, of the same size.
  bench::time_dd(state, {"if=" + image_path, "of=" + file_path, "bs=64k", "conv=notrunc"}, image_bytes);
}

void BM_read_from_file(benchmark::State& state) {
  // Both contenders read the file from the cache, so it is warmed before the drive is opened.
  bench::warm_cache(file_path);
  onTheImage(state, image_bytes, [](disk_w* disk) {
    disk_position target;
    target.init(disk, 0, 0);
    return qv_readBlockFromFile(fileName(), target, 0, image_bytes);
  });
}

void BM_dd_read_from_file(benchmark::State& state) {
  bench::warm_cache(file_path);
  bench::time_dd(state, {"if=" + file_path, "of=" + image_path, "bs=64k", "conv=notrunc,fsync"}, image_bytes);
}

// Four timed iterations each, in real time, since most of the work is in the kernel or in dd.
BENCHMARK(BM_fill)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_dd_fill)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_paste)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_dd_paste)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_write_to_file)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_dd_write_to_file)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_read_from_file)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_dd_read_from_file)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
  // Both files live in this folder and go with it when main returns.
  bench::scratch_folder dir;
  if (dir.path().empty()) return 1;
  image_path = dir.path() + "/blocks.img";
  file_path = dir.path() + "/blocks.bin";
  std::printf("Making a 512 MiB image in %s ...\n", dir.path().c_str());
  std::fflush(stdout);
  // The file is made as well, so that BM_read_from_file has data even when it runs without
  // BM_write_to_file.
  if (!bench::make_image(image_path, image_mib, "/dev/urandom") ||
      !bench::make_image(file_path, image_mib, "/dev/urandom")) {
    std::fprintf(stderr, "could not make the images in %s\n", dir.path().c_str());
    return 1;
  }
  // The editor's calls need the message catalog before any benchmark runs.
  initMessageCatalog();

  bench::ratio_reporter reporter;
  bench::run_benchmarks(argc, argv, reporter);
  // A ratio is printed only when the command line let both of its benchmarks run.
  reporter.print_ratio("BM_fill", "BM_dd_fill", "qv_fillBlock");
  reporter.print_ratio("BM_paste", "BM_dd_paste", "block_clipboard::pasteAt across sectors");
  reporter.print_ratio("BM_write_to_file", "BM_dd_write_to_file", "qv_writeBlockToFile");
  reporter.print_ratio("BM_read_from_file", "BM_dd_read_from_file", "qv_readBlockFromFile");
  return 0;
}
