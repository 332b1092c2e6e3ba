#include "editor/views/qv_fat32_boot_form.h"

#include "editor/core/boot_sector_layout.h"
#include "editor/views/form_rows.h"
#include "resources/message_ids.h"

namespace {

constexpr FXuint parameter_labels[parameter_block_rows] = {
    MSG_OEM_ID,                     // "OEM ID:"
    MSG_SECTOR_SIZE_512,            // "Sector size (512):"
    MSG_SECTORS_PER_CLUSTER,        // "Sectors per cluster:"
    MSG_RESERVED_SECTORS,           // "Reserved sectors:"
    MSG_FAT_COPIES_2,               // "FAT copies (2):"
    MSG_FAT32_ROOT_FOLDER_ITEMS_0,  // "Root folder items (0):", an entry of its own beside MSG_ROOT_FOLDER_ITEMS_0
    MSG_TOTAL_SECTORS,              // "Total sectors:"
    MSG_MEDIA_ID,                   // "Media ID:"
    MSG_FAT16_SIZE_0,               // "FAT16 size (0):"
    MSG_FORM_SECTORS_PER_TRACK,     // "Sectors per track:"
    MSG_NUMBER_OF_HEADS,            // "Number of heads:"
    MSG_HIDDEN_SECTORS,             // "Hidden sectors:"
    MSG_BIG_TOTAL_SECTORS,          // "Big total sectors:"
};

using E = form_editor;

const form_row fat32_rows[] = {
    {MSG_FAT_SIZE, E::dword_dec, {fat32_fat_size}},                                                  // "FAT size:"
    {MSG_ACTIVE_FAT, E::byte_dec, {fat32_flags}},                                                    // "Active FAT:"
    {MSG_FILE_SYSTEM_VERSION, E::byte_dec, {fat32_version_major, fat32_version_minor}, 2, 0, u"."},  // "File system
                                                                                                     // version:"
    {MSG_RESERVED, E::byte_hex, {fat32_reserved_flags}},                                             // "Reserved:"
    {MSG_FIRST_CLUSTER_OF_ROOT, E::dword_dec, {fat32_root_cluster}},  // "First cluster of root:"
    {MSG_FS_INFO_SECTOR_1, E::word_dec, {fat32_info_sector}},         // "FS info sector (1):"
    {MSG_BACKUP_SECTOR_6, E::word_dec, {fat32_backup_sector}},        // "Backup sector (6):"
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
