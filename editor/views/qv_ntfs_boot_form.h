// The form of an NTFS boot sector: the parameter block as NTFS fills it,
// the volume's size, where the master file table and its mirror start, the
// record and index buffer sizes, the 64-bit serial number as four words
// from the most significant, and the signature.
#pragma once

#include "editor/views/fx_form_view.h"

class qv_ntfs_boot_form : public fx_form_view {
 public:
  qv_ntfs_boot_form(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector,
                    uint32_t sectorCount, disk_position* cursor);
};
