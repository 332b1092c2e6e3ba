// Wiping a partition or a free region, initialising a disk, and the copies
// from one disk to another: the whole disk, its MBR's boot code, its
// geometry.
#include "engine/archive/archive_disk.h"
#include "engine/model/cancel_flag.h"
#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/disk_services.h"
#include "engine/model/holder.h"
#include "engine/model/lookups.h"
#include "engine/model/volume.h"
#include "engine/model/volume_locks.h"
#include "engine/ops/cursor.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/fs_detail.h"
#include "engine/ops/journal.h"
#include "engine/ops/operation_run.h"
#include "engine/ops/partition_probes.h"
#include "engine/ops/partition_record.h"
#include "engine/ops/pending_ops.h"
#include "engine/ops/single_operations.h"
#include "engine/ops/wipe.h"
#include "engine/ptable/relayout.h"
#include "engine/ptable/table_walk.h"
#include "engine/ptable/tree_order.h"
#include "engine/resizer/data_mover.h"
#include "engine/resizer/error.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using X = const command_context&;
constexpr engine_word done = 0;
constexpr engine_word completed = 1;

// The step of each partition a disk copy carries over.
constexpr uint32_t copy_partition_step = 55;

constexpr uint8_t first_letter = 'C';
constexpr uint8_t last_letter = 'Z';

struct aligned_free {
  void operator()(uint8_t* p) const { std::free(p); }
};
using sector_buffer = std::unique_ptr<uint8_t, aligned_free>;

sector_buffer aligned_buffer(uint32_t sector_size, size_t bytes) {
  return sector_buffer(static_cast<uint8_t*>(std::aligned_alloc(sector_size, bytes)));
}

void report_progress(uint32_t done_sectors, uint32_t total) { report_operation_progress(done_sectors, total); }

bool on_disk(const holder* h, const stddisk* disk) { return h && h->disk == disk; }

// The operation being prepared touches the disk: it goes there, or its
// partition, source or replaced partition lies on it.
bool operation_on_disk(const stddisk* disk) {
  const prepared_operation& op = current_operation();
  if (op.code == OP_NONE) return false;
  return op.disk_id == disk->id || on_disk(operation_holder(), disk) || on_disk(operation_source(), disk) ||
         on_disk(operation_replaced(), disk);
}

// The disk a copy reads from: a live disk of the target's sector size.
stddisk* copy_source(engine_word id, const stddisk* target) {
  stddisk* source = id <= UINT32_MAX ? find_disk_by_id(uint32_t(id)) : nullptr;
  if (!source || !source->is_live() || source->sector_size != target->sector_size) {
    fail_operation(API_ERR_DISK_MISMATCH);
    return nullptr;
  }
  return source;
}

uint64_t last_used_end(const stddisk* disk) {
  uint64_t end = 0;
  for (const holder* h = disk->first_holder; h; h = h->next)
    if (h->is_partition() || h->is_table()) end = std::max(end, h->end_sector());
  return end;
}

// ------------------------------------------------------------------ wiping

// The partition's detail and record after a wipe: a new raw layout of its
// sectors. In the planned state the figures are a record of the plan only,
// so that the disk's own record stays for the replays.
void give_raw_layout(holder* h, bool planned) {
  partition_record* record = record_of(h);
  if (!record) return;
  partition_info layout;
  layout.device = h->disk;
  layout.sector_size = h->disk->sector_size;
  layout.first_sector = h->first_sector;
  layout.sector_count = h->sector_count;
  layout.cancel = &engine_cancel_flag();
  fs_options options{};
  partition_info none;
  uint8_t partly_written = 0;
  if (resizer::layout_new(&options, none, layout, &partly_written)) return;
  layout.device = h->disk;

  fs_detail fresh;
  fresh.info = layout;
  fresh.visited = 1;
  fresh.planned = planned ? 1 : 0;
  fs_detail* old = listed_detail(record->detail);
  if (old) copy_detail_extras(fresh, *old);
  if (!planned) remove_detail(old);
  static_cast<partition_info&>(*record) = layout;
  record->detail = add_detail(fresh);
}

