// The engine's cancel flag. The GUI thread sets it (the cancel command, from
// inside a modal loop) while a long operation runs; the operation and the
// data mover's workers read it through a pointer. It is atomic because those
// readers may be other threads.
#pragma once

#include <atomic>
#include <cstdint>

using cancel_flag = std::atomic<uint8_t>;
static_assert(cancel_flag::is_always_lock_free);

// The one flag of the engine; its address is what long operations are given.
cancel_flag& engine_cancel_flag();

inline void set_cancel_requested(bool on) { engine_cancel_flag().store(on ? 1 : 0); }
inline bool cancel_requested() { return engine_cancel_flag().load() != 0; }
