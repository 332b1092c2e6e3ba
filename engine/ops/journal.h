// The command journal: with the journal on, commands that change the model
// are recorded here and applied to the disks by engine_commit. Entry ids come
// from a process-wide counter that starts at 1 and is never reset.
#pragma once

#include <cstdint>
#include <list>

#include "engine/ops/engine.h"

struct journal_entry {
  uint32_t code = 0;
  // For CMD_SET_LABEL a pointer to the entry's own 64-byte copy of the label.
  engine_word argument = 0;
  uint32_t id = 0;
};

std::list<journal_entry>& journal();
uint32_t journal_count();

// Appends an entry; its id.
uint32_t journal_append(uint32_t code, engine_word argument);
// Frees every entry from the cut position to the end and clears the cut.
void journal_cut();
// The cut position: entries from it on are dropped by the next cut. Null
// when none is set.
journal_entry* journal_cut_position();
void set_journal_cut_position(journal_entry* entry);
// Frees the entry: a label entry's block goes with it, a plug-in entry is
// reported through the plug-in release callback.
void journal_delete(std::list<journal_entry>::iterator entry);
// Frees every entry and the cut position.
void journal_clear();

// The id of the entry being executed by a replay or a commit.
uint32_t& journal_current_entry_id();
