/*
 * Fills a holder_snapshot field by field from a live holder, so the copy can still be read after
 * the holder changes or goes away.
 */
#include "engine/ops/holder_snapshot.h"

#include "engine/model/disk.h"
#include "engine/ops/partition_record.h"

holder_snapshot::holder_snapshot(holder* h) {
  // A null holder leaves the defaults: no disk, empty letters and numbers, a zeroed info.
  if (!h) return;
  disk_id = h->disk ? h->disk->id : 0;
  first_sector = h->first_sector;
  sector_count = h->sector_count;
  slot = h->slot;
  unique_id = h->unique_id();
  for (int s = 0; s < letter_scheme_count; ++s) {
    letters[s] = h->letter(s);
    letter_values[s] = h->scheme_value(s);
  }
  for (int s = 0; s < numbering_scheme_count; ++s) numbers[s] = h->number(s);
  fixed_letter = h->fixed_letter();
  active = h->is_active() ? 1 : 0;
  hidden_state = h->hidden_state();
  type = h->type();
  // info stays zeroed when info_of has nothing for the partition.
  if (h->is_partition())
    if (const partition_info* own = info_of(h)) info = *own;
}
