// The operations that complete in one command: partition attributes (active
// flag, visibility, type, table slot, label, letter), the disk's LBA type
// mode, deletion, wiping, disk initialisation, disk, MBR and geometry copies,
// re-probes, the external job, the plug-in step, and the batch with its run.
// Each is the function of its command's row (engine/ops/command_table.cpp).
//
// They share the ways of the prepared operations (engine/ops/executor.h):
// with the journal off they act at once and write; with the journal on they
// change the planned state only, and engine_commit runs them again for real;
// while a plan is rebuilt each leaves an estimate record between a snapshot
// before and after it; acting for real, each reports its step through
// operation_step_callback before it writes. A command on the partition of
// the operation being prepared sets the operation's parameter instead.
#pragma once

#include "engine/ops/command_table.h"
#include "engine/ops/engine.h"

// --- partitions (engine/ops/attribute_operations.cpp) ---
engine_word set_active_command(const command_context& c, engine_word argument);
engine_word set_hidden_command(const command_context& c, engine_word state);
engine_word set_label_command(const command_context& c, engine_word label);
engine_word set_lba_type_mode_command(const command_context& c, engine_word on);
engine_word set_letter_command(const command_context& c, engine_word letter);
engine_word set_type_command(const command_context& c, engine_word type);
engine_word set_slot_command(const command_context& c, engine_word slot);
engine_word delete_command(const command_context& c, engine_word argument);

// --- sectors and disks (engine/ops/disk_operations.cpp) ---
engine_word wipe_command(const command_context& c, engine_word passes);
engine_word init_disk_command(const command_context& c, engine_word passes);
engine_word copy_disk_command(const command_context& c, engine_word source_id);
engine_word copy_mbr_command(const command_context& c, engine_word source_id);
engine_word copy_geometry_command(const command_context& c, engine_word source_id);

// --- probes, jobs and the plug-in (engine/ops/probe_operations.cpp) ---
engine_word reprobe_command(const command_context& c, engine_word argument);
engine_word analyse_disk_command(const command_context& c, engine_word argument);
engine_word run_job_command(const command_context& c, engine_word job);
engine_word plugin_step_command(const command_context& c, engine_word value);

// --- the batch (engine/ops/batch_operations.cpp) ---
engine_word batch_reset_command(const command_context& c, engine_word argument);
engine_word batch_target_command(const command_context& c, engine_word target);
engine_word batch_data_command(const command_context& c, engine_word data);
engine_word batch_value_command(const command_context& c, engine_word value);
engine_word batch_holder_command(const command_context& c, engine_word volume);
engine_word disk_batch_mark_command(const command_context& c, engine_word mark);
engine_word holder_batch_mark_command(const command_context& c, engine_word mark);
engine_word batch_active_command(const command_context& c, engine_word on);
engine_word batch_run_command(const command_context& c, engine_word writer);
