// The plan of the prepared operation: the free region it goes into, the
// smallest and largest size the data mover allows there, the planned region
// aligned to the disk's cylinders, and the target layout at that place.
//
// Every alignment is a step of lba_step under the target disk's geometry. A
// primary entry starts on a cylinder; a logical one leaves the first track of
// its cylinder to its extended table, so its partition starts one track
// later (the entry offset). A planned region always ends on a cylinder end.
#include "engine/model/cancel_flag.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/lookups.h"
#include "engine/ops/cursor.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor.h"
#include "engine/ops/fs_detail.h"
#include "engine/ops/letter_choice.h"
#include "engine/ops/partition_record.h"
#include "engine/ptable/chs.h"
#include "engine/ptable/table_guard.h"
#include "engine/resizer/data_mover.h"
#include "engine/resizer/error.h"
#include "engine/resizer/fs_base.h"

#include <algorithm>

using resizer::PART_FS_NONE;

namespace {

// The step loop of the placement ends well before this; it only guards
// against a geometry that never settles.
constexpr int placement_rounds = 64;

void fail(uint32_t error) { engine_record().api_error = error; }

void clear_computed(prepared_operation& op) {
  op.region_found = false;
  op.region_start = op.region_count = 0;
  op.kind_forced = 0;
  op.limits_computed = false;
  op.lower_limit = op.upper_limit = 0;
  op.plan_computed = false;
  op.plan_error = 0;
  op.plan_start = op.plan_count = 0;
  op.entry_offset = 0;
}

// The detail record whose data the operation carries, or null when the
// target is made anew.
fs_detail* carried_detail(const prepared_operation& op) {
  return op.detail_discarded ? nullptr : listed_detail(op.source_detail);
}

bool contains(const holder* region, uint32_t first, uint32_t count) {
  return first >= region->first_sector && uint64_t{first} + count <= region->end_sector();
}

bool takes_kind(const holder* region, bool primary) {
  return primary ? region->usable_for_primary() : region->usable_for_partition();
}

// The free region of the disk the operation goes into: with a requested
// start the one that holds the requested sectors, else the largest one that
// takes the asked kind of entry (or, failing that, any kind). A free region
// that holds the requested sectors but takes no entry of either kind (the
// table has none for it, or the extended partition may not reach there)
// sets no_room.
holder* choose_region(const stddisk* disk, const prepared_operation& op, bool& no_room) {
  holder* best = nullptr;
  holder* best_any = nullptr;
  no_room = false;
  for (holder* h = disk->first_holder; h; h = h->next) {
    if (!h->is_free()) continue;
    const bool fits_asked = op.recover_mode || takes_kind(h, op.primary != 0);
    const bool fits_any = fits_asked || takes_kind(h, op.primary == 0);
    const bool holds_request =
        op.requested_start != 0 && contains(h, op.requested_start, std::max<uint32_t>(op.requested_count, 1));
    if (!fits_any) {
      no_room = no_room || holds_request;
      continue;
    }
    if (op.requested_start != 0) {
      if (holds_request) return h;
      continue;
    }
    if (fits_asked && (!best || h->sector_count > best->sector_count)) best = h;
    if (!best_any || h->sector_count > best_any->sector_count) best_any = h;
  }
  return best ? best : best_any;
}

// The end of a region of count sectors from start moved to its cylinder's
// end; the new count, or 0 when the step fails.
uint32_t count_to_cylinder_end(uint32_t start, uint64_t count, const chs& geometry) {
  if (count == 0 || uint64_t{start} + count - 1 > UINT32_MAX) return 0;
  uint32_t end = uint32_t(start + count - 1);
  if (!lba_step(LBA_STEP_CYLINDER_END, end, geometry)) return 0;
  return end - start + 1;
}

// The data mover's layout of the target at [first, first + count): from the
// source's figures when the operation carries data, else a new file system.
const char* layout_at(const prepared_operation& op, const stddisk* disk, uint32_t first, uint32_t count, bool smallest,
                      partition_info& result) {
  fs_options options = engine_record().target_options;
  options.minimum_size = smallest ? 1 : 0;
  options.progress = nullptr;
  result = partition_info{};
  result.sector_size = disk->sector_size;
  result.first_sector = first;
  result.sector_count = count;
  result.cancel = &engine_cancel_flag();
  uint8_t partly_written = 0;
  if (fs_detail* source = carried_detail(op)) {
    partition_info from = source->info;
    return resizer::layout_move(&options, from, result, &partly_written);
  }
  partition_info none;
  return resizer::layout_new(&options, none, result, &partly_written);
}

// Recover mode: the partition is found again at the requested place, probed
// for what it holds, and the plan is what the probe found.
uint32_t plan_recovery(prepared_operation& op, stddisk* disk, const holder* region) {
  const chs& g = disk->geometry;
  const uint32_t start = op.requested_start;
  if (!contains(region, start, 1)) return API_ERR_NO_REGION;
  const uint64_t space = region->end_sector() - start;
  uint64_t size = space;
  if (op.requested_count != 0) {
    if (op.requested_count > space) return API_ERR_NO_REGION;
    size = op.requested_count;
  }
  uint32_t entry = start;
  bool primary = op.primary != 0;
  if (!primary) {
    // The extended table goes at the start of the cylinder before.
    if (!lba_step(LBA_STEP_CYLINDER_START_DOWN, entry, g) || entry < region->first_sector) {
      if (!region->usable_for_primary()) return API_ERR_NO_ROOM;
      primary = true;
      op.kind_forced = 1;
      entry = start;
    }
  }
  op.primary = primary;
  op.entry_offset = primary ? 0 : start - entry;

  fs_detail* found = find_or_create_detail(nullptr, disk, start, uint32_t(size), false, &engine_cancel_flag());
  if (!found) return API_ERR_NO_PLACE;
  partition_info figures = found->info;
  const uint8_t code = resizer::error_code_of(figures.error);
  if (code >= ERR_INTERNAL && code <= ERR_PARTITION_SIZE) figures.kind = PART_FS_NONE;
  op.planned = figures;
  op.planned.error = nullptr;

  const uint32_t planned = count_to_cylinder_end(entry, op.entry_offset + size, g);
  if (planned == 0) return API_ERR_NO_PLACE;
  op.plan_start = entry;
  op.plan_count = planned;
  op.planned.first_sector = start;
  op.planned.sector_count = planned - op.entry_offset;
  op.source_detail = found;
  if (figures.kind == PART_FS_NONE && op.type == 0) engine_record().target_options.target_kind = PART_FS_NONE;
  op.plan_computed = true;
  return API_ERR_NONE;
}

// The size limits and the planned region; see the file comment.
uint32_t plan_placement(prepared_operation& op, stddisk* disk) {
  const chs& g = disk->geometry;
  const uint64_t region_end = uint64_t{op.region_start} + op.region_count;

  uint32_t lowest = op.region_start;
  if (!lba_step(LBA_STEP_ROUND_UP_CYLINDER, lowest, g) || lowest >= region_end) return API_ERR_NO_ROOM;
  uint32_t partition_start = lowest;
  if (!op.primary && !lba_step(LBA_STEP_NEXT_HEAD_START, partition_start, g)) return API_ERR_NO_ROOM;
  if (partition_start >= region_end) return API_ERR_NO_ROOM;
  const uint32_t offset = partition_start - lowest;
  const uint32_t window = uint32_t(region_end - partition_start);

  partition_info layout;
  if (layout_at(op, disk, partition_start, window, true, layout)) return API_ERR_NO_PLACE;
  const uint32_t lower = count_to_cylinder_end(lowest, uint64_t{offset} + layout.size_in_sectors, g);
  if (lower == 0 || lowest + uint64_t{lower} > region_end) return API_ERR_NO_PLACE;
  const bool largest_failed = layout_at(op, disk, partition_start, window, false, layout) != nullptr;
  uint32_t upper = largest_failed ? lower : count_to_cylinder_end(lowest, uint64_t{offset} + layout.size_in_sectors, g);
  if (upper == 0 || lowest + uint64_t{upper} > region_end) upper = lower;
  op.lower_limit = lower;
  op.upper_limit = std::max(lower, upper);
  op.entry_offset = offset;
  op.limits_computed = true;

  // Start and size: the requested ones (else the region's), the start on a
  // cylinder start, the size within the limits, the whole inside the region.
  uint32_t start = op.requested_start != 0 ? op.requested_start : op.region_start;
  uint64_t size = op.requested_count != 0 ? op.requested_count : op.region_count;
  for (int round = 0; round < placement_rounds; ++round) {
    if (!lba_step(LBA_STEP_CYLINDER_START, start, g) || start < lowest || largest_failed) {
      start = lowest;
      size = std::clamp<uint64_t>(size, op.lower_limit, op.upper_limit);
      break;
    }
    size = std::clamp<uint64_t>(size, op.lower_limit, op.upper_limit);
    if (start + size <= region_end) break;
    start = uint32_t(region_end - size);
  }
  const uint32_t planned = count_to_cylinder_end(start, size, g);
  if (planned == 0 || start + uint64_t{planned} > region_end) return API_ERR_NO_PLACE;
  op.plan_start = start;
  op.plan_count = planned;

  // The target layout at the planned place.
  if (layout_at(op, disk, start + offset, planned - offset, false, layout)) return API_ERR_MOVE_FAILED;
  if (fs_detail* source = carried_detail(op); source && engine_record().target_options.target_kind == PART_FS_NONE) {
    // A raw copy is the source's file system, sector for sector.
    layout = source->info;
    layout.error = nullptr;
  }
  layout.device = disk;
  layout.sector_size = disk->sector_size;
  layout.first_sector = start + offset;
  layout.sector_count = planned - offset;
  op.planned = layout;
  op.plan_computed = true;
  return API_ERR_NONE;
}

uint32_t compute_plan(prepared_operation& op) {
  stddisk* disk = find_disk_by_id(op.disk_id);
  if (!disk || disk_change_refusal(disk)) return API_ERR_NO_REGION;
  bool no_room = false;
  const holder* region = choose_region(disk, op, no_room);
  if (!region) return no_room ? API_ERR_NO_ROOM : API_ERR_NO_REGION;

  uint32_t start = region->first_sector;
  if (!op.recover_mode && !lba_step(LBA_STEP_ROUND_UP_HEAD, start, disk->geometry)) return API_ERR_NO_REGION;
  if (start >= region->end_sector()) return API_ERR_NO_REGION;
  op.region_start = start;
  op.region_count = uint32_t(region->end_sector() - start);
  const bool fits_primary = region->usable_for_primary();
  const bool fits_logical = region->usable_for_partition();
  if (fits_primary != fits_logical) {
    op.kind_forced = 1;
    op.primary = fits_primary;
  } else if (!fits_primary && !op.recover_mode && op.holder_id == 0) {
    return API_ERR_NO_ROOM;
  }
  op.region_found = true;

  if (op.recover_mode) return plan_recovery(op, disk, region);

  // A target of a known kind needs the source's figures up to date.
  const fs_detail* detail = carried_detail(op);
  if (engine_record().target_options.target_kind != PART_FS_NONE && (detail || !op.record) && !op.detail_discarded) {
    holder* source = operation_source();
    if (!source) source = operation_holder();
    if (source) {
      const char* error = reprobe_detail(source, 0, nullptr, true);
      if (error || cancel_requested()) return API_ERR_OPEN_FAILED;
    }
  }
  return plan_placement(op, disk);
}

// The planned tables keep the rules every reader of the disk relies on, as
// the guard before each table write checks them: what the planned state
// shows is then what a commit can write. A partition the operation replaces
// is only hidden while the plan is shown, and still overlaps the planned one.
bool planned_tables_sound(const prepared_operation& op, const stddisk* disk) {
  return op.replaced_id != 0 || find_table_fault(disk->root_table()) == table_fault::none;
}

// The planned partition's figures as a record of the planned state.
fs_detail* planned_detail(const prepared_operation& op) {
  fs_detail detail;
  detail.info = op.planned;
  detail.planned = 1;
  detail.visited = 1;
  if (fs_detail* source = carried_detail(op)) copy_detail_extras(detail, *source);
  return add_detail(detail);
}

}  // namespace

