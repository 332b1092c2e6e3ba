// Callback slots through which the analysis pass and the operation executor
// report progress, steps and errors, and ask an optional plug-in. Each
// settable slot has a get and a set function, so that a client can install
// its handler and later restore the one it found. An empty slot is skipped,
// or answers with a fixed default.
//
// Handlers run on the thread that runs the engine call (a worker thread during
// the engine start) and must marshal GUI work themselves. The slots are atomic
// so that a slot read on that thread never races with a set on another.
#pragma once

#include <cstdint>

// (unique id of the holder analysed, 0 for the end report; 1 in the start-time
// pass, 0 for a re-probe; position; total). The result is ignored.
using analysis_progress_callback_fn = int (*)(uint32_t holder_id, uint8_t start_pass, uint32_t position,
                                              uint32_t total);
// (operation code) when an operation begins to change a disk. Result ignored.
using operation_step_callback_fn = int (*)(uint32_t operation);
// (disk id or 0, holder id or 0, operation code, error code, error message
// without its code byte, report flag), once per data-mover failure that is
// not a cancel. Result ignored.
using operation_error_callback_fn = int (*)(uint32_t disk_id, uint32_t holder_id, uint32_t operation,
                                            uint32_t error_code, const char* message, uint8_t report);
// (done, total). Result ignored.
using operation_progress_callback_fn = int (*)(uint32_t done, uint32_t total);
// (plug-in id, current plug-in value, the argument) -> false refuses the step.
using plugin_query_callback_fn = bool (*)(uint32_t plugin_id, uint32_t plugin_value, uintptr_t* argument);
// (journal entry id) when a plug-in step's journal entry is deleted.
using plugin_release_callback_fn = void (*)(uint32_t entry_id);
// (plug-in id, the plug-in value, the argument, out value, out count): fills
// the two out values of a plug-in step's estimate.
using plugin_lookup_callback_fn = void (*)(uint32_t plugin_id, uint32_t* plugin_value, uintptr_t* argument,
                                           uintptr_t* out_value, uint32_t* out_count);

// Each set function installs fn (null empties the slot) and returns the
// previous pointer.
analysis_progress_callback_fn get_analysis_progress_callback();
analysis_progress_callback_fn set_analysis_progress_callback(analysis_progress_callback_fn fn);
operation_step_callback_fn get_operation_step_callback();
operation_step_callback_fn set_operation_step_callback(operation_step_callback_fn fn);
operation_error_callback_fn get_operation_error_callback();
operation_error_callback_fn set_operation_error_callback(operation_error_callback_fn fn);
operation_progress_callback_fn get_operation_progress_callback();
operation_progress_callback_fn set_operation_progress_callback(operation_progress_callback_fn fn);
plugin_query_callback_fn get_plugin_query_callback();
plugin_query_callback_fn set_plugin_query_callback(plugin_query_callback_fn fn);
plugin_release_callback_fn get_plugin_release_callback();
plugin_release_callback_fn set_plugin_release_callback(plugin_release_callback_fn fn);
plugin_lookup_callback_fn get_plugin_lookup_callback();
plugin_lookup_callback_fn set_plugin_lookup_callback(plugin_lookup_callback_fn fn);

// What the engine calls. With an empty slot: nothing happens; the plug-in
// query answers true; the plug-in lookup only sets the out count to 0.
void report_analysis_progress(uint32_t holder_id, uint8_t start_pass, uint32_t position, uint32_t total);
void report_operation_step(uint32_t operation);
void report_operation_error(uint32_t disk_id, uint32_t holder_id, uint32_t operation, uint32_t error_code,
                            const char* message, uint8_t report);
void report_operation_progress(uint32_t done, uint32_t total);
bool ask_plugin_query(uint32_t plugin_id, uint32_t plugin_value, uintptr_t* argument);
void release_plugin_entry(uint32_t entry_id);
void lookup_plugin(uint32_t plugin_id, uint32_t* plugin_value, uintptr_t* argument, uintptr_t* out_value,
                   uint32_t* out_count);

// Three more slots are called but have no set function, so they stay empty:
// the commit-begin slot (calling object, holder id or 0), the plan-rebuild
// slot (phase: 0 begin, 1 end) and the batch-finish slot.
void notify_commit_begin(const void* caller, uint32_t holder_id);
void notify_plan_rebuild(uint32_t phase);
void notify_batch_finish();
