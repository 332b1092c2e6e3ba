#include "editor/views/qv_ntfs_boot_form.h"

#include "editor/core/boot_sector_layout.h"
#include "editor/views/form_rows.h"

namespace {

// Fields NTFS leaves 0 carry the 0 in their labels; the word count of
// sectors at 19 and the double word at 32 both have "Big total sectors (0):".
constexpr FXuint parameter_labels[parameter_block_rows] = {
    506,   // "File system name:"
    1335,  // "Sector size (512):"
    1330,  // "Sectors per cluster:"
    1296,  // "Reserved sectors (0):"
    442,   // "FAT copies (0):"
    1304,  // "Root folder items (0):"
    37,    // "Big total sectors (0):"
    896,   // "Media ID:"
    444,   // "FAT size (0):"
    1331,  // "Sectors per track:"
    987,   // "Number of heads:"
    752,   // "Hidden sectors:"
    37,    // "Big total sectors (0):"
};

using E = form_editor;

const form_row ntfs_rows[] = {
    {745, E::byte_hex, {ntfs_drive}},            // "Hard drive:"
    {1293, E::byte_hex, {ntfs_reserved}},        // "Reserved (0):"
    {1294, E::word_hex, {ntfs_reserved_80h}},    // "Reserved (80h):"
    {36, E::qword_dec, {ntfs_total_sectors}},    // "Big total sectors:"
    {926, E::qword_dec, {ntfs_mft_cluster}},     // "MFT cluster number:"
    {925, E::qword_dec, {ntfs_mirror_cluster}},  // "MFTMirr cluster number:"
    {927, E::dword_hex, {ntfs_record_size}},     // "MFT record size:"
    {766, E::dword_hex, {ntfs_index_size}},      // "Index buffer size:"
    // "Serial number:", the most significant word first.
    {1342, E::word_hex, {ntfs_serial + 6, ntfs_serial + 4, ntfs_serial + 2, ntfs_serial}, 4, 0, u"-"},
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
