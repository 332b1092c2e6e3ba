// The disk browser's application class as the one toolkit application of
// this test program, on the GUI test harness's server (DA_APP starts a test
// with it).  Its start at create built no computer; each test installs a
// fake engine of its own, or uses the real one over image drives.
//
// Its message boxes are scripted: each request is recorded and answered
// from `answers` (Cancel when none is left) without showing anything,
// unless realBoxes is set.  With recordHandlers set, the engine callbacks'
// handlers record their calls and answer handlerAnswer instead of doing
// their work.
#pragma once

#include "browser/app/FXZDaApp.h"
#include "browser/app/FXZPendingProgress.h"
#include "engine/ops/engine_ids.h"
#include "platform/support/gui_harness.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fx.h>

namespace FX {
class FXButton;
class FXWindow;
}  // namespace FX
class FXZMessageBox;

class DaTestApp : public FXZDaApp {
 public:
  DaTestApp() : FXZDaApp(FXString(u"DaAppTest"), FXString(u"DaAppVendor"), nullptr) {}

  struct Message {
    FXint type;
    FXString text, title;
    FXuint flags;
    FXString labels;
    bool busyShown;     // the busy dialog was up while the box was
    FXuint waitCursor;  // the wait cursor's depth while the box was up
  };
  std::vector<Message> messages;
  std::deque<FXuint> answers;
  bool realBoxes = false;
  FXuint showMessage(FX::FXWindow* owner, FXint type, const FXString& text, const FXString& title, FXuint flags,
                     const FXString& buttonLabels) override;

  // The start at create builds no computer; the tests start it again.
  FXuint startFlags = START_NO_LOCAL_COMPUTER;
  FXuint getEngineStartFlags() override { return startFlags; }
  FXint rebootMode = 0;
  FXint getRebootMode() override { return rebootMode; }

  // The lock question's dialog: recorded and answered by lockAnswer while
  // recordLockDialog is set, else the application's own.
  bool recordLockDialog = false;
  FXuint lockChoices = 0;
  FXint lockAnswer = 0;
  FXint runLockDialog(FX::FXWindow* owner, FXuint choices) override;

  struct HandlerCall {
    std::string name;
    std::vector<std::uint64_t> arguments;
    bool onGuiThread;
  };
  bool recordHandlers = false;
  FXint handlerAnswer = 0;
  std::mutex recordLock;
  std::vector<HandlerCall> handlerCalls;
  // Set by a recording handler after a short pause, so that a caller that
  // returns before the handler finished would see it clear.
  std::atomic<bool> handlerFinished{false};

  FXint onDiskError(FXint diskId, FXint operation, FXuint sector) override;
  FXint onVolumeLocked(FXint partitionId, FXuint lockFlags, opened_files_list* files) override;
  FXint onLockProgress(FXint partitionId, FXuint position, FXuint total) override;
  FXint onAnalysisProgress(FXint partitionId, FXuchar startPass, FXuint position, FXuint total) override;
  void onOperationStep(FXint operation) override;
  void onOperationError(FXint diskId, FXint holderId, FXint operation, FXint errorCode, const char* text,
                        FXuchar report) override;
  void onOperationProgress(FXuint done, FXuint total) override;
  bool onPluginQuery(FXuint pluginId, FXuint pluginValue, std::uintptr_t* argument) override;
  void onPluginRelease(FXuint entryId) override;
  void onPluginLookup(FXuint pluginId, FXuint* pluginValue, std::uintptr_t* argument, std::uintptr_t* outValue,
                      FXuint* outCount) override;

  // While set, the resources "banner.png" and "zarvold.png" are icons of
  // the test's own (the archive holds no such pictures); every image
  // handed back to the application is recorded.
  bool bannerPictures = false;
  std::vector<FX::FXImage*> released;
  FX::FXIcon* getIcon(const void* key, FXuint opts, FX::FXColor transparent, FXbool byName) override;
  void releaseImage(FX::FXImage* image) override;
  FX::FXIcon* bannerIcon();
  FX::FXIcon* logoIcon();

  // Puts every test switch back, closes busy sections left open and forgets
  // the pending dialog and the last operation error.
  void resetForTest();

 private:
  FXint record(const char* name, std::vector<std::uint64_t> arguments);

  std::unique_ptr<FX::FXIcon> banner, logo;
};

// A pending-operations dialog that records what it is told.
class RecordingPending : public FXZPendingProgress {
 public:
  bool shown = true;
  bool cancelButton = true;
  std::vector<std::string> events;  // "caption Analyzing partition C:...", "step 3", ...
  FXuint stepTotal = 0, stepPosition = 0, overallTotal = 0, overallPosition = 0;

  bool isShown() const override { return shown; }
  void setDescription(const FXString& text) override;
  void setCaption(const FXString& text) override;
  void setStepTotal(FXuint total) override;
  void setStepProgress(FXuint position) override;
  void setOverallTotal(FXuint total) override;
  void setOverallProgress(FXuint position) override;
  void showProgressPage() override { events.push_back("progress page"); }
  void showCheckingPage() override { events.push_back("checking page"); }
  void closeConfirmation() override { events.push_back("close confirmation"); }
  bool hasCancelButton() const override { return cancelButton; }
  void setCancelable(FXuint cancelable) override { events.push_back("cancelable " + std::to_string(cancelable)); }
  void disableCancel() override { events.push_back("cancel disabled"); }
  void startTimer() override { events.push_back("timer"); }
};

namespace daapp {

// The application, new and not initialised, with the locale and the
// settings folders pinned for the tests.
DaTestApp* makeApplication();
// The application of this process once a test took it, else null; from any
// thread.
DaTestApp* app();

// Plays the user of the next real message box: once one runs modally, calls
// `act` with it (from inside the box's modal loop).  Gives up after some
// seconds, closing whatever box is up.
void whenBoxShows(std::function<void(FXZMessageBox*)> act);
// The same for the next modal window `wanted` accepts; one that does not
// show in time is cancelled.
void whenWindowShows(std::function<bool(FX::FXWindow*)> wanted, std::function<void(FX::FXWindow*)> act);
template <class W>
void whenShows(std::function<void(W*)> act) {
  whenWindowShows([](FX::FXWindow* w) { return dynamic_cast<W*>(w) != nullptr; },
                  [act = std::move(act)](FX::FXWindow* w) { act(static_cast<W*>(w)); });
}
// Presses the button of `flag` as a click does.
void press(FXZMessageBox* box, FXuint flag);
// Closes the box as its close box does.
void closeBox(FXZMessageBox* box);

std::string utf8(const FXString& s);

}  // namespace daapp

// Starts a test body: `var` is the application, its test switches put back
// now and at the end.
#define DA_APP(var)                                                           \
  GUI_APP_MADE_BY(var, ::testgui::Screen::Depth24, ::daapp::makeApplication); \
  struct ResetAtEnd {                                                         \
    DaTestApp* app;                                                           \
    ~ResetAtEnd() { app->resetForTest(); }                                    \
  } resetAtEnd_{var};                                                         \
  var->resetForTest()
