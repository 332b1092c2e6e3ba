// A small program of the disk browser's application class, for the tests of
// the program's start: it is made and created as the program's entry does,
// so that create starts the engine (with the editor's start flags) over the
// drives FRIMLOK_DISKS lists, behind the busy dialog, and checks the disks.
//
//   da_start_probe
//
// It prints one "key=value" line for each thing the tests look at, then
// destroys the application and ends:
//   busy-at-first-analysis=1|0   the busy dialog was up when the first
//                                partition was analysed
//   busy-text=...                its text then
//   analysis-calls=N
//   message=...                  each message box's text (answered with OK)
//   start-failed=1|0
//   run=-1                       when the start failed: run returned at once
//   disks=N                      disks of the current computer afterwards
//   busy-level=N                 busy sections left open after the start
#include "browser/app/FXZDaApp.h"
#include "browser/app/engine_link.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/dialogs/FXZProgressDialog.h"

#include <cstdio>
#include <string>

#include <fx.h>

namespace {

std::string utf8(const FXString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

class ProbeApp : public FXZDaApp {
 public:
  ProbeApp() : FXZDaApp(FXString(u"probe"), FXString(u"probe"), nullptr) {}

  // The editor's start flags.
  FXuint getEngineStartFlags() override { return 3; }

  FXint onAnalysisProgress(FXint partitionId, FXuchar startPass, FXuint position, FXuint total) override {
    if (analysisCalls++ == 0) {
      FXZProgressDialog* busy = getBusyDialog();
      busyAtFirstAnalysis = busy && busy->shown();
      if (busy) busyText = busy->getText();
    }
    return FXZDaApp::onAnalysisProgress(partitionId, startPass, position, total);
  }

  FXuint showMessage(FX::FXWindow*, FXint, const FXString& text, const FXString&, FXuint, const FXString&) override {
    std::printf("message=%s\n", utf8(text).c_str());
    return MSGBOX_OK;
  }

  int analysisCalls = 0;
  bool busyAtFirstAnalysis = false;
  FXString busyText;
};

}  // namespace

int main(int argc, char** argv) {
  ProbeApp app;
  app.init(argc, argv);
  if (!app.getDisplay()) {
    std::fprintf(stderr, "da_start_probe: no display\n");
    return 2;
  }
  app.create();
  std::printf("busy-at-first-analysis=%d\n", app.busyAtFirstAnalysis ? 1 : 0);
  std::printf("busy-text=%s\n", utf8(app.busyText).c_str());
  std::printf("analysis-calls=%d\n", app.analysisCalls);
  std::printf("start-failed=%d\n", app.startHasFailed() ? 1 : 0);
  if (app.startHasFailed()) std::printf("run=%d\n", app.run());
  std::printf("disks=%lu\n", static_cast<unsigned long>(engine_link::query(QUERY_DISK_COUNT)));
  std::printf("busy-level=%d\n", app.getBusyLevel());
  std::fflush(stdout);
  app.destroy();
  return 0;
}
