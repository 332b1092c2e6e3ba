// The engine's ten callback slots while the application is current: its
// hooks are installed at makeCurrent and the previous callbacks are back
// after releaseCurrent; a callback raised on a worker runs its handler on
// the GUI thread while the worker waits for it (the plug-in query answers
// on the worker itself).
#include "engine/model/callbacks.h"

#include "da_test_app.h"
#include "engine/model/opened_files.h"
#include "engine/ops/executor_callbacks.h"

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Stand-ins for what was in the slots before the application came.
int oldIoError(uint32_t, int, uint32_t) { return 0; }
int oldLockQuestion(uint32_t, uint32_t, opened_files_list*) { return 0; }
int oldLockProgress(uint32_t, uint32_t, uint32_t) { return 0; }
int oldAnalysis(uint32_t, uint8_t, uint32_t, uint32_t) { return 0; }
int oldStep(uint32_t) { return 0; }
int oldError(uint32_t, uint32_t, uint32_t, uint32_t, const char*, uint8_t) { return 0; }
int oldProgress(uint32_t, uint32_t) { return 0; }
bool oldQuery(uint32_t, uint32_t, uintptr_t*) { return false; }
void oldRelease(uint32_t) {}
void oldLookup(uint32_t, uint32_t*, uintptr_t*, uintptr_t*, uint32_t*) {}

// Each member reads its slot in a default initializer, so every const Slots object is a snapshot
// of all ten slots at the moment it is made.
struct Slots {
  io_error_callback_fn io = get_io_error_callback();
  lock_question_callback_fn lockQuestion = get_lock_question_callback();
  lock_progress_callback_fn lockProgress = get_lock_progress_callback();
  analysis_progress_callback_fn analysis = get_analysis_progress_callback();
  operation_step_callback_fn step = get_operation_step_callback();
  operation_error_callback_fn error = get_operation_error_callback();
  operation_progress_callback_fn progress = get_operation_progress_callback();
  plugin_query_callback_fn query = get_plugin_query_callback();
  plugin_release_callback_fn release = get_plugin_release_callback();
  plugin_lookup_callback_fn lookup = get_plugin_lookup_callback();
};

void installOld() {
  set_io_error_callback(&oldIoError);
  set_lock_question_callback(&oldLockQuestion);
  set_lock_progress_callback(&oldLockProgress);
  set_analysis_progress_callback(&oldAnalysis);
  set_operation_step_callback(&oldStep);
  set_operation_error_callback(&oldError);
  set_operation_progress_callback(&oldProgress);
  set_plugin_query_callback(&oldQuery);
  set_plugin_release_callback(&oldRelease);
  set_plugin_lookup_callback(&oldLookup);
}

