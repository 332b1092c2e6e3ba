// The one table of command codes: for each code, the cursor object it needs
// (engine_command answers API_ERR_NO_COMPUTER, API_ERR_NO_DISK or
// API_ERR_NO_HOLDER without it) and the function that carries it out. A
// code without a row, or with a row without a function, answers
// API_ERR_BAD_ID.
#pragma once

#include "engine/ops/engine.h"

#include <cstdint>
#include <span>

class da_computer;
class stddisk;
class holder;

enum class command_needs : uint8_t { nothing, computer, disk, holder };

// Which part of the engine carries the command out.
enum class command_owner : uint8_t {
  interface,  // the cursor, the switches, the state stack, the list settings
  executor,   // operations, prepared or single
  journal,    // plan replay and the journal view
  batch,      // batch marks and runs
};

struct command_context {
  da_computer* computer = nullptr;
  stddisk* disk = nullptr;
  holder* h = nullptr;
};

using command_fn = engine_word (*)(const command_context& c, engine_word argument);

struct command_row {
  uint32_t code;
  const char* name;
  command_owner owner;
  command_needs needs;
  command_fn run;  // null: answers API_ERR_BAD_ID
};

// Every row, ordered by code.
std::span<const command_row> command_rows();
// The row of code, or null.
const command_row* find_command_row(uint32_t code);
