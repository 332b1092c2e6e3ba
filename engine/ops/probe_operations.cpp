// Re-probing a partition and re-analysing a disk, the external job and the
// plug-in step.
#include "engine/model/cancel_flag.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/external_job.h"
#include "engine/ops/journal.h"
#include "engine/ops/operation_run.h"
#include "engine/ops/partition_probes.h"
#include "engine/ops/partition_record.h"
#include "engine/ops/pending_ops.h"
#include "engine/ops/single_operations.h"
#include "engine/resizer/error.h"

#include <memory>

namespace {

using X = const command_context&;
// Every command here answers this word; failures go through fail_operation rather than the return
// value.
constexpr engine_word done = 0;

// Forwards each done/total pair from the job unchanged to the operation's progress report.
void report_progress(uint32_t done_part, uint32_t total) { report_operation_progress(done_part, total); }

}  // namespace

engine_word reprobe_command(X c, engine_word) {
  engine_state& s = engine_record();
  // A holder without a partition record cannot be re-probed, so the command fails with
  // API_ERR_NO_HOLDER and leaves open_error as it was.
  if (!record_of(c.h)) {
    fail_operation(API_ERR_NO_HOLDER);
    return done;
  }
  // The probe result stays in open_error, which QUERY_OPEN_ERROR_CODE and QUERY_OPEN_ERROR_TEXT
  // read back; a nonzero result also fails the operation.
  s.open_error = reprobe_partition(c.h);
  if (s.open_error) fail_operation(API_ERR_OPEN_FAILED);
  return done;
}

// Answers 1 when analyse_disk_partitions succeeds and 0 otherwise.
engine_word analyse_disk_command(X c, engine_word) { return analyse_disk_partitions(c.disk) ? 1 : 0; }

engine_word run_job_command(X, engine_word job_word) {
  // The word carries the job pointer; owning it at once destroys the job on every path, the null
  // one included.
  std::unique_ptr<external_job> job(reinterpret_cast<external_job*>(job_word));
  if (!job) {
    fail_operation(API_ERR_NO_COMPUTER);
    return done;
  }
  const char* error = job->run(&engine_cancel_flag(), report_progress);
  job.reset();
  const uint8_t code = resizer::error_code_of(error);
  // A cancelled job ends quietly; any other error is reported with its code and message under
  // CMD_RUN_JOB and then fails the operation.
  if (error && code != ERR_CANCELED) {
    report_operation_error(0, 0, CMD_RUN_JOB, code, resizer::error_message_of(error), 0);
    fail_operation(API_ERR_OPEN_FAILED);
  }
  return done;
}

// The plug-in knows its steps by the id of the journal entry that holds
// them, the id its release is told.
engine_word plugin_step_command(X c, engine_word value) {
  engine_state& s = engine_record();
  const uint32_t plugin_id = journal_current_entry_id();
  uintptr_t argument = value;
  // Estimating asks the plug-in for its outcome and records a pending operation with the disk's
  // root table as the before snapshot and the holder as the after one, either left null when the
  // disk or holder is missing.
  if (estimating()) {
    uint32_t plugin_value = s.plugin_value;
    uintptr_t out_value = 0;
    uint32_t out_count = 0;
    lookup_plugin(plugin_id, &plugin_value, &argument, &out_value, &out_count);
    table_holder* root = c.disk ? c.disk->root_table() : nullptr;
    std::unique_ptr<holder_snapshot> before = root ? std::make_unique<holder_snapshot>(root) : nullptr;
    std::unique_ptr<holder_snapshot> after = c.h ? std::make_unique<holder_snapshot>(c.h) : nullptr;
    if (pending_op_record* record =
            estimate_operation(CMD_PLUGIN_OP, std::move(before), std::move(after), 0, uint32_t(argument))) {
      // Cost is the plug-in's count; the two values keep its output and the argument it may have
      // rewritten.
      record->cost = out_count;
      record->value_a = uint32_t(out_value);
      record->value_b = uint32_t(argument);
    }
  }
  if (acting_for_real()) {
    report_operation_step(CMD_PLUGIN_OP);
    // On a real run a refusal fails the operation and leaves plugin_value unchanged.
    if (!ask_plugin_query(plugin_id, s.plugin_value, &argument)) {
      fail_operation(API_ERR_PLUGIN_REFUSED);
      return done;
    }
  }
  // The final argument, possibly rewritten by the lookup or the query, is where the next step
  // starts and what QUERY_PLUGIN_VALUE reports.
  s.plugin_value = uint32_t(argument);
  return done;
}
