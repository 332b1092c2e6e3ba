/*
 * Implements the test application's overrides and the daapp helpers. Each message-box request is
 * recorded, together with whether the busy dialog was up and the wait cursor's depth at that
 * moment. It is then answered from the queued answers, or shown for real when realBoxes is set.
 * While recordHandlers is set, the engine callback handlers log a HandlerCall under recordLock,
 * pause, set handlerFinished and return handlerAnswer; otherwise they pass to FXZDaApp.
 * resetForTest returns every switch and busy level to a clean start. The helpers let a test act
 * inside a modal window's loop by polling for that window with a self-deleting timer object.
 */
#include "da_test_app.h"

#include "browser/app/wait_cursor.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/dialogs/FXZProgressDialog.h"
#include "platform/support/settings_roots.h"

#include <cstdlib>
#include <thread>

#include <fx.h>
#include <gtest/gtest.h>
#include <unicode/locid.h>

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// The application

FXuint DaTestApp::showMessage(FX::FXWindow* owner, FXint type, const FXString& text, const FXString& title,
                              FXuint flags, const FXString& buttonLabels) {
  // The busy dialog and cursor depth are sampled on entry, so each Message shows what the caller
  // left up before asking, not the state after the box.
  FXZProgressDialog* busy = getBusyDialog();
  messages.push_back(Message{type, text, title, flags, buttonLabels, busy && busy->shown(), waitCursorDepth(this)});
  // Even real boxes are recorded first, so tests that press real buttons can still check the
  // request.
  if (realBoxes) return FXZDaApp::showMessage(owner, type, text, title, flags, buttonLabels);
  // An empty queue answers Cancel, so a test that queues nothing behaves as if the user dismissed
  // every box.
  if (answers.empty()) return MSGBOX_CANCEL;
  const FXuint answer = answers.front();
  answers.pop_front();
  return answer;
}

// lockChoices keeps only the last call's choices; each recorded call overwrites it.
FXint DaTestApp::runLockDialog(FX::FXWindow* owner, FXuint choices) {
  if (!recordLockDialog) return FXZDaApp::runLockDialog(owner, choices);
  lockChoices = choices;
  return lockAnswer;
}

// Each argument is widened to 64 bits and pointers are kept only as addresses, so a test can
// compare what was passed but never dereferences it.
FXint DaTestApp::record(const char* name, std::vector<std::uint64_t> arguments) {
  {
    // The lock covers only the append, because handlers may be called from engine threads while
    // the test reads handlerCalls.
    std::lock_guard<std::mutex> hold(recordLock);
    handlerCalls.push_back(HandlerCall{name, std::move(arguments), isGuiThread()});
  }
  // Sleeps 20 ms before setting handlerFinished, so a caller that fails to wait for the handler
  // sees the flag still false.
  std::this_thread::sleep_for(20ms);
  handlerFinished.store(true);
  return handlerAnswer;
}

FXint DaTestApp::onDiskError(FXint diskId, FXint operation, FXuint sector) {
  // With recording on, the returned value is handlerAnswer rather than a real disk-error decision.
  if (recordHandlers) return record("disk error", {std::uint64_t(diskId), std::uint64_t(operation), sector});
  return FXZDaApp::onDiskError(diskId, operation, sector);
}

FXint DaTestApp::onVolumeLocked(FXint partitionId, FXuint lockFlags, opened_files_list* files) {
  if (recordHandlers)
    return record("volume locked", {std::uint64_t(partitionId), lockFlags, reinterpret_cast<std::uintptr_t>(files)});
  return FXZDaApp::onVolumeLocked(partitionId, lockFlags, files);
}

FXint DaTestApp::onLockProgress(FXint partitionId, FXuint position, FXuint total) {
  // Progress arguments are recorded unchanged; nothing checks that position is at most total.
  if (recordHandlers) return record("lock progress", {std::uint64_t(partitionId), position, total});
  return FXZDaApp::onLockProgress(partitionId, position, total);
}

FXint DaTestApp::onAnalysisProgress(FXint partitionId, FXuchar startPass, FXuint position, FXuint total) {
  if (recordHandlers) return record("analysis progress", {std::uint64_t(partitionId), startPass, position, total});
  return FXZDaApp::onAnalysisProgress(partitionId, startPass, position, total);
}

// The void handlers still go through record, so they pause and set handlerFinished like the
// others.
void DaTestApp::onOperationStep(FXint operation) {
  if (recordHandlers) {
    record("operation step", {std::uint64_t(operation)});
    return;
  }
  FXZDaApp::onOperationStep(operation);
}

