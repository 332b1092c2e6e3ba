// The command journal: with the journal on, commands that change the model
// are recorded here and applied to the disks by engine_commit. Entry ids come
// from a process-wide counter that starts at 1 and is never reset.
#pragma once

#include "engine/ops/engine.h"

#include <cstdint>
#include <list>

struct journal_entry {
  uint32_t code = 0;
  // For CMD_SET_LABEL a pointer to the entry's own 64-byte copy of the label.
  engine_word argument = 0;
  uint32_t id = 0;
};

std::list<journal_entry>& journal();
uint32_t journal_count();

// Appends an entry; its id. A change of an attribute that repeats the one
// before it on the same target replaces it: when the journal ends with a
// selection, the same kind of change before it (a CMD_NOP between them does
// not count) and the same selection before that, the older change and what
// follows it are freed first. The attribute changes are CMD_SET_ACTIVE,
// CMD_SET_HIDDEN, CMD_SET_LABEL, CMD_SET_TYPE and CMD_SET_SLOT on a holder
// selected by id, and CMD_SET_LBA_TYPE_MODE on a disk selected by id.
uint32_t journal_append(uint32_t code, engine_word argument);
// Inserts an entry before the one a replay is executing (at the end when no
// replay runs); its id. The replay does not execute it.
uint32_t journal_insert(uint32_t code, engine_word argument);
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

// The entry a replay is executing (null when none runs); entries inserted
// go before it.
journal_entry* replay_cursor();
void set_replay_cursor(journal_entry* entry);
