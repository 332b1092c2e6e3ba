// The batch: marks on disks and partitions, the batch's fields, its estimate
// records and its run, which hands every marked disk and partition to an
// archive writer.
#include "engine/model/cancel_flag.h"
#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/disk_services.h"
#include "engine/model/holder.h"
#include "engine/model/lookups.h"
#include "engine/model/volume.h"
#include "engine/model/volume_locks.h"
#include "engine/ops/archive_writer.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/fs_detail.h"
#include "engine/ops/operation_run.h"
#include "engine/ops/partition_probes.h"
#include "engine/ops/partition_record.h"
#include "engine/ops/pending_ops.h"
#include "engine/ops/single_operations.h"
#include "engine/resizer/error.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using X = const command_context&;
constexpr engine_word done = 0;

// Marks: 0 not in the batch, 1 the partitions' contents, above that the
// sectors outside the partitions too.
constexpr uint32_t contents_only = 1;

// The estimate codes of a batch: a disk, a partition and the target.
constexpr uint32_t batch_disk_code = CMD_SET_DISK_BATCH_MARK;
constexpr uint32_t batch_partition_code = CMD_SET_HOLDER_BATCH_MARK;
constexpr uint32_t batch_target_code = CMD_BATCH_TARGET;

// Volumes are held in both shared modes while the run reads them.
constexpr uint32_t batch_lock_mode = VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_SHARED_2;

void report_progress(uint32_t done_part, uint32_t total) { report_operation_progress(done_part, total); }

holder* batch_holder() { return holder_by_unique_id(engine_batch().holder_id); }

// The holders in the order the batch takes them: its own holder, the other
// holders of its disk, then those of every other disk.
std::vector<holder*> batch_order(bool with_own_holder) {
  holder* own = batch_holder();
  const stddisk* own_disk = own ? own->disk : nullptr;
  std::vector<holder*> order;
  if (own && with_own_holder) order.push_back(own);
  if (own_disk)
    for (holder* h = own_disk->first_holder; h; h = h->next)
      if (h != own) order.push_back(h);
  for (holder* h = next_holder(nullptr, nullptr); h; h = next_holder(h, nullptr))
    if (h->disk != own_disk) order.push_back(h);
  return order;
}

uint32_t disk_mark(const holder* h) { return h->disk ? h->disk->get_batch_mark() : 0; }

bool in_batch(const holder* h) { return h->get_batch_mark() != 0 || disk_mark(h) != 0; }

// What of the disk the batch takes beside its partitions: the sectors no
// partition holds, and with a mark above 1 its tables too.
std::vector<sector_range> batch_ranges(const stddisk* disk) {
  std::vector<sector_range> ranges = disk_ranges(disk, range_kind::free_space);
  if (disk->get_batch_mark() > contents_only) {
    for (const sector_range& t : disk_ranges(disk, range_kind::tables)) ranges.push_back(t);
    std::sort(ranges.begin(), ranges.end(),
              [](const sector_range& a, const sector_range& b) { return a.first < b.first; });
  }
  return ranges;
}

uint32_t clamp32(uint64_t v) { return uint32_t(std::min<uint64_t>(v, UINT32_MAX)); }

// ------------------------------------------------------------------ estimates

void estimate_disk(stddisk* disk) {
  const uint32_t mark = disk->get_batch_mark();
  const uint32_t sectors = clamp32(total_sectors(batch_ranges(disk)));
  table_holder* root = disk->root_table();
  std::unique_ptr<holder_snapshot> before = root ? std::make_unique<holder_snapshot>(root) : nullptr;
  if (!before) {
    before = std::make_unique<holder_snapshot>();
    before->disk_id = disk->id;
  }
  pending_op_record* record =
      estimate_operation(batch_disk_code, std::move(before), nullptr, mark > contents_only ? sectors : 0, 0);
  if (!record) return;
  record->cost = sectors;
  record->value_a = record->value_b = mark;
}

void estimate_partition(holder* h) {
  const uint32_t mark = std::max(h->get_batch_mark(), disk_mark(h));
  const uint32_t amount = mark > contents_only ? h->sector_count : 0;
  pending_op_record* record =
      estimate_operation(batch_partition_code, std::make_unique<holder_snapshot>(h), nullptr, amount, 0);
  if (!record) return;
  if (mark > contents_only) record->cost = h->sector_count;
  record->value_a = record->value_b = mark;
}

