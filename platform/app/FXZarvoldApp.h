// The system's application class: what every program of the system needs
// beyond the toolkit's application and the look base (FXZApp):
//
// - one running copy per application key and screen: a second start on the
//   same screen hands over to the running copy, which brings a window of
//   its own to the front, and ends with a line on the standard error stream
//   that names the running copy (single_instance.h);
// - calls into the GUI thread from any thread (runOnGuiThread), long work
//   on a worker thread while the GUI keeps processing events
//   (runInWorkerThread), and a nestable busy dialog that any thread can
//   open, update and close;
// - the current-application stack the disk engine's callbacks use;
// - image and icon caches that own every image they hand out;
// - the system's settings object (an FXZRegistry) and its working folder.
//
// The toolkit's application is single-threaded.  Other threads reach the
// GUI thread only through a queue that the GUI thread serves from its event
// loop, woken by a toolkit GUI signal, also while a modal loop runs.
#pragma once

#include "platform/FXString.h"
#include "platform/app/single_instance.h"
#include "platform/fxtypes.h"
#include "platform/look/FXZApp.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FXZProgressDialog;
class FXZInstancePort;

// What the busy dialog shows; flags say which fields apply.
struct FXZBusyInfo {
  enum : FXuint {
    BUSY_TEXT = 0x1,       // set the text
    BUSY_PROGRESS = 0x2,   // show the progress bar with `progress`
    BUSY_ICON = 0x4,       // set the window icon; the animation fields are then not looked at
    BUSY_ANIMATION = 0x8,  // set the animation strip
    BUSY_FRAMES = 0x10,    // `frames` is valid (else square frames)
    BUSY_INTERVAL = 0x20,  // `interval` is valid (else the default)
    BUSY_KEEPBAR = 0x40,   // leave the progress bar as it is
  };
  // Without BUSY_PROGRESS or BUSY_KEEPBAR the progress bar is hidden.
  FXuint flags = 0;
  FXString text;
  FXuint progress = 0;
  FX::FXIcon* icon = nullptr;
  FX::FXImage* strip = nullptr;
  FXint frames = 0;
  FXint interval = 0;
};

// A function run on the GUI thread: one pointer-sized argument, an int back.
using FXZGuiFunction = FXint (*)(void* argument);
// A function run on a worker thread.
using FXZWorkerFunction = FXint (*)(FXint argument);

// Member calls packed for runOnGuiThread: the record's address is the
// argument of the matching trampoline.
template <class T>
struct FXZGuiCall {
  T* object;
  FXint (T::*member)();
};
template <class T, class A>
struct FXZGuiCallArg {
  T* object;
  void (T::*member)(A);
  A argument;
};
template <class T, class A>
struct FXZGuiCallArgBool {
  T* object;
  bool (T::*member)(A);
  A argument;
};

// The member without argument; its result.
template <class T>
FXint guiCallThunk(void* record) {
  auto* r = static_cast<FXZGuiCall<T>*>(record);
  return (r->object->*r->member)();
}
// The member with the argument; 0.
template <class T, class A>
FXint guiCallThunkArg(void* record) {
  auto* r = static_cast<FXZGuiCallArg<T, A>*>(record);
  (r->object->*r->member)(r->argument);
  return 0;
}
// The member with the argument; its boolean result.
template <class T, class A>
FXint guiCallThunkArgBool(void* record) {
  auto* r = static_cast<FXZGuiCallArgBool<T, A>*>(record);
  return (r->object->*r->member)(r->argument) ? 1 : 0;
}

class FXZarvoldApp : public FXZApp {
  FXDECLARE(FXZarvoldApp)
 public:
  // `key` names the single-instance lock and socket; null or empty: no
  // single-instance check.  The constructing thread is the GUI thread.
  FXZarvoldApp(const FXString& name, const FXString& vendor, const char* key);
  ~FXZarvoldApp() override;

  // The current application, or null: the one whose makeCurrent ran last
  // and whose releaseCurrent has not.  Read from any thread.
  static std::atomic<FXZarvoldApp*> current;
  static FXZarvoldApp* getCurrent() { return current.load(); }

  // The window that should own a new dialog: the first shown window on the
  // owner chain of the innermost modal window, else the toolkit's active
  // window when shown, else the root window.
  FX::FXWindow* getActiveWindow() const;

  // In this order: the single-instance check (a running copy that answers
  // with a window ends this process with exit code 1, after a line on the
  // standard error stream that names the running copy), the locale
  // services, the look's and the toolkit's create, makeCurrent, the GUI
  // call port and the single-instance listener.
  void create() override;
  // The reverse: the listener and the call port go (calls still queued are
  // served first), releaseCurrent, the toolkit's destroy, the locale
  // services.
  void destroy() override;
  // Marks the main loop as running and runs the toolkit's.
  virtual FXint run();

  // On the GUI thread: processes pending events without blocking.  From
  // another thread: only wakes the GUI thread; 0.
  FXint runWhileEvents(FX::FXWindow* window = nullptr);

  // The system's settings object.
  FX::FXRegistry* createRegistry() override;