void revalidate_operation() {
  engine_state& s = engine_record();
  prepared_operation& op = s.operation;
  if (s.api_error != API_ERR_NONE) return;
  clear_computed(op);
  if (op.code == OP_NONE) {
    fail(API_ERR_NO_PLAN);
    return;
  }
  op.plan_error = API_ERR_NO_PLAN;

  // The planned partition goes, as it came: the plan is made over the tables
  // as they were before it, and shows it anew. The sectors of the partition
  // an in-place change is on, and of the one the operation replaces, count
  // as free while the plan is made.
  const bool shown_was_current = withdraw_planned_partition();
  // Over the disk as it is without the planned partition, as the commit
  // derives it when it gives the same command.
  if (op.primary_from_disk) {
    op.primary = primary_for(find_disk_by_id(op.disk_id));
    op.primary_from_disk = 0;
  }
  holder* on = operation_holder();
  if (on && !op.holder_hidden) {
    on->set_removed(true);
    op.holder_hidden = true;
  }
  if (holder* replaced = operation_replaced(); replaced && !op.replaced_hidden) {
    replaced->set_removed(true);
    op.replaced_hidden = true;
  }

  const bool planned_state = showing_plan();
  const uint32_t error = compute_plan(op);
  op.plan_error = error;
  if (error != API_ERR_NONE) {
    fail(error);
    if (planned_state && on) {
      // The planned state keeps showing the partition as it was.
      on->set_removed(false);
      op.holder_hidden = false;
    }
    return;
  }

  stddisk* disk = find_disk_by_id(op.disk_id);
  choose_letter(disk, op.letter, op.requested_letter, op.letter_pending != 0, op.hidden_state,
                operation_partition_type());

  if (planned_state) {
    // The partition the operation is on is found again by its id: the
    // making may have gone as far as to delete it.
    auto no_plan_to_show = [&op] {
      op.plan_computed = false;
      op.plan_error = API_ERR_NO_ROOM;
      if (holder* still = operation_holder()) still->set_removed(false);
      op.holder_hidden = false;
    };
    fs_detail* figures = planned_detail(op);
    if (create_planned_partition(false, false, figures)) {
      if (shown_was_current) select_holder(operation_holder());
      if (!planned_tables_sound(op, disk)) {
        // Tables no commit would write are no plan to show either; the
        // planned partition goes with its figures.
        withdraw_planned_partition();
        fail(API_ERR_NO_ROOM);
        no_plan_to_show();
      }
    } else {
      // No entry takes the planned partition: there is no plan to show.
      remove_detail(figures);
      no_plan_to_show();
    }
  }
  if (op.recover_mode && !(s.journal_off && op.recover_mode == 2)) finish_operation();
}
