// The partition attributes (active flag, visibility, type, table slot,
// label, letter), the disk's LBA type mode, and deletion.
#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/volume.h"
#include "engine/ops/cursor.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/fs_detail.h"
#include "engine/ops/operation_run.h"
#include "engine/ops/partition_record.h"
#include "engine/ops/single_operations.h"
#include "engine/ptable/mbr.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/table_walk.h"
#include "engine/resizer/data_mover.h"
#include "engine/resizer/error.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <iterator>

namespace {

using X = const command_context&;
constexpr engine_word done = 0;

constexpr uint32_t highest_hidden_state = HIDDEN_BY_ZERO_TYPE;

// A change of one attribute: of the operation being prepared when the
// command is on its partition, else of the checked partition, acting where
// the executor acts. refusal (may be null) names why the partition cannot
// take the change before anything is done; change answers its own failure,
// API_ERR_NONE for none.
using refusal_fn = std::function<uint32_t(holder* h)>;

template <typename OnOperation, typename Change>
engine_word change_attribute(X c, uint32_t code, OnOperation on_operation, Change change,
                             refusal_fn refusal = nullptr) {
  if (!c.h && on_prepared_operation(c)) {
    change_prepared_operation(on_operation);
    return done;
  }
  holder* h = checked_partition(c.h);
  if (!h) return done;
  if (operation_on(h)) {
    change_prepared_operation(on_operation);
    return done;
  }
  if (const uint32_t refused = refusal ? refusal(h) : API_ERR_NONE) {
    fail_operation(refused);
    return done;
  }
  operation_run run(code, h);
  if (const uint32_t error = change(h, run.writes())) {
    fail_operation(error);
    return done;
  }
  run.estimate(h);
  return done;
}

// A table that could not be written fails the command.
uint32_t written_or_failed(bool written) { return written ? API_ERR_NONE : API_ERR_EXEC_FAILED; }

// A change of an entry (change, given whether to write), with the disk's
// types normalised again in the same set of tables and, for a change of
// what the operating system mounts, the letter taken again.
uint32_t settle_entry(holder* h, bool write, bool letter_again, const std::function<bool(bool write)>& change) {
  const bool written = change_with_types(h->disk, write, change);
  if (letter_again) take_letter_again(h, write);
  return written_or_failed(written);
}

// A partition never takes a type that changes how the whole disk is read:
// an extended type (whichever reader takes it for one) would make a second
// extended partition beside the first, or a second link in its EBR, and the
// chain that readers follow would lose partitions; an overlay or GPT type
// would have the next start read the disk as holding none of them.
bool refused_type(uint8_t type) { return type == 0 || is_disk_reading_type(type); }

// A partition is hidden only in a state its table can carry with its type:
// an MBR without the boot manager's record hides nothing but a FAT or NTFS
// type, by the type bit. Any other would be written visible, and the next
// start would read the partition so.
uint32_t hidden_refusal(const holder* h, uint8_t type, uint32_t hidden_state) {
  return table_holds_hidden(h->parent, type, hidden_state) ? API_ERR_NONE : API_ERR_TYPE_REFUSED;
}

// Operations on partitions that the prepared operation is on, copies from
// or replaces are carried out before the partition goes.
bool operation_touches(const holder* h) {
  const prepared_operation& op = current_operation();
  if (op.code == OP_NONE || !h) return false;
  const uint32_t id = h->unique_id();
  return id == op.holder_id || id == op.source_id || id == op.replaced_id;
}

// A partition's entry moves only to a slot of its own table, one that is
// free or can be freed by shifting the entries next to it into an empty
// one. Anything else would do nothing and seem to have succeeded.
uint32_t slot_refusal(const holder* h, engine_word slot) {
  const table_holder* table = h->parent;
  if (slot >= table_slot_count || !table) return API_ERR_NO_ROOM;
  if (slot == h->slot || table->slots[slot].is_empty()) return API_ERR_NONE;
  const bool any_empty = std::any_of(std::begin(table->slots), std::end(table->slots),
                                     [](const slot_record& rec) { return rec.is_empty(); });
  return any_empty ? API_ERR_NONE : API_ERR_NO_ROOM;
}

enum class label_outcome { written, cancelled, failed };

// The label set for real: through the data mover on a partition the engine
// holds (its volume dismounted first); a volume the operating system has in
// use would need the system's own call, which this system does not have.
label_outcome write_label(holder* h, partition_record& record) {
  fs_detail* detail = listed_detail(record.detail);
  if (!detail || h->volume_state() == 0) return label_outcome::failed;
  if (vol_handler* volume = h->vol_handler(); volume && volume->handle()) volume->dismount();
  fs_options options = record.options;
  options.progress = nullptr;
  fs_detail window = *detail;
  fit_detail_to_partition(window, h);
  partition_info source = window.info;
  partition_info result = window.info;
  uint8_t partly_written = 0;
  const char* error = resizer::set_label(&options, source, result, &partly_written);
  const uint8_t code = resizer::error_code_of(error);
  if (code == ERR_CANCELED) return label_outcome::cancelled;
  if (error) {
    report_operation_error(0, h->unique_id(), CMD_SET_LABEL, code, resizer::error_message_of(error), 0);
    return label_outcome::failed;
  }
  std::memcpy(detail->info.label, record.options.label, sizeof detail->info.label);
  return label_outcome::written;
}

}  // namespace

