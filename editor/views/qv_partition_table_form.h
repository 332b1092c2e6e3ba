// The form of a partition-table sector (the master boot record or an
// extended partition's table): the boot manager's record with the checksum
// it should hold, the four partition entries with their jump buttons, and
// the table's signature.
#pragma once

#include "editor/views/fx_form_view.h"

#include <cstdint>

class qv_partition_table_form : public fx_form_view {
 public:
  // The first entry's type: the field the form focuses when the cursor is
  // on none of its fields.
  static constexpr uint32_t FirstFocusOffset = 450;

  qv_partition_table_form(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector,
                          uint32_t sectorCount, disk_position* cursor);

  void focusFirstField() override;

  // Every field of the boot manager's record shows the computed checksum
  // again after its own value: this slot holds that field.
  field_link* checksumSlot = nullptr;

 private:
  void addBootManagerGrid();
  void addEntriesGrid();
  void addSignatureGrid();
};
