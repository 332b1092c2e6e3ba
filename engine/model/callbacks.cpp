/*
 * Keeps the three engine callbacks in process-wide slots. Each setter returns the previous
 * function, so a caller can put it back. The ask and report helpers call the slot when one is set
 * and otherwise use a fixed default: abort for an I/O error, fail for a lock question, and nothing
 * for progress.
 */
#include "engine/model/callbacks.h"

namespace {
io_error_callback_fn io_error_slot = nullptr;
lock_question_callback_fn lock_question_slot = nullptr;
lock_progress_callback_fn lock_progress_slot = nullptr;

// Stores the new function, null included, and returns the one it replaced.
template <typename Fn>
Fn replace(Fn& slot, Fn fn) {
  Fn previous = slot;
  slot = fn;
  return previous;
}
}  // namespace

io_error_callback_fn get_io_error_callback() { return io_error_slot; }
io_error_callback_fn set_io_error_callback(io_error_callback_fn fn) { return replace(io_error_slot, fn); }

lock_question_callback_fn get_lock_question_callback() { return lock_question_slot; }
lock_question_callback_fn set_lock_question_callback(lock_question_callback_fn fn) {
  return replace(lock_question_slot, fn);
}

lock_progress_callback_fn get_lock_progress_callback() { return lock_progress_slot; }
lock_progress_callback_fn set_lock_progress_callback(lock_progress_callback_fn fn) {
  return replace(lock_progress_slot, fn);
}

int ask_io_error(uint32_t disk_id, int operation, uint32_t sector) {
  if (!io_error_slot) return IO_DECISION_ABORT;
  return io_error_slot(disk_id, operation, sector);
}

int ask_lock_question(uint32_t partition_id, uint32_t volume_flags, opened_files_list* files) {
  if (!lock_question_slot) return LOCK_DECISION_FAIL;
  return lock_question_slot(partition_id, volume_flags, files);
}

void report_lock_progress(uint32_t partition_id, uint32_t done, uint32_t total) {
  if (lock_progress_slot) lock_progress_slot(partition_id, done, total);
}
