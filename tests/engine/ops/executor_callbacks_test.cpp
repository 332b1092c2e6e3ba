/*
 * Checks the executor's process-wide callback slots and the engine's cancel flag. Each slot has a
 * getter and a setter; the setter hands back the handler it replaced, and the report, ask, notify
 * and lookup functions call the installed handler or fall back to a default when the slot is
 * empty. The handlers below append a line describing their arguments to the shared calls vector,
 * which each test clears first. Tests that install handlers set every slot back to nullptr at the
 * end, because check_round_trip requires every slot to start empty.
 */
#include "engine/ops/executor_callbacks.h"

#include "engine/model/cancel_flag.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What the handlers below were called with.
std::vector<std::string> calls;

// Appends one description to calls; tests compare calls against the expected lines in order.
void record(std::string s) { calls.push_back(std::move(s)); }

// Formats every argument so that none can be dropped unnoticed; returns 7, unlike the paired
// _other handler's 0.
int on_analysis(uint32_t holder, uint8_t start, uint32_t position, uint32_t total) {
  record("analysis " + std::to_string(holder) + " " + std::to_string(start) + " " + std::to_string(position) + "/" +
         std::to_string(total));
  return 7;
}
// A second, distinct function of the same type, so the round trip can tell two installed handlers
// apart by address.
int on_analysis_other(uint32_t, uint8_t, uint32_t, uint32_t) { return 0; }
int on_step(uint32_t op) {
  record("step " + std::to_string(op));
  return 7;
}
int on_step_other(uint32_t) { return 0; }
int on_error(uint32_t disk, uint32_t holder, uint32_t op, uint32_t code, const char* text, uint8_t report) {
  record("error " + std::to_string(disk) + " " + std::to_string(holder) + " " + std::to_string(op) + " " +
         std::to_string(code) + " " + text + " " + std::to_string(report));
  return 7;
}
int on_error_other(uint32_t, uint32_t, uint32_t, uint32_t, const char*, uint8_t) { return 0; }
int on_progress(uint32_t done, uint32_t total) {
  record("progress " + std::to_string(done) + "/" + std::to_string(total));
  return 7;
}
int on_progress_other(uint32_t, uint32_t) { return 0; }
// Answers false, the opposite of the true an empty slot gives, so a test can see that the
// handler's answer reached the caller.
bool on_query(uint32_t id, uint32_t value, uintptr_t* arg) {
  record("query " + std::to_string(id) + " " + std::to_string(value) + " " + std::to_string(*arg));
  return false;
}
bool on_query_other(uint32_t, uint32_t, uintptr_t*) { return true; }
void on_release(uint32_t entry) { record("release " + std::to_string(entry)); }
void on_release_other(uint32_t) {}
// Writes 1234 and 56 through the out-parameters so the caller can check that both came back.
void on_lookup(uint32_t id, uint32_t* value, uintptr_t* arg, uintptr_t* out, uint32_t* count) {
  record("lookup " + std::to_string(id) + " " + std::to_string(*value) + " " + std::to_string(*arg));
  *out = 1234;
  *count = 56;
}
void on_lookup_other(uint32_t, uint32_t*, uintptr_t*, uintptr_t*, uint32_t*) {}

// Installs a, checks get, nests b over it, restores: each set hands back
// exactly what it replaced.
template <typename Fn>
void check_round_trip(const char* name, Fn (*get)(), Fn (*set)(Fn), Fn a, Fn b) {
  SCOPED_TRACE(name);
  EXPECT_EQ(get(), nullptr) << "empty at start";
  EXPECT_EQ(set(a), nullptr);
  EXPECT_EQ(get(), a);
  const Fn saved = set(b);
  EXPECT_EQ(saved, a);
  EXPECT_EQ(get(), b);
  EXPECT_EQ(set(saved), b);
  EXPECT_EQ(get(), a) << "restoring the saved value reinstates the handler";
  EXPECT_EQ(set(nullptr), a);
  EXPECT_EQ(get(), nullptr);
}

