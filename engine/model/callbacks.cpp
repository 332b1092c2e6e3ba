#include "engine/model/callbacks.h"

namespace {
io_error_callback_fn io_error_slot = nullptr;
}  // namespace

io_error_callback_fn get_io_error_callback() { return io_error_slot; }

io_error_callback_fn set_io_error_callback(io_error_callback_fn fn) {
  io_error_callback_fn previous = io_error_slot;
  io_error_slot = fn;
  return previous;
}

int ask_io_error(uint32_t disk_id, int operation, uint32_t sector) {
  if (!io_error_slot) return IO_DECISION_ABORT;
  return io_error_slot(disk_id, operation, sector);
}