engine_word set_active_command(X c, engine_word) {
  return change_attribute(
      c, CMD_SET_ACTIVE, [](prepared_operation& op) { op.make_active = 1; },
      [](holder* h, bool write) { return written_or_failed(h->make_active(write)); });
}

engine_word set_hidden_command(X c, engine_word state) {
  if (state > highest_hidden_state) {
    fail_operation(API_ERR_TYPE_REFUSED);
    return done;
  }
  const uint32_t hidden = uint32_t(state);
  return change_attribute(
      c, CMD_SET_HIDDEN, [hidden](prepared_operation& op) { op.hidden_state = hidden; },
      [hidden](holder* h, bool write) {
        return settle_entry(h, write, true, [h, hidden](bool now) { return h->set_hidden_state(hidden, now); });
      },
      [hidden](holder* h) { return hidden_refusal(h, uint8_t(h->type()), hidden); });
}

engine_word set_type_command(X c, engine_word type_word) {
  const uint8_t asked = uint8_t(type_word);
  if (type_word > 0xFF || refused_type(asked)) {
    fail_operation(API_ERR_TYPE_REFUSED);
    return done;
  }
  // A FAT or NTFS type with the hiding bit is how a table stores such a
  // partition hidden: every reader, the next start included, takes it for
  // the plain type hidden by type, and so is it taken here.
  const uint8_t plain = uint8_t(asked & ~hidden_type_bit);
  const bool hides = (asked & hidden_type_bit) && is_fat_or_ntfs_type(plain);
  const uint8_t type = hides ? plain : asked;
  auto state_after = [hides](uint32_t state) { return hides && state == HIDDEN_VISIBLE ? HIDDEN_BY_TYPE : state; };
  return change_attribute(
      c, CMD_SET_TYPE,
      [type, state_after](prepared_operation& op) {
        op.type = type;
        op.hidden_state = state_after(op.hidden_state);
      },
      [type, state_after](holder* h, bool write) {
        const uint32_t state = state_after(h->hidden_state());
        if (state == h->hidden_state())
          return settle_entry(h, write, true, [h, type](bool now) { return h->set_type(type, now); });
        // One write of the table carries both.
        h->set_type(type, false);
        return settle_entry(h, write, true, [h, state](bool now) { return h->set_hidden_state(state, now); });
      },
      [type, state_after](holder* h) { return hidden_refusal(h, type, state_after(h->hidden_state())); });
}

