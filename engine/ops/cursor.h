// The engine's cursor: the current computer, disk and holder that most
// queries and commands work on. Each level may name nothing.
//
// The cursor never keeps a pointer it would follow without checking: the
// computer and the disk are kept by id, the holder by what identifies it (its
// disk, and its unique id for a partition, else its kind and region) beside
// the address it had. Whenever the model changes under it (a re-layout
// replaces the free regions, a computer is closed), the cursor finds its
// holder again or names none, instead of reaching a freed object.
#pragma once

#include <cstdint>

class da_computer;
class stddisk;
class holder;

// What identifies a holder across re-layouts.
struct holder_ref {
  const holder* address = nullptr;  // only ever compared with live holders
  uint32_t disk_id = 0;
  uint32_t unique_id = 0;  // partitions
  uint32_t first_sector = 0;
  uint32_t sector_count = 0;
  uint8_t kind = 0;  // free region, partition, table or unreadable region

  bool empty() const { return address == nullptr; }
};

holder_ref make_holder_ref(const holder* h);
// The live holder the reference names: the one at its address when that one
// still is such a holder on its disk, else the first holder of its disk with
// the same identity (for a partition hidden from the plan, the one of its
// table); null when there is none.
holder* resolve_holder(const holder_ref& ref);
// True when h is a holder in the region list of some disk of some computer,
// or a partition in the table of one (also one hidden from the plan).
bool holder_is_live(const holder* h);

struct engine_cursor {
  // Computer ids count from 0, so "none" is kept apart from the id.
  bool has_computer = false;
  uint32_t computer_id = 0;
  uint32_t disk_id = 0;  // 0 = none
  holder_ref holder;
};

engine_cursor& cursor();

da_computer* cursor_computer();
stddisk* cursor_disk();
holder* cursor_holder();

// Selecting a disk also makes its computer current; selecting a holder also
// makes its disk and computer current. Null selects none at that level and
// leaves the others alone.
void select_computer(da_computer* computer);
void select_disk(stddisk* disk);
void select_holder(holder* h);
void clear_cursor();
