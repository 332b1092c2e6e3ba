/*
 * Owns the command journal and the cursor and cut pointers into it. Appending first looks for an
 * older, identical attribute change on the same selection and cuts the journal from there, so that
 * repeating a change replaces it. Each function that changes the journal resets plan_current in
 * the engine start record. release frees an entry's copied label block or reports its plug-in
 * entry. Cut, delete and clear null the cut and cursor pointers when they drop the entries these
 * point at.
 */
#include "engine/ops/journal.h"

#include "engine/ops/engine_state.h"
#include "engine/ops/executor_callbacks.h"

#include <cstring>

namespace {

// Only ever incremented, so the first id handed out is 1.
uint32_t entry_id_counter = 0;
journal_entry* cut_position = nullptr;
journal_entry* cursor_entry = nullptr;
uint32_t current_entry_id = 0;

void release(journal_entry& e) {
  if (e.code == CMD_SET_LABEL) delete[] reinterpret_cast<uint8_t*>(e.argument);
  if (e.code == CMD_PLUGIN_OP) release_plugin_entry(e.id);
  // Zeroed so that the entry keeps no pointer to the freed label block.
  e.argument = 0;
}

}  // namespace

std::list<journal_entry>& journal() {
  static std::list<journal_entry> entries;
  return entries;
}

uint32_t journal_count() { return uint32_t(journal().size()); }

namespace {

journal_entry make_entry(uint32_t code, engine_word argument) {
  journal_entry e;
  e.code = code;
  e.id = ++entry_id_counter;
  e.argument = argument;
  if (code == CMD_SET_LABEL) {
    // The caller's label lives only as long as its call.
    auto* block = new uint8_t[fs_label_size]();
    // A null label leaves the block zero-filled.
    if (const auto* label = reinterpret_cast<const uint8_t*>(argument)) std::memcpy(block, label, fs_label_size);
    e.argument = reinterpret_cast<engine_word>(block);
  }
  return e;
}

// The selection an attribute change of that code acts on, or 0 for codes
// that are never merged.
uint32_t merging_selection(uint32_t code) {
  switch (code) {
    case CMD_SET_ACTIVE:
    case CMD_SET_HIDDEN:
    case CMD_SET_LABEL:
    case CMD_SET_TYPE:
    case CMD_SET_SLOT: return CMD_SELECT_HOLDER_BY_ID;
    case CMD_SET_LBA_TYPE_MODE: return CMD_SELECT_DISK;
    default: return 0;
  }
}

// The entry of the same change on the same target that a new one of code
// replaces: ... selection, older change, [CMD_NOP], selection (the last).
journal_entry* replaced_by(uint32_t code) {
  // For example, with the journal ending [select 7, SET_TYPE, NOP, select 7] and a new SET_TYPE:
  // last is select 7, older skips the NOP to reach SET_TYPE, and first is select 7 with the same
  // argument, so the older SET_TYPE is returned.
  const uint32_t selection = merging_selection(code);
  std::list<journal_entry>& entries = journal();
  if (selection == 0 || entries.empty()) return nullptr;
  auto last = std::prev(entries.end());
  // Each step checks for the list's start before stepping back, so prev never runs off the front.
  if (last->code != selection || last == entries.begin()) return nullptr;
  auto older = std::prev(last);
  if (older->code == CMD_NOP) {
    if (older == entries.begin()) return nullptr;
    older = std::prev(older);
  }
  if (older->code != code || older == entries.begin()) return nullptr;
  const auto first = std::prev(older);
  if (first->code != selection || first->argument != last->argument) return nullptr;
  return &*older;
}

}  // namespace

uint32_t journal_append(uint32_t code, engine_word argument) {
  if (journal_entry* older = replaced_by(code)) {
    // Overrides any cut position set before. The cut drops the older change, a following NOP and
    // the trailing selection, leaving the earlier identical selection just before the new entry.
    cut_position = older;
    journal_cut();
  }
  journal().push_back(make_entry(code, argument));
  engine_start_record().plan_current = 0;
  return journal().back().id;
}

uint32_t journal_insert(uint32_t code, engine_word argument) {
  std::list<journal_entry>& entries = journal();
  auto at = entries.end();
  // A cursor not found in the list leaves the insertion at the end.
  if (cursor_entry)
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (&*it == cursor_entry) {
        at = it;
        break;
      }
  const uint32_t id = entries.insert(at, make_entry(code, argument))->id;
  engine_start_record().plan_current = 0;
  return id;
}

journal_entry* journal_cut_position() { return cut_position; }
void set_journal_cut_position(journal_entry* entry) { cut_position = entry; }

void journal_cut() {
  std::list<journal_entry>& entries = journal();
  if (!cut_position) return;
  auto it = entries.begin();
  while (it != entries.end() && &*it != cut_position) ++it;
  while (it != entries.end()) {
    if (&*it == cursor_entry) cursor_entry = nullptr;
    release(*it);
    it = entries.erase(it);
  }
  cut_position = nullptr;
  engine_start_record().plan_current = 0;
}

void journal_delete(std::list<journal_entry>::iterator entry) {
  if (&*entry == cut_position) cut_position = nullptr;
  if (&*entry == cursor_entry) cursor_entry = nullptr;
  release(*entry);
  journal().erase(entry);
  engine_start_record().plan_current = 0;
}

void journal_clear() {
  std::list<journal_entry>& entries = journal();
  for (journal_entry& e : entries) release(e);
  entries.clear();
  cut_position = nullptr;
  cursor_entry = nullptr;
  engine_start_record().plan_current = 0;
}

uint32_t& journal_current_entry_id() { return current_entry_id; }

journal_entry* replay_cursor() { return cursor_entry; }
void set_replay_cursor(journal_entry* entry) { cursor_entry = entry; }
