#include "platform/app/FXZarvoldApp.h"

#include "platform/app/FXZRegistry.h"
#include "platform/app/FXZRegistryPath.h"
#include "platform/app/png_images.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/dialogs/FXZProgressDialog.h"
#include "platform/dialogs/FXZSplashDialog.h"
#include "platform/fxstring_convert.h"
#include "platform/locale_services.h"
#include "platform/look/FXZWindow.h"
#include "platform/look/image_options.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <poll.h>

#include <fx.h>
#include <FXGUISignal.h>
#include <X11/Xlib.h>

namespace {

// Toolkit image options of the system's older numbering: 0 was opaque.
FXuint imageOptions(FXuint opts) { return opts == 0 ? static_cast<FXuint>(FX::IMAGE_OPAQUE) : opts; }

// The message box reaches the GUI thread and the icon cache through the
// application, once there is one of this class.
FXZGuiRunner previousMessageBoxRunner = nullptr;
FXZIconSource previousIconSource = nullptr;

FXint messageBoxThroughApplication(FXint (*function)(void*), void* argument) {
  if (FXZarvoldApp* app = dynamic_cast<FXZarvoldApp*>(FX::FXApp::instance()))
    return app->runOnGuiThread(function, argument);
  return messageBoxRunHere(function, argument);
}

FX::FXIcon* messageBoxIconThroughApplication(FX::FXApp* app, const void* pngData) {
  if (auto* own = dynamic_cast<FXZarvoldApp*>(app))
    return own->getIcon(pngData, messageBoxIconOptions, messageBoxIconTransparent, false);
  return previousIconSource ? previousIconSource(app, pngData) : nullptr;
}

// The running copy's window to the front: restored when minimised, raised,
// and the window manager asked to activate it (ignored without one).
void bringToFront(FX::FXWindow* window) {
  if (auto* top = dynamic_cast<FX::FXTopWindow*>(window)) {
    if (top->isMinimized()) top->restore();
  }
  window->raise();
  Display* display = static_cast<Display*>(window->getApp()->getDisplay());
  if (!display) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window->id());
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // asked by an application
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

// A start that handed over to the running copy ends before it opened
// anything: one line on the standard error stream says which copy took it,
// as the user may not see that copy's window come forward.  The process id
// goes in as digits, not as a number the locale would group.
void tellHandedOver(pid_t runner) {
  FXString text;
  text.formatMessage(catalogString(MSG_COPY_ALREADY_RUNS),
                     FXFormattable(icu::UnicodeString::fromUTF8(std::to_string(runner))));
  std::string line;
  text.toUTF8String(line);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
  std::fflush(stderr);
}

}  // namespace

// ---------------------------------------------------------------------------
// The hidden instance window's part: receives the GUI signal that other
// threads raise and the single-instance listener's input.

class FXZInstancePort : public FX::FXObject {
  FXDECLARE(FXZInstancePort)
 public:
  enum { ID_GUI_CALL = 1, ID_SECOND_INSTANCE };
  explicit FXZInstancePort(FXZarvoldApp* app) : app(app) {}
  long onGuiCall(FX::FXObject*, FX::FXSelector, void*) {
    app->serveGuiCalls();
    return 1;
  }
  long onSecondInstance(FX::FXObject*, FX::FXSelector, void*) {
    app->serveSecondInstances();
    return 1;
  }

 protected:
  FXZInstancePort() = default;

 private:
  FXZarvoldApp* app = nullptr;
};

// The toolkit's input watch sends SEL_IO_READ; its GUI signal passes on
// whichever message it was given.
FXDEFMAP(FXZInstancePort) FXZInstancePortMap[] = {
    FXMAPFUNC(FX::SEL_IO_READ, FXZInstancePort::ID_GUI_CALL, FXZInstancePort::onGuiCall),
    FXMAPFUNC(FX::SEL_COMMAND, FXZInstancePort::ID_GUI_CALL, FXZInstancePort::onGuiCall),
    FXMAPFUNC(FX::SEL_IO_READ, FXZInstancePort::ID_SECOND_INSTANCE, FXZInstancePort::onSecondInstance),
};

FXIMPLEMENT(FXZInstancePort, FX::FXObject, FXZInstancePortMap, ARRAYNUMBER(FXZInstancePortMap))

// ---------------------------------------------------------------------------

