#include "engine/ops/journal.h"

#include <cstring>

#include "engine/ops/engine_state.h"
#include "engine/ops/executor_callbacks.h"

namespace {

uint32_t entry_id_counter = 0;
journal_entry* cut_position = nullptr;
uint32_t current_entry_id = 0;

void release(journal_entry& e) {
  if (e.code == CMD_SET_LABEL) delete[] reinterpret_cast<uint8_t*>(e.argument);
  if (e.code == CMD_PLUGIN_OP) release_plugin_entry(e.id);
  e.argument = 0;
}

}  // namespace

std::list<journal_entry>& journal() {
  static std::list<journal_entry> entries;
  return entries;
}

uint32_t journal_count() { return uint32_t(journal().size()); }

uint32_t journal_append(uint32_t code, engine_word argument) {
  journal_entry e;
  e.code = code;
  e.id = ++entry_id_counter;
  e.argument = argument;
  if (code == CMD_SET_LABEL) {
    // The caller's label lives only as long as its call.
    auto* block = new uint8_t[fs_label_size]();
    if (const auto* label = reinterpret_cast<const uint8_t*>(argument)) std::memcpy(block, label, fs_label_size);
    e.argument = reinterpret_cast<engine_word>(block);
  }
  journal().push_back(e);
  engine_start_record().plan_current = 0;
  return e.id;
}

journal_entry* journal_cut_position() { return cut_position; }
void set_journal_cut_position(journal_entry* entry) { cut_position = entry; }

void journal_cut() {
  std::list<journal_entry>& entries = journal();
  if (!cut_position) return;
  auto it = entries.begin();
  while (it != entries.end() && &*it != cut_position) ++it;
  while (it != entries.end()) {
    release(*it);
    it = entries.erase(it);
  }
  cut_position = nullptr;
  engine_start_record().plan_current = 0;
}

void journal_delete(std::list<journal_entry>::iterator entry) {
  if (&*entry == cut_position) cut_position = nullptr;
  release(*entry);
  journal().erase(entry);
  engine_start_record().plan_current = 0;
}

void journal_clear() {
  std::list<journal_entry>& entries = journal();
  for (journal_entry& e : entries) release(e);
  entries.clear();
  cut_position = nullptr;
  engine_start_record().plan_current = 0;
}

uint32_t& journal_current_entry_id() { return current_entry_id; }
