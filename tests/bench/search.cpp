// Searching a 4 GiB image drive from a warm page cache through
// qv_searchBlock for a 12-byte text near its end, case-sensitive and
// ignoring case, against dd reading the image with 64 KiB blocks and grep
// counting the text in it (grep -c -F -a, and -i for ignore case, in the C
// locale, its fastest). Prints the ratios of the throughputs at the end.
#include "editor/core/block_search.h"
#include "editor/core/buffer_list.h"
#include "editor/core/disk_position.h"
#include "editor/core/qv_encodings.h"
#include "editor/core/search_params.h"
#include "platform/resources/message_catalog.h"
#include "tests/bench/bench_tools.h"

#include <cstdio>
#include <memory>
#include <stdlib.h>
#include <string>

#include <unicode/coll.h>

namespace {

constexpr uint64_t image_mib = 4096;
constexpr uint64_t image_bytes = image_mib * bench::mib;
constexpr uint32_t sector_bytes = 512;
// The text lies 1 MiB before the end; what comes before it is random.
constexpr uint64_t text_at = image_bytes - bench::mib;
const std::string text = "KELVANDRIX#1";
const std::string searched_exact = "KELVANDRIX#1";
const std::string searched_any_case = "kelvandrix#1";

std::string image_path;

void searchFor(benchmark::State& state, const std::string& pattern, bool ignoreCase) {
  bench::image_drives drives(image_path + "?ro");
  disk_w* disk = drives.disk(1);
  if (!disk) {
    state.SkipWithError("the image is no usable drive");
    return;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("en_US"), status));
  search_params params;
  params.encodingIndex = qv_findCharsetByName("cp437");
  params.ignoreCase = ignoreCase;
  std::memcpy(params.setPatternBuffer(uint32_t(pattern.size())), pattern.data(), pattern.size());
  disk_position start;
  start.init(disk, 0, 0);
  bench::warm_cache(image_path);
  for (auto _ : state) {
    disk_position found;
    // The table is made once per pattern, as the search command keeps it.
    if (!qv_searchBlock(&found, start, disk->last_sector, params, false, qv_encodingConverter(params.encodingIndex),
                        collator.get()) ||
        uint64_t(found.sector) * sector_bytes + found.offset != text_at) {
      state.SkipWithError("the text was not found where it lies");
      break;
    }
  }
  qv_closeEditorLists();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text_at + text.size()));
}

void BM_search_case_sensitive(benchmark::State& state) { searchFor(state, searched_exact, false); }
void BM_search_ignore_case(benchmark::State& state) { searchFor(state, searched_any_case, true); }

void BM_dd(benchmark::State& state) {
  bench::warm_cache(image_path);
  bench::time_dd(state, {"if=" + image_path, "of=/dev/null", "bs=64k"}, image_bytes);
}

// grep exits with 0 when it counted a line.
void grepFor(benchmark::State& state, const std::vector<std::string>& options) {
  bench::warm_cache(image_path);
  const char* old = ::getenv("LC_ALL");
  const std::string kept = old ? old : "";
  ::setenv("LC_ALL", "C", 1);
  std::vector<std::string> argv{"grep", "-c", "-F", "-a"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(image_path);
  for (auto _ : state) {
    if (!bench::run_quietly(argv)) {
      state.SkipWithError("grep found nothing");
      break;
    }
  }
  if (old)
    ::setenv("LC_ALL", kept.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image_bytes));
}

void BM_grep(benchmark::State& state) { grepFor(state, {searched_exact}); }
void BM_grep_ignore_case(benchmark::State& state) { grepFor(state, {"-i", searched_any_case}); }

BENCHMARK(BM_search_case_sensitive)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_dd)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_grep)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_search_ignore_case)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_grep_ignore_case)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);

bool placeText() {
  const int fd = ::open(image_path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  const bool written = ::pwrite(fd, text.data(), text.size(), off_t(text_at)) == ssize_t(text.size());
  return ::close(fd) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  bench::scratch_folder dir;
  if (dir.path().empty()) return 1;
  image_path = dir.path() + "/search.img";
  std::printf("Making a 4 GiB image in %s ...\n", dir.path().c_str());
  std::fflush(stdout);
  if (!bench::make_image(image_path, image_mib, "/dev/urandom") || !placeText()) {
    std::fprintf(stderr, "could not make %s\n", image_path.c_str());
    return 1;
  }
  initMessageCatalog();
  qv_openConverters();

  bench::ratio_reporter reporter;
  bench::run_benchmarks(argc, argv, reporter);
  reporter.print_ratio("BM_search_case_sensitive", "BM_dd", "qv_searchBlock, case-sensitive", " (aim: 0.8)");
  reporter.print_ratio("BM_grep", "BM_dd", "grep -c -F -a");
  reporter.print_rate_ratio("BM_search_ignore_case", "BM_grep_ignore_case",
                            "qv_searchBlock ignoring case / grep -c -i -F -a throughput (aim: 1.0)");
  qv_closeConverters();
  return 0;
}
