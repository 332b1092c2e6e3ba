// A partition an archive describes: its place and figures come from the
// archive's snapshot of it, its entry's attributes and letters from the
// archive's partition record. It sits in its archive disk's region list and
// in no table.
#pragma once

#include "engine/archive/archive_reader.h"
#include "engine/model/holder.h"

#include <cstdint>

class archive_holder : public partition_holder {
 public:
  // First sector 0, no sectors, no table, a unique id of the walker's;
  // the reader then fills the record and the snapshot of item index, and
  // without an error the holder takes its place, letters and numbers from
  // them. data goes into the snapshot.
  archive_holder(stddisk* disk, archive_reader& reader, uint32_t item_index, const void* data);

  uint8_t letter(int scheme) const override;
  uint8_t archive_letter() const override { return archive_letter_value; }
  void set_archive_letter(uint8_t letter) override { archive_letter_value = letter; }
  uint8_t type() const override { return record.type; }
  bool is_active() const override { return record.active != 0; }
  uint32_t hidden_state() const override { return record.hidden_state; }
  bool is_primary() const override { return record.primary != 0; }

  // The reader filled the record without an error and marked it valid.
  bool has_valid_record() const { return record_error == 0 && record.valid != 0; }

  uint32_t item_index = 0;
  archive_partition_record record{};
  uint8_t archive_letter_value = 0;
  uint32_t record_error = 0;
  archive_snapshot snapshot;
};

bool is_archive_holder(const holder* h);
