#include "editor/views/qv_ntfs_boot_form.h"

#include "editor/core/boot_sector_layout.h"
#include "editor/views/form_rows.h"
#include "resources/message_ids.h"

namespace {

// Fields NTFS leaves 0 carry the 0 in their labels; the word count of
// sectors at 19 and the double word at 32 both have "Big total sectors (0):".
constexpr FXuint parameter_labels[parameter_block_rows] = {
    MSG_FS_NAME,                 // "File system name:"
    MSG_SECTOR_SIZE_512,         // "Sector size (512):"
    MSG_SECTORS_PER_CLUSTER,     // "Sectors per cluster:"
    MSG_RESERVED_SECTORS_0,      // "Reserved sectors (0):"
    MSG_FAT_COPIES_0,            // "FAT copies (0):"
    MSG_ROOT_FOLDER_ITEMS_0,     // "Root folder items (0):"
    MSG_BIG_TOTAL_SECTORS_0,     // "Big total sectors (0):"
    MSG_MEDIA_ID,                // "Media ID:"
    MSG_FAT_SIZE_0,              // "FAT size (0):"
    MSG_FORM_SECTORS_PER_TRACK,  // "Sectors per track:"
    MSG_NUMBER_OF_HEADS,         // "Number of heads:"
    MSG_HIDDEN_SECTORS,          // "Hidden sectors:"
    MSG_BIG_TOTAL_SECTORS_0,     // "Big total sectors (0):"
};

using E = form_editor;

const form_row ntfs_rows[] = {
    {MSG_HARD_DRIVE, E::byte_hex, {ntfs_drive}},                        // "Hard drive:"
    {MSG_RESERVED_0, E::byte_hex, {ntfs_reserved}},                     // "Reserved (0):"
    {MSG_RESERVED_80H, E::word_hex, {ntfs_reserved_80h}},               // "Reserved (80h):"
    {MSG_BIG_TOTAL_SECTORS, E::qword_dec, {ntfs_total_sectors}},        // "Big total sectors:"
    {MSG_MFT_CLUSTER_NUMBER, E::qword_dec, {ntfs_mft_cluster}},         // "MFT cluster number:"
    {MSG_MFTMIRR_CLUSTER_NUMBER, E::qword_dec, {ntfs_mirror_cluster}},  // "MFTMirr cluster number:"
    {MSG_MFT_RECORD_SIZE, E::dword_hex, {ntfs_record_size}},            // "MFT record size:"
    {MSG_INDEX_BUFFER_SIZE, E::dword_hex, {ntfs_index_size}},           // "Index buffer size:"
    // "Serial number:", the most significant word first.
    {MSG_SERIAL, E::word_hex, {ntfs_serial + 6, ntfs_serial + 4, ntfs_serial + 2, ntfs_serial}, 4, 0, u"-"},
};

}  // namespace

qv_ntfs_boot_form::qv_ntfs_boot_form(FX::FXComposite* parent, sector_view_host* host, stddisk* disk,
                                     uint32_t firstSector, uint32_t sectorCount, disk_position* cursor)
    : fx_form_view(parent, host, disk, firstSector, sectorCount, cursor) {
  FX::FXMatrix* grid = addGrid(2);
  qv_addParameterBlockRows(this, grid, parameter_labels);
  qv_addFormRows(this, grid, ntfs_rows);
  qv_addBootSignatureRow(this, grid);
}