  // Cached images and icons made from PNG data built into the program
  // (`key` is the data's address) or from a named resource (`byName`: `key`
  // is the 8-bit resource name).  The first image made for a key is
  // returned for it ever after, whatever the options; options 0 mean
  // opaque.  Null for a missing or unreadable resource (tried again next
  // time).  The caches own what they return; the images are not created
  // on the display here.
  virtual FX::FXImage* getImage(const void* key, FXuint opts, FXbool byName);
  virtual FX::FXIcon* getIcon(const void* key, FXuint opts, FX::FXColor transparent, FXbool byName);
  // Does nothing: the caches own every image and icon.
  void releaseImage(FX::FXImage* image) override;

  // Waits until `fd` is readable or `timeoutMs` passed, on a waiting
  // thread, while this thread dispatches events under the wait cursor.
  // Always 0.  GUI thread.
  virtual FXint waitForObject(int fd, FXint timeoutMs);

  // The string value "WorkingDir" of the machine's uninstall key of the
  // program; empty when missing.
  virtual void getWorkingDir(FXString& out);
  // Back colour of the pending-operations dialog's banner.
  virtual FX::FXColor getBannerColor();

  bool isMainLoopRunning() const { return mainLoopRunning.load(); }
  void setMainLoopRunning() { mainLoopRunning.store(true); }

  // Pushes this application on the current-application stack, and pops it.
  // Subclasses install and restore the engine's callbacks here.
  virtual void makeCurrent();
  virtual void releaseCurrent();
  FXZarvoldApp* getPrevious() const { return previous; }

  // Another copy started: the window it should bring forward, or null to
  // let it run on its own.  GUI thread.
  virtual FX::FXWindow* onSecondInstance();

  // Busy dialogs (the splash before the main loop runs, the progress
  // dialog afterwards); both owned by getActiveWindow().
  virtual FXZProgressDialog* createSplash();
  virtual FXZProgressDialog* createProgressDialog();

  // Runs `function` on the GUI thread and returns its result: at once on
  // the GUI thread; from another thread queued, one caller's function at a
  // time in the order they came, the caller waiting until it ran.  0 when
  // the application has no call port (not created, or destroyed).
  FXint runOnGuiThread(FXZGuiFunction function, void* argument);
  // Runs `function` on a new thread and returns its result; the calling
  // (GUI) thread keeps dispatching events meanwhile.
  FXint runInWorkerThread(FXZWorkerFunction function, FXint argument);
  bool isGuiThread() const { return std::this_thread::get_id() == guiThread; }

  // Busy sections, from any thread.  beginBusy returns the new nesting
  // level; endBusy(level) closes that section and every section opened
  // inside it (0: the innermost one).  The dialog is made modal at the
  // first begin and shown at the first update.
  FXint beginBusy();
  void updateBusy(const FXZBusyInfo& info);
  void endBusy(FXint level);
  FXZProgressDialog* getBusyDialog() const { return busyDialog; }
  FXint getBusyLevel() const { return busyLevel; }

  // The single-instance waits of create.
  void setInstanceLimits(const single_instance_limits& limits) { instanceLimits = limits; }
  const std::string& getKey() const { return key; }
  // The key with the screen this copy shows itself on: the name of its
  // single-instance lock and socket (instance_name); empty before create.
  const std::string& getInstanceName() const { return instanceName; }

 protected:
  FXZarvoldApp();

 private:
  friend class FXZInstancePort;

  struct GuiCallRequest {
    FXZGuiFunction function;
    void* argument;
    FXint result = 0;
    bool done = false;
  };

  // The second-instance check of create; ends the process when a running
  // copy took over.
  void checkForRunningCopy(bool& locked);
  // The running copy's side: the window brought forward, as its id.
  std::uint64_t answerSecondInstance();
  void serveSecondInstances();
  // Runs queued calls; on the GUI thread.
  void serveGuiCalls();
  // Wakes the GUI thread's event wait; any thread.
  void wakeGuiThread();
  // Serves what is queued and refuses later calls.
  void closeCallPort();

  FXint doBeginBusy();
  bool doUpdateBusy(const FXZBusyInfo* info);
  void doEndBusy(FXint level);
  void removeBusyDialog();
  void blockOtherWindows(FX::FXWindow* dialog);
  void releaseCaches();

  FXZarvoldApp* previous = nullptr;
  bool created = false;  // create ran and destroy has not
  std::atomic<bool> mainLoopRunning{false};
  FXZProgressDialog* busyDialog = nullptr;
  FXint busyLevel = 0;
  std::vector<FX::FXWindow*> busyBlocked;  // top-level windows the busy dialog keeps from input
  std::map<const void*, FX::FXImage*> imagesByData;
  std::map<std::string, FX::FXImage*> imagesByName;
  std::map<const void*, FX::FXIcon*> iconsByData;
  std::map<std::string, FX::FXIcon*> iconsByName;
  std::string key;
  std::string instanceName;
  std::thread::id guiThread;

  // The hidden instance window's part: the port object that receives the
  // GUI signal and the listener's input, and the single-instance state.
  FXZInstancePort* port = nullptr;
  FX::FXGUISignal* guiSignal = nullptr;
  std::unique_ptr<single_instance> instance;
  single_instance_limits instanceLimits;

  // Cross-thread calls: queued under callMutex, in arrival order.
  std::mutex callMutex;
  std::condition_variable callDone;
  std::deque<GuiCallRequest*> calls;
  bool wakePending = false;   // a wake-up byte is on its way (callMutex)
  bool callPortOpen = false;  // calls are accepted (callMutex)
  bool servingCall = false;   // a queued call runs further up the GUI stack (GUI thread)
};
