// Repainting the hex view over a 2 TiB sparse image drive: at its first
// sector and after a jump to its last one, with the ratio of the two times
// (the 64-bit arithmetic must cost nothing), and the disk reads each repaint
// makes (every visible sector that is not cached, once).
#include "bench_tools.h"
#include "editor/core/buffer_list.h"
#include "editor/core/qv_encodings.h"
#include "editor/core/sector_view.h"
#include "editor/views/fx_qv_hex.h"
#include "platform/resources/message_catalog.h"
#include "platform/support/gui_harness.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <fx.h>
#include <benchmark/benchmark.h>
#include <X11/Xlib.h>

namespace {

constexpr uint64_t image_bytes = uint64_t(1) << 41;
constexpr uint32_t sector_bytes = 512;
constexpr uint32_t last_sector = 0xFFFFFFFFu;
constexpr uint64_t data_bytes = bench::mib;  // random bytes at both ends

std::string image_path;

// The stand-in for the window's command dispatcher.
struct bench_host : sector_view_host {
  void updateStatus() override {}
  void updatePosition() override {}
  int viewIndex() const override { return 0; }
  void acquireBlockSelection() override {}
  void releaseBlockSelection() override {}
  bool selectionOwned() const override { return false; }
  void releaseOwnedSelection() override {}
  UConverter* converter() const override { return code_page; }
  UConverter* code_page = nullptr;
  disk_position cursor;
};

// A hex view of sectors 1 to 2^32 - 1 in a window of its own.
struct hex_window {
  explicit hex_window(FX::FXApp* app, stddisk* disk) : app(app) {
    host.code_page = qv_encodingConverter(qv_findCharsetByName("cp437"));
    host.cursor.init(disk, 1, 0);
    shell = new FX::FXMainWindow(app, "bench", nullptr, nullptr, FX::DECOR_NONE, 0, 0, 760, 560);
    view = new fx_qv_hex(shell, &host, disk, 1, last_sector, &host.cursor);
    qv_liveViews().append(view);
    shell->create();
    shell->show(FX::PLACEMENT_DEFAULT);
    settle();
  }
  ~hex_window() {
    delete shell;
    settle();
    qv_closeEditorLists();
  }
  void settle() {
    Display* d = static_cast<Display*>(app->getDisplay());
    for (int i = 0; i < 20; ++i) {
      XSync(d, False);
      while (app->peekEvent()) app->runOneEvent(false);
      app->repaint();
    }
    XSync(d, False);
  }
  // One whole repaint, finished by the X server.
  void repaint() {
    view->update();
    app->repaint();
    XSync(static_cast<Display*>(app->getDisplay()), False);
  }

  FX::FXApp* app;
  bench_host host;
  FX::FXMainWindow* shell = nullptr;
  fx_qv_hex* view = nullptr;
};

void paint(benchmark::State& state, bool atEnd) {
  std::string why;
  FX::FXApp* app = testgui::startApplication(testgui::Screen::Depth24, testgui::toolkitApplication, why);
  if (!app) {
    state.SkipWithError(("no X server: " + why).c_str());
    return;
  }
  bench::image_drives drives(image_path + "?ro");
  disk_w* disk = drives.disk(1);
  if (!disk || disk->last_sector != last_sector) {
    state.SkipWithError("the image is no 2 TiB drive");
    return;
  }
  qv_startEncodings();
  {
    hex_window w(app, disk);
    if (atEnd) {
      w.view->rangeEnd();
      w.settle();
    }
    const uint32_t sector = w.host.cursor.sector;
    const uint32_t readBefore = disk->sectors_read;
    for (auto _ : state) w.repaint();
    const hex_layout l = w.view->currentLayout();
    state.counters["sector"] = sector;
    state.counters["reads_per_repaint"] = double(disk->sectors_read - readBefore) / double(state.iterations());
    state.counters["rows"] = double(w.view->viewportHeight()) / l.rowHeight;
    state.counters["rows_per_sector"] = l.rowsPerSector();
  }
  qv_stopEncodings();
}

void BM_paint_first_sector(benchmark::State& state) { paint(state, false); }
void BM_paint_last_sector(benchmark::State& state) { paint(state, true); }

BENCHMARK(BM_paint_first_sector)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_paint_last_sector)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

bool write_random(int fd, uint64_t at, uint64_t bytes) {
  std::vector<char> data(bytes);
  const int random = ::open("/dev/urandom", O_RDONLY);
  if (random < 0) return false;
  const bool ok = ::read(random, data.data(), data.size()) == ssize_t(data.size());
  ::close(random);
  return ok && ::pwrite(fd, data.data(), data.size(), off_t(at)) == ssize_t(data.size());
}

}  // namespace

int main(int argc, char** argv) {
  // The header rows show catalog texts; without the catalog the program
  // ends here, before it has made an image or an X server.
  initMessageCatalog();
  bench::scratch_folder dir;
  if (dir.path().empty()) return 1;
  image_path = dir.path() + "/sparse.img";
  const int fd = ::open(image_path.c_str(), O_CREAT | O_RDWR, 0600);
  const bool made = fd >= 0 && ::ftruncate(fd, off_t(image_bytes)) == 0 && write_random(fd, 0, data_bytes) &&
                    write_random(fd, image_bytes - data_bytes, data_bytes);
  if (fd >= 0) ::close(fd);
  if (!made) {
    std::fprintf(stderr, "could not make the sparse image %s\n", image_path.c_str());
    return 1;
  }

  bench::ratio_reporter reporter;
  bench::run_benchmarks(argc, argv, reporter);
  reporter.print_time_ratio("BM_paint_last_sector", "BM_paint_first_sector",
                            "repaint at the last sector / at the first (us)");
  std::printf("disk reads per repaint: %.2f at the first sector, %.2f at the last\n",
              reporter.counter("BM_paint_first_sector", "reads_per_repaint"),
              reporter.counter("BM_paint_last_sector", "reads_per_repaint"));
  return 0;
}
