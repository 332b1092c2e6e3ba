// The system's application class as the one toolkit application of this
// test program, on a private virtual X server, made once and shared by
// every test of the program (the toolkit allows one application object per
// process).  Its settings roots and runtime folder are temporary folders;
// before it was made, a user setting and the machine's working folder were
// written there for the tests to read back.
#pragma once

#include "platform/app/FXZarvoldApp.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class OwnTestApp : public FXZarvoldApp {
public:
  OwnTestApp(const char* key) : FXZarvoldApp(FXString(u"OwnAppTest"), FXString(u"OwnAppVendor"), key) {}

  FX::FXWindow* onSecondInstance() override {
    ++secondInstances;
    return secondInstanceWindow;
  }
  FXZProgressDialog* createSplash() override {
    ++splashes;
    return FXZarvoldApp::createSplash();
  }
  FXZProgressDialog* createProgressDialog() override {
    ++progressDialogs;
    return FXZarvoldApp::createProgressDialog();
  }

  int secondInstances = 0;
  FX::FXWindow* secondInstanceWindow = nullptr;
  int splashes = 0;
  int progressDialogs = 0;
};

namespace ownapp {

// The application, or null when there is no display (the test skips).
OwnTestApp* app();

// What was written before the application was made.
const std::string& runtimeFolder();
const std::string& machineRoot();
const std::string& userRoot();
extern const char* const userSection;
extern const char* const userEntry;
extern const char* const userValue;

// Dispatches events until `done` holds or `limit` passed; true when it held.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Handles what is pending now.
void pump();

// A PNG image of the given size, one colour, made by the toolkit's encoder.
std::vector<unsigned char> makePng(FXint width, FXint height, FX::FXColor colour);

}  // namespace ownapp

#define OWN_APP(var)                                  \
  OwnTestApp* var = ::ownapp::app();                  \
  if (!var) GTEST_SKIP() << "no test display";
