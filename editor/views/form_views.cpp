/*
 * Makes the form view for a view index over the given sector range. Each case passes the same
 * parent, host, disk, range and cursor to its class's constructor, and an index that names no form
 * gives null.
 */
#include "editor/views/form_views.h"

#include "editor/core/block_clipboard.h"
#include "editor/core/sector_view.h"
#include "editor/views/fx_qv_dir.h"
#include "editor/views/qv_fat16_boot_form.h"
#include "editor/views/qv_fat32_boot_form.h"
#include "editor/views/qv_fat32_fsinfo_form.h"
#include "editor/views/qv_ntfs_boot_form.h"
#include "editor/views/qv_partition_table_form.h"

// These keep the form indexes equal to the view indexes used elsewhere, such as the
// partition-table check in focusCursorField, so that the build fails if they drift apart.
static_assert(QV_FORM_PARTITION_TABLE == qv_partition_table_view_index);
static_assert(QV_FORM_FAT_FOLDER == qv_fat_folder_view_index);

fx_form_view* qv_makeFormView(int index, FX::FXComposite* parent, sector_view_host* host, stddisk* disk,
                              uint32_t firstSector, uint32_t sectorCount, disk_position* cursor) {
  switch (index) {
    case QV_FORM_PARTITION_TABLE:
      return new qv_partition_table_form(parent, host, disk, firstSector, sectorCount, cursor);
    case QV_FORM_FAT16_BOOT: return new qv_fat16_boot_form(parent, host, disk, firstSector, sectorCount, cursor);
    case QV_FORM_FAT32_BOOT: return new qv_fat32_boot_form(parent, host, disk, firstSector, sectorCount, cursor);
    case QV_FORM_FAT32_FSINFO: return new qv_fat32_fsinfo_form(parent, host, disk, firstSector, sectorCount, cursor);
    case QV_FORM_NTFS_BOOT: return new qv_ntfs_boot_form(parent, host, disk, firstSector, sectorCount, cursor);
    case QV_FORM_FAT_FOLDER: return new fx_qv_dir(parent, host, disk, firstSector, sectorCount, cursor);
    default: return nullptr;
  }
}
