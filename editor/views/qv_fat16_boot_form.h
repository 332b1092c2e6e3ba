// The form of a FAT12 or FAT16 boot sector: the parameter block, the
// extended block with the serial number (high word, then low word), the
// volume label and the file system's name, and the signature.
#pragma once

#include "editor/views/fx_form_view.h"

class qv_fat16_boot_form : public fx_form_view {
 public:
  qv_fat16_boot_form(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector,
                     uint32_t sectorCount, disk_position* cursor);
};
