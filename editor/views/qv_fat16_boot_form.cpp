#include "editor/views/qv_fat16_boot_form.h"

#include "editor/core/boot_sector_layout.h"
#include "editor/views/form_rows.h"

namespace {

constexpr FXuint parameter_labels[parameter_block_rows] = {
    997,   // "OEM ID:"
    1335,  // "Sector size (512):"
    1330,  // "Sectors per cluster:"
    1297,  // "Reserved sectors (1):"
    441,   // "FAT copies (2):"
    1303,  // "Root folder items:"
    1457,  // "Total sectors:"
    896,   // "Media ID:"
    443,   // "FAT size:"
    1331,  // "Sectors per track:"
    987,   // "Number of heads:"
    752,   // "Hidden sectors:"
    36,    // "Big total sectors:"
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