TEST(EngineCallbacks, InstalledWhenCurrentAndRestoredAfterwards) {
  DA_APP(app);
  // The application is released first, so that before holds the slots without its hooks.
  app->releaseCurrent();
  const Slots before;
  installOld();

  app->makeCurrent();
  const Slots installed;
  EXPECT_EQ(FXZarvoldApp::getCurrent(), app);
  // Casting to void* lets the ten slots, each of a different type, be checked in one loop. The two
  // arrays list the slots in the same order.
  const void* olds[] = {reinterpret_cast<void*>(&oldIoError),      reinterpret_cast<void*>(&oldLockQuestion),
                        reinterpret_cast<void*>(&oldLockProgress), reinterpret_cast<void*>(&oldAnalysis),
                        reinterpret_cast<void*>(&oldStep),         reinterpret_cast<void*>(&oldError),
                        reinterpret_cast<void*>(&oldProgress),     reinterpret_cast<void*>(&oldQuery),
                        reinterpret_cast<void*>(&oldRelease),      reinterpret_cast<void*>(&oldLookup)};
  const void* nows[] = {
      reinterpret_cast<void*>(installed.io),           reinterpret_cast<void*>(installed.lockQuestion),
      reinterpret_cast<void*>(installed.lockProgress), reinterpret_cast<void*>(installed.analysis),
      reinterpret_cast<void*>(installed.step),         reinterpret_cast<void*>(installed.error),
      reinterpret_cast<void*>(installed.progress),     reinterpret_cast<void*>(installed.query),
      reinterpret_cast<void*>(installed.release),      reinterpret_cast<void*>(installed.lookup)};
  for (int i = 0; i < 10; ++i) {
    EXPECT_NE(nows[i], nullptr) << "slot " << i;
    EXPECT_NE(nows[i], olds[i]) << "slot " << i;
  }

  app->releaseCurrent();
  const Slots restored;
  EXPECT_EQ(restored.io, &oldIoError);
  EXPECT_EQ(restored.lockQuestion, &oldLockQuestion);
  EXPECT_EQ(restored.lockProgress, &oldLockProgress);
  EXPECT_EQ(restored.analysis, &oldAnalysis);
  EXPECT_EQ(restored.step, &oldStep);
  EXPECT_EQ(restored.error, &oldError);
  EXPECT_EQ(restored.progress, &oldProgress);
  EXPECT_EQ(restored.query, &oldQuery);
  EXPECT_EQ(restored.release, &oldRelease);
  EXPECT_EQ(restored.lookup, &oldLookup);

  // As the test program had it: the slots as before, this application current.
  set_io_error_callback(before.io);
  set_lock_question_callback(before.lockQuestion);
  set_lock_progress_callback(before.lockProgress);
  set_analysis_progress_callback(before.analysis);
  set_operation_step_callback(before.step);
  set_operation_error_callback(before.error);
  set_operation_progress_callback(before.progress);
  set_plugin_query_callback(before.query);
  set_plugin_release_callback(before.release);
  set_plugin_lookup_callback(before.lookup);
  // As releaseCurrent showed, makeCurrent keeps the slots it finds. Calling it after restoring
  // before means a later release brings those slots back.
  app->makeCurrent();
}

// Each case names one slot. The handler field is the name the application records for that slot's
// handler, and arguments are that handler's parameters widened to 64-bit numbers, with pointers as
// their addresses.
struct route_case {
  const char* name;
  const char* handler;
  // Calls the slot as the engine does; the slot's answer as a number.
  std::function<std::int64_t()> call;
  std::vector<std::uint64_t> arguments;  // what the handler must see
  // The handler always answers 7. The progress slots give the engine 0 anyway. The plugin query's
  // bool true comes out as 1, and it is answered on the worker itself.
  std::int64_t result;                   // what the engine must get (the handler answers 7)
  bool onGuiThread;
};

void PrintTo(const route_case& c, std::ostream* os) { *os << c.name; }

// These live at namespace scope so the lambdas, which capture nothing, can pass their addresses,
// and the expected arguments can list those same addresses.
opened_files_list someFiles;
const char errorText[] = "Read error";
uintptr_t pluginArgument = 5;
uint32_t pluginValue = 3;
uintptr_t outValue = 0;
uint32_t outCount = 0;

const route_case routeCases[] = {
    {"IoError",
     "disk error",
     [] { return std::int64_t(get_io_error_callback()(12, IO_WRITE, 4294967295u)); },
     {12, IO_WRITE, 4294967295u},
     7,
     true},
    {"LockQuestion",
     "volume locked",
     [] { return std::int64_t(get_lock_question_callback()(30, 1, &someFiles)); },
     {30, 1, reinterpret_cast<std::uintptr_t>(&someFiles)},
     7,
     true},
    {"LockProgress",
     "lock progress",
     [] { return std::int64_t(get_lock_progress_callback()(30, 2, 9)); },
     {30, 2, 9},
     0,
     true},
    {"AnalysisProgress",
     "analysis progress",
     [] { return std::int64_t(get_analysis_progress_callback()(31, 1, 4, 6)); },
     {31, 1, 4, 6},
     0,
     true},
    {"OperationStep",
     "operation step",
     [] { return std::int64_t(get_operation_step_callback()(238)); },
     {238},
     0,
     true},
    {"OperationError",
     "operation error",
     [] { return std::int64_t(get_operation_error_callback()(2, 31, 17, 3, errorText, 1)); },
     {2, 31, 17, 3, reinterpret_cast<std::uintptr_t>(errorText), 1},
     0,
     true},
    {"OperationProgress",
     "operation progress",
     [] { return std::int64_t(get_operation_progress_callback()(500, 1000)); },
     {500, 1000},
     0,
     true},
    {"PluginQuery",
     "plugin query",
     [] { return std::int64_t(get_plugin_query_callback()(8, 3, &pluginArgument)); },
     {8, 3, reinterpret_cast<std::uintptr_t>(&pluginArgument)},
     1,
     false},
    {"PluginRelease",
     "plugin release",
     [] {
       // The release and lookup slots return nothing, so the lambda answers 0 to fit the numeric
       // result.
       get_plugin_release_callback()(44);
       return std::int64_t(0);
     },
     {44},
     0,
     true},
    {"PluginLookup",
     "plugin lookup",
     [] {
       get_plugin_lookup_callback()(8, &pluginValue, &pluginArgument, &outValue, &outCount);
       return std::int64_t(0);
     },
     {8, reinterpret_cast<std::uintptr_t>(&pluginValue), reinterpret_cast<std::uintptr_t>(&pluginArgument),
      reinterpret_cast<std::uintptr_t>(&outValue), reinterpret_cast<std::uintptr_t>(&outCount)},
     0,
     true},
};

