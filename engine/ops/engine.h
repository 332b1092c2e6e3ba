// The disk engine's entry points. The engine is one process-wide object:
// engine_start builds the model of the local computer and analyses its
// partitions, engine_stop releases everything, engine_commit applies the
// journaled commands. Everything else goes through engine_query and
// engine_command over one numeric property space (engine/ops/engine_ids.h).
//
// The engine is single-threaded: each entry point runs to completion on the
// calling thread. The start may run on a worker thread while the GUI thread
// only pumps events; the only value written from another thread meanwhile is
// the cancel flag, which is atomic.
#pragma once

#include "engine/ops/engine_ids.h"

#include <cstdint>

class da_computer;

// Every argument and result is one word wide enough for a pointer: queries
// hand out engine objects and texts (borrowed, valid until the next command
// that changes the model); values keep their 32-bit meaning otherwise, and
// a command whose argument is a sector number or count refuses a wider
// one (engine/ops/engine_ids.h).
using engine_word = uintptr_t;

// Start flags: START_KEEP_JOURNAL keeps the journal on; START_NO_LOCAL_COMPUTER
// builds no local computer; the low bits go to the local computer's creation.
// A second start is a restart: it stops the engine first.
void engine_start(uint32_t flags);
// Safe before any start and safe twice.
void engine_stop();
// The outcome is in QUERY_API_ERROR afterwards: the first failure among the
// replayed commands, else 0.
void engine_commit();

// Reads property id (0 and an API error for unknown ids or missing objects).
engine_word engine_query(uint32_t id);
// Executes command code with one argument: its result, or the new journal
// entry's id when the command was journaled. With the journal on, a command
// that answers an API error is refused and not journaled, so that the
// commit neither repeats it nor answers its error; but a change of the
// operation being prepared whose plan then fails is journaled (a later
// command may repair the plan), and so is a push or pop of the state stack,
// and where a refused command ended the operation being prepared the
// journal takes that end (CMD_FINISH, or CMD_DROP_OPERATION when its plan
// failed) in its place.
engine_word engine_command(uint32_t code, engine_word argument);

// Builds the local computer with the start flags, or returns null. The engine
// calls it when it starts (unless START_NO_LOCAL_COMPUTER) and for
// CMD_CREATE_LOCAL_COMPUTER while no local computer exists; the computer it
// returns is the local computer until it is destroyed. The default builds the
// machine's own (make_local_computer); tests may build computers of their
// own. Returns the previous factory; null restores the default.
using local_computer_factory = da_computer* (*)(uint32_t start_flags);
local_computer_factory engine_set_computer_factory(local_computer_factory factory);
