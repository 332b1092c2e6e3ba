// Calls into the GUI thread from other threads, and work on worker threads
// while the GUI thread keeps dispatching.
#include "own_app.h"
#include "platform/look/FXZWindow.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

std::thread::id guiThreadId() {
  static const std::thread::id id = std::this_thread::get_id();
  return id;
}

// A log of what ran where, in order.
struct CallLog {
  std::mutex lock;
  std::vector<std::string> entries;
  void add(const std::string& e) {
    std::lock_guard<std::mutex> hold(lock);
    entries.push_back(e);
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> hold(lock);
    return entries;
  }
};

struct SlowCall {
  CallLog* log;
  std::string name;
  std::chrono::milliseconds busy;
  std::atomic<bool>* started;
  bool onGuiThread = false;
};

// Ends a nested event loop after a while.  The toolkit's blocking wait
// returns for window events and watched inputs, not for timers: the end
// comes as an input, as a click would.
class LoopEnd : public FX::FXObject {
  FXDECLARE(LoopEnd)
 public:
  LoopEnd() = default;
  explicit LoopEnd(std::chrono::milliseconds length) {
    if (::pipe(fds) != 0) fds[0] = fds[1] = -1;
    FX::FXApp::instance()->addInput(fds[0], FX::INPUT_READ, this, 1);
    ender = std::thread([this, length] {
      std::this_thread::sleep_for(length);
      [[maybe_unused]] auto w = ::write(fds[1], "x", 1);
    });
  }
  ~LoopEnd() override {
    if (ender.joinable()) ender.join();
    FX::FXApp::instance()->removeInput(fds[0], FX::INPUT_READ);
    ::close(fds[0]);
    ::close(fds[1]);
  }
  long onInput(FX::FXObject*, FX::FXSelector, void*) {
    char c;
    [[maybe_unused]] auto r = ::read(fds[0], &c, 1);
    done = true;
    return 1;
  }
  bool done = false;

 private:
  int fds[2] = {-1, -1};
  std::thread ender;
};

FXDEFMAP(LoopEnd) LoopEndMap[] = {FXMAPFUNC(FX::SEL_IO_READ, 1, LoopEnd::onInput)};
FXIMPLEMENT(LoopEnd, FX::FXObject, LoopEndMap, ARRAYNUMBER(LoopEndMap))

// Runs on the GUI thread and runs a nested event loop for a while, as a
// function that shows a modal box does.
FXint slowCall(void* argument) {
  auto* call = static_cast<SlowCall*>(argument);
  call->onGuiThread = std::this_thread::get_id() == guiThreadId();
  call->log->add(call->name + "+");
  if (call->started) call->started->store(true);
  LoopEnd end(call->busy);
  while (!end.done) ownapp::app()->runOneEvent(true);
  call->log->add(call->name + "-");
  return static_cast<FXint>(call->name.size());
}

}  // namespace

TEST(GuiCalls, RunAtOnceOnTheGuiThreadAlsoFromInsideAQueuedCall) {
  OWN_APP(app);
  guiThreadId();
  // A queued call that itself asks for the GUI thread runs the inner call
  // directly: waiting in the queue behind itself would never end.
  struct Nested {
    OwnTestApp* app;
    int inner = 0;
  } nested{app};
  auto inner = [](void* a) -> FXint {
    static_cast<Nested*>(a)->inner = std::this_thread::get_id() == guiThreadId() ? 1 : -1;
    return 5;
  };
  static FXZGuiFunction innerCall = inner;
  auto outer = [](void* a) -> FXint { return 10 + static_cast<Nested*>(a)->app->runOnGuiThread(innerCall, a); };
  EXPECT_EQ(app->runOnGuiThread(inner, &nested), 5);
  EXPECT_EQ(nested.inner, 1);
  nested.inner = 0;
  std::atomic<FXint> result{0};
  std::thread worker([&] { result = app->runOnGuiThread(outer, &nested); });
  EXPECT_TRUE(testgui::pumpUntil(app, [&] { return result.load() != 0; }));
  worker.join();
  EXPECT_EQ(result.load(), 15);
  EXPECT_EQ(nested.inner, 1);
}

