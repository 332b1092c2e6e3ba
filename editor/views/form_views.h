// The views that show a sector as a form, made by view index: the five
// structure forms and the FAT folder view. The hex view (index 0) is made
// elsewhere.
#pragma once

#include <cstdint>

namespace FX {
class FXComposite;
}

class fx_form_view;
class sector_view_host;
class stddisk;
struct disk_position;

// The view indexes of the forms; the hex view's is 0.
enum : int {
  QV_FORM_PARTITION_TABLE = 1,
  QV_FORM_FAT16_BOOT = 2,
  QV_FORM_FAT32_BOOT = 3,
  QV_FORM_FAT32_FSINFO = 4,
  QV_FORM_NTFS_BOOT = 5,
  QV_FORM_FAT_FOLDER = 6,
};

// A new form of that index over the range, a child of parent filling it;
// host and cursor are the command dispatcher's. The FAT folder view lays
// its rows out by the kinds the cursor's sector buffer holds, so the
// sector is classified (sector_buffer::classifyFatEntries) before it is
// made. Null for an index that is no form's.
fx_form_view* qv_makeFormView(int index, FX::FXComposite* parent, sector_view_host* host, stddisk* disk,
                              uint32_t firstSector, uint32_t sectorCount, disk_position* cursor);
