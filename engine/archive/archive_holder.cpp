/*
 * Builds an archive holder from the reader's partition record and snapshot. An archive letter,
 * once set to nonzero, overrides the letter under every scheme.
 */
#include "engine/archive/archive_holder.h"

#include "engine/model/disk.h"

namespace {

// The holder's info slot points at its own snapshot's figures, which go
// with the holder.
void keep_with_holder(partition_info*) {}

}  // namespace

archive_holder::archive_holder(stddisk* disk_, archive_reader& reader, uint32_t index, const void* data)
    : partition_holder(disk_, 0, 0, no_slot, nullptr, next_walker_id()), item_index(index) {
  record_error = reader.partition_record(index, snapshot, record);
  if (record_error == 0) {
    first_sector = snapshot.info.first_sector;
    sector_count = snapshot.info.sector_count;
    // Letters and numbers are copied scheme by scheme; on a reader error they stay as the base
    // constructor left them.
    for (int s = 0; s < letter_scheme_count; ++s) letters[s] = record.letters[s];
    for (int s = 0; s < numbering_scheme_count; ++s) numbers[s] = record.numbers[s];
  }
  snapshot.data = data;
  // The info slot points into this holder's own snapshot and has a deleter that does nothing, so
  // the figures are never freed apart from the holder.
  info_slot = partition_info_ptr(&snapshot.info, keep_with_holder);
}

uint8_t archive_holder::letter(int scheme) const {
  return archive_letter_value != 0 ? archive_letter_value : partition_holder::letter(scheme);
}

bool is_archive_holder(const holder* h) { return dynamic_cast<const archive_holder*>(h) != nullptr; }
