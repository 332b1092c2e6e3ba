// The one table that routes every query id to the object that answers it.
// engine_query resolves the cursor once, finds the id's row, checks that the
// object the row names is there (else the row's error) and lets the row
// answer. An id without a row is unknown (API_ERR_BAD_ID).
#pragma once

#include "engine/ops/engine.h"

#include <cstdint>
#include <span>

class da_computer;
class stddisk;
class holder;
class vol_handler;
struct partition_info;
struct partition_record;
struct fs_detail;

enum class answerer : uint8_t {
  computer,   // the current computer; API_ERR_NO_COMPUTER without one
  disk,       // the current disk; API_ERR_NO_DISK
  holder,     // the current holder; API_ERR_NO_HOLDER
  partition,  // the current holder's partition_info; 0 when it has none
  volume,     // the current holder's volume handler (may be null)
  engine,     // the engine's own state; needs no cursor object
  operation,  // the operation being prepared; API_ERR_NO_PLAN without one
};

enum : uint8_t {
  // Without the object the answer is 0 and no error.
  ANSWER_ZERO_WITHOUT_OBJECT = 0x1,
  // A partition row that also answers for a holder without partition_info.
  ANSWER_WITHOUT_INFO = 0x2,
};

struct query_context {
  da_computer* computer = nullptr;
  stddisk* disk = nullptr;
  holder* h = nullptr;
  partition_info* info = nullptr;
  partition_record* record = nullptr;
  vol_handler* volume = nullptr;
  fs_detail* detail = nullptr;  // the holder's detail record, when it has one
};

using query_answer_fn = engine_word (*)(const query_context& c);

struct query_row {
  uint32_t id;
  const char* name;
  answerer who;
  uint8_t flags;
  query_answer_fn answer;
  // While CMD_USE_RECORDED_VALUES is on, the answer from the holder's detail
  // record instead (API_ERR_NO_HOLDER when it has none); null for rows that
  // always answer live.
  query_answer_fn recorded = nullptr;
};

// Every row, ordered by id.
std::span<const query_row> query_rows();
// The row of id, or null.
const query_row* find_query_row(uint32_t id);
