// The OS layer's launcher replaced for one test: what it was asked to run
// is recorded instead of started.
#pragma once

#include "platform/oslayer/FXWinAPI.h"

#include <string>
#include <vector>

class LauncherStub {
 public:
  LauncherStub() {
    fxwinapi->setLauncher([this](const std::vector<std::string>& argv) {
      runs.push_back(argv);
      return true;
    });
  }
  ~LauncherStub() { fxwinapi->setLauncher(FXLauncher()); }
  LauncherStub(const LauncherStub&) = delete;
  LauncherStub& operator=(const LauncherStub&) = delete;

  std::vector<std::vector<std::string>> runs;
};
