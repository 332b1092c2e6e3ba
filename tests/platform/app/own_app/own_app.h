// The system's application class as the one toolkit application of this
// test program, on the GUI test harness's server (OWN_APP starts a test
// with it).  Its settings roots and runtime folder are temporary folders;
// before it was made, a user setting was written there for the tests to
// read back.
#pragma once

#include "platform/app/FXZarvoldApp.h"
#include "platform/support/gui_harness.h"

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

// Writes the settings the tests read back and makes the application (not
// initialised: the harness does that on its server).
OwnTestApp* make();
// The application of this process once a test took it, else null; from any
// thread.
OwnTestApp* app();

// What was written before the application was made.
const std::string& runtimeFolder();
const std::string& machineRoot();
const std::string& userRoot();
extern const char* const userSection;
extern const char* const userEntry;
extern const char* const userValue;

// A PNG image of the given size, one colour, made by the toolkit's encoder.
std::vector<unsigned char> makePng(FXint width, FXint height, FX::FXColor colour);

}  // namespace ownapp

// Starts a test body: `var` is the application.
#define OWN_APP(var) GUI_APP_MADE_BY(var, ::testgui::Screen::Depth24, ::ownapp::make)
