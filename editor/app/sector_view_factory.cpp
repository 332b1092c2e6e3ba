#include "editor/app/sector_view_factory.h"

#include "editor/app/view_kinds.h"
#include "editor/views/form_views.h"
#include "editor/views/fx_form_view.h"
#include "editor/views/fx_qv_hex.h"

// The forms' indexes are the views' indexes.
static_assert(int(QV_FORM_PARTITION_TABLE) == int(VIEW_PARTITION_TABLE) &&
              int(QV_FORM_FAT16_BOOT) == int(VIEW_FAT16_BOOT) && int(QV_FORM_FAT32_BOOT) == int(VIEW_FAT32_BOOT) &&
              int(QV_FORM_FAT32_FSINFO) == int(VIEW_FAT32_FSINFO) && int(QV_FORM_NTFS_BOOT) == int(VIEW_NTFS_BOOT) &&
              int(QV_FORM_FAT_FOLDER) == int(VIEW_FAT_FOLDER));

sector_view* qv_makeSectorView(int index, FX::FXComposite* parent, sector_view_host* host, stddisk* disk,
                               uint32_t firstSector, uint32_t sectorCount, disk_position* cursor) {
  // The structure forms and the FAT folder by their indexes, the hex view
  // for every other.
  if (fx_form_view* form = qv_makeFormView(index, parent, host, disk, firstSector, sectorCount, cursor)) return form;
  return new fx_qv_hex(parent, host, disk, firstSector, sectorCount, cursor);
}
