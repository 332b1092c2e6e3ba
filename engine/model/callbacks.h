// Callback slots through which the disk layer asks the user interface what to
// do. Each slot is a process-wide function pointer, empty at start, with a get
// and a set function; the GUI installs its handlers and restores the previous
// pointers afterwards. The engine calls them on the thread that runs the
// engine call; the handlers marshal to the GUI thread themselves.
#pragma once

#include <cstdint>

struct opened_files_list;

// Transfer operations of stddisk::transfer. IO_VERIFY is only ever named to the
// I/O error callback.
enum : int {
  IO_READ = 2,
  IO_WRITE = 3,
  IO_VERIFY = 4,
  IO_SYNC = 5,
};

// Answers of the I/O error callback. Any other answer counts as abort.
enum : int {
  IO_DECISION_ABORT = 1,
  IO_DECISION_IGNORE = 2,
  IO_DECISION_IGNORE_ALL = 3,
  IO_DECISION_RETRY = 5,
};

// Answers of the lock question. Any other answer counts as a failure.
enum : int {
  LOCK_DECISION_FAIL = 1,
  LOCK_DECISION_PROCEED = 3,      // go on without locking this volume
  LOCK_DECISION_PROCEED_ALL = 4,  // ... nor any other that cannot be locked
  LOCK_DECISION_RETRY = 5,
  LOCK_DECISION_DISMOUNT = 6,  // dismount the volume, then try again
};

// Asked when a sector cannot be transferred: (disk id, transfer operation,
// failing sector) -> decision. With no callback installed the answer is abort.
using io_error_callback_fn = int (*)(uint32_t disk_id, int operation, uint32_t sector);

// Asked when a volume cannot be locked: (partition id, the volume's flags,
// the files open on it or null) -> decision. The list is the engine's and is
// freed when the callback returns. With no callback installed the answer is
// LOCK_DECISION_FAIL.
using lock_question_callback_fn = int (*)(uint32_t partition_id, uint32_t volume_flags, opened_files_list* files);

// Told while volumes are locked: (partition id, done, total); the end of a
// series is reported as (0, total, total). The answer is ignored.
using lock_progress_callback_fn = int (*)(uint32_t partition_id, uint32_t done, uint32_t total);

// Each set function installs fn (null empties the slot) and returns the
// previous pointer.
io_error_callback_fn get_io_error_callback();
io_error_callback_fn set_io_error_callback(io_error_callback_fn fn);
lock_question_callback_fn get_lock_question_callback();
lock_question_callback_fn set_lock_question_callback(lock_question_callback_fn fn);
lock_progress_callback_fn get_lock_progress_callback();
lock_progress_callback_fn set_lock_progress_callback(lock_progress_callback_fn fn);

// What the engine calls: the installed callback, or the empty slot's answer
// (abort, fail; nothing for the progress).
int ask_io_error(uint32_t disk_id, int operation, uint32_t sector);
int ask_lock_question(uint32_t partition_id, uint32_t volume_flags, opened_files_list* files);
void report_lock_progress(uint32_t partition_id, uint32_t done, uint32_t total);
