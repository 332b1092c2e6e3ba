/*
 * Holds the engine's process-wide callback slots and the functions that fire them. A client
 * installs a handler with a set function, which swaps it in and returns the one it replaced. The
 * engine's report, ask and lookup functions read the slot at the moment of each call. They skip an
 * empty slot, or answer with a fixed default. The three notify functions go through constant null
 * slots, so they call nothing.
 */
#include "engine/ops/executor_callbacks.h"

#include <atomic>

namespace {

// Every slot starts null, so each report is skipped until a client installs a handler.
std::atomic<analysis_progress_callback_fn> analysis_progress_slot{nullptr};
std::atomic<operation_step_callback_fn> operation_step_slot{nullptr};
std::atomic<operation_error_callback_fn> operation_error_slot{nullptr};
std::atomic<operation_progress_callback_fn> operation_progress_slot{nullptr};
std::atomic<plugin_query_callback_fn> plugin_query_slot{nullptr};
std::atomic<plugin_release_callback_fn> plugin_release_slot{nullptr};
std::atomic<plugin_lookup_callback_fn> plugin_lookup_slot{nullptr};

using commit_begin_fn = void (*)(const void* caller, uint32_t holder_id);
using plan_rebuild_fn = void (*)(uint32_t phase, uint32_t one);
using batch_finish_fn = void (*)();

// No client can fill these; they are kept so that the calls stay in place.
constexpr commit_begin_fn commit_begin_slot = nullptr;
constexpr plan_rebuild_fn plan_rebuild_slot = nullptr;
constexpr batch_finish_fn batch_finish_slot = nullptr;

}  // namespace

analysis_progress_callback_fn get_analysis_progress_callback() { return analysis_progress_slot.load(); }
// exchange swaps in the new handler and reads the previous one in a single atomic step. So when
// two clients set the slot at once, each gets back exactly the handler it displaced.
analysis_progress_callback_fn set_analysis_progress_callback(analysis_progress_callback_fn fn) {
  return analysis_progress_slot.exchange(fn);
}
operation_step_callback_fn get_operation_step_callback() { return operation_step_slot.load(); }
operation_step_callback_fn set_operation_step_callback(operation_step_callback_fn fn) {
  return operation_step_slot.exchange(fn);
}
operation_error_callback_fn get_operation_error_callback() { return operation_error_slot.load(); }
operation_error_callback_fn set_operation_error_callback(operation_error_callback_fn fn) {
  return operation_error_slot.exchange(fn);
}
operation_progress_callback_fn get_operation_progress_callback() { return operation_progress_slot.load(); }
operation_progress_callback_fn set_operation_progress_callback(operation_progress_callback_fn fn) {
  return operation_progress_slot.exchange(fn);
}
plugin_query_callback_fn get_plugin_query_callback() { return plugin_query_slot.load(); }
plugin_query_callback_fn set_plugin_query_callback(plugin_query_callback_fn fn) {
  return plugin_query_slot.exchange(fn);
}
plugin_release_callback_fn get_plugin_release_callback() { return plugin_release_slot.load(); }
plugin_release_callback_fn set_plugin_release_callback(plugin_release_callback_fn fn) {
  return plugin_release_slot.exchange(fn);
}
plugin_lookup_callback_fn get_plugin_lookup_callback() { return plugin_lookup_slot.load(); }
plugin_lookup_callback_fn set_plugin_lookup_callback(plugin_lookup_callback_fn fn) {
  return plugin_lookup_slot.exchange(fn);
}

void report_analysis_progress(uint32_t holder_id, uint8_t start_pass, uint32_t position, uint32_t total) {
  // The slot is loaded once into a local, so the handler tested is the one called even if another
  // thread empties the slot in between.
  if (analysis_progress_callback_fn fn = analysis_progress_slot.load()) {
    fn(holder_id, start_pass, position, total);
  }
}

void report_operation_step(uint32_t operation) {
  if (operation_step_callback_fn fn = operation_step_slot.load()) fn(operation);
}

void report_operation_error(uint32_t disk_id, uint32_t holder_id, uint32_t operation, uint32_t error_code,
                            const char* message, uint8_t report) {
  if (operation_error_callback_fn fn = operation_error_slot.load()) {
    fn(disk_id, holder_id, operation, error_code, message, report);
  }
}

void report_operation_progress(uint32_t done, uint32_t total) {
  if (operation_progress_callback_fn fn = operation_progress_slot.load()) fn(done, total);
}

bool ask_plugin_query(uint32_t plugin_id, uint32_t plugin_value, uintptr_t* argument) {
  plugin_query_callback_fn fn = plugin_query_slot.load();
  // Without a handler the answer is true, so an empty slot never refuses a plug-in step.
  return fn ? fn(plugin_id, plugin_value, argument) : true;
}

void release_plugin_entry(uint32_t entry_id) {
  if (plugin_release_callback_fn fn = plugin_release_slot.load()) fn(entry_id);
}

void lookup_plugin(uint32_t plugin_id, uint32_t* plugin_value, uintptr_t* argument, uintptr_t* out_value,
                   uint32_t* out_count) {
  // With an empty slot, out_value is left untouched and out_count is written only when the caller
  // passed one.
  if (plugin_lookup_callback_fn fn = plugin_lookup_slot.load()) {
    fn(plugin_id, plugin_value, argument, out_value, out_count);
  } else if (out_count) {
    *out_count = 0;
  }
}

void notify_commit_begin(const void* caller, uint32_t holder_id) {
  // commit_begin_slot is a constexpr null, so this test is always false and the call never runs.
  if (commit_begin_slot) commit_begin_slot(caller, holder_id);
}

void notify_plan_rebuild(uint32_t phase) {
  // The second argument is always 1; phase is passed through as given.
  if (plan_rebuild_slot) plan_rebuild_slot(phase, 1);
}

void notify_batch_finish() {
  if (batch_finish_slot) batch_finish_slot();
}