FXIMPLEMENT(FXZarvoldApp, FXZApp, nullptr, 0)

std::atomic<FXZarvoldApp*> FXZarvoldApp::current{nullptr};

FXZarvoldApp::FXZarvoldApp() : FXZarvoldApp(FXString(), FXString(), nullptr) {}

FXZarvoldApp::FXZarvoldApp(const FXString& name, const FXString& vendor, const char* key)
    : FXZApp(toFox(name), toFox(vendor)), key(key ? key : ""), guiThread(std::this_thread::get_id()) {
  previousMessageBoxRunner = messagebox_gui_runner;
  messagebox_gui_runner = &messageBoxThroughApplication;
  previousIconSource = messagebox_icon_source;
  messagebox_icon_source = &messageBoxIconThroughApplication;
}

FXZarvoldApp::~FXZarvoldApp() {
  removeBusyDialog();
  if (created) destroy();
  releaseCaches();
  key.clear();
  if (messagebox_gui_runner == &messageBoxThroughApplication) messagebox_gui_runner = previousMessageBoxRunner;
  if (messagebox_icon_source == &messageBoxIconThroughApplication) messagebox_icon_source = previousIconSource;
}

FX::FXRegistry* FXZarvoldApp::createRegistry() {
  return new (std::nothrow) FXZRegistry(fromFox(getAppName()), fromFox(getVendorName()));
}

FX::FXWindow* FXZarvoldApp::getActiveWindow() const {
  for (FX::FXWindow* w = getModalWindow(); w; w = w->getOwner())
    if (w->shown()) return w;
  FX::FXWindow* active = FX::FXApp::getActiveWindow();
  if (active && active->shown()) return active;
  return getRootWindow();
}

// ---------------------------------------------------------------------------
// Create and destroy

void FXZarvoldApp::checkForRunningCopy(bool& locked) {
  locked = false;
  if (key.empty()) return;
  // The copy a start hands over to is the one on its own screen: a window
  // brought forward on another display is never seen there.
  Display* display = static_cast<Display*>(getDisplay());
  instanceName = instance_name(key, display ? DisplayString(display) : "");
  instance = std::make_unique<single_instance>(instanceName, single_instance::runtime_folder(), instanceLimits);
  if (!instance->usable()) {
    FX::fxwarning("%s: no private runtime folder for the single-instance check; running on its own.\n", key.c_str());
    instance.reset();
    return;
  }
  locked = instance->lock();
  if (!locked)
    FX::fxwarning("%s: another copy is still starting and does not finish; running on its own.\n", key.c_str());
  std::uint64_t window = 0;
  pid_t runner = 0;
  switch (instance->ask(window, &runner)) {
    case single_instance::answer::window:
      // The running copy brought its window forward: this copy is not
      // needed, and says where the user's start went.
      tellHandedOver(runner);
      std::exit(1);
    case single_instance::answer::silent:
      FX::fxwarning("%s: the running copy does not answer; running on its own.\n", key.c_str());
      break;
    case single_instance::answer::zero:
    case single_instance::answer::none: break;
  }
}

void FXZarvoldApp::create() {
  if (created) return;
  bool locked = false;
  checkForRunningCopy(locked);
  initLocaleServices(nullptr, nullptr);
  FXZApp::create();
  makeCurrent();
  created = true;
  if (!port) {
    port = new FXZInstancePort(this);
    guiSignal = new FX::FXGUISignal(this, port, FXZInstancePort::ID_GUI_CALL);
    std::lock_guard<std::mutex> hold(callMutex);
    callPortOpen = true;
  }
  if (instance) {
    // Only a copy that holds the start lock may take the socket, so that no
    // other start is between its look for a running copy and this.
    if (locked && instance->listen())
      addInput(instance->listener(), FX::INPUT_READ, port, FXZInstancePort::ID_SECOND_INSTANCE);
    instance->unlock();
  }
}

void FXZarvoldApp::destroy() {
  if (!created) {
    FXZApp::destroy();
    return;
  }
  if (instance) {
    if (instance->listener() >= 0) removeInput(instance->listener(), FX::INPUT_READ);
    instance.reset();
  }
  closeCallPort();
  delete guiSignal;
  guiSignal = nullptr;
  delete port;
  port = nullptr;
  releaseCurrent();
  created = false;
  FXZApp::destroy();
  releaseLocaleServices();
}

