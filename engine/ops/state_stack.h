// The state stack of CMD_PUSH_STATE and CMD_POP_STATE: a caller saves the
// properties it is about to change (the cursor, the ordered-list settings)
// behind a frame mark and restores them all with one pop of the mark.
#pragma once

#include "engine/ops/cursor.h"
#include "engine/ops/engine.h"

#include <cstdint>
#include <vector>

struct state_stack_entry {
  uint32_t id = 0;
  engine_word value = 0;
  // For QUERY_HOLDER: the holder itself, so that a pop selects it again only
  // while it exists, never a later holder that took its address.
  holder_ref holder;
};

std::vector<state_stack_entry>& state_stack();

// Saves property id (STATE_MARK: a frame mark) on top.
void push_state(uint32_t id);
// 0 pops the top entry; STATE_MARK pops every entry down to the topmost
// mark and the mark itself; another id pops the top entry. Each entry popped
// is restored by executing the command of its own id with its saved value;
// commands that are no switches (is_switch_code) are not journaled while
// they restore.
// API_ERR_POP_EMPTY when the stack is empty or holds no mark to pop to.
void pop_state(uint32_t id);