void DaTestApp::onOperationError(FXint diskId, FXint holderId, FXint operation, FXint errorCode, const char* text,
                                 FXuchar report) {
  if (recordHandlers) {
    // The error text is recorded by address only, so a null text is recorded without being read.
    record("operation error", {std::uint64_t(diskId), std::uint64_t(holderId), std::uint64_t(operation),
                               std::uint64_t(errorCode), reinterpret_cast<std::uintptr_t>(text), report});
    return;
  }
  FXZDaApp::onOperationError(diskId, holderId, operation, errorCode, text, report);
}

void DaTestApp::onOperationProgress(FXuint done, FXuint total) {
  if (recordHandlers) {
    record("operation progress", {done, total});
    return;
  }
  FXZDaApp::onOperationProgress(done, total);
}

bool DaTestApp::onPluginQuery(FXuint pluginId, FXuint pluginValue, std::uintptr_t* argument) {
  if (recordHandlers)
    return record("plugin query", {pluginId, pluginValue, reinterpret_cast<std::uintptr_t>(argument)}) != 0;
  return FXZDaApp::onPluginQuery(pluginId, pluginValue, argument);
}

void DaTestApp::onPluginRelease(FXuint entryId) {
  if (recordHandlers) {
    record("plugin release", {entryId});
    return;
  }
  FXZDaApp::onPluginRelease(entryId);
}

void DaTestApp::onPluginLookup(FXuint pluginId, FXuint* pluginValue, std::uintptr_t* argument, std::uintptr_t* outValue,
                               FXuint* outCount) {
  if (recordHandlers) {
    record("plugin lookup",
           {pluginId, reinterpret_cast<std::uintptr_t>(pluginValue), reinterpret_cast<std::uintptr_t>(argument),
            reinterpret_cast<std::uintptr_t>(outValue), reinterpret_cast<std::uintptr_t>(outCount)});
    return;
  }
  FXZDaApp::onPluginLookup(pluginId, pluginValue, argument, outValue, outCount);
}

FX::FXIcon* DaTestApp::bannerIcon() {
  // Created on first use as a blank 48 by 160 icon, owned by the application, so every call
  // returns the same pointer.
  if (!banner) banner = std::make_unique<FX::FXIcon>(this, nullptr, 0, 0, 48, 160);
  return banner.get();
}

FX::FXIcon* DaTestApp::logoIcon() {
  if (!logo) logo = std::make_unique<FX::FXIcon>(this, nullptr, 0, 0, 32, 32);
  return logo.get();
}

FX::FXIcon* DaTestApp::getIcon(const void* key, FXuint opts, FX::FXColor transparent, FXbool byName) {
  // The key is read as a C string only when byName is set and the key is non-null; every other
  // request goes to the application's own lookup.
  if (bannerPictures && byName && key) {
    const std::string name = static_cast<const char*>(key);
    if (name == "banner.png") return bannerIcon();
    if (name == "zarvold.png") return logoIcon();
  }
  return FXZDaApp::getIcon(key, opts, transparent, byName);
}

void DaTestApp::releaseImage(FX::FXImage* image) {
  // The pointer is logged before the base class gets it, so tests may compare it by address but
  // must not use it afterwards.
  released.push_back(image);
  FXZDaApp::releaseImage(image);
}

// Every switch is reset before the cleanup calls below, so those calls reach the application's own
// handlers rather than being recorded or scripted.
void DaTestApp::resetForTest() {
  bannerPictures = false;
  released.clear();
  messages.clear();
  answers.clear();
  realBoxes = false;
  startFlags = 0;
  rebootMode = 0;
  recordLockDialog = false;
  lockChoices = 0;
  lockAnswer = 0;
  recordHandlers = false;
  handlerAnswer = 0;
  {
    // The recorded calls are cleared under the same lock the recording handlers take.
    std::lock_guard<std::mutex> hold(recordLock);
    handlerCalls.clear();
  }
  handlerFinished.store(false);
  setPendingDialog(nullptr);
  // recordHandlers is already false here, so this goes to FXZDaApp with zero arguments and a null
  // text.
  onOperationError(0, 0, 0, 0, nullptr, 0);
  while (getBusyLevel() > 0) endBusy(0);
  while (waitCursorDepth(this) > 0) endWaitCursor();
}

// ---------------------------------------------------------------------------
// Recording pending dialog

void RecordingPending::setDescription(const FXString& text) { events.push_back("description " + daapp::utf8(text)); }
// Each setter appends one text event in call order; the numeric setters also keep their latest
// value.
void RecordingPending::setCaption(const FXString& text) { events.push_back("caption " + daapp::utf8(text)); }
void RecordingPending::setStepTotal(FXuint total) {
  stepTotal = total;
  events.push_back("step total " + std::to_string(total));
}
void RecordingPending::setStepProgress(FXuint position) {
  stepPosition = position;
  events.push_back("step " + std::to_string(position));
}
void RecordingPending::setOverallTotal(FXuint total) {
  overallTotal = total;
  events.push_back("overall total " + std::to_string(total));
}
void RecordingPending::setOverallProgress(FXuint position) {
  overallPosition = position;
  events.push_back("overall " + std::to_string(position));
}

