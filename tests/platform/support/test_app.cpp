/*
 * Runs one Xvfb per test process and one toolkit application on it. launchServer forks the server
 * and learns its display number through a pipe. testApplication builds the FXApp on first use, and
 * both results are cached in function statics, so later calls never retry.
 */
#include "test_app.h"

#include <fx.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t serverPid = 0;

void stopServer() {
  if (serverPid > 0) {
    ::kill(serverPid, SIGTERM);
    ::waitpid(serverPid, nullptr, 0);
    serverPid = 0;
  }
}

bool launchServer() {
  int ready[2];
  // Xvfb writes the number of the display it chose, then a line feed, to this pipe.
  if (::pipe(ready) != 0) return false;
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::close(ready[0]);
    std::string fd = std::to_string(ready[1]);
    // -displayfd makes the server pick a free display and write its number.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  // The parent closed its write end, so if the exec fails, _exit(127) closes the last writer and
  // the read sees end of file. The empty number then marks a failed start.
  std::string number;
  char c;
  while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(ready[0]);
  if (number.empty()) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return false;
  }
  serverPid = pid;
  // Terminates and reaps the server when the process exits normally.
  std::atexit(stopServer);
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

}  // namespace

bool startTestDisplay() {
  static const bool started = launchServer();
  return started;
}

FX::FXApp* testApplication() {
  static FX::FXApp* app = []() -> FX::FXApp* {
    if (!startTestDisplay()) return nullptr;
    auto* a = new FX::FXApp("qvtests", "qvtests");
    // Static so that the arguments outlive this call.
    static int argc = 1;
    static char name[] = "qvtests";
    static char* argv[] = {name, nullptr};
    a->init(argc, argv);
    // A display that fails to open gives null, and that null is what every later call returns.
    if (!a->getDisplay()) return nullptr;
    a->create();
    return a;
  }();
  return app;
}