// A wipe that was cancelled has written over part of the partition: what
// was known of it no longer holds, and it is probed again when asked.
void forget_figures(holder* h) {
  partition_record* record = record_of(h);
  if (!record) return;
  record->checked = 0;
  if (fs_detail* detail = listed_detail(record->detail)) detail->info.checked = 0;
}

// ------------------------------------------------------------------ initialising

// Makes the disk an empty MBR disk: the operation prepared on it is dropped,
// every partition deleted, the overlay forgotten and the root table taken as
// read and empty; writing, the empty table goes to the disk, and with passes
// the whole disk is wiped and the empty table written once more. wiped (may
// be null) tells how the wipe ended. API_ERR_NONE or the failure.
uint32_t make_empty(stddisk* disk, uint32_t passes, bool write, wipe_outcome* wiped) {
  if (operation_on_disk(disk)) drop_prepared_operation();
  uint32_t error = API_ERR_NONE;
  std::vector<uint32_t> ids;
  for (holder* p : partitions_in_walk_order(disk)) ids.push_back(p->unique_id());
  for (uint32_t id : ids)
    if (holder* p = partition_in_trees(id))
      if (!remove_partition(p, write)) error = API_ERR_INIT_DISK;

  disk->set_overlay_type(0);
  table_holder* root = disk->root_table();
  if (root) root->relayout();
  if (!write || !root) return error;

  if (!request_mbr_rewrite(disk)) error = API_ERR_INIT_DISK;
  if (passes != 0) {
    disk->set_mbr_relocated(false);
    const wipe_outcome outcome = wipe_sectors(disk, 0, uint64_t(disk->last_sector) + 1, passes);
    if (wiped) *wiped = outcome;
    // The wipe went over the MBR too: the sector holds what it wrote there
    // (or, should it have stopped, what was there or that), no table the
    // engine read.
    root->disk_known = 0;
    if (outcome == wipe_outcome::failed) error = API_ERR_INIT_DISK;
    // The wipe took the empty table with everything else: an initialised
    // disk has one.
    if (!request_mbr_rewrite(disk) && error == API_ERR_NONE) error = API_ERR_INIT_DISK;
  }
  read_disk_signature(disk);
  return error;
}

// ------------------------------------------------------------------ copying a disk

holder* partition_taking(stddisk* disk, const holder* source) {
  for (holder* h = disk->first_holder; h; h = h->next)
    if (h->is_partition() && h->first_sector == source->first_sector && h->sector_count >= source->sector_count)
      return h;
  return nullptr;
}

// The letter a copied partition takes: the source's under the computer's
// scheme while it is free, else the first free one; taken from the free
// letters.
uint8_t letter_for_copy(da_computer* computer, const holder* source) {
  if (!computer) return 0;
  auto bit = [](uint8_t l) { return 1u << (l - first_letter); };
  const uint8_t own = source->letter(int(computer->os_letter_scheme));
  uint8_t chosen = 0;
  if (own >= first_letter && own <= last_letter && (computer->free_letters & bit(own))) {
    chosen = own;
  } else {
    for (uint8_t l = first_letter; l <= last_letter && !chosen; ++l)
      if (computer->free_letters & bit(l)) chosen = l;
  }
  if (chosen) computer->free_letters &= ~bit(chosen);
  return chosen;
}

struct disk_copy {
  stddisk* source;
  stddisk* target;
  bool write;
  const char* error = nullptr;  // the first failure's text
  uint32_t failed_holder = 0;
  bool stopped() const { return error != nullptr || cancel_requested(); }
};

// The target's tables become a copy of the source's, written when acting
// for real.
bool copy_tables(disk_copy& copy) {
  stddisk* target = copy.target;
  target->destroy_tables();
  target->set_root_table(copy_table_tree(target, copy.source, copy.source->root_table_slot()));
  if (copy.write) {
    visit_tree_entries(target, [](const tree_entry& e) {
      e.table->set_dirty(true);
      return true;
    });
    if (table_holder* root = target->root_table()) root->set_dirty(true);
  }
  const uint32_t mode = RELAYOUT_COLLAPSE | (copy.write ? uint32_t(RELAYOUT_WRITE) : 0u);
  return relayout_disk(target->computer, mode, target);
}