// ---------------------------------------------------------------------------

namespace daapp {

namespace {

// Its base folder becomes HOME in makeApplication, so it must outlive every use of that variable.
settings_roots* roots = nullptr;  // kept until the process ends

// Looks for the modal window a test waits for on a timer, so that the test
// can act from inside the window's own loop.
class BoxWatcher : public FX::FXObject {
  // FXDECLARE together with the FXIMPLEMENT below lets the toolkit dispatch the timeout message to
  // onLook.
  FXDECLARE(BoxWatcher)
 public:
  enum { ID_LOOK = 1 };
  BoxWatcher() = default;
  // The first look is scheduled 10 ms after construction; the object then lives only through its
  // timer.
  BoxWatcher(FX::FXApp* app, std::function<bool(FX::FXWindow*)> wanted, std::function<void(FX::FXWindow*)> act)
      : app(app), wanted(std::move(wanted)), act(std::move(act)) {
    app->addTimeout(this, ID_LOOK, 10);
  }
  // Polls every 10 ms for up to 500 tries, about five seconds. If time runs out, it cancels
  // whatever modal window is up so that the test's blocked call returns.
  long onLook(FX::FXObject*, FX::FXSelector, void*) {
    FX::FXWindow* window = FXZApp::of(app)->getModalWindow();
    // A matching window is acted on only once it is shown, so act never sees a dialog that is
    // still being laid out.
    if (!window || !wanted(window) || !window->shown()) {
      if (++tries < 500)
        app->addTimeout(this, ID_LOOK, 10);
      else if (window)
        window->handle(window, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr);
      else
        delete this;
      return 1;
    }
    // act runs inside the modal window's own event loop, which is why the test's blocking call can
    // return with the answer act chose.
    act(window);
    // The window is done with; this watcher too.
    delete this;
    return 1;
  }

 private:
  FX::FXApp* app = nullptr;
  std::function<bool(FX::FXWindow*)> wanted;
  std::function<void(FX::FXWindow*)> act;
  // Counts the timeouts that found no suitable window.
  int tries = 0;
};

// Routes the ID_LOOK timeout to onLook.
FXDEFMAP(BoxWatcher) BoxWatcherMap[] = {FXMAPFUNC(FX::SEL_TIMEOUT, BoxWatcher::ID_LOOK, BoxWatcher::onLook)};
FXIMPLEMENT(BoxWatcher, FX::FXObject, BoxWatcherMap, ARRAYNUMBER(BoxWatcherMap))

}  // namespace

DaTestApp* makeApplication() {
  // The texts these tests compare are formatted for en_US, whatever the
  // environment names.
  UErrorCode status = U_ZERO_ERROR;
  // The status result is not checked, so a failed setDefault leaves the previous locale without
  // any error.
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  // Created before HOME is set, and HOME is set before the application is built, so the
  // application's settings land under the test folders.
  roots = new settings_roots;
  ::setenv("HOME", roots->base.c_str(), 1);
  return new DaTestApp;
}

DaTestApp* app() { return testgui::applicationAs<DaTestApp>(); }

void whenBoxShows(std::function<void(FXZMessageBox*)> act) {
  // The dynamic_cast filter picks the first modal FXZMessageBox, which makes the static_cast in
  // the action safe.
  whenWindowShows([](FX::FXWindow* w) { return dynamic_cast<FXZMessageBox*>(w) != nullptr; },
                  [act = std::move(act)](FX::FXWindow* w) { act(static_cast<FXZMessageBox*>(w)); });
}

void whenWindowShows(std::function<bool(FX::FXWindow*)> wanted, std::function<void(FX::FXWindow*)> act) {
  // The watcher frees itself, so the pointer returned by new is deliberately not kept.
  new BoxWatcher(app(), std::move(wanted), std::move(act));
}

void press(FXZMessageBox* box, FXuint flag) {
  // The button whose selector equals commandOf(flag) is the one a click on that answer would send.
  for (FX::FXButton* b : box->getButtons())
    if (b->getSelector() == FXZMessageBox::commandOf(flag)) {
      // The command goes to the button's target with the button as sender, just as a click
      // delivers it.
      b->getTarget()->handle(b, FXSEL(FX::SEL_COMMAND, b->getSelector()), nullptr);
      return;
    }
  // A missing button is a non-fatal failure, and the box is closed so that the modal loop still
  // ends.
  ADD_FAILURE() << "the box has no button " << flag;
  closeBox(box);
}

void closeBox(FXZMessageBox* box) { box->handle(box, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr); }

std::string utf8(const FXString& s) {
  std::string out;
  // Converts the FXString to UTF-8 in one call; an empty string yields an empty result.
  s.toUTF8String(out);
  return out;
}

}  // namespace daapp
