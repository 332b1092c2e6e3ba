// The planned partition of the prepared operation, as the planned state
// shows it while the operation is prepared, taken out again exactly: what
// its making changed in its disk's tables is noted, so that the tables go
// back to what they were before it, with the very holders they had.
//
// For a copy or a creation, deleting the planned partition would not do: an
// EBR made for it would stay in the chain (the first EBR of a chain is never
// taken out), an extended partition grown for it would keep its new end, and
// the planned state would no longer be the one the commit makes, which never
// creates a partition the operation does not end with.
//
// For a move or a resize, the partition was deleted and made again in its
// new form: its holder (with its record and its place in the chain) and the
// EBRs the change took out are kept aside, so that every plan of the
// operation is made over the tables as they were before it, as the commit
// makes it, and an operation refused or dropped leaves them as they were.
#pragma once

#include "engine/model/holder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class stddisk;

struct planned_change_undo {
  uint32_t disk_id = 0;
  struct table_state {
    table_holder* table = nullptr;
    slot_record slots[table_slot_count];
    uint8_t dirty = 0;
    uint8_t logical_end_taken = 0;
    uint32_t logical_end_on_disk = 0;
  };
  // The tables and the regions of the tree before the change, with where
  // each region sat.
  std::vector<table_state> tables;
  struct placement {
    holder* region = nullptr;
    uint8_t slot = no_slot;
    table_holder* parent = nullptr;
    vol_handler* handler = nullptr;  // a partition's, not owned
  };
  std::vector<placement> regions;
  // The holders the change took out of the tree, owned here until they go
  // back into it.
  std::vector<std::unique_ptr<holder>> taken_out;
  // The tree as the change left it. Anything that changed it since (a
  // command on another partition while the operation is prepared) makes the
  // exact way back unsafe.
  std::string after;
  // Every holder the tree had before is in it still or was kept aside; only
  // then can the tree be set back.
  bool kept_every_holder = false;
};

// Notes the disk's tables before a planned change.
std::unique_ptr<planned_change_undo> note_tables_before_change(stddisk* disk);
// Notes them as the change left them, and takes over what the keeper kept
// of the holders the change let go of.
void note_tables_after_change(planned_change_undo& undo, holder_keeper& keeper);
// Sets the tables back as they were before the change, with the holders the
// change took out and the volume handlers they had; destroys the holders it
// made, and lays the disk out again. False (nothing done) when the tables
// changed since the change or the disk is gone.
bool undo_planned_change(planned_change_undo& undo);