void estimate_batch() {
  std::vector<const stddisk*> seen;
  for (holder* h : batch_order(true)) {
    if (!in_batch(h)) continue;
    stddisk* disk = h->disk;
    if (disk && disk->get_batch_mark() && std::find(seen.begin(), seen.end(), disk) == seen.end()) {
      seen.push_back(disk);
      estimate_disk(disk);
    }
    if (h->is_partition() && record_of(h)) estimate_partition(h);
  }
  if (const uint32_t target = engine_batch().target) {
    if (pending_op_record* record = estimate_operation(batch_target_code, nullptr, nullptr, 0, 0))
      record->cost = target;
  }
}

// ------------------------------------------------------------------ the run

batch_disk_record disk_record_of(const stddisk* disk) {
  batch_disk_record r;
  r.system_name = disk->system_name.c_str();
  r.sector_size = disk->sector_size;
  r.cylinders = disk->geometry.cylinder + 1;
  r.heads = uint32_t(disk->geometry.head) + 1;
  r.sectors_per_track = disk->geometry.sector;
  r.bios_known = disk->bios_number_valid;
  r.bios_number = disk->bios_number;
  r.bus_type = disk->bus_type;
  r.adapter = disk->adapter;
  r.bus = disk->bus;
  r.device = disk->device;
  if (const char* model = disk->model()) std::strncpy(r.model, model, sizeof r.model - 1);
  return r;
}

batch_partition_record partition_record_of(holder* h, const partition_info& info) {
  batch_partition_record r;
  r.active = h->is_active() ? 1 : 0;
  r.hidden_state = h->hidden_state();
  r.kind = info.kind;
  r.type = h->type();
  for (int s = 0; s < letter_scheme_count; ++s) r.letters[s] = h->letter(s);
  for (int s = 0; s < numbering_scheme_count; ++s) r.numbers[s] = h->number(s);
  r.check_needed = info.checked ? 0 : 1;
  return r;
}

// A volume the operating system keeps mounted and in use: the run could not
// take it, and the writer reads it its own way.
bool live_volume(const holder* h) {
  const vol_handler* volume = h->vol_handler();
  if (!volume || !volume->handle()) return false;
  return (h->volume_state() & (VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_EXCLUSIVE)) == 0;
}

bool marked_partition(holder* h) { return h->is_partition() && h->get_batch_mark() != 0; }

fs_detail* detail_of(holder* h) {
  partition_record* record = record_of(h);
  return record ? listed_detail(record->detail) : nullptr;
}

// The first failure of a run, with the disk and partition it came from.
struct batch_failure {
  const char* error = nullptr;
  uint32_t disk_id = 0;
  uint32_t holder_id = 0;
};

// Every disk of the batch a partition lies on is taken whole: its partitions
// carry at least its mark.
void raise_marks_to_disks() {
  for (holder* h : batch_order(false))
    if (h->is_partition() && disk_mark(h) > h->get_batch_mark()) h->set_batch_mark(disk_mark(h));
}

// Locks the marked partitions' volumes; false when a cancel stopped it.
bool lock_marked_volumes() {
  std::vector<holder*> marked;
  for (holder* h : batch_order(true))
    if (marked_partition(h)) marked.push_back(h);
  lock_progress_pair& progress = lock_progress();
  progress = lock_progress_pair{0, uint32_t(marked.size())};
  bool cancelled = false;
  for (holder* h : marked) {
    h->lock_volume(batch_lock_mode);
    if (cancel_requested()) {
      cancelled = true;
      break;
    }
  }
  if (progress.total != 0) report_lock_progress(0, progress.total, progress.total);
  progress = lock_progress_pair{};
  return !cancelled;
}

bool reprobe_marked() {
  std::vector<const stddisk*> seen;
  for (holder* h : batch_order(true)) {
    if (!h->disk || std::find(seen.begin(), seen.end(), h->disk) != seen.end()) continue;
    seen.push_back(h->disk);
    if (!reprobe_partitions(h->disk, marked_partition)) return false;
  }
  return true;
}

