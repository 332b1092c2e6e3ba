// The disk browser's one way into the disk engine's numeric interface.
//
// Every call the browser makes into the engine's start, stop, commit, query
// and command entry points goes through the process-wide table of functions
// below, which is the real engine's
// unless another table was installed.  Tests install a stand-in engine of
// their own there (tests/browser/support/fake_engine.h), so that the
// browser's classes run against tables of computers, disks and holders
// whose every call is logged and checked.
//
// The table is set on the GUI thread while no engine call runs; the engine
// start reads it from the worker that runs the start.
//
// state_frame is the bracket every read of the model takes when it moves
// the engine's cursor: it pushes the frame mark and the properties it is
// given, pops everything down to the mark when it goes, and keeps a pending
// cancel request alive across the commands issued inside it (each engine
// command clears the cancel flag on entry, so a read made from inside a
// running operation's callback would otherwise swallow the user's cancel
// before the operation saw it).
#pragma once

#include "engine/ops/engine.h"

#include <cstdint>
#include <initializer_list>

namespace engine_link {

struct calls {
  void (*start)(uint32_t flags);
  void (*stop)();
  void (*commit)();
  engine_word (*query)(uint32_t id);
  engine_word (*command)(uint32_t code, engine_word argument);
  // The 1-based position in its computer of the disk with this id, 0 when
  // no disk has it.  Read without moving the cursor, so that it can be
  // asked from inside any engine call (the I/O error callback).
  uint32_t (*disk_position)(uint32_t disk_id);
};

// The real engine's entry points.
const calls& real();
// The table in use.
const calls& current();
// Installs a table and returns the one it replaces.
calls install(const calls& table);

inline void start(uint32_t flags) { current().start(flags); }
inline void stop() { current().stop(); }
inline void commit() { current().commit(); }
inline engine_word query(uint32_t id) { return current().query(id); }
inline engine_word command(uint32_t code, engine_word argument) { return current().command(code, argument); }
inline uint32_t disk_position(uint32_t disk_id) { return current().disk_position(disk_id); }

// The current disk's sector count as its device reports it, which may be
// more than the engine's 32-bit sector numbers reach; never less than its
// last sector + 1.
inline uint64_t device_sectors() {
  const uint64_t device =
      uint64_t(uint32_t(query(QUERY_DISK_DEVICE_SECTORS_HIGH))) << 32 | uint32_t(query(QUERY_DISK_DEVICE_SECTORS_LOW));
  const uint64_t model = uint64_t(uint32_t(query(QUERY_DISK_LAST_SECTOR))) + 1;
  return device > model ? device : model;
}

// The cursor's three levels, as the state stack saves them.
inline constexpr std::initializer_list<uint32_t> cursor_properties = {QUERY_COMPUTER_ID, QUERY_DISK_ID, QUERY_HOLDER};

class state_frame {
 public:
  // Pushes STATE_MARK, then each property in order.
  explicit state_frame(std::initializer_list<uint32_t> properties = cursor_properties);
  // Pops down to the mark (restoring the properties in reverse order), then
  // asks for the cancel again when one was pending at the start.
  ~state_frame();
  state_frame(const state_frame&) = delete;
  state_frame& operator=(const state_frame&) = delete;

 private:
  bool cancelPending;
};

}  // namespace engine_link
