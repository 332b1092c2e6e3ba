// A form with a field of every kind, laid out like the partition-table
// sector's: the boot manager's record (a sector number with its jump
// button, a hidden type, flags, the checksum with the one it should be),
// names, two partition entries (jump button, type, boot flag, first
// sector's cylinder, head and sector, start), and a FAT folder entry's
// fields. Tests of the form view and of the fields use it, and so do the
// screenshots of the forms.
#pragma once

#include "editor/views/fx_form_view.h"

class full_partition_type;
class fx_logic;
class fx_text;
class qv_jump_button;
class qv_number;

class sample_form : public fx_form_view {
 public:
  sample_form(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector,
              uint32_t sectorCount, disk_position* cursor);

  // As the partition-table form: the first entry's type.
  void focusFirstField() override;

  // The fields of the record refresh the checksum it should hold.
  field_link* checksumSlot = nullptr;

  qv_number* bootSector = nullptr;  // 426, dword dec
  qv_jump_button* bootJump = nullptr;
  full_partition_type* hiddenType = nullptr;  // 430
  qv_number* bootDisk = nullptr;              // 434, byte hex
  fx_logic* flags[2] = {};                    // 435, masks 01h and 80h
  qv_number* checksum = nullptr;              // 437, byte hex
  qv_number* computedChecksum = nullptr;
  qv_number* recordSize = nullptr;  // 438, word dec
  qv_number* computedSize = nullptr;
  qv_number* serial = nullptr;             // 440, dword hex
  fx_text* oemName = nullptr;              // 3, 8 bytes
  qv_number* total = nullptr;              // 40, qword dec
  qv_number* bytesPerSector = nullptr;     // 11, word hex
  qv_number* sectorsPerCluster = nullptr;  // 13, byte dec
  // Entry k at 446 + 16k.
  struct entry_row {
    qv_jump_button* jump = nullptr;
    full_partition_type* type = nullptr;
    fx_logic* boot = nullptr;
    qv_number* cylinder = nullptr;
    qv_number* head = nullptr;
    qv_number* sector = nullptr;
    qv_number* start = nullptr;
  } entries[2];
  // The FAT entry at 64 (and the long-name entry at 96).
  fx_text* name = nullptr;
  fx_text* extension = nullptr;
  fx_text* longName = nullptr;
  qv_number* cluster = nullptr;
  qv_number* date = nullptr;
  qv_number* time = nullptr;
  qv_number* lfnChecksum = nullptr;
  field_link* empty = nullptr;
};