FXint FXZarvoldApp::run() {
  setMainLoopRunning();
  return FX::FXApp::run();
}

FXint FXZarvoldApp::runWhileEvents(FX::FXWindow*) {
  if (isGuiThread()) return FX::FXApp::runWhileEvents();
  wakeGuiThread();
  return 0;
}

void FXZarvoldApp::makeCurrent() {
  previous = current.load();
  current.store(this);
}

void FXZarvoldApp::releaseCurrent() { current.store(previous); }

FX::FXWindow* FXZarvoldApp::onSecondInstance() { return nullptr; }

std::uint64_t FXZarvoldApp::answerSecondInstance() {
  FX::FXWindow* window = onSecondInstance();
  if (!window || !window->id()) return 0;
  bringToFront(window);
  return static_cast<std::uint64_t>(window->id());
}

void FXZarvoldApp::serveSecondInstances() {
  if (instance) instance->serve([this] { return answerSecondInstance(); });
}

// ---------------------------------------------------------------------------
// Images, settings

FX::FXImage* FXZarvoldApp::getImage(const void* key, FXuint opts, FXbool byName) {
  if (!key) return nullptr;
  if (byName) {
    const std::string name(static_cast<const char*>(key));
    if (auto it = imagesByName.find(name); it != imagesByName.end()) return it->second;
    FX::FXImage* image = fxImageFromPngResource(this, name.c_str(), imageOptions(opts));
    if (image) imagesByName[name] = image;
    return image;
  }
  if (auto it = imagesByData.find(key); it != imagesByData.end()) return it->second;
  FX::FXImage* image = createImage(key, imageOptions(opts), false);
  if (image) imagesByData[key] = image;
  return image;
}

FX::FXIcon* FXZarvoldApp::getIcon(const void* key, FXuint opts, FX::FXColor transparent, FXbool byName) {
  if (!key) return nullptr;
  if (byName) {
    const std::string name(static_cast<const char*>(key));
    if (auto it = iconsByName.find(name); it != iconsByName.end()) return it->second;
    FX::FXIcon* icon = fxIconFromPngResource(this, name.c_str(), transparent, imageOptions(opts));
    if (icon) iconsByName[name] = icon;
    return icon;
  }
  if (auto it = iconsByData.find(key); it != iconsByData.end()) return it->second;
  FX::FXIcon* icon = createIcon(key, imageOptions(opts), transparent, false);
  if (icon) iconsByData[key] = icon;
  return icon;
}

void FXZarvoldApp::releaseImage(FX::FXImage*) {}

void FXZarvoldApp::releaseCaches() {
  auto release = [](auto& cache) {
    for (auto& entry : cache) {
      entry.second->destroy();
      delete entry.second;
    }
    cache.clear();
  };
  release(imagesByData);
  release(imagesByName);
  release(iconsByData);
  release(iconsByName);
}

void FXZarvoldApp::getWorkingDir(FXString& out) {
  const FXZRegistryPath machine(registry_root::machine);
  out = machine.readString(catalogString(MSG_UNINSTALL_KEY), FXString(u"WorkingDir"), FXString());
}

FX::FXColor FXZarvoldApp::getBannerColor() { return 0; }

// ---------------------------------------------------------------------------
// GUI-thread calls and worker threads

void FXZarvoldApp::wakeGuiThread() {
  std::lock_guard<std::mutex> hold(callMutex);
  // One wake-up on its way is enough: the GUI thread looks at everything
  // queued when it comes, and the signal's pipe never fills.
  if (callPortOpen && !wakePending) {
    wakePending = true;
    guiSignal->signal();
  }
}

FXint FXZarvoldApp::runOnGuiThread(FXZGuiFunction function, void* argument) {
  if (isGuiThread()) return function(argument);
  GuiCallRequest request{function, argument};
  std::unique_lock<std::mutex> hold(callMutex);
  if (!callPortOpen) return 0;
  calls.push_back(&request);
  if (!wakePending) {
    wakePending = true;
    guiSignal->signal();
  }
  callDone.wait(hold, [&] { return request.done; });
  return request.result;
}

