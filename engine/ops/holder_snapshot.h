// A copy of a holder taken for display: what an operation's estimate shows
// of the holder before and after the operation. The copy outlives the holder
// and refers to its disk by id only.
#pragma once

#include "engine/model/holder.h"
#include "engine/resizer/partition_info.h"

#include <cstdint>

struct holder_snapshot {
  holder_snapshot() = default;
  // Copies the holder's region, identity, letters and numbers; its entry's
  // boot flag (a primary entry's only), hidden state and type; and for a
  // partition its partition_info (zero for other holders and for a partition
  // that has none yet).
  explicit holder_snapshot(holder* h);

  // --- the holder part ---
  uint32_t disk_id = 0;  // 0: no disk
  uint32_t first_sector = 0;
  uint32_t sector_count = 0;
  uint8_t slot = no_slot;
  uint32_t unique_id = 0;
  uint8_t letters[letter_scheme_count] = {no_letter, no_letter, no_letter, no_letter,
                                          no_letter, no_letter, no_letter, no_letter};
  uint32_t letter_values[letter_scheme_count] = {};
  uint32_t numbers[numbering_scheme_count] = {no_number, no_number, no_number};
  uint8_t fixed_letter = 0;

  uint8_t active = 0;
  uint32_t hidden_state = HIDDEN_VISIBLE;
  uint32_t type = 0;
  partition_info info{};
};