TEST(GuiCalls, WorkersAreServedOneAtATimeInTheOrderTheyCame) {
  OWN_APP(app);
  guiThreadId();
  CallLog log;
  std::atomic<bool> firstStarted{false};
  std::atomic<bool> secondStarted{false};
  SlowCall first{&log, "first", 300ms, &firstStarted};
  SlowCall second{&log, "second", 20ms, &secondStarted};
  SlowCall third{&log, "third", 20ms, nullptr};
  std::atomic<int> finished{0};
  std::vector<FXint> results(3, 0);

  std::thread a([&] {
    results[0] = app->runOnGuiThread(slowCall, &first);
    ++finished;
  });
  // The second caller comes while the first call runs (and processes
  // events), the third after the second.
  ASSERT_TRUE(testgui::pumpUntil(app, [&] { return firstStarted.load(); }));
  std::thread b([&] {
    results[1] = app->runOnGuiThread(slowCall, &second);
    ++finished;
  });
  ASSERT_TRUE(testgui::pumpUntil(app, [&] { return secondStarted.load(); }));
  std::thread c([&] {
    results[2] = app->runOnGuiThread(slowCall, &third);
    ++finished;
  });
  EXPECT_TRUE(testgui::pumpUntil(app, [&] { return finished.load() == 3; }));
  a.join();
  b.join();
  c.join();

  EXPECT_EQ(log.take(), (std::vector<std::string>{"first+", "first-", "second+", "second-", "third+", "third-"}));
  EXPECT_EQ(results, (std::vector<FXint>{5, 6, 5}));
  EXPECT_TRUE(first.onGuiThread);
  EXPECT_TRUE(second.onGuiThread);
  EXPECT_TRUE(third.onGuiThread);
}

TEST(GuiCalls, CallFromAWorkerIsServedWhileAModalDialogRuns) {
  OWN_APP(app);
  guiThreadId();
  auto* dialog = new FXZDialog(app, "modal", FX::DECOR_TITLE | FX::DECOR_BORDER, 0, 0, 120, 60);
  struct Seen {
    FX::FXWindow* dialog;
    FX::FXWindow* modalWindow = nullptr;
    bool onGuiThread = false;
  } seen{dialog};
  std::thread worker([&] {
    std::this_thread::sleep_for(100ms);
    app->runOnGuiThread(
        [](void* s) -> FXint {
          auto* seen = static_cast<Seen*>(s);
          seen->onGuiThread = std::this_thread::get_id() == guiThreadId();
          FX::FXApp* a = ownapp::app();
          seen->modalWindow = a->getModalWindow();
          a->stopModal(seen->dialog, 7);
          return 0;
        },
        &seen);
  });
  // Ends only when the worker's call ran inside the modal loop.
  const FXuint code = dialog->execute(FX::PLACEMENT_SCREEN);
  worker.join();
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(seen.onGuiThread);
  EXPECT_EQ(seen.modalWindow, dialog);
  delete dialog;
}

