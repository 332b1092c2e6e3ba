#include "editor/views/qv_fat16_boot_form.h"

#include "editor/core/boot_sector_layout.h"
#include "editor/views/form_rows.h"
#include "resources/message_ids.h"

namespace {

constexpr FXuint parameter_labels[parameter_block_rows] = {
    MSG_OEM_ID,                  // "OEM ID:"
    MSG_SECTOR_SIZE_512,         // "Sector size (512):"
    MSG_SECTORS_PER_CLUSTER,     // "Sectors per cluster:"
    MSG_RESERVED_SECTORS_1,      // "Reserved sectors (1):"
    MSG_FAT_COPIES_2,            // "FAT copies (2):"
    MSG_ROOT_FOLDER_ITEMS,       // "Root folder items:"
    MSG_TOTAL_SECTORS,           // "Total sectors:"
    MSG_MEDIA_ID,                // "Media ID:"
    MSG_FAT_SIZE,                // "FAT size:"
    MSG_FORM_SECTORS_PER_TRACK,  // "Sectors per track:"
    MSG_NUMBER_OF_HEADS,         // "Number of heads:"
    MSG_HIDDEN_SECTORS,          // "Hidden sectors:"
    MSG_BIG_TOTAL_SECTORS,       // "Big total sectors:"
};

}  // namespace

qv_fat16_boot_form::qv_fat16_boot_form(FX::FXComposite* parent, sector_view_host* host, stddisk* disk,
                                       uint32_t firstSector, uint32_t sectorCount, disk_position* cursor)
    : fx_form_view(parent, host, disk, firstSector, sectorCount, cursor) {
  FX::FXMatrix* grid = addGrid(2);
  qv_addParameterBlockRows(this, grid, parameter_labels);
  qv_addExtendedBlockRows(this, grid, fat16_extended);
  qv_addBootSignatureRow(this, grid);
}
