#include "editor/views/qv_fat32_fsinfo_form.h"

#include "editor/core/boot_sector_layout.h"
#include "editor/views/form_rows.h"

namespace {

using E = form_editor;

const form_row rows[] = {
    {503, E::dword_hex, {fsinfo_lead_sign}},      // "FS info sector sign (41615252h):"
    {504, E::dword_hex, {fsinfo_struct_sign}},    // "FS info sector sign (61417272h):"
    {496, E::dword_dec, {fsinfo_free_clusters}},  // "Free clusters:"
    {982, E::dword_dec, {fsinfo_next_free}},      // "Next free cluster:"
};

}  // namespace

qv_fat32_fsinfo_form::qv_fat32_fsinfo_form(FX::FXComposite* parent, sector_view_host* host, stddisk* disk,
                                           uint32_t firstSector, uint32_t sectorCount, disk_position* cursor)
    : fx_form_view(parent, host, disk, firstSector, sectorCount, cursor) {
  FX::FXMatrix* grid = addGrid(2);
  qv_addFormRows(this, grid, rows);
  qv_addBootSignatureRow(this, grid);
}
