// Callback slots through which the disk layer asks the user interface what to
// do. Each slot is a process-wide function pointer, empty at start, with a get
// and a set function; the GUI installs its handlers and restores the previous
// pointers afterwards.
#pragma once

#include <cstdint>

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

// Asked when a sector cannot be transferred: (disk id, transfer operation,
// failing sector) -> decision. With no callback installed the answer is abort.
using io_error_callback_fn = int (*)(uint32_t disk_id, int operation, uint32_t sector);

io_error_callback_fn get_io_error_callback();
// Installs fn (null empties the slot) and returns the previous pointer.
io_error_callback_fn set_io_error_callback(io_error_callback_fn fn);

// Asks the installed callback, or answers abort when the slot is empty.
int ask_io_error(uint32_t disk_id, int operation, uint32_t sector);
