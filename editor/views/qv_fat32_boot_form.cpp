#include "editor/views/qv_fat32_boot_form.h"

#include "editor/core/boot_sector_layout.h"
#include "editor/views/form_rows.h"

namespace {

constexpr FXuint parameter_labels[parameter_block_rows] = {
    997,   // "OEM ID:"
    1335,  // "Sector size (512):"
    1330,  // "Sectors per cluster:"
    1295,  // "Reserved sectors:"
    441,   // "FAT copies (2):"
    1305,  // "Root folder items (0):", an entry of its own beside 1304
    1457,  // "Total sectors:"
    896,   // "Media ID:"
    438,   // "FAT16 size (0):"
    1331,  // "Sectors per track:"
    987,   // "Number of heads:"
    752,   // "Hidden sectors:"
    36,    // "Big total sectors:"
};

using E = form_editor;

const form_row fat32_rows[] = {
    {443, E::dword_dec, {fat32_fat_size}},                                       // "FAT size:"
    {9, E::byte_dec, {fat32_flags}},                                             // "Active FAT:"
    {510, E::byte_dec, {fat32_version_major, fat32_version_minor}, 2, 0, u"."},  // "File system version:"
    {1292, E::byte_hex, {fat32_reserved_flags}},                                 // "Reserved:"
    {484, E::dword_dec, {fat32_root_cluster}},                                   // "First cluster of root:"
    {479, E::word_dec, {fat32_info_sector}},                                     // "FS info sector (1):"
    {31, E::word_dec, {fat32_backup_sector}},                                    // "Backup sector (6):"
};

}  // namespace

qv_fat32_boot_form::qv_fat32_boot_form(FX::FXComposite* parent, sector_view_host* host, stddisk* disk,
                                       uint32_t firstSector, uint32_t sectorCount, disk_position* cursor)
    : fx_form_view(parent, host, disk, firstSector, sectorCount, cursor) {
  FX::FXMatrix* grid = addGrid(2);
  qv_addParameterBlockRows(this, grid, parameter_labels);
  qv_addFormRows(this, grid, fat32_rows);
  qv_addExtendedBlockRows(this, grid, fat32_extended);
  qv_addBootSignatureRow(this, grid);
}