// Hands the marked disks and partitions to the writer; stops at the first
// failure, which it answers (a cancel is none).
batch_failure write_batch(archive_writer& writer) {
  const holder* own = batch_holder();
  const stddisk* own_disk = own ? own->disk : nullptr;
  auto failed = [](const char* error) { return error && resizer::error_code_of(error) != ERR_CANCELED; };
  for (holder* h : batch_order(true)) {
    if (cancel_requested()) return {};
    stddisk* disk = h->disk;
    if (disk && disk->get_batch_mark()) {
      report_operation_step(batch_disk_code);
      const std::vector<sector_range> ranges = batch_ranges(disk);
      const char* error = writer.write_disk(disk_record_of(disk), disk, ranges.data(), uint32_t(ranges.size()),
                                            &engine_cancel_flag(), report_progress, disk == own_disk);
      if (failed(error)) return {error, disk->id, 0};
      disk->set_batch_mark(0);
      if (cancel_requested()) return {};
    }
    fs_detail* detail = marked_partition(h) ? detail_of(h) : nullptr;
    if (!detail) continue;
    report_operation_step(batch_partition_code);
    fs_detail window = *detail;
    fit_detail_to_partition(window, h);
    const batch_partition_record record = partition_record_of(h, window.info);
    const bool on_own_disk = disk == own_disk;
    const char* error;
    if (live_volume(h) && !on_own_disk)
      error = writer.write_live_partition(window.info, record, report_progress, on_own_disk);
    else
      error = writer.write_partition(h->vol_handler() ? h->vol_handler()->handle() : nullptr, window.info, record,
                                     report_progress, on_own_disk);
    if (failed(error)) return {error, disk ? disk->id : 0, h->unique_id()};
    h->set_batch_mark(0);
  }
  // Everything is handed over: what the writer does with it at its finish
  // goes to the batch's target, as the batch's last estimate record says.
  if (engine_batch().target != 0 && !cancel_requested()) report_operation_step(batch_target_code);
  return {};
}

}  // namespace

// ------------------------------------------------------------------ the batch's fields

engine_word batch_reset_command(X, engine_word) {
  batch_state& batch = engine_batch();
  batch.target = 0;
  batch.holder_id = 0;
  batch.data.reset();
  for (stddisk* d = next_disk_any(nullptr); d; d = next_disk_any(d)) {
    d->set_batch_mark(0);
    for (holder* h = d->first_holder; h; h = h->next) h->set_batch_mark(0);
  }
  return done;
}

engine_word batch_target_command(X, engine_word target) {
  engine_batch().target = uint32_t(target);
  return done;
}

engine_word batch_data_command(X, engine_word data) {
  engine_batch().data.reset(reinterpret_cast<batch_data*>(data));
  return done;
}

engine_word batch_value_command(X, engine_word value) {
  engine_batch().value = uint32_t(value);
  return done;
}

engine_word batch_holder_command(X, engine_word volume) {
  da_computer* local = local_computer_now();
  if (!local) {
    fail_operation(API_ERR_NO_COMPUTER);
    return done;
  }
  const holder* h = volume != 0 && volume <= UINT32_MAX ? holder_by_volume_number(local, uint32_t(volume)) : nullptr;
  engine_batch().holder_id = h ? h->unique_id() : 0;
  return done;
}

engine_word disk_batch_mark_command(X c, engine_word mark) {
  c.disk->set_batch_mark(uint32_t(mark));
  return done;
}

engine_word holder_batch_mark_command(X c, engine_word mark) {
  c.h->set_batch_mark(uint32_t(mark));
  return done;
}

engine_word batch_active_command(X, engine_word on) {
  free_pending_ops();
  engine_record().current_view_entry = nullptr;
  engine_start_record().volume_lock_count = 0;
  if (on) estimate_batch();
  engine_batch().active = on != 0;
  return done;
}

// ------------------------------------------------------------------ the run

engine_word batch_run_command(X, engine_word writer_word) {
  std::unique_ptr<archive_writer> writer(reinterpret_cast<archive_writer*>(writer_word));
  if (!writer) {
    fail_operation(API_ERR_NO_ARGUMENT);
    return done;
  }
  batch_state& batch = engine_batch();
  notify_commit_begin(writer.get(), batch.holder_id);
  if (batch.data) writer->take_batch_data(batch.data.release());

  raise_marks_to_disks();
  batch_failure failure;
  if (lock_marked_volumes() && reprobe_marked()) failure = write_batch(*writer);

  if (!failure.error) {
    notify_batch_finish();
    writer->finish();
  }
  writer.reset();
  unlock_all_volumes(VOLUME_LOCK_SHARED_1, nullptr);
  if (failure.error) {
    report_operation_error(failure.disk_id, failure.holder_id, CMD_BATCH_RUN, resizer::error_code_of(failure.error),
                           resizer::error_message_of(failure.error), 0);
    fail_operation(API_ERR_BATCH_FAILED);
  }
  return done;
}
