/*
 * Turns tables of form_row into the widgets of a structure form. Each row gets a catalog label,
 * then its fields. One field goes straight into the grid's second column. Several go into a
 * horizontal frame with separator cells between them. The field class follows the row's editor
 * kind, and each field is handed to the form through appendField. Three builders supply fixed
 * tables: the boot parameter block with the caller's labels, the FAT extended block at a base
 * offset, and the boot signature.
 */
#include "editor/views/form_rows.h"

#include "editor/core/boot_sector_layout.h"
#include "editor/views/fx_form_view.h"
#include "editor/views/fx_text.h"
#include "editor/views/qv_number.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <fx.h>

namespace {

// A field of the row's kind at offset in parent.
field_link* makeField(fx_form_view* form, const form_row& row, uint32_t offset, FX::FXComposite* parent) {
  // Each kind maps to one widget class; a text field also takes the row's byte length.
  switch (row.editor) {
    case form_editor::byte_dec: return new qv_number_byte_dec(form, offset, parent);
    case form_editor::byte_hex: return new qv_number_byte_hex(form, offset, parent);
    case form_editor::word_dec: return new qv_number_word_dec(form, offset, parent);
    case form_editor::word_hex: return new qv_number_word_hex(form, offset, parent);
    case form_editor::dword_dec: return new qv_number_dword_dec(form, offset, parent);
    case form_editor::dword_hex: return new qv_number_dword_hex(form, offset, parent);
    case form_editor::qword_dec: return new qv_number_qword_dec(form, offset, parent);
    case form_editor::text: return new fx_text(form, offset, parent, row.length);
  }
  return nullptr;
}

}  // namespace

void qv_addFormRows(fx_form_view* form, FX::FXComposite* grid, const form_row* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const form_row& row = rows[i];
    form->addLabel(grid, catalogString(row.label));
    // A row of one field puts it straight in the grid, keeping two cells per grid row.
    if (row.fields <= 1) {
      form->appendField(makeField(form, row, row.offsets[0], grid));
      continue;
    }
    FX::FXHorizontalFrame* cell = form->addRow(grid);
    // Capped at 4, the size of offsets, whatever fields says.
    for (unsigned k = 0; k < row.fields && k < 4; ++k) {
      // Separators go only between fields, so three fields get two.
      if (k > 0) form->addCell(cell, row.separator);
      form->appendField(makeField(form, row, row.offsets[k], cell));
    }
  }
}

namespace {

constexpr uint32_t oem_id_length = 8;
constexpr uint32_t label_length = 11;
constexpr uint32_t fs_name_length = 8;

using E = form_editor;

constexpr form_row parameter_block[parameter_block_rows] = {
    {MSG_10_MSEC, E::text, {boot_oem_id}, 1, oem_id_length},
    {MSG_10_MSEC, E::word_dec, {boot_sector_size}},
    {MSG_10_MSEC, E::byte_dec, {boot_cluster_sectors}},
    {MSG_10_MSEC, E::word_dec, {boot_reserved_sectors}},
    {MSG_10_MSEC, E::byte_dec, {boot_fat_count}},
    {MSG_10_MSEC, E::word_dec, {boot_root_entries}},
    {MSG_10_MSEC, E::word_dec, {boot_total_sectors}},
    {MSG_10_MSEC, E::byte_hex, {boot_media}},
    {MSG_10_MSEC, E::word_dec, {boot_fat_size}},
    {MSG_10_MSEC, E::word_dec, {boot_track_sectors}},
    {MSG_10_MSEC, E::word_dec, {boot_heads}},
    {MSG_10_MSEC, E::dword_dec, {boot_hidden_sectors}},
    {MSG_10_MSEC, E::dword_dec, {boot_big_total_sectors}},
};

}  // namespace

void qv_addParameterBlockRows(fx_form_view* form, FX::FXComposite* grid, const FXuint (&labels)[parameter_block_rows]) {
  form_row rows[parameter_block_rows];
  for (size_t i = 0; i < parameter_block_rows; ++i) {
    // The shared table is copied so the caller's labels can replace its placeholder labels without
    // changing it.
    rows[i] = parameter_block[i];
    rows[i].label = labels[i];
  }
  qv_addFormRows(form, grid, rows);
}

void qv_addExtendedBlockRows(fx_form_view* form, FX::FXComposite* grid, uint32_t base) {
  // The serial row shows the high word (serial + 2) first, then "-" and the low word.
  const uint32_t serial = base + extended_serial;
  // Built on each call because every offset is relative to base.
  const form_row rows[] = {
      {MSG_HARD_DRIVE, E::byte_hex, {base + extended_drive}},
      {MSG_RESERVED, E::byte_hex, {base + extended_reserved}},
      {MSG_EXTENSION_SIGN, E::byte_hex, {base + extended_sign}},
      {MSG_SERIAL, E::word_hex, {serial + 2, serial}, 2, 0, u"-"},
      {MSG_VOLUME_LABEL, E::text, {base + extended_label}, 1, label_length},
      {MSG_FS_NAME, E::text, {base + extended_fs_name}, 1, fs_name_length},
  };
  qv_addFormRows(form, grid, rows);
}

void qv_addBootSignatureRow(fx_form_view* form, FX::FXComposite* grid) {
  const form_row rows[] = {{MSG_BOOT_SIGNATURE, E::word_hex, {boot_signature}}};
  qv_addFormRows(form, grid, rows);
}