void FXZarvoldApp::serveGuiCalls() {
  {
    std::lock_guard<std::mutex> hold(callMutex);
    wakePending = false;
  }
  // A call that runs a nested event loop (a modal box) finishes before the
  // next caller's function starts: one caller at a time, in order.
  if (servingCall) return;
  servingCall = true;
  auto finish = [this](GuiCallRequest* request, FXint result) {
    {
      std::lock_guard<std::mutex> hold(callMutex);
      request->result = result;
      request->done = true;
    }
    callDone.notify_all();
  };
  for (;;) {
    GuiCallRequest* request = nullptr;
    {
      std::lock_guard<std::mutex> hold(callMutex);
      if (calls.empty()) break;
      request = calls.front();
      calls.pop_front();
    }
    FXint result = 0;
    try {
      result = request->function(request->argument);
    } catch (...) {
      finish(request, 0);
      servingCall = false;
      throw;
    }
    finish(request, result);
  }
  servingCall = false;
}

void FXZarvoldApp::closeCallPort() {
  std::deque<GuiCallRequest*> left;
  {
    std::lock_guard<std::mutex> hold(callMutex);
    callPortOpen = false;
    left.swap(calls);
  }
  // Callers still waiting are served while the windows are still there.
  for (GuiCallRequest* request : left) {
    const FXint result = request->function(request->argument);
    std::lock_guard<std::mutex> hold(callMutex);
    request->result = result;
    request->done = true;
  }
  callDone.notify_all();
}

FXint FXZarvoldApp::runInWorkerThread(FXZWorkerFunction function, FXint argument) {
  struct Record {
    std::atomic<bool> done{false};
    FXint result = 0;
    std::exception_ptr failure;
  } record;
  // A wake-up of its own: the toolkit does not enter an input's handler
  // again while it runs, so a worker started from inside a queued call
  // could not wake the GUI thread through the call port's signal.
  std::unique_ptr<FX::FXGUISignal> finished;
  if (isGuiThread() && getDisplay()) finished = std::make_unique<FX::FXGUISignal>(this);
  std::thread worker([&] {
    try {
      record.result = function(argument);
    } catch (...) {
      record.failure = std::current_exception();
    }
    record.done.store(true);
    if (finished) finished->signal();
  });
  // Timers are handled inside the toolkit's wait; only window events and
  // inputs (the signal above) end one step.
  while (finished && !record.done.load()) runOneEvent(true);
  worker.join();
  if (record.failure) std::rethrow_exception(record.failure);
  return record.result;
}

FXint FXZarvoldApp::waitForObject(int fd, FXint timeoutMs) {
  beginWaitCursor();
  std::atomic<bool> done{false};
  std::unique_ptr<FX::FXGUISignal> finished;
  if (isGuiThread() && getDisplay()) finished = std::make_unique<FX::FXGUISignal>(this);
  std::thread waiter([&] {
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, timeoutMs) < 0 && errno == EINTR) {
    }
    done.store(true);
    if (finished) finished->signal();
  });
  while (finished && !done.load()) runOneEvent(true);
  waiter.join();
  endWaitCursor();
  return 0;
}

// ---------------------------------------------------------------------------
// Busy sections

FXZProgressDialog* FXZarvoldApp::createProgressDialog() {
  const FXString title = catalogString(MSG_PROCESSING_PLEASE_WAIT);
  const FXuint opts = FX::DECOR_TITLE | FX::DECOR_BORDER | FXuint(FXZProgressDialog::PROGRESSDIALOG_OWNSTRIPS);
  FX::FXWindow* owner = getActiveWindow();
  if (!owner || owner == getRootWindow()) return new FXZProgressDialog(this, title, opts, 0, 0, 250, 0);
  return new FXZProgressDialog(owner, title, opts, 0, 0, 250, 0);
}

FXZProgressDialog* FXZarvoldApp::createSplash() {
  FX::FXImage* background = fxImageFromPngResource(this, "splash.png", FXuint(IMAGE_ALPHA) | FX::IMAGE_OPAQUE);
  if (!background) return createProgressDialog();
  const FXString title = catalogString(MSG_PROCESSING_PLEASE_WAIT);
  FX::FXWindow* owner = getActiveWindow();
  if (!owner || owner == getRootWindow())
    return new FXZSplashDialog(this, title, background, FXZSplashDialog::SPLASH_OWNSBACKGROUND);
  return new FXZSplashDialog(owner, title, background, FXZSplashDialog::SPLASH_OWNSBACKGROUND);
}