engine_word set_slot_command(X c, engine_word slot_word) {
  // For the operation being prepared, a slot past the table's means any.
  const uint8_t slot = slot_word < table_slot_count ? uint8_t(slot_word) : no_slot;
  return change_attribute(
      c, CMD_SET_SLOT, [slot](prepared_operation& op) { op.slot = slot; },
      [slot](holder* h, bool write) {
        return settle_entry(h, write, false, [h, slot](bool now) { return h->move_to_slot(slot, now); });
      },
      [slot_word](holder* h) { return slot_refusal(h, slot_word); });
}

engine_word set_letter_command(X c, engine_word letter_word) {
  const uint8_t letter = letter_word >= 'C' && letter_word <= 'Z' ? uint8_t(letter_word) : 0;
  return change_attribute(
      c, CMD_SET_LETTER,
      [letter](prepared_operation& op) {
        op.requested_letter = letter;
        op.letter_pending = 1;
      },
      [letter](holder* h, bool write) -> uint32_t {
        take_requested_letter(h, letter, write);
        return API_ERR_NONE;
      },
      [](holder* h) -> uint32_t { return record_of(h) ? API_ERR_NONE : API_ERR_NO_HOLDER; });
}

engine_word set_label_command(X c, engine_word label_word) {
  std::array<uint8_t, fs_label_size> label{};
  if (const auto* given = reinterpret_cast<const uint8_t*>(label_word)) std::memcpy(label.data(), given, label.size());
  return change_attribute(
      c, CMD_SET_LABEL,
      [label](prepared_operation&) {
        fs_options& options = engine_record().target_options;
        std::memcpy(options.label, label.data(), sizeof options.label);
        options.keep_label = 1;
      },
      [label](holder* h, bool write) -> uint32_t {
        partition_record& record = *record_of(h);
        std::memcpy(record.options.label, label.data(), sizeof record.options.label);
        record.options.keep_label = 1;
        const label_outcome outcome = write ? write_label(h, record) : label_outcome::written;
        if (outcome == label_outcome::failed) return API_ERR_LABEL_FAILED;
        // A cancelled label set leaves the partition's label as it was.
        if (outcome == label_outcome::written) std::memcpy(record.label, record.options.label, sizeof record.label);
        return API_ERR_NONE;
      },
      // Only a file system that has a label takes one; the raw-sector one
      // has none.
      [](holder* h) -> uint32_t {
        const partition_record* record = record_of(h);
        return record && fs_label_length(record->kind) != 0 ? API_ERR_NONE : API_ERR_LABEL_FAILED;
      });
}

engine_word set_lba_type_mode_command(X c, engine_word on) {
  stddisk* disk = checked_disk(c.disk);
  if (!disk) return done;
  operation_run run(CMD_SET_LBA_TYPE_MODE, disk->root_table());
  disk->set_lba_type_mode(uint8_t(on));
  if (!normalise_disk_types(disk, run.writes())) fail_operation(API_ERR_EXEC_FAILED);
  run.estimate(disk->root_table());
  return done;
}

engine_word delete_command(X c, engine_word) {
  // A new partition that is only prepared is dropped: the planned state,
  // which shows it until then, goes back to the tables it had before it, as
  // the commit never makes it. The unique id it took stays taken, as if it
  // had been made and deleted.
  if ((!c.h || operation_on(c.h)) && creates_partition(current_operation())) {
    drop_prepared_operation();
    return done;
  }
  holder* h = checked_partition(c.h);
  if (!h) return done;
  if (operation_touches(h)) {
    const uint32_t id = h->unique_id();
    finish_operation();
    if (engine_record().api_error != API_ERR_NONE) return done;
    h = partition_in_trees(id);
    if (!h) return done;
  }
  operation_run run(CMD_DELETE, h);
  if (!remove_partition(h, run.writes())) fail_operation(API_ERR_EXEC_FAILED);
  run.estimate(nullptr);
  return done;
}
