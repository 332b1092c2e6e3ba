// The program's start over the sample disk image (tools/make_sample_disk.sh):
// from its start to its open dialog being mapped on the X server, the
// engine's start behind the busy dialog included, against the smallest FOX
// program's start to its first window (the toolkit's floor), started the
// same way, in the same run, alternately. Ends with the ratio of the two
// medians and the program's resident memory while its open dialog is shown.
#include "bench_tools.h"
#include "platform/support/gui_harness.h"
#include "platform/support/program_watch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <signal.h>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

// The X headers last: their macros (None, ...) clash with names above.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

std::string home_path, image_path;
Display* display = nullptr;
std::vector<double> program_ms, floor_ms;
long resident_kib = 0;

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

testgui::child_program::environment environment() {
  return {{"HOME", home_path},
          {"XDG_RUNTIME_DIR", home_path + "/runtime"},
          {"XDG_CONFIG_HOME", home_path + "/config"},
          {"XDG_CONFIG_DIRS", home_path + "/machine"},
          {"FRIMLOK_DISKS", image_path}};
}

// Milliseconds from the start of `program` to the map of a window whose
// title ends with `title`; negative when none came.
double timeToWindow(benchmark::State& state, const std::string& program, const std::string& title, bool close) {
  testgui::map_watch watch(display);
  const auto start = std::chrono::steady_clock::now();
  testgui::child_program child({program}, environment());
  const auto mapped = watch.waitForMap([&](const testgui::top_window& w) { return endsWith(w.title, title); }, 30s);
  if (!mapped) {
    state.SkipWithError(("no window from " + program).c_str());
    return -1;
  }
  const double ms = std::chrono::duration<double, std::milli>(*mapped - start).count();
  if (close) {
    // What the program holds once the dialog is drawn and idle.
    std::this_thread::sleep_for(300ms);
    resident_kib = std::max(resident_kib, child.residentKib());
    for (const testgui::top_window& w : testgui::topWindows(display))
      if (w.mapped && endsWith(w.title, title)) testgui::closeWindow(display, w.id);
    if (child.waitForExit(10s) != 0) state.SkipWithError("the program did not end with code 0");
  } else {
    ::kill(child.pid(), SIGTERM);
    child.waitForExit(10s);
  }
  return ms;
}

void BM_start_to_open_dialog(benchmark::State& state) {
  for (auto _ : state) {
    const double ms = timeToWindow(state, QV_PROGRAM, ": Open", true);
    if (ms < 0) return;
    program_ms.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  state.counters["resident_MiB"] = double(resident_kib) / 1024;
}

void BM_fox_minimal_start(benchmark::State& state) {
  for (auto _ : state) {
    const double ms = timeToWindow(state, QV_FOX_MINIMAL, "fox minimal", false);
    if (ms < 0) return;
    floor_ms.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
}

BENCHMARK(BM_fox_minimal_start)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15)->Repetitions(2);
BENCHMARK(BM_start_to_open_dialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15)->Repetitions(2);

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string why;
  if (testgui::useServer(testgui::Screen::Depth24, why) != testgui::Outcome::Here) {
    std::fprintf(stderr, "no X server: %s\n", why.c_str());
    return 1;
  }
  display = XOpenDisplay(nullptr);
  if (!display) return 1;
  bench::scratch_folder dir;
  if (dir.path().empty()) return 1;
  home_path = dir.path();
  std::filesystem::create_directories(home_path + "/runtime");
  std::filesystem::permissions(home_path + "/runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  image_path = home_path + "/sample.img";
  if (!bench::run_quietly({"bash", QV_SOURCE_DIR "/tools/make_sample_disk.sh", image_path})) {
    std::fprintf(stderr, "could not make the sample disk image\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double program = median(program_ms), floor = median(floor_ms);
  if (program > 0 && floor > 0) {
    std::printf("start to the open dialog: %.1f ms (median of %zu), FOX 1.6 floor: %.1f ms (median of %zu)\n", program,
                program_ms.size(), floor, floor_ms.size());
    std::printf("ratio: %.2f\n", program / floor);
    std::printf("resident memory with the open dialog shown: %.1f MiB\n", double(resident_kib) / 1024);
  }
  XCloseDisplay(display);
  return 0;
}
