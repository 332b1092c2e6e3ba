#include "engine/ops/table_reread.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/layout_steps.h"
#include "engine/model/lookups.h"
#include "engine/model/stale_tables.h"
#include "engine/model/volume.h"
#include "engine/ops/analysis.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/journal.h"
#include "engine/ops/state_stack.h"
#include "engine/ptable/table_walk.h"
#include "engine/ptable/tree_order.h"

#include <algorithm>
#include <vector>

namespace {

// What a partition of the old model hands on to the new partition that
// starts where it did.
struct handed_on {
  uint32_t first_sector = 0;
  uint32_t unique_id = 0;
  vol_handler* handler = nullptr;  // owned until handed on
  bool taken = false;
};

// The partitions' ids and volume handlers, in walk order; the handlers are
// taken off the partitions, which are about to go.
std::vector<handed_on> take_from_partitions(stddisk* disk) {
  std::vector<handed_on> kept;
  for (holder* h : partitions_in_walk_order(disk)) {
    auto* p = dynamic_cast<partition_holder*>(h);
    if (!p) continue;
    kept.push_back({p->first_sector, p->id, p->handler, false});
    p->handler = nullptr;
  }
  return kept;
}

void hand_on(stddisk* disk, std::vector<handed_on>& kept) {
  da_computer* computer = disk->computer;
  for (holder* h : partitions_in_walk_order(disk)) {
    auto same_start = [h](const handed_on& k) { return !k.taken && k.first_sector == h->first_sector; };
    if (const auto k = std::find_if(kept.begin(), kept.end(), same_start); k != kept.end()) {
      h->set_unique_id(k->unique_id);
      if (k->handler) h->attach_vol_handler(k->handler);
      k->handler = nullptr;
      k->taken = true;
    }
    // As at the start: every partition has a handler, an empty one when no
    // volume stands for it.
    if (!h->vol_handler()) h->attach_vol_handler(computer->create_vol_handler());
  }
  for (handed_on& k : kept) {
    delete k.handler;
    k.handler = nullptr;
  }
}

// What the disk's tables said of it goes with them; the new reading says it
// again, as the first one did.
void forget_what_tables_said(stddisk* disk) {
  disk->set_overlay_type(overlay_type_unwalked);
  disk->set_mbr_relocated(false);
  disk->set_has_pathvane(false);
  if (::pathvane_info* info = disk->pathvane_info()) *info = ::pathvane_info{};
  disk->set_disk_signature(0);
}

bool read_tables_again(stddisk* disk) {
  disk->tables_stale = 0;
  disk->tables_unknown = 0;
  da_computer* computer = disk->computer;
  table_holder** saved = disk->saved_root_table_slot();
  if (!disk->present || !computer || !computer->is_live() || !saved) return false;
  std::vector<handed_on> kept = take_from_partitions(disk);
  if (*saved) {
    destroy_holder_tree(*saved);
    *saved = nullptr;
  }
  disk->destroy_tables();
  forget_what_tables_said(disk);
  walk_tables(disk, WALK_READ_ONLY, nullptr, nullptr, nullptr);
  hand_on(disk, kept);
  lay_out_tables_read_again(disk);
  return true;
}

// The map that asked is being built: no busy dialog may come up over it.
class analysis_progress_silenced {
 public:
  analysis_progress_silenced() : saved(set_analysis_progress_callback(nullptr)) {}
  ~analysis_progress_silenced() { set_analysis_progress_callback(saved); }
  analysis_progress_silenced(const analysis_progress_silenced&) = delete;
  analysis_progress_silenced& operator=(const analysis_progress_silenced&) = delete;

 private:
  analysis_progress_callback_fn saved;
};

}  // namespace

bool tables_may_be_reread() {
  const engine_state& s = engine_record();
  return engine_call_depth() <= 1 && state_stack().empty() && journal_count() == 0 &&
         current_operation().code == OP_NONE && !s.plan_mode && !s.for_real && !s.journal_view &&
         !engine_batch().active;
}

namespace {

// Reads the tables of every disk the test picks again, then gives their
// partitions their records; the number of disks read again.
template <typename Picks>
uint32_t read_picked_tables_again(Picks picks) {
  uint32_t count = 0;
  for (stddisk* d = next_disk_any(nullptr); d; d = next_disk_any(d))
    if (picks(d) && read_tables_again(d)) ++count;
  if (count != 0) {
    const analysis_progress_silenced quiet;
    analyse_partitions(true);
  }
  return count;
}

}  // namespace

uint32_t reread_stale_tables(uint32_t disk_id) {
  if (!tables_may_be_reread()) return 0;
  return read_picked_tables_again(
      [disk_id](const stddisk* d) { return d->tables_stale && (disk_id == 0 || d->id == disk_id); });
}

uint32_t reread_unknown_tables() {
  return read_picked_tables_again([](const stddisk* d) { return d->tables_unknown != 0; });
}

bool take_way_back_failures() {
  bool failed = false;
  for (stddisk* d = next_disk_any(nullptr); d; d = next_disk_any(d)) {
    if (d->way_back_failed) failed = true;
    d->way_back_failed = 0;
  }
  return failed;
}

engine_word reread_tables_command(const command_context&, engine_word disk_id) {
  return disk_id <= UINT32_MAX ? reread_stale_tables(uint32_t(disk_id)) : 0;
}
