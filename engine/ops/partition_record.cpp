/*
 * Engine records sit in a holder's info slot behind the deleter delete_partition_record, which
 * destroys them as their full type and also marks the slot as holding one.
 */
#include "engine/ops/partition_record.h"

#include "engine/model/holder.h"

namespace {

void delete_partition_record(partition_info* info) { delete static_cast<partition_record*>(info); }

}  // namespace

partition_record* record_of(holder* h) {
  partition_info_ptr* slot = h ? h->info() : nullptr;
  // Another deleter means another owner's plain partition_info, for which the downcast would be
  // wrong.
  if (!slot || !*slot || slot->get_deleter() != delete_partition_record) return nullptr;
  return static_cast<partition_record*>(slot->get());
}

partition_info* info_of(holder* h) {
  partition_info_ptr* slot = h ? h->info() : nullptr;
  return slot ? slot->get() : nullptr;
}

void attach_record(holder* h, std::unique_ptr<partition_record> record) {
  partition_info_ptr* slot = h ? h->info() : nullptr;
  if (!slot || *slot) return;
  *slot = partition_info_ptr(record.release(), delete_partition_record);
}
