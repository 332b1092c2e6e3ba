/*
 * Answers engine queries from one static table: each row pairs a query id and its name with the
 * kind of cursor object that answers, answer flags and a lambda that turns a query_context into an
 * engine_word, and some rows add a second lambda that reads the same figure from a recorded
 * fs_detail instead of the live holder. The helpers above the table derive the less direct
 * answers, such as plan values that exist only once computed, option tri-states and the last
 * sector of an extended chain. find_query_row reaches a row by id through an array index built
 * once on first use, while query_rows hands out the table in declared order.
 */
#include "engine/ops/query_table.h"

#include "engine/archive/archive_holder.h"
#include "engine/model/cancel_flag.h"
#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/lookups.h"
#include "engine/model/volume.h"
#include "engine/model/volume_locks.h"
#include "engine/ops/cursor.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor.h"
#include "engine/ops/fs_detail.h"
#include "engine/ops/journal.h"
#include "engine/ops/journal_view.h"
#include "engine/ops/partition_record.h"
#include "engine/ops/pending_ops.h"
#include "engine/ops/read_speed.h"
#include "engine/ops/state_stack.h"
#include "engine/ptable/chs.h"
#include "engine/ptable/chs_entry.h"
#include "engine/ptable/ordered_list.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/table_walk.h"
#include "engine/resizer/error.h"

#include <algorithm>
#include <array>

