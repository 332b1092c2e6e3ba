// The form of the FAT32 file-system information sector: its two signatures,
// the count of free clusters, the cluster to look for free ones from, and
// the sector's signature.
#pragma once

#include "editor/views/fx_form_view.h"

class qv_fat32_fsinfo_form : public fx_form_view {
 public:
  qv_fat32_fsinfo_form(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector,
                       uint32_t sectorCount, disk_position* cursor);
};