namespace {

std::atomic<bool> guiTimerFired{false};
std::atomic<bool> workerThreadWasOther{false};

FXint addOne(FXint v) {
  workerThreadWasOther = std::this_thread::get_id() != guiThreadId();
  return v + 1;
}

// Returns only after the GUI thread handled a timer: the GUI kept going.
FXint waitForGuiTimer(FXint v) {
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!guiTimerFired && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
  return guiTimerFired ? v * 2 : -1;
}

// Asks the GUI thread for part of the answer.
FXint askTheGuiThread(FXint v) {
  const FXint fromGui = ownapp::app()->runOnGuiThread(
      [](void*) -> FXint { return std::this_thread::get_id() == guiThreadId() ? 100 : -100; }, nullptr);
  // From a worker this only wakes the GUI thread.
  const FXint pumped = ownapp::app()->runWhileEvents();
  return fromGui + v + pumped;
}

class TimerTarget : public FX::FXObject {
  FXDECLARE(TimerTarget)
 public:
  long onTimeout(FX::FXObject*, FX::FXSelector, void*) {
    guiTimerFired = true;
    return 1;
  }
};

FXDEFMAP(TimerTarget) TimerTargetMap[] = {FXMAPFUNC(FX::SEL_TIMEOUT, 1, TimerTarget::onTimeout)};
FXIMPLEMENT(TimerTarget, FX::FXObject, TimerTargetMap, ARRAYNUMBER(TimerTargetMap))

struct WorkerCase {
  const char* name;
  FXZWorkerFunction function;
  FXint argument;
  FXint expected;
};

class RunInWorkerThread : public ::testing::TestWithParam<WorkerCase> {};

}  // namespace

TEST_P(RunInWorkerThread, ReturnsTheWorkersResult) {
  OWN_APP(app);
  guiThreadId();
  TimerTarget target;
  guiTimerFired = false;
  workerThreadWasOther = false;
  app->addTimeout(&target, 1, 30);
  EXPECT_EQ(app->runInWorkerThread(GetParam().function, GetParam().argument), GetParam().expected);
  app->removeTimeout(&target, 1);
}

INSTANTIATE_TEST_SUITE_P(Workers, RunInWorkerThread,
                         ::testing::Values(WorkerCase{"ReturnsAtOnce", addOne, 41, 42},
                                           WorkerCase{"WhileTheGuiHandlesATimer", waitForGuiTimer, 21, 42},
                                           WorkerCase{"CallingTheGuiThread", askTheGuiThread, 3, 103}),
                         [](const ::testing::TestParamInfo<WorkerCase>& info) { return info.param.name; });

TEST(GuiCalls, WorkerRunsOnAThreadOfItsOwn) {
  OWN_APP(app);
  guiThreadId();
  workerThreadWasOther = false;
  EXPECT_EQ(app->runInWorkerThread(addOne, 1), 2);
  EXPECT_TRUE(workerThreadWasOther.load());
}

TEST(GuiCalls, WaitForObjectDispatchesUntilTheObjectIsReady) {
  OWN_APP(app);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  TimerTarget target;
  guiTimerFired = false;
  app->addTimeout(&target, 1, 20);
  // The object becomes ready only once the GUI thread has handled the
  // timer, which it does while it waits (or never, and the wait times out).
  std::atomic<bool> written{false};
  std::thread writer([&] {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!guiTimerFired && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
    written = true;
    [[maybe_unused]] auto w = ::write(fds[1], "x", 1);
  });
  EXPECT_EQ(app->waitForObject(fds[0], 10000), 0);
  EXPECT_TRUE(guiTimerFired.load());
  EXPECT_TRUE(written.load()) << "the wait ended when the object was ready";
  writer.join();
  ::close(fds[0]);
  ::close(fds[1]);
  // A time-out looks the same.
  int idle[2];
  ASSERT_EQ(::pipe(idle), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(app->waitForObject(idle[0], 50), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
  ::close(idle[0]);
  ::close(idle[1]);
}

TEST(GuiCalls, WorkerStartedFromInsideAQueuedCallFinishes) {
  OWN_APP(app);
  guiThreadId();
  std::atomic<FXint> result{0};
  std::thread caller([&] {
    result = app->runOnGuiThread(
        [](void*) -> FXint {
          // The GUI thread is inside the call port's handler here.
          return ownapp::app()->runInWorkerThread(addOne, 5);
        },
        nullptr);
  });
  EXPECT_TRUE(testgui::pumpUntil(app, [&] { return result.load() != 0; }));
  caller.join();
  EXPECT_EQ(result.load(), 6);
}
