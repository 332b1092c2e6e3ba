/*
 * Builds the information sector's form as a two-column grid of labels and fields: the four rows
 * below, each a label message, an editor kind and one offset, and then the signature row that the
 * boot forms also use.
 */
#include "editor/views/qv_fat32_fsinfo_form.h"

#include "editor/core/boot_sector_layout.h"
#include "editor/views/form_rows.h"
#include "resources/message_ids.h"

namespace {

using E = form_editor;

// The signatures are shown in hexadecimal and the cluster numbers in decimal.
const form_row rows[] = {
    {MSG_FS_INFO_SECTOR_SIGN_41615252H, E::dword_hex, {fsinfo_lead_sign}},    // "FS info sector sign (41615252h):"
    {MSG_FS_INFO_SECTOR_SIGN_61417272H, E::dword_hex, {fsinfo_struct_sign}},  // "FS info sector sign (61417272h):"
    {MSG_FREE_CLUSTERS, E::dword_dec, {fsinfo_free_clusters}},                // "Free clusters:"
    {MSG_NEXT_FREE_CLUSTER, E::dword_dec, {fsinfo_next_free}},                // "Next free cluster:"
};

}  // namespace

qv_fat32_fsinfo_form::qv_fat32_fsinfo_form(FX::FXComposite* parent, sector_view_host* host, stddisk* disk,
                                           uint32_t firstSector, uint32_t sectorCount, disk_position* cursor)
    : fx_form_view(parent, host, disk, firstSector, sectorCount, cursor) {
  FX::FXMatrix* grid = addGrid(2);
  qv_addFormRows(this, grid, rows);
  qv_addBootSignatureRow(this, grid);
}