// One partition's data, for real: the source's detail record copied by the
// data mover into a new record of the target's partition.
fs_detail* copy_partition_data(disk_copy& copy, holder* from, holder* to) {
  fs_detail* source_detail = nullptr;
  if (partition_record* record = record_of(from)) source_detail = listed_detail(record->detail);
  if (!source_detail) source_detail = find_or_create_detail(from, false);
  if (!source_detail) return nullptr;
  fs_detail window = *source_detail;
  fit_detail_to_partition(window, from);

  fs_detail made;
  made.info = window.info;
  partition_info& result = made.info;
  result.device = copy.target;
  result.sector_size = copy.target->sector_size;
  result.first_sector = to->first_sector;
  result.sector_count = to->sector_count;
  result.cancel = &engine_cancel_flag();
  result.error = nullptr;

  fs_options options{};
  options.target_kind = window.info.kind;
  options.no_boot_repair = 1;
  options.progress = report_progress;
  partition_info source_info = window.info;
  uint8_t partly_written = 0;
  const char* error = resizer::copy_partition(&options, source_info, result, &partly_written);
  const uint8_t code = resizer::error_code_of(error);
  if (code == ERR_CANCELED) return nullptr;
  if (error) {
    report_operation_error(copy.target->id, to->unique_id(), copy_partition_step, code,
                           resizer::error_message_of(error), 0);
    copy.error = error;
    copy.failed_holder = to->unique_id();
    return nullptr;
  }
  result.error = nullptr;
  made.visited = 1;
  return add_detail(made);
}

// The planned state's record of a copied partition: the source's figures
// at the target's place.
fs_detail* planned_copy_detail(holder* from, holder* to) {
  const partition_info* figures = info_of(from);
  fs_detail planned;
  if (figures) planned.info = *figures;
  planned.info.device = to->disk;
  planned.info.first_sector = to->first_sector;
  planned.info.sector_count = to->sector_count;
  planned.info.error = nullptr;
  planned.planned = 1;
  planned.visited = 1;
  return add_detail(planned);
}

void copy_partitions(disk_copy& copy) {
  for (holder* from : partitions_in_walk_order(copy.source)) {
    if (copy.stopped()) return;
    holder* to = partition_taking(copy.target, from);
    if (!to) continue;
    fs_detail* detail = nullptr;
    if (copy.write) {
      report_operation_step(copy_partition_step);
      detail = copy_partition_data(copy, from, to);
      if (copy.stopped()) return;
    } else {
      detail = planned_copy_detail(from, to);
    }
    auto record = std::make_unique<partition_record>();
    if (detail) {
      static_cast<partition_info&>(*record) = detail->info;
      record->detail = detail;
    }
    const uint8_t letter = letter_for_copy(copy.target->computer, from);
    record->os_letter = letter;
    record->letter_pending = 1;
    attach_record(to, std::move(record));
    to->find_vol_handler(false, nullptr, letter);
    if (estimating())
      estimate_operation(copy_partition_step, std::make_unique<holder_snapshot>(from),
                         std::make_unique<holder_snapshot>(to), 0, 0);
  }
}