class CallbackRoute : public ::testing::TestWithParam<route_case> {};

TEST_P(CallbackRoute, FromAWorkerTheHandlerRunsOnTheGuiThreadWhileTheWorkerWaits) {
  DA_APP(app);
  const route_case& c = GetParam();
  app->recordHandlers = true;
  app->handlerAnswer = 7;

  std::atomic<bool> done{false};
  // The result starts at -1, so a call that never returns fails the result check.
  std::int64_t result = -1;
  bool finishedBeforeReturn = false;
  std::thread worker([&] {
    result = c.call();
    // This is read right after the slot returns. True means the worker got its answer only once
    // the handler had finished.
    finishedBeforeReturn = app->handlerFinished.load();
    done.store(true);
  });
  // The GUI thread serves its events, as it does while the engine starts.
  EXPECT_TRUE(testgui::pumpUntil(app, [&] { return done.load(); }));
  // Joining after the pump makes the worker's writes to result and finishedBeforeReturn visible to
  // this thread before they are checked.
  worker.join();

  // Exactly one handler call must be recorded, so a slot that reaches its handler twice fails too.
  ASSERT_EQ(app->handlerCalls.size(), 1u);
  EXPECT_EQ(app->handlerCalls[0].name, c.handler);
  EXPECT_EQ(app->handlerCalls[0].arguments, c.arguments);
  EXPECT_EQ(app->handlerCalls[0].onGuiThread, c.onGuiThread);
  EXPECT_TRUE(finishedBeforeReturn);
  EXPECT_EQ(result, c.result);
}

INSTANTIATE_TEST_SUITE_P(Slots, CallbackRoute, ::testing::ValuesIn(routeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// On the GUI thread the slot runs its handler directly, with no event pump, and hands back the
// handler's answer as it is.
TEST(EngineCallbacks, OnTheGuiThreadTheHandlerRunsAtOnce) {
  DA_APP(app);
  app->recordHandlers = true;
  app->handlerAnswer = IO_DECISION_IGNORE;
  EXPECT_EQ(get_io_error_callback()(1, IO_READ, 0), IO_DECISION_IGNORE);
  ASSERT_EQ(app->handlerCalls.size(), 1u);
  EXPECT_TRUE(app->handlerCalls[0].onGuiThread);
}

TEST(EngineCallbacks, AQuestionWithoutAnAnswerIsAFailureNotASuccess) {
  DA_APP(app);
  app->recordHandlers = true;
  // An answer of 0 is not passed through; the slots turn it into their failing decision.
  app->handlerAnswer = 0;  // no decision at all
  EXPECT_EQ(get_io_error_callback()(1, IO_READ, 0), IO_DECISION_ABORT);
  // The lock question with a null file list must also fail rather than succeed.
  EXPECT_EQ(get_lock_question_callback()(30, 0, nullptr), LOCK_DECISION_FAIL);
}

}  // namespace
