#include "engine/ops/state_stack.h"

#include "engine/ops/engine_state.h"

namespace {

// Takes the top entry off and restores it.
void pop_top() {
  std::vector<state_stack_entry>& stack = state_stack();
  const state_stack_entry entry = stack.back();
  stack.pop_back();
  if (entry.id == STATE_MARK) return;
  engine_word value = entry.value;
  if (entry.id == QUERY_HOLDER) value = reinterpret_cast<engine_word>(resolve_holder(entry.holder));
  engine_state& s = engine_record();
  if (is_switch_code(entry.id)) {
    engine_command(entry.id, value);
    return;
  }
  // Restoring a selection is not a change worth journaling.
  const uint8_t journal_off = s.journal_off;
  s.journal_off = 1;
  engine_command(entry.id, value);
  s.journal_off = journal_off;
}

}  // namespace

std::vector<state_stack_entry>& state_stack() {
  static std::vector<state_stack_entry> stack;
  return stack;
}

void push_state(uint32_t id) {
  if (id == 0) {
    engine_record().api_error = API_ERR_BAD_ID;
    return;
  }
  state_stack_entry entry;
  entry.id = id;
  if (id != STATE_MARK) entry.value = engine_query(id);
  if (id == QUERY_HOLDER) entry.holder = make_holder_ref(cursor_holder());
  state_stack().push_back(entry);
}

void pop_state(uint32_t id) {
  std::vector<state_stack_entry>& stack = state_stack();
  if (stack.empty()) {
    engine_record().api_error = API_ERR_POP_EMPTY;
    return;
  }
  if (id == 0) id = stack.back().id;
  if (id != STATE_MARK) {
    // Always the top entry's own property: a value is never given to
    // another property than the one it was saved from.
    pop_top();
    return;
  }
  while (!stack.empty() && stack.back().id != STATE_MARK) pop_top();
  if (stack.empty()) {
    engine_record().api_error = API_ERR_POP_EMPTY;
    return;
  }
  stack.pop_back();
}