// The sectors no partition and no table holds, as far as the target
// reaches; sector 0 gives only its boot code, so that the target keeps its
// own table and disk signature.
uint64_t copy_outside_sectors(disk_copy& copy) {
  std::vector<sector_range> ranges = disk_ranges(copy.source, range_kind::unpartitioned);
  const uint64_t target_end = uint64_t(copy.target->last_sector) + 1;
  uint64_t total = 0;
  for (sector_range& r : ranges) {
    if (r.first >= target_end) r.count = 0;
    r.count = uint32_t(std::min<uint64_t>(r.count, target_end - std::min<uint64_t>(r.first, target_end)));
    total += r.count;
  }
  if (!copy.write) return total;

  const uint32_t sector_size = copy.source->sector_size;
  const uint32_t per_transfer = std::max<uint32_t>(wipe_write_bytes / sector_size, 1);
  sector_buffer buffer = aligned_buffer(sector_size, size_t(per_transfer) * sector_size);
  if (!buffer) {
    copy.error = resizer::text_no_memory;
    return total;
  }
  auto fail_with = [&copy](const char* text) {
    report_operation_error(copy.target->id, 0, CMD_COPY_DISK, resizer::error_code_of(text),
                           resizer::error_message_of(text), 0);
    copy.error = text;
  };
  if (!copy.source->transfer(IO_READ, 0, buffer.get(), 1, nullptr)) {
    fail_with(resizer::text_read_error);
    return total;
  }
  if (!write_boot_code(copy.target, buffer.get(), false)) {
    fail_with(resizer::text_write_error);
    return total;
  }

  const uint32_t reported_total = uint32_t(std::min<uint64_t>(total, UINT32_MAX));
  uint64_t copied = 0;
  report_progress(0, reported_total);
  for (const sector_range& r : ranges) {
    for (uint64_t at = 0; at < r.count;) {
      if (cancel_requested()) return total;
      const uint32_t n = uint32_t(std::min<uint64_t>(per_transfer, r.count - at));
      const uint32_t sector = uint32_t(r.first + at);
      if (!copy.source->transfer(IO_READ, sector, buffer.get(), n, nullptr)) {
        fail_with(resizer::text_read_error);
        return total;
      }
      if (!copy.target->transfer(IO_WRITE, sector, buffer.get(), n, nullptr)) {
        fail_with(resizer::text_write_error);
        return total;
      }
      at += n;
      copied += n;
      report_progress(uint32_t(std::min<uint64_t>(copied, UINT32_MAX)), reported_total);
    }
  }
  return total;
}

}  // namespace

// ------------------------------------------------------------------ wipe

engine_word wipe_command(X, engine_word passes_word) {
  const uint32_t passes = uint32_t(std::min<engine_word>(passes_word, UINT32_MAX));
  if (passes == 0) return done;
  finish_operation();
  if (engine_record().api_error != API_ERR_NONE) return done;
  // Finishing may have laid the disk out anew: the cursor finds its holder
  // again.
  holder* h = checked_partition_or_free(cursor_holder());
  if (!h) return done;

  operation_run run(CMD_WIPE, h);
  if (run.writes()) {
    switch (wipe_sectors(h->disk, h->first_sector, h->sector_count, passes)) {
      case wipe_outcome::failed:
        fail_operation(API_ERR_INIT_DISK);
        forget_figures(h);
        return done;
      case wipe_outcome::cancelled:
        // Not done: the partition holds part of what it held, and its
        // figures are not those of a wiped partition.
        forget_figures(h);
        return done;
      case wipe_outcome::done: break;
    }
  }
  if (h->is_partition()) give_raw_layout(h, !run.writes());
  run.estimate(h, 0, passes);
  return completed;
}

// ------------------------------------------------------------------ initialise

engine_word init_disk_command(X c, engine_word passes_word) {
  stddisk* disk = checked_disk(c.disk);
  if (!disk) return done;
  const uint32_t passes = uint32_t(std::min<engine_word>(passes_word, UINT32_MAX));
  operation_run run(CMD_INIT_DISK, disk->root_table());
  wipe_outcome wiped = wipe_outcome::done;
  if (const uint32_t error = make_empty(disk, passes, run.writes(), &wiped)) {
    fail_operation(error);
    return done;
  }
  run.estimate(disk->root_table(), disk->last_sector, passes);
  return wiped == wipe_outcome::done ? completed : done;
}

// ------------------------------------------------------------------ copy MBR