FXint FXZarvoldApp::beginBusy() {
  FXZGuiCall<FXZarvoldApp> call{this, &FXZarvoldApp::doBeginBusy};
  return runOnGuiThread(&guiCallThunk<FXZarvoldApp>, &call);
}

void FXZarvoldApp::updateBusy(const FXZBusyInfo& info) {
  FXZGuiCallArgBool<FXZarvoldApp, const FXZBusyInfo*> call{this, &FXZarvoldApp::doUpdateBusy, &info};
  runOnGuiThread(&guiCallThunkArgBool<FXZarvoldApp, const FXZBusyInfo*>, &call);
  runWhileEvents(nullptr);
}

void FXZarvoldApp::endBusy(FXint level) {
  FXZGuiCallArg<FXZarvoldApp, FXint> call{this, &FXZarvoldApp::doEndBusy, level};
  runOnGuiThread(&guiCallThunkArg<FXZarvoldApp, FXint>, &call);
}

FXint FXZarvoldApp::doBeginBusy() {
  if (busyLevel == 0 && !busyDialog) {
    // Which dialog is decided here: the splash while start-up work runs
    // before the event loop, the progress dialog afterwards.
    busyDialog = isMainLoopRunning() ? createProgressDialog() : createSplash();
    // Modal without a loop of its own: from now on the dialog alone takes
    // input, although nobody sees it until the first update.  The modal
    // push keeps its owner from input; the other windows are kept from it
    // here, also when the dialog has no owner.
    if (busyDialog) {
      pushModal(busyDialog);
      blockOtherWindows(busyDialog);
    }
  }
  return ++busyLevel;
}

bool FXZarvoldApp::doUpdateBusy(const FXZBusyInfo* info) {
  FXZProgressDialog* dialog = busyDialog;
  if (!dialog) return false;
  const FXuint flags = info->flags;
  if (flags & FXZBusyInfo::BUSY_TEXT) dialog->setText(info->text);
  if (flags & FXZBusyInfo::BUSY_PROGRESS)
    dialog->setProgress(info->progress);
  else if (!(flags & FXZBusyInfo::BUSY_KEEPBAR))
    dialog->hideProgress();
  if (flags & FXZBusyInfo::BUSY_ICON) {
    dialog->setIcon(info->icon);
  } else if (flags & FXZBusyInfo::BUSY_ANIMATION) {
    dialog->setAnimation(info->strip, (flags & FXZBusyInfo::BUSY_FRAMES) ? info->frames : 0,
                         (flags & FXZBusyInfo::BUSY_INTERVAL) ? info->interval : 0);
  }
  dialog->create();
  if (!dialog->shown()) {
    dialog->show(FX::PLACEMENT_OWNER);
    // So that it appears at once.  The dialog may be gone afterwards.
    FX::FXApp::runWhileEvents();
  }
  return true;
}

void FXZarvoldApp::doEndBusy(FXint level) {
  if (level != 0) {
    // A level above the current one names a section that is closed already
    // (an outer end came first): there is nothing of it left to close, and
    // raising the level to it would keep the dialog open for good.
    if (level < 0 || level > busyLevel) return;
    busyLevel = level;
  }
  if (busyLevel > 0) --busyLevel;
  if (busyLevel == 0) removeBusyDialog();
}

void FXZarvoldApp::blockOtherWindows(FX::FXWindow* dialog) {
  FX::FXWindow* root = getRootWindow();
  if (!root) return;
  for (FX::FXWindow* top = root->getFirst(); top; top = top->getNext()) {
    if (top == dialog || !top->id() || isInputBlocked(top)) continue;
    setInputBlocked(top, true);
    busyBlocked.push_back(top);
  }
}

void FXZarvoldApp::removeBusyDialog() {
  FXZProgressDialog* dialog = busyDialog;
  if (!dialog) return;
  busyDialog = nullptr;
  popModal(dialog);
  // Windows made during the busy section were never blocked here.
  for (FX::FXWindow* top : busyBlocked) setInputBlocked(top, false);
  busyBlocked.clear();
  // A modal loop that still runs keeps its owner from input.
  if (FX::FXWindow* modal = getModalWindow()) {
    if (FX::FXWindow* owner = modal->getOwner()) {
      FX::FXWindow* top = FXZWindowHooks::topLevelOf(owner);
      if (top && top != getRootWindow()) setInputBlocked(top, true);
    }
  }
  dialog->destroy();
  delete dialog;
}