namespace {

using A = answerer;
using C = const query_context&;

// Fallback for error values that have no message, so QUERY_INFO_ERROR_TEXT and
// QUERY_OPEN_ERROR_TEXT always answer a pointer to a string and never null.
constexpr char no_error_text[] = "No error";

// Turns any row result into an engine_word, so lambdas can return bools, integers, enums and
// pointers alike; a bool answers 0 or 1.
template <typename T>
engine_word word(T value) {
  // Chosen at compile time, so the reinterpret_cast is instantiated only for pointer results such
  // as labels, texts, holders and disks.
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<engine_word>(value);
  else
    return engine_word(value);
}

// Both schemes are read as int so the range checks below also reject a negative setting, not just
// one past the tables' end.
int letter_scheme() { return int(letter_settings().letter_scheme); }
int numbering_scheme() { return int(letter_settings().numbering_scheme); }

// Second lambda of the QUERY_LETTER row, reading the letter kept in a recorded fs_detail. A scheme
// outside 0 to letter_scheme_count minus one answers no_letter instead of indexing past the
// letters array, so a scheme equal to letter_scheme_count answers no_letter.
uint8_t recorded_letter(const fs_detail& d) {
  const int s = letter_scheme();
  return s >= 0 && s < letter_scheme_count ? d.letters[s] : no_letter;
}

// Same bounds rule for the recorded answer of QUERY_SCHEME_VALUE, with 0 as the answer outside the
// range.
uint32_t recorded_value(const fs_detail& d) {
  const int s = letter_scheme();
  return s >= 0 && s < letter_scheme_count ? d.values[s] : 0;
}

// Recorded answer of QUERY_SCHEME_NUMBER, bounded by the numbering scheme rather than the letter
// scheme, and no_number when that scheme is out of range.
uint32_t recorded_number(const fs_detail& d) {
  const int s = numbering_scheme();
  return s >= 0 && s < numbering_scheme_count ? d.numbers[s] : no_number;
}

// Bit n of a partition_info's option bits: 1 off, 2 on.
engine_word option_state(const partition_info& info, unsigned n) { return (info.option_bits & (1u << n)) ? 2 : 1; }

// Answers QUERY_INFO_FAT_BITS: kind 5 answers 12 when fs_flag_fat12 is among the option bits and
// 16 otherwise, kind 6 answers 32, and every other kind answers 0.
engine_word fat_bits(const partition_info& info) {
  if (info.kind == 5) return (info.option_bits & fs_flag_fat12) ? 12 : 16;
  if (info.kind == 6) return 32;
  return 0;
}

// The holder's own entry describes exactly its region.
engine_word entry_is_own_region(holder* h) {
  // Answers QUERY_HOLDER_IS_EXTENDED_START with 1 or 0.
  slot_record* rec = h->own_record();
  // Without an own record, a parent or an entry of nonzero type the answer is 0 before any
  // arithmetic; the parent is needed because the entry's start is resolved against the parent's
  // first sector.
  if (!rec || !h->parent || rec->entry.type == 0) return 0;
  // Start and length must both match: an entry whose start resolves to the holder's first_sector
  // but covers one sector fewer than sector_count answers 0.
  return entry_start_lba(rec->entry, h->disk, h->parent->first_sector) == h->first_sector &&
         rec->entry.sector_count() == h->sector_count;
}

// The last sector of the extended partition an EBR lies in, by the entry of
// the chain's first table in the MBR; 0 for other holders.
engine_word extended_last_sector(const holder* h) {
  // Holders that are not tables, and the root table itself, answer 0, so only tables below the
  // root go on.
  if (!h->is_table() || h->is_root_table()) return 0;
  const holder* first = h;
  // Climbs from the holder to the table whose parent is the root, taking at most max_table_depth
  // steps, so a parent chain deeper than that stops short of the root.
  for (uint32_t depth = 0; first->parent && !first->parent->is_root_table() && depth < max_table_depth; ++depth)
    first = first->parent;
  const slot_record* rec = first->own_record();
  // Stopping short of the root, a missing record or an entry of zero sectors all answer 0, which
  // also keeps the minus one below from wrapping.
  if (!first->parent || !first->parent->is_root_table() || !rec || rec->entry.sector_count() == 0) return 0;
  // The last sector is first_sector plus the entry's count minus one, added in 64 bits and
  // clamped: first_sector 2048 with 4096 sectors answers 6143, while 4294967000 with 1000 sectors
  // reaches 4294967999 and answers UINT32_MAX.
  return word(std::min<uint64_t>(uint64_t(first->first_sector) + rec->entry.sector_count() - 1, UINT32_MAX));
}

engine_word disk_analysed(stddisk* d) {
  // Any partition whose detail still needs a probe makes the disk count as not analysed; a disk
  // with no partition holders answers 1.
  for (holder* h = d->first_holder; h; h = h->next)
    if (h->is_partition() && detail_needs_probe(h)) return 0;
  return 1;
}

engine_word batch_pending() {
  // Walks every disk next_disk_any yields, starting from null, and answers 1 at the first batch
  // mark found on a disk or on any of its holders, so one marked object anywhere is enough.
  for (stddisk* d = next_disk_any(nullptr); d; d = next_disk_any(d)) {
    if (d->get_batch_mark()) return 1;
    for (holder* h = d->first_holder; h; h = h->next)
      if (h->get_batch_mark()) return 1;
  }
  return 0;
}

engine_word volume_open(const vol_handler* v) {
  // Three states for QUERY_VOLUME_OPEN: 0 with no volume handler, 1 when the handler has no open
  // handle, 2 when it has one.
  if (!v) return 0;
  return v->handle() ? 2 : 1;
}

// A missing volume counts as usage 0, so both the high and low usage rows answer 0 instead of
// calling through a null handler.
uint64_t volume_usage(vol_handler* v) { return v ? v->usage() : 0; }

// The target options' bit n: 0 not set, 1 set off, 2 set on.
engine_word target_option_bit(unsigned n) {
  // option_set_mask says which bits the target options set at all and option_value_mask their
  // value: for n 2, mask bit 4 set with value bit 4 clear answers 1, both set answers 2, and a
  // clear mask bit answers 0 whatever the value bit holds.
  const fs_options& o = engine_record().target_options;
  const uint32_t bit = 1u << n;
  if (!(o.option_set_mask & bit)) return 0;
  return (o.option_value_mask & bit) ? 2 : 1;
}

// A value of the plan, valid only once its part is computed.
engine_word computed_value(bool computed, uint32_t value) {
  // The value is answered only once its part of the plan is computed; before that the answer is 0
  // and API_ERR_NOT_COMPUTED is left in api_error, where QUERY_API_ERROR reads it.
  if (computed) return word(value);
  engine_record().api_error = API_ERR_NOT_COMPUTED;
  return 0;
}
// region_found gates the region start and size, and also QUERY_PLAN_KIND_FORCED.
engine_word region_value(uint32_t v) { return computed_value(current_operation().region_found, v); }
// limits_computed gates the plan's minimum and maximum sector counts.
engine_word limit_value(uint32_t v) { return computed_value(current_operation().limits_computed, v); }
// plan_computed gates the plan start and size; QUERY_PLAN_VALID reads the same flag directly and
// sets no error.
engine_word plan_value(uint32_t v) { return computed_value(current_operation().plan_computed, v); }

// QUERY_INFO_ERROR_TEXT carries ANSWER_WITHOUT_INFO, so info may be null here; a null info and an
// error without a message both answer no_error_text.
engine_word info_error_text(const partition_info* info) {
  const char* text = info ? resizer::error_message_of(info->error) : nullptr;
  return word(text ? text : no_error_text);
}

// ------------------------------------------------------------------ the table
//
// One row per defined id, in ascending order. The answerer says which object
// of the cursor answers; rows of holders, partitions and volumes answer only
// with a current holder.

const query_row rows[] = {
    {QUERY_HOLDER_ACTIVE, "QUERY_HOLDER_ACTIVE", A::holder, 0, [](C c) { return word(c.h->is_active()); }},
    {QUERY_COMPUTER_IS_ARCHIVE, "QUERY_COMPUTER_IS_ARCHIVE", A::computer, 0,
     [](C c) { return word(!c.computer->is_live()); }},
    {QUERY_COMPUTER_IS_LOCAL, "QUERY_COMPUTER_IS_LOCAL", A::computer, 0,
     [](C c) { return word(c.computer == local_computer_now()); }},
    {QUERY_INFO_CHECKED, "QUERY_INFO_CHECKED", A::partition, 0, [](C c) { return word(c.info->checked); }},
    {QUERY_DISK_ANALYSED, "QUERY_DISK_ANALYSED", A::disk, 0, [](C c) { return disk_analysed(c.disk); }},
    {QUERY_HOLDER_MARKED, "QUERY_HOLDER_MARKED", A::holder, 0, [](C c) { return word(c.h->scratch_mark); }},
    {QUERY_COMPUTER_ID, "QUERY_COMPUTER_ID", A::computer, ANSWER_ZERO_WITHOUT_OBJECT,
     [](C c) { return word(c.computer->id); }},
    {QUERY_PARTITION_NUMBER, "QUERY_PARTITION_NUMBER", A::holder, ANSWER_ZERO_WITHOUT_OBJECT,
     [](C c) {
       // Uses numbering scheme 0 whatever the current setting; no_number and anything above answer
       // 0, unlike QUERY_SCHEME_NUMBER, which passes no_number through.
       const uint32_t n = c.h->number(0);
       return word(n >= no_number ? 0u : n);
     }},
    {QUERY_DISK_ID, "QUERY_DISK_ID", A::disk, ANSWER_ZERO_WITHOUT_OBJECT, [](C c) { return word(c.disk->id); }},
    {QUERY_DISK_POSITION, "QUERY_DISK_POSITION", A::disk, 0,
     [](C c) { return word(c.disk->position_in_computer()); }},
    {QUERY_DISK_VALUE, "QUERY_DISK_VALUE", A::disk, 0, [](C c) { return word(c.disk->query_value_a); }},
    {QUERY_HIDDEN_STATE, "QUERY_HIDDEN_STATE", A::holder, 0, [](C c) { return word(c.h->hidden_state()); }},
    {QUERY_HOLDER, "QUERY_HOLDER", A::holder, ANSWER_ZERO_WITHOUT_OBJECT, [](C c) { return word(c.h); }},
    {QUERY_HOLDER_ID, "QUERY_HOLDER_ID", A::holder, 0, [](C c) { return word(c.h->unique_id()); }},
    {QUERY_INFO_LABEL, "QUERY_INFO_LABEL", A::partition, 0, [](C c) { return word(&c.info->label[0]); }},
    {QUERY_DISK_LBA_TYPE_MODE, "QUERY_DISK_LBA_TYPE_MODE", A::disk, 0,
     [](C c) { return word(c.disk->lba_type_mode()); }},
    {QUERY_LETTER, "QUERY_LETTER", A::holder, 0, [](C c) { return word(c.h->letter(letter_scheme())); },
     [](C c) { return word(recorded_letter(*c.detail)); }},
    {QUERY_VOLUME_LABEL, "QUERY_VOLUME_LABEL", A::volume, 0, [](C c) { return word(fresh_label_of(c.h)); }},
    {QUERY_PARTITION_TYPE, "QUERY_PARTITION_TYPE", A::holder, 0, [](C c) { return word(c.h->type()); }},
    {QUERY_HOLDER_TAG, "QUERY_HOLDER_TAG", A::partition, 0,
     [](C c) { return word(c.record ? c.record->tag : 0u); }},
    {QUERY_PLUGIN_VALUE, "QUERY_PLUGIN_VALUE", A::engine, 0,
     [](C) { return word(engine_record().plugin_value); }},
    {QUERY_HOLDER_SLOT, "QUERY_HOLDER_SLOT", A::holder, 0, [](C c) { return word(c.h->slot); }},
    {QUERY_OP_SOURCE_SET, "QUERY_OP_SOURCE_SET", A::operation, 0, [](C) { return word(current_operation().use_source); }},
    {QUERY_NO_FS_DETAILS, "QUERY_NO_FS_DETAILS", A::partition, ANSWER_WITHOUT_INFO,
     [](C c) { return word(!c.record || !c.record->detail); }},
    {QUERY_HOLDER_DISK_ID, "QUERY_HOLDER_DISK_ID", A::holder, 0,
     [](C c) { return word(c.h->disk ? c.h->disk->id : 0u); }, [](C c) { return word(c.detail->disk_id); }},
    {QUERY_HOLDER_START, "QUERY_HOLDER_START", A::holder, 0, [](C c) { return word(c.h->first_sector); },
     [](C c) { return word(c.detail->info.first_sector); }},
    {QUERY_OP_PAST_FAT16_LIMIT, "QUERY_OP_PAST_FAT16_LIMIT", A::operation, 0, [](C) { return word(current_operation().past_fat16_limit); }},
    {QUERY_INFO_SECTORS_PER_BLOCK, "QUERY_INFO_SECTORS_PER_BLOCK", A::partition, 0,
     [](C c) { return word(c.info->sectors_per_block); }},
    {QUERY_OPTION_SWITCH_A, "QUERY_OPTION_SWITCH_A", A::operation, 0, [](C) { return word(engine_record().target_options.switch_a); }},
    {QUERY_INFO_FORMAT_WORD, "QUERY_INFO_FORMAT_WORD", A::partition, 0, [](C c) { return word(c.info->format_word); }},
    {QUERY_INFO_FORMAT_BYTE, "QUERY_INFO_FORMAT_BYTE", A::partition, 0, [](C c) { return word(c.info->format_byte); }},
    {QUERY_FS_KIND, "QUERY_FS_KIND", A::partition, 0, [](C c) { return word(c.info->kind); }},
    {QUERY_INFO_FORMAT_VALUE, "QUERY_INFO_FORMAT_VALUE", A::partition, 0, [](C c) { return word(c.info->format_value); }},
    {QUERY_OPTION_SWITCH_B, "QUERY_OPTION_SWITCH_B", A::operation, 0, [](C) { return word(engine_record().target_options.switch_b); }},
    {QUERY_INFO_OPTION_BIT_2, "QUERY_INFO_OPTION_BIT_2", A::partition, 0, [](C c) { return option_state(*c.info, 2); }},
    {QUERY_INFO_OPTION_BIT_3, "QUERY_INFO_OPTION_BIT_3", A::partition, 0, [](C c) { return option_state(*c.info, 3); }},
    {QUERY_INFO_OPTION_BIT_1, "QUERY_INFO_OPTION_BIT_1", A::partition, 0, [](C c) { return option_state(*c.info, 1); }},
    {QUERY_IS_PRIMARY, "QUERY_IS_PRIMARY", A::holder, 0, [](C c) { return word(c.h->is_primary()); }},
    {QUERY_INFO_CLUSTER_BYTES, "QUERY_INFO_CLUSTER_BYTES", A::partition, 0,
     [](C c) { return word(c.info->cluster_size_16 * 16u); }},
    {QUERY_HOLDER_SECTORS, "QUERY_HOLDER_SECTORS", A::holder, 0, [](C c) { return word(c.h->sector_count); },
     [](C c) { return word(c.detail->info.sector_count); }},
    {QUERY_HOLDER_IS_EXTENDED_START, "QUERY_HOLDER_IS_EXTENDED_START", A::holder, 0,
     [](C c) { return entry_is_own_region(c.h); }},
    {QUERY_BATCH_PENDING, "QUERY_BATCH_PENDING", A::engine, 0, [](C) { return batch_pending(); }},
    {QUERY_DISK_BATCH_MARK, "QUERY_DISK_BATCH_MARK", A::disk, 0, [](C c) { return word(c.disk->get_batch_mark()); }},
    {QUERY_BATCH_ACTIVE, "QUERY_BATCH_ACTIVE", A::engine, 0, [](C) { return word(engine_batch().active); }},
    {QUERY_BATCH_TARGET, "QUERY_BATCH_TARGET", A::engine, 0, [](C) { return word(engine_batch().target); }},
    {QUERY_HOLDER_BATCH_MARK, "QUERY_HOLDER_BATCH_MARK", A::holder, 0,
     [](C c) { return word(c.h->get_batch_mark()); }},
    {QUERY_BATCH_VALUE, "QUERY_BATCH_VALUE", A::engine, 0, [](C) { return word(engine_batch().value); }},
    {QUERY_BATCH_HOLDER, "QUERY_BATCH_HOLDER", A::engine, 0, [](C) { return word(engine_batch().holder_id); }},
    {QUERY_CANCEL_REQUESTED, "QUERY_CANCEL_REQUESTED", A::engine, 0, [](C) { return word(cancel_requested()); }},
    {QUERY_CHECK_MODE, "QUERY_CHECK_MODE", A::engine, 0, [](C) { return word(engine_record().check_mode); }},
    {QUERY_VOLUME_UNLOCKED, "QUERY_VOLUME_UNLOCKED", A::volume, 0, [](C c) { return word(c.h->volume_state() == 0); }},
    {QUERY_DISK_VOLUMES_LOCKED, "QUERY_DISK_VOLUMES_LOCKED", A::disk, 0,
     [](C c) { return word(count_unlocked_volumes(c.disk) == 0); }},
    {QUERY_DISK_STANDALONE_LETTERS, "QUERY_DISK_STANDALONE_LETTERS", A::disk, 0,
     [](C c) { return word(c.disk->standalone_letters()); }},
    {QUERY_API_ERROR, "QUERY_API_ERROR", A::engine, 0, [](C) { return word(engine_record().api_error); }},
    {QUERY_VOLUME_STATE, "QUERY_VOLUME_STATE", A::volume, 0, [](C c) { return word(c.h->volume_state()); }},
    {QUERY_ARCHIVE_LETTER, "QUERY_ARCHIVE_LETTER", A::holder, 0, [](C c) { return word(c.h->archive_letter()); }},
    {QUERY_NO_VOLUME_UNLOCK, "QUERY_NO_VOLUME_UNLOCK", A::engine, 0,
     [](C) { return word(engine_record().no_volume_unlock); }},
    {QUERY_NO_COMMIT_REFRESH, "QUERY_NO_COMMIT_REFRESH", A::engine, 0,
     [](C) { return word(engine_record().no_commit_refresh); }},
    {QUERY_JOURNAL_VIEW, "QUERY_JOURNAL_VIEW", A::engine, 0, [](C) { return word(engine_record().journal_view); }},
    {QUERY_VIEW_ENTRY_SET, "QUERY_VIEW_ENTRY_SET", A::engine, 0,
     [](C) { return word(engine_record().current_view_entry != nullptr); }},
    {QUERY_VIEW_AFTER, "QUERY_VIEW_AFTER", A::engine, 0, [](C) { return word(engine_record().view_after); }},
    {QUERY_USE_RECORDED_VALUES, "QUERY_USE_RECORDED_VALUES", A::engine, 0,
     [](C) { return word(engine_record().use_recorded_values); }},
    {QUERY_LIST_INCLUDE_TABLES, "QUERY_LIST_INCLUDE_TABLES", A::engine, 0,
     [](C) { return word(letter_settings().include_tables); }},
    {QUERY_LIST_COMPUTER_FILTER, "QUERY_LIST_COMPUTER_FILTER", A::engine, 0,
     [](C) { return word(letter_settings().computer_filter); }},
    {QUERY_LIST_DESCENDING, "QUERY_LIST_DESCENDING", A::engine, 0,
     [](C) { return word(letter_settings().descending); }},
    {QUERY_LIST_DISK_FILTER, "QUERY_LIST_DISK_FILTER", A::engine, 0,
     [](C) { return word(letter_settings().disk_filter); }},
    {QUERY_LETTER_SCHEME, "QUERY_LETTER_SCHEME", A::engine, 0,
     [](C) { return word(letter_settings().letter_scheme); }},
    {QUERY_LIST_SORT_KIND, "QUERY_LIST_SORT_KIND", A::engine, 0, [](C) { return word(letter_settings().sort_kind); }},
    {QUERY_LIST_BY_NUMBER, "QUERY_LIST_BY_NUMBER", A::engine, 0, [](C) { return word(letter_settings().by_number); }},
    {QUERY_NUMBER_SCHEME, "QUERY_NUMBER_SCHEME", A::engine, 0,
     [](C) { return word(letter_settings().numbering_scheme); }},
    {QUERY_LIST_EXCLUDE_FREE, "QUERY_LIST_EXCLUDE_FREE", A::engine, 0,
     [](C) { return word(letter_settings().exclude_free); }},
    {QUERY_JOURNAL_OFF, "QUERY_JOURNAL_OFF", A::engine, 0, [](C) { return word(engine_record().journal_off); }},
    {QUERY_LAST_WRITTEN_DISK, "QUERY_LAST_WRITTEN_DISK", A::engine, 0, [](C) { return word(engine_record().last_written_disk); }},
    {QUERY_LAST_WRITTEN_BOOT_LOCATION, "QUERY_LAST_WRITTEN_BOOT_LOCATION", A::engine, 0, [](C) { return word(engine_record().last_written_boot_location); }},
    {QUERY_HOLDER_BOOT_MANAGER, "QUERY_HOLDER_BOOT_MANAGER", A::partition, 0,
     [](C c) { return word(c.record ? c.record->boot_manager : 0); }},
    {QUERY_HOLDER_PLUGIN, "QUERY_HOLDER_PLUGIN", A::partition, 0,
     [](C c) { return word(c.detail ? c.detail->plugin_holder : nullptr); }},
    {QUERY_INFO_BLOCK_COUNT, "QUERY_INFO_BLOCK_COUNT", A::partition, 0, [](C c) { return word(c.info->block_count); }},
    {QUERY_INFO_RESERVED_BLOCKS, "QUERY_INFO_RESERVED_BLOCKS", A::partition, 0,
     [](C c) { return word(c.info->reserved_blocks); }},
    {QUERY_INFO_FREE_BLOCKS, "QUERY_INFO_FREE_BLOCKS", A::partition, 0, [](C c) { return word(c.info->free_blocks); }},
    {QUERY_ANY_COMPUTER_FLAGGED, "QUERY_ANY_COMPUTER_FLAGGED", A::engine, 0,
     [](C) { return word(computer_that_can_create() != nullptr); }},
    {QUERY_OS_MOUNTS_KIND, "QUERY_OS_MOUNTS_KIND", A::partition, 0, [](C c) { return word(os_mounts_kind(c.info->kind)); }},
    {QUERY_COMPUTER_MODE7, "QUERY_COMPUTER_MODE7", A::computer, 0,
     [](C c) { return word(c.computer->os_letter_scheme < 8); }},
    {QUERY_COMPUTER_STATUS, "QUERY_COMPUTER_STATUS", A::computer, 0, [](C c) { return word(c.computer->status); }},
    {QUERY_PENDING_OP_TYPE, "QUERY_PENDING_OP_TYPE", A::operation, 0,
     [](C) { return word(engine_record().operation.code); }},
    {QUERY_OP_START, "QUERY_OP_START", A::operation, 0, [](C) { return word(current_operation().requested_start); }},
    {QUERY_OPTION_FORMAT_LEVEL, "QUERY_OPTION_FORMAT_LEVEL", A::operation, 0, [](C) { return word(engine_record().target_options.format_level); }},
    {QUERY_OPTION_FORMAT_WORD, "QUERY_OPTION_FORMAT_WORD", A::operation, 0, [](C) { return word(engine_record().target_options.format_word); }},
    {QUERY_OPTION_FORMAT_BYTE, "QUERY_OPTION_FORMAT_BYTE", A::operation, 0, [](C) { return word(engine_record().target_options.format_byte); }},
    {QUERY_OPTION_FORMAT_VALUE, "QUERY_OPTION_FORMAT_VALUE", A::operation, 0, [](C) { return word(engine_record().target_options.format_value); }},
    {QUERY_OPTION_BIT_2, "QUERY_OPTION_BIT_2", A::operation, 0, [](C) { return target_option_bit(2); }},
    {QUERY_OPTION_BIT_3, "QUERY_OPTION_BIT_3", A::operation, 0, [](C) { return target_option_bit(3); }},
    {QUERY_OPTION_BIT_1, "QUERY_OPTION_BIT_1", A::operation, 0, [](C) { return target_option_bit(1); }},
    {QUERY_OPTION_CLUSTER_BYTES, "QUERY_OPTION_CLUSTER_BYTES", A::operation, 0, [](C) { return word(engine_record().target_options.cluster_size_16 * 16u); }},
    {QUERY_INFO_EXTRA_FIGURE_J, "QUERY_INFO_EXTRA_FIGURE_J", A::partition, 0, [](C c) { return word(c.info->extra_figure_j); }},
    {QUERY_INFO_EXTRA_FIGURE_K, "QUERY_INFO_EXTRA_FIGURE_K", A::partition, 0, [](C c) { return word(c.info->extra_figure_k); }},
    {QUERY_INFO_EXTRA_FIGURE_G, "QUERY_INFO_EXTRA_FIGURE_G", A::partition, 0, [](C c) { return word(c.info->extra_figure_g); }},
    {QUERY_DISK_ARCHIVE_VALUE, "QUERY_DISK_ARCHIVE_VALUE", A::disk, 0, [](C c) { return word(c.disk->archive_value()); }},
    {QUERY_DISK_DRIVE_EXTRA, "QUERY_DISK_DRIVE_EXTRA", A::disk, 0, [](C c) { return word(c.disk->get_drive_extra()); }},
    {QUERY_DISK_RESERVED_VALUE, "QUERY_DISK_RESERVED_VALUE", A::disk, 0,
     [](C c) { return word(c.disk->reserved_value_b()); }},
    {QUERY_DISK_BIOS_NUMBER, "QUERY_DISK_BIOS_NUMBER", A::disk, 0, [](C c) { return word(c.disk->bios_number); }},
    {QUERY_DISK_DRIVE_TEXT, "QUERY_DISK_DRIVE_TEXT", A::disk, 0, [](C c) { return word(c.disk->drive_text.c_str()); }},
    {QUERY_DISK_SECTORS_READ, "QUERY_DISK_SECTORS_READ", A::disk, 0, [](C c) { return word(c.disk->sectors_read); }},
    {QUERY_DISK_SECTORS_WRITTEN, "QUERY_DISK_SECTORS_WRITTEN", A::disk, 0,
     [](C c) { return word(c.disk->sectors_written); }},
    {QUERY_DISK_MARKED, "QUERY_DISK_MARKED", A::disk, 0, [](C c) { return word(c.disk->mark); }},
    {QUERY_DISK_BIOS_KNOWN, "QUERY_DISK_BIOS_KNOWN", A::disk, 0, [](C c) { return word(c.disk->bios_number_valid); }},
    {QUERY_DISK_BUS_TYPE, "QUERY_DISK_BUS_TYPE", A::disk, 0, [](C c) { return word(c.disk->bus_type); }},
    {QUERY_DISK_ADAPTER, "QUERY_DISK_ADAPTER", A::disk, 0, [](C c) { return word(c.disk->adapter); }},
    {QUERY_DISK_BUS, "QUERY_DISK_BUS", A::disk, 0, [](C c) { return word(c.disk->bus); }},
    {QUERY_DISK_DEVICE, "QUERY_DISK_DEVICE", A::disk, 0, [](C c) { return word(c.disk->device); }},
    {QUERY_DISK_BIOS_GEOMETRY_VALID, "QUERY_DISK_BIOS_GEOMETRY_VALID", A::disk, 0,
     [](C c) { return word(c.disk->bios_geometry_valid()); }},
    {QUERY_DISK_IS_LIVE, "QUERY_DISK_IS_LIVE", A::disk, 0, [](C c) { return word(c.disk->is_live()); }},
    {QUERY_DISK_HAS_BOOT_MANAGER, "QUERY_DISK_HAS_BOOT_MANAGER", A::disk, 0,
     [](C c) { return word(c.disk->has_pathvane()); }},
    {QUERY_DISK_EXCLUSIVE, "QUERY_DISK_EXCLUSIVE", A::disk, 0, [](C c) { return word(c.disk->exclusive); }},
    {QUERY_DISK_MODEL, "QUERY_DISK_MODEL", A::disk, 0, [](C c) { return word(c.disk->model()); }},
    {QUERY_DISK_CHS_SECTOR_LIMIT, "QUERY_DISK_CHS_SECTOR_LIMIT", A::disk, 0,
     [](C c) { return word(c.disk->chs_sector_limit()); }},
    {QUERY_DISK_SIGNATURE, "QUERY_DISK_SIGNATURE", A::disk, 0, [](C c) { return word(c.disk->disk_signature()); }},
    {QUERY_DISK, "QUERY_DISK", A::disk, 0, [](C c) { return word(c.disk); }},
    {QUERY_DISK_LAST_SECTOR, "QUERY_DISK_LAST_SECTOR", A::disk, 0, [](C c) { return word(c.disk->last_sector); }},
    {QUERY_DISK_READ_SPEED, "QUERY_DISK_READ_SPEED", A::disk, 0, [](C c) { return word(settled_read_rate(c.disk)); }},
    {QUERY_DISK_SYSTEM_NAME, "QUERY_DISK_SYSTEM_NAME", A::disk, 0,
     [](C c) { return word(c.disk->system_name.c_str()); }},
    {QUERY_DISK_OVERLAY_TYPE, "QUERY_DISK_OVERLAY_TYPE", A::disk, 0,
     [](C c) { return word(c.disk->overlay_type()); }},
    {QUERY_DISK_COUNT, "QUERY_DISK_COUNT", A::engine, 0, [](C c) {
       // Answered by the engine yet reads the cursor's computer; without one the count is 0.
       return word(c.computer ? c.computer->disk_count() : 0u);
     }},
    {QUERY_INFO_EXTRA_FIGURE_A, "QUERY_INFO_EXTRA_FIGURE_A", A::partition, 0, [](C c) { return word(c.info->extra_figure_a); }},
    {QUERY_INFO_FAT_BITS, "QUERY_INFO_FAT_BITS", A::partition, 0, [](C c) { return fat_bits(*c.info); }},
    {QUERY_INFO_EXTRA_FIGURE_M, "QUERY_INFO_EXTRA_FIGURE_M", A::partition, 0, [](C c) { return word(c.info->extra_figure_m); }},
    {QUERY_INFO_EXTRA_FIGURE_F, "QUERY_INFO_EXTRA_FIGURE_F", A::partition, 0, [](C c) { return word(c.info->extra_figure_f); }},
    {QUERY_INFO_FREE_SECTORS, "QUERY_INFO_FREE_SECTORS", A::partition, 0,
     [](C c) { return word(uint32_t(c.info->free_blocks * c.info->sectors_per_block)); }},
    {QUERY_REGION_START, "QUERY_REGION_START", A::operation, 0, [](C) { return region_value(current_operation().region_start); }},
    {QUERY_COMPUTER_FREE_LETTERS, "QUERY_COMPUTER_FREE_LETTERS", A::computer, 0,
     [](C c) { return word(c.computer->free_letters); }},
    {QUERY_REGION_SECTORS, "QUERY_REGION_SECTORS", A::operation, 0, [](C) { return region_value(current_operation().region_count); }},
    {QUERY_INFO_ERROR_CODE, "QUERY_INFO_ERROR_CODE", A::partition, 0,
     [](C c) { return word(resizer::error_code_of(c.info->error)); }},
    {QUERY_INFO_ERROR_TEXT, "QUERY_INFO_ERROR_TEXT", A::partition, ANSWER_WITHOUT_INFO,
     [](C c) { return info_error_text(c.info); }},
    {QUERY_FS_DETAIL_COUNT, "QUERY_FS_DETAIL_COUNT", A::engine, 0, [](C) { return word(fs_detail_count()); }},
    {QUERY_INFO_SIZE_SECTORS, "QUERY_INFO_SIZE_SECTORS", A::partition, 0,
     [](C c) { return word(c.info->size_in_sectors); }},
    {QUERY_INFO_FS_FIGURE, "QUERY_INFO_FS_FIGURE", A::partition, 0, [](C c) { return word(c.info->fs_figure); }},
    {QUERY_PLAN_START, "QUERY_PLAN_START", A::operation, 0, [](C) { return plan_value(current_operation().plan_start); }},
    {QUERY_PLAN_SECTORS, "QUERY_PLAN_SECTORS", A::operation, 0, [](C) { return plan_value(current_operation().plan_count); }},
    {QUERY_JOURNAL_COUNT, "QUERY_JOURNAL_COUNT", A::engine, 0, [](C) { return word(journal_count()); }},
    {QUERY_INFO_EXTRA_FIGURE_C, "QUERY_INFO_EXTRA_FIGURE_C", A::partition, 0, [](C c) { return word(c.info->extra_figure_c); }},
    {QUERY_INFO_EXTRA_FIGURE_D, "QUERY_INFO_EXTRA_FIGURE_D", A::partition, 0, [](C c) { return word(c.info->extra_figure_d); }},
    {QUERY_INFO_EXTRA_FIGURE_E, "QUERY_INFO_EXTRA_FIGURE_E", A::partition, 0, [](C c) { return word(c.info->extra_figure_e); }},
    {QUERY_OP_ON_CURRENT, "QUERY_OP_ON_CURRENT", A::operation, 0, [](C) { return word(operation_on_current()); }},
    {QUERY_PLAN_VALID, "QUERY_PLAN_VALID", A::operation, 0, [](C) { return word(current_operation().plan_computed); }},
    {QUERY_HOLDER_IN_EXTENDED, "QUERY_HOLDER_IN_EXTENDED", A::holder, 0,
     [](C c) {
       // True for tables below the root and for non-primary partitions, the union of
       // QUERY_HOLDER_IS_EXTENDED and QUERY_HOLDER_IS_LOGICAL below; the root table and primary
       // partitions answer 0.
       return word((c.h->is_table() && !c.h->is_root_table()) || (c.h->is_partition() && !c.h->is_primary()));
     }},
    {QUERY_HOLDER_IS_EXTENDED, "QUERY_HOLDER_IS_EXTENDED", A::holder, 0,
     [](C c) { return word(c.h->is_table() && !c.h->is_root_table()); }},
    {QUERY_HOLDER_IS_LOGICAL, "QUERY_HOLDER_IS_LOGICAL", A::holder, 0,
     [](C c) { return word(c.h->is_partition() && !c.h->is_primary()); }},
    {QUERY_IS_FREE, "QUERY_IS_FREE", A::holder, 0, [](C c) { return word(c.h->is_free()); }},
    {QUERY_FS_RECOGNIZED, "QUERY_FS_RECOGNIZED", A::partition, 0,
     [](C c) { return word(is_known_fs_kind(c.info->kind) && c.info->block_count != 0); }},
    // Only archive holders carry snapshot information.
    {QUERY_HOLDER_HAS_SNAPSHOT_INFO, "QUERY_HOLDER_HAS_SNAPSHOT_INFO", A::partition, 0,
     [](C c) { return word(is_archive_holder(c.h)); }},
    {QUERY_IS_ROOT_TABLE, "QUERY_IS_ROOT_TABLE", A::holder, 0, [](C c) { return word(c.h->is_root_table()); }},
    {QUERY_IS_PARTITION, "QUERY_IS_PARTITION", A::holder, 0, [](C c) { return word(c.h->is_partition()); }},
    {QUERY_PLAN_KIND_FORCED, "QUERY_PLAN_KIND_FORCED", A::operation, 0, [](C) { return region_value(current_operation().kind_forced); }},
    {QUERY_IS_TABLE, "QUERY_IS_TABLE", A::holder, 0, [](C c) { return word(c.h->is_table()); }},
    {QUERY_VOLUME_OPEN, "QUERY_VOLUME_OPEN", A::volume, 0, [](C c) { return volume_open(c.volume); }},
    {QUERY_INFO_EXTRA_FIGURE_N, "QUERY_INFO_EXTRA_FIGURE_N", A::partition, 0, [](C c) { return word(c.info->extra_figure_n); }},
    {QUERY_SCHEME_VALUE, "QUERY_SCHEME_VALUE", A::holder, 0, [](C c) { return word(c.h->scheme_value(letter_scheme())); },
     [](C c) { return word(recorded_value(*c.detail)); }},
    {QUERY_INFO_EXTRA_FIGURE_H, "QUERY_INFO_EXTRA_FIGURE_H", A::partition, 0, [](C c) { return word(c.info->extra_figure_h); }},
    {QUERY_INFO_EXTRA_FIGURE_I, "QUERY_INFO_EXTRA_FIGURE_I", A::partition, 0, [](C c) { return word(c.info->extra_figure_i); }},
    {QUERY_DISK_MAX_CYLINDER, "QUERY_DISK_MAX_CYLINDER", A::disk, 0, [](C c) { return word(c.disk->geometry.cylinder); }},
    {QUERY_DISK_CHS_CYLINDER_LIMIT, "QUERY_DISK_CHS_CYLINDER_LIMIT", A::disk, 0,
     [](C c) { return word(chs_cylinder_limit(c.disk)); }},
    {QUERY_DISK_MAX_HEAD, "QUERY_DISK_MAX_HEAD", A::disk, 0, [](C c) { return word(c.disk->geometry.head); }},
    {QUERY_DISK_SECTORS_PER_TRACK, "QUERY_DISK_SECTORS_PER_TRACK", A::disk, 0,
     [](C c) { return word(c.disk->geometry.sector); }},
    {QUERY_PLAN_MIN_SECTORS, "QUERY_PLAN_MIN_SECTORS", A::operation, 0, [](C) { return limit_value(current_operation().lower_limit); }},
    {QUERY_PLAN_MAX_SECTORS, "QUERY_PLAN_MAX_SECTORS", A::operation, 0, [](C) { return limit_value(current_operation().upper_limit); }},
    {QUERY_COMPUTER_REBOOT_NEEDED, "QUERY_COMPUTER_REBOOT_NEEDED", A::computer, 0,
     [](C c) { return word(c.computer->restart_needed); }},
    {QUERY_VOLUME_LOCK_COUNT, "QUERY_VOLUME_LOCK_COUNT", A::engine, 0,
     [](C) { return word(engine_start_record().volume_lock_count); }},
    {QUERY_SCHEME_NUMBER, "QUERY_SCHEME_NUMBER", A::holder, 0, [](C c) { return word(c.h->number(numbering_scheme())); },
     [](C c) { return word(recorded_number(*c.detail)); }},
    // The journal view's current record; 0 without one.
    {QUERY_VIEW_CODE, "QUERY_VIEW_CODE", A::engine, 0, [](C) {
       // Both view rows fetch the record anew on each query, so they follow the view's current
       // entry as it moves; with no record they answer 0.
       const pending_op_record* r = current_view_record();
       return word(r ? r->code : 0u);
     }},
    {QUERY_VIEW_COST, "QUERY_VIEW_COST", A::engine, 0, [](C) {
       const pending_op_record* r = current_view_record();
       return word(r ? r->cost : 0u);
     }},
    {QUERY_PENDING_COUNT, "QUERY_PENDING_COUNT", A::engine, 0, [](C) { return word(pending_op_count()); }},
    {QUERY_COMPUTER_MODE, "QUERY_COMPUTER_MODE", A::computer, 0,
     [](C c) { return word(c.computer->os_letter_scheme); }},
    // The disk-access layer reports no free-space figure of a volume.
    {QUERY_VOLUME_FREE, "QUERY_VOLUME_FREE", A::volume, 0, [](C) { return word(0); }},
    // A live holder has no operation argument: only the journal view answers.
    {QUERY_VIEW_ARGUMENT, "QUERY_VIEW_ARGUMENT", A::holder, 0, [](C) { return word(0); }},
    {QUERY_OPEN_ERROR_CODE, "QUERY_OPEN_ERROR_CODE", A::engine, 0,
     [](C) { return word(resizer::error_code_of(engine_record().open_error)); }},
    {QUERY_OPEN_ERROR_TEXT, "QUERY_OPEN_ERROR_TEXT", A::engine, 0, [](C) {
       // open_error is what reprobe_command stores; without a message for it the fixed
       // no_error_text is answered.
       const char* text = resizer::error_message_of(engine_record().open_error);
       return word(text ? text : no_error_text);
     }},
    {QUERY_INFO_EXTRA_FIGURE_B, "QUERY_INFO_EXTRA_FIGURE_B", A::partition, 0, [](C c) { return word(c.info->extra_figure_b); }},
    {QUERY_INFO_EXTRA_FIGURE_O, "QUERY_INFO_EXTRA_FIGURE_O", A::partition, 0, [](C c) { return word(c.info->extra_figure_o); }},
    {QUERY_SECTOR_SIZE, "QUERY_SECTOR_SIZE", A::disk, 0, [](C c) { return word(c.disk->sector_size); }},
    {QUERY_INFO_VOLUME_ID, "QUERY_INFO_VOLUME_ID", A::partition, 0, [](C c) { return word(&c.info->volume_id[0]); }},
    {QUERY_INFO_EXTRA_FIGURE_L, "QUERY_INFO_EXTRA_FIGURE_L", A::partition, 0, [](C c) { return word(c.info->extra_figure_l); }},
    {QUERY_LIST_LENGTH, "QUERY_LIST_LENGTH", A::engine, 0, [](C) { return word(letter_settings().length); }},
    {QUERY_STATE_DEPTH, "QUERY_STATE_DEPTH", A::engine, 0, [](C) { return word(state_stack().size()); }},
    {QUERY_HOLDER_FLAGS, "QUERY_HOLDER_FLAGS", A::holder, 0, [](C c) { return word(c.h->flags); }},
    {QUERY_INFO_WIDE_HIGH, "QUERY_INFO_WIDE_HIGH", A::partition, 0,
     [](C c) { return word(uint32_t(c.info->wide_figure >> 32)); }},
    {QUERY_INFO_WIDE_LOW, "QUERY_INFO_WIDE_LOW", A::partition, 0, [](C c) { return word(uint32_t(c.info->wide_figure)); }},
    {QUERY_VOLUME_USAGE_HIGH, "QUERY_VOLUME_USAGE_HIGH", A::volume, 0,
     [](C c) { return word(uint32_t(volume_usage(c.volume) >> 32)); }},
    {QUERY_VOLUME_USAGE_LOW, "QUERY_VOLUME_USAGE_LOW", A::volume, 0,
     [](C c) { return word(uint32_t(volume_usage(c.volume))); }},
    {QUERY_DISK_DEVICE_SECTORS_HIGH, "QUERY_DISK_DEVICE_SECTORS_HIGH", A::disk, 0,
     [](C c) { return word(uint32_t(c.disk->device_sector_count() >> 32)); }},
    {QUERY_DISK_DEVICE_SECTORS_LOW, "QUERY_DISK_DEVICE_SECTORS_LOW", A::disk, 0,
     [](C c) { return word(uint32_t(c.disk->device_sector_count())); }},
    {QUERY_EXTENDED_LAST_SECTOR, "QUERY_EXTENDED_LAST_SECTOR", A::holder, 0,
     [](C c) { return extended_last_sector(c.h); }},
};

using row_index = std::array<const query_row*, last_query_id + 1>;

// Rows with an id above last_query_id stay out of the index, ids no row defines stay null, and
// when two rows share an id the later one wins, since each assignment overwrites the slot.
row_index build_index() {
  // Value-initialised, so every slot starts as nullptr.
  row_index index{};
  for (const query_row& r : rows)
    if (r.id <= last_query_id) index[r.id] = &r;
  return index;
}

}  // namespace

// Hands out the whole table in declared order, including any row the index leaves out.
std::span<const query_row> query_rows() { return rows; }

const query_row* find_query_row(uint32_t id) {
  // The index is built on the first call only, through a function-local static whose
  // initialisation C++ runs once even with concurrent callers.
  static const row_index index = build_index();
  // An id past the index, or one no row defines, answers nullptr, so callers must check before
  // using the row.
  return id < index.size() ? index[id] : nullptr;
}