engine_word copy_mbr_command(X c, engine_word source_id) {
  stddisk* target = checked_disk(c.disk);
  if (!target) return done;
  stddisk* source = copy_source(source_id, target);
  if (!source) return done;
  if (operation_on_disk(source)) {
    finish_operation();
    if (engine_record().api_error != API_ERR_NONE) return done;
  }

  operation_run run(CMD_COPY_MBR, nullptr);
  if (run.writes()) {
    stddisk* sectors = sectors_of(source);
    sector_buffer buffer = aligned_buffer(source->sector_size, source->sector_size);
    if (!sectors || !buffer || !sectors->transfer(IO_READ, 0, buffer.get(), 1, nullptr)) {
      fail_operation(API_ERR_EXEC_FAILED);
      return done;
    }
    target->hide_from_os();
    const bool written = write_boot_code(target, buffer.get(), source->has_pathvane());
    read_disk_signature(target);
    if (!written) {
      fail_operation(API_ERR_EXEC_FAILED);
      return done;
    }
  }
  if (estimating()) {
    // A source without tables counts as one empty partition.
    partition_holder nothing(source, 0, 0, no_slot, nullptr, 0);
    holder* from = source->root_table() ? static_cast<holder*>(source->root_table()) : &nothing;
    run.estimate(std::make_unique<holder_snapshot>(from), std::make_unique<holder_snapshot>(target->root_table()), 0,
                 0);
  }
  return done;
}

// ------------------------------------------------------------------ copy disk

engine_word copy_disk_command(X c, engine_word source_id) {
  stddisk* target = checked_disk(c.disk);
  if (!target) return done;
  stddisk* source = copy_source(source_id, target);
  if (!source) return done;
  // A disk is no copy of itself; the copy needs the source's tables, which
  // a GPT disk's MBR does not describe, and room for all of them.
  if (source == target || !source->root_table() || disk_guards_gpt(source) ||
      last_used_end(source) > uint64_t(target->last_sector) + 1) {
    fail_operation(API_ERR_DISK_MISMATCH);
    return done;
  }

  lock_disk_volumes(source, VOLUME_LOCK_SHARED_2, &engine_cancel_flag(), false);
  // Acting at once, nothing else gives the source's volumes back.
  struct source_unlock {
    stddisk* disk;
    ~source_unlock() {
      if (engine_record().journal_off) unlock_disk_volumes(disk, VOLUME_LOCK_SHARED_2, nullptr);
    }
  } unlock_after{source};
  operation_run run(CMD_COPY_DISK, source->root_table(), true);
  disk_copy copy{source, target, run.writes()};
  // The operation prepared on the source is carried out first: the copy
  // reads the tables it changes. Should its finish fail, the target stays as
  // it was. One that goes to the target too is dropped with the target's
  // partitions.
  if (operation_on_disk(source) && !operation_on_disk(target)) {
    finish_operation();
    if (engine_record().api_error != API_ERR_NONE) return done;
  }
  if (const uint32_t error = make_empty(target, 0, copy.write, nullptr)) {
    fail_operation(error);
    return done;
  }

  if (!copy_tables(copy)) {
    report_operation_error(target->id, 0, CMD_COPY_DISK, ERR_WRITE,
                           resizer::error_message_of(resizer::text_write_error), 0);
    copy.error = resizer::text_write_error;
  }
  analyse_disk_partitions(source);
  if (!copy.stopped()) copy_partitions(copy);
  if (!copy.stopped()) {
    const uint64_t outside = copy_outside_sectors(copy);
    if (!copy.stopped()) {
      run.estimate(target->root_table(), uint32_t(std::min<uint64_t>(outside, UINT32_MAX)), 0);
      if (copy.write) {
        report_operation_step(CMD_COPY_DISK);
        read_disk_signature(target);
      }
    }
  }
  if (copy.stopped()) {
    // Nothing of a partial copy stays.
    make_empty(target, 0, copy.write, nullptr);
    if (copy.error) fail_operation(API_ERR_EXEC_FAILED);
  }
  return copy.stopped() ? done : completed;
}

// ------------------------------------------------------------------ copy geometry

engine_word copy_geometry_command(X c, engine_word source_id) {
  // The geometry places every entry: it is taken over only while nothing is
  // planned on the tables, and never from under a BIOS that knows the disk.
  if (journal_count() != 0 || c.disk->bios_number_valid) {
    fail_operation(API_ERR_NO_DISK);
    return done;
  }
  stddisk* target = checked_disk(c.disk);
  if (!target) return done;
  stddisk* source = copy_source(source_id, target);
  if (!source) return done;
  target->set_geometry(source->geometry.sector, source->geometry.head);
  relayout_disk(target->computer, 0, nullptr);
  return done;
}
