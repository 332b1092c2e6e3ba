// The form of a FAT32 boot sector: the parameter block, the FAT32 part (the
// FAT's size, the active FAT, the version as major.minor, the root folder's
// cluster, the information and backup sectors), the extended block and the
// signature.
#pragma once

#include "editor/views/fx_form_view.h"

class qv_fat32_boot_form : public fx_form_view {
 public:
  qv_fat32_boot_form(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector,
                     uint32_t sectorCount, disk_position* cursor);
};
