// The planned partition of a copy or a creation, as the planned state shows
// it while the operation is prepared, taken out again exactly: what its
// creation changed in its disk's tables is noted, so that the tables go back
// to what they were before it. Deleting it would not do: an EBR made for it
// would stay in the chain (the first EBR of a chain is never taken out), an
// extended partition grown for it would keep its new end, and the planned
// state would no longer be the one the commit makes, which never creates a
// partition the operation does not end with.
#pragma once

#include "engine/model/holder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class stddisk;

struct planned_creation_undo {
  uint32_t disk_id = 0;
  struct table_state {
    table_holder* table = nullptr;
    slot_record slots[table_slot_count];
    uint8_t dirty = 0;
    uint8_t logical_end_taken = 0;
    uint32_t logical_end_on_disk = 0;
  };
  // The tables and the regions of the tree before the creation, with where
  // each region sat.
  std::vector<table_state> tables;
  struct placement {
    holder* region = nullptr;
    uint8_t slot = no_slot;
    table_holder* parent = nullptr;
  };
  std::vector<placement> regions;
  // The tree as the creation left it. Anything that changed it since (a
  // command on another partition while the operation is prepared) makes the
  // exact way back unsafe.
  std::string after;
  // The creation kept every holder the tree had; only then can the holders
  // noted before be set back.
  bool kept_every_holder = false;
};

// Notes the disk's tables before a planned creation.
std::unique_ptr<planned_creation_undo> note_tables_before_creation(stddisk* disk);
// Notes them as the creation left them.
void note_tables_after_creation(planned_creation_undo& undo);
// Sets the tables back as they were before the creation, the holders it made
// destroyed, and lays the disk out again. False (nothing done) when the
// tables changed since the creation or the disk is gone.
bool undo_planned_creation(const planned_creation_undo& undo);