// Runs the same round trip for each of the seven slots.
TEST(ExecutorCallbacks, EachSlotRoundTripsThroughGetAndSet) {
  check_round_trip("analysis progress", get_analysis_progress_callback, set_analysis_progress_callback, &on_analysis,
                   &on_analysis_other);
  check_round_trip("operation step", get_operation_step_callback, set_operation_step_callback, &on_step,
                   &on_step_other);
  check_round_trip("operation error", get_operation_error_callback, set_operation_error_callback, &on_error,
                   &on_error_other);
  check_round_trip("operation progress", get_operation_progress_callback, set_operation_progress_callback, &on_progress,
                   &on_progress_other);
  check_round_trip("plug-in query", get_plugin_query_callback, set_plugin_query_callback, &on_query, &on_query_other);
  check_round_trip("plug-in release", get_plugin_release_callback, set_plugin_release_callback, &on_release,
                   &on_release_other);
  check_round_trip("plug-in lookup", get_plugin_lookup_callback, set_plugin_lookup_callback, &on_lookup,
                   &on_lookup_other);
}

// With every slot empty, none of the calls may record anything. A plug-in query answers true; a
// lookup sets the count to 0 and leaves out untouched at 0xABCD.
TEST(ExecutorCallbacks, EmptySlotsAreSkippedOrAnswerTheirDefaults) {
  calls.clear();
  report_analysis_progress(5, 1, 0, 3);
  report_operation_step(10);
  report_operation_error(1, 2, 17, 3, "Read error", 1);
  report_operation_progress(1, 2);
  release_plugin_entry(9);
  notify_commit_begin(nullptr, 0);
  notify_plan_rebuild(0);
  notify_plan_rebuild(1);
  notify_batch_finish();

  uintptr_t arg = 77;
  EXPECT_TRUE(ask_plugin_query(1, 2, &arg)) << "with no plug-in the step is allowed";
  uint32_t value = 3;
  uintptr_t out = 0xABCD;
  uint32_t count = 99;
  lookup_plugin(1, &value, &arg, &out, &count);
  EXPECT_EQ(count, 0u) << "the estimate gets zero values";
  EXPECT_EQ(out, 0xABCDu) << "only the count is set";
  EXPECT_TRUE(calls.empty());
}

// Installs a recording handler in each slot and calls each entry point once. The recorded lines
// must show every argument in call order, and the lookup's out-values must reach the caller.
TEST(ExecutorCallbacks, InstalledHandlersReceiveEveryArgument) {
  calls.clear();
  set_analysis_progress_callback(&on_analysis);
  set_operation_step_callback(&on_step);
  set_operation_error_callback(&on_error);
  set_operation_progress_callback(&on_progress);
  set_plugin_query_callback(&on_query);
  set_plugin_release_callback(&on_release);
  set_plugin_lookup_callback(&on_lookup);

  report_analysis_progress(0, 1, 4, 9);
  report_operation_step(238);
  report_operation_error(2, 41, 80, 4, "Write error", 1);
  report_operation_progress(512, 1024);
  uintptr_t arg = 77;
  EXPECT_FALSE(ask_plugin_query(3, 8, &arg));
  release_plugin_entry(12);
  uint32_t value = 8;
  uintptr_t out = 0;
  uint32_t count = 0;
  lookup_plugin(3, &value, &arg, &out, &count);
  EXPECT_EQ(out, 1234u);
  EXPECT_EQ(count, 56u);

  // The query and lookup lines show 77 because the handlers read arg through its pointer.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "analysis 0 1 4/9",
                       "step 238",
                       "error 2 41 80 4 Write error 1",
                       "progress 512/1024",
                       "query 3 8 77",
                       "release 12",
                       "lookup 3 8 77",
                   }));

  // Empties every slot again so later tests and round trips find them empty.
  set_analysis_progress_callback(nullptr);
  set_operation_step_callback(nullptr);
  set_operation_error_callback(nullptr);
  set_operation_progress_callback(nullptr);
  set_plugin_query_callback(nullptr);
  set_plugin_release_callback(nullptr);
  set_plugin_lookup_callback(nullptr);
}

// A second thread spins until it reads the flag as nonzero through the address engine_cancel_flag
// returns. The join can return only after the reader has seen the set, and clearing the flag must
// then read 0 through the same address.
TEST(CancelFlag, IsSeenByAnotherThreadThroughItsAddress) {
  set_cancel_requested(false);
  const cancel_flag* flag = &engine_cancel_flag();
  std::thread reader([flag] {
    while (flag->load() == 0) std::this_thread::yield();
  });
  set_cancel_requested(true);
  reader.join();
  EXPECT_TRUE(cancel_requested());
  set_cancel_requested(false);
  EXPECT_FALSE(cancel_requested());
  EXPECT_EQ(flag->load(), 0);
}

}  // namespace
