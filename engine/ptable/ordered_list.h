// The engine's ordered holder list: the holders of every disk of every
// computer, filtered and sorted as the ordered-list settings say, linked
// through holder::next_ordered. The query interface walks it; every re-layout
// rebuilds it.
#pragma once

#include <cstdint>

class holder;

enum : uint32_t {
  LIST_SORT_BY_LETTER = 1,  // or by number (by_number)
  LIST_SORT_BY_SEQUENCE = 2,
  LIST_SORT_BY_FIRST_SECTOR = 3,
  LIST_SORT_BY_SIZE = 4,  // sector count, then first sector
};

struct letter_settings_record {
  uint8_t include_tables = 0;  // EBRs without flags enter the list too
  uint8_t exclude_free = 0;    // free regions stay out
  uint8_t descending = 0;
  uint8_t by_number = 0;  // sort kind 1 orders by number instead of letter
  // Filters by id (computers and disks are never compared by a pointer that
  // may have been freed); 0: no filter.
  uint32_t computer_filter = 0;
  uint32_t disk_filter = 0;
  uint32_t letter_scheme = 7;
  uint32_t numbering_scheme = 0;
  uint32_t sort_kind = LIST_SORT_BY_FIRST_SECTOR;

  // The result of the last rebuild.
  holder* first = nullptr;
  uint32_t length = 0;
};

// The one engine-wide record.
letter_settings_record& letter_settings();

// Rebuilds the list from the settings; returns its first holder.
holder* rebuild_ordered_list();
