// A small program of the system's application class, for the
// single-instance tests: started twice with the same key, the second start
// hands over to the first one and ends, saying so on the standard error
// stream.
//
//   single_instance_probe KEY [--answer-zero] [--reply-wait MS] [--lock-wait MS]
//
// Once created it prints "ready <window id>" and runs until it is killed;
// each time another start asks it, it prints "asked" and answers with its
// main window (or with 0 under --answer-zero).
#include "platform/app/FXZarvoldApp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fx.h>

namespace {

class ProbeApp : public FXZarvoldApp {
 public:
  ProbeApp(const char* key, bool answerZero)
      : FXZarvoldApp(FXString(u"probe"), FXString(u"probe"), key), answerZero(answerZero) {}

  FX::FXWindow* onSecondInstance() override {
    std::printf("asked\n");
    std::fflush(stdout);
    return answerZero ? nullptr : mainWindow;
  }

  FX::FXMainWindow* mainWindow = nullptr;

 private:
  bool answerZero;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s KEY [--answer-zero] [--reply-wait MS] [--lock-wait MS]\n", argv[0]);
    return 2;
  }
  const char* key = argv[1];
  bool answerZero = false;
  single_instance_limits limits;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--answer-zero") == 0) {
      answerZero = true;
    } else if (std::strcmp(argv[i], "--reply-wait") == 0 && i + 1 < argc) {
      limits.replyWait = std::chrono::milliseconds(std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--lock-wait") == 0 && i + 1 < argc) {
      limits.lockWait = std::chrono::milliseconds(std::atoi(argv[++i]));
    }
  }
  ProbeApp app(key, answerZero);
  app.setInstanceLimits(limits);
  int toolkitArgc = 1;
  app.init(toolkitArgc, argv);
  if (!app.getDisplay()) return 2;
  app.mainWindow = new FX::FXMainWindow(&app, "probe", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 100);
  // Ends the process with exit code 1 when a running copy takes over.
  app.create();
  app.mainWindow->show(FX::PLACEMENT_SCREEN);
  app.flush(true);
  std::printf("ready %lu\n", static_cast<unsigned long>(app.mainWindow->id()));
  std::fflush(stdout);
  return app.run();
}
