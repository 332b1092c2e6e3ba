/*
 * Lays out the partition-table form as three grids, top to bottom: the boot manager's record, the
 * entries and the signature. The record's fields are appended with the address of checksumSlot,
 * which holds nothing until the computed checksum field is made; the serials and the computed
 * fields get no such link. Each entry row puts a jump button first and then its fields in the
 * order of entry_headers, so every field sits under its header.
 */
#include "editor/views/qv_partition_table_form.h"

#include "editor/views/field_values.h"
#include "editor/views/fx_logic.h"
#include "editor/views/qv_field_group.h"
#include "editor/views/qv_jump_button.h"
#include "editor/views/qv_number.h"
#include "editor/views/qv_number_chs.h"
#include "editor/views/qv_number_computed.h"
#include "engine/ptable/mbr.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <fx.h>

namespace {

// The boot manager's record, from its first byte.
constexpr uint32_t record_boot_sector = pathvane_record_offset;   // 426, dword
constexpr uint32_t record_hidden_types = record_boot_sector + 4;  // 430, four type bytes
constexpr uint32_t record_hidden_count = 4;
constexpr uint32_t record_boot_disk = record_hidden_types + record_hidden_count;  // 434
constexpr uint32_t record_patch_flags = record_boot_disk + 1;                     // 435
constexpr uint32_t record_os2_patch = record_patch_flags + 1;                     // 436
constexpr uint32_t record_checksum = record_os2_patch + 1;                        // 437
constexpr uint32_t record_size_word = record_checksum + 1;                        // 438
constexpr uint32_t record_serial = mbr_reserved_offset;                           // 444
// If any width in the chain above changes, the build stops here instead of the size field landing
// off the offset the engine uses.
static_assert(record_size_word == pathvane_size_field_offset);

// The patch flags, each a check button of its own.
struct patch_flag {
  // A single bit of the flags byte; each flag is its own check button over that same byte.
  uint8_t mask;
  FXuint label;
};
constexpr patch_flag patch_flags[] = {
    {0x01, MSG_FLAG_FAT16},
    {0x04, MSG_FLAG_DOS},
    {0x40, MSG_FLAG_FAT32},
    {0x80, MSG_FLAG_OS2},
};

// A partition entry, from its first byte: the boot flag, the first sector's
// packed address, the type, the last sector's packed address, the first
// sector relative to the table's base and the count.
constexpr uint32_t entry_boot_flag = 0;
// Begin covers bytes 0 to 3 and end covers bytes 4 to 7, so the two never overlap and end stops
// just before entry_relative at 8.
constexpr uint32_t entry_begin_chs = 0;  // the field covers the flag byte too
constexpr uint32_t entry_type = 4;
constexpr uint32_t entry_end_chs = 4;  // ... and the type byte
constexpr uint32_t entry_relative = 8;
constexpr uint32_t entry_count = 12;

constexpr FXuint entry_headers[] = {
    MSG_PARTITION_TYPE, MSG_BOOT,     MSG_BEGIN_CYLINDER, MSG_BEGIN_HEAD,       MSG_BEGIN_SECT,
    MSG_END_CYLINDER,   MSG_END_HEAD, MSG_END_SECT,       MSG_RELATIVE_SECTORS, MSG_NUMBER_OF_SECTORS};
constexpr FXint entry_columns = 1 + FXint(sizeof entry_headers / sizeof entry_headers[0]);

}  // namespace

qv_partition_table_form::qv_partition_table_form(FX::FXComposite* parent, sector_view_host* host, stddisk* disk,
                                                 uint32_t firstSector, uint32_t sectorCount, disk_position* cursor)
    : fx_form_view(parent, host, disk, firstSector, sectorCount, cursor) {
  addBootManagerGrid();
  addEntriesGrid();
  addSignatureGrid();
}

void qv_partition_table_form::addBootManagerGrid() {
  FX::FXMatrix* grid = addGrid(2);
  // The slot's address, not its still-null value, goes to each record field, so fields appended
  // before the computed checksum exists can reach it once it is set below.
  field_link** linked = &checksumSlot;

  addLabel(grid, catalogString(MSG_BOOT_SECTOR));
  FX::FXHorizontalFrame* row = addRow(grid);
  appendField(new qv_number_dword_dec(this, record_boot_sector, row), linked);
  appendField(new qv_jump_button(this, row, QV_JUMP_BOOT_SECTOR));

  for (uint32_t i = 0; i < record_hidden_count; ++i) {
    // Only the first of the four rows has a label; the empty ones keep the two-column grid in
    // step.
    addLabel(grid, i == 0 ? catalogString(MSG_HIDDEN_PARTITIONS) : FXString());
    appendField(new full_partition_type(this, grid, record_hidden_types + i), linked);
  }

  addByteHex(grid, record_boot_disk, catalogString(MSG_BOOT_DISK), linked);

  addLabel(grid, catalogString(MSG_PATCH_FLAGS));
  row = addRow(grid);
  for (const patch_flag& flag : patch_flags)
    addFlag(row, record_patch_flags, flag.mask, catalogString(flag.label), linked);

  addByteHex(grid, record_os2_patch, catalogString(MSG_OS2_PATCH), linked);

  addLabel(grid, catalogString(MSG_CHECKSUM));
  row = addRow(grid);
  appendField(new qv_number_byte_hex(this, record_checksum, row), linked);
  addCell(row, catalogString(MSG_VALID));
  // The computed checksum itself gets no link. The slot is filled once the field exists, and the
  // size word appended after it is linked the same way.
  auto* computedChecksum = new qv_number_computed(this, row, qv_bootManagerChecksum);
  appendField(computedChecksum);
  checksumSlot = computedChecksum;

  addLabel(grid, catalogString(MSG_STRUCTURE_SIZE));
  row = addRow(grid);
  appendField(new qv_number_word_dec(this, record_size_word, row), linked);
  addCell(row, catalogString(MSG_VALID));
  appendField(new qv_number_computed(this, row, qv_bootManagerRecordSize));

  addDwordHex(grid, mbr_disk_signature_offset, catalogString(MSG_NT_SERIAL));
  addWordHex(grid, record_serial, catalogString(MSG_RECORD_SERIAL));
}

void qv_partition_table_form::addEntriesGrid() {
  FX::FXMatrix* grid = addGrid(entry_columns);
  addCell(grid, FXString());
  for (FXuint header : entry_headers) addHeader(grid, catalogString(header));
  for (uint32_t k = 0; k < partition_entry_count; ++k) {
    // In the standard layout of 16-byte entries from 446, entry k = 2 starts at 478 with its type
    // at 482; for k = 0 the type is at 450, FirstFocusOffset.
    const uint32_t e = uint32_t(partition_entries_offset + k * partition_entry_size);
    appendField(new qv_jump_button(this, grid, QV_JUMP_ENTRY_1 + int(k)));
    appendField(new full_partition_type(this, grid, e + entry_type));
    appendField(new fx_logic(this, e + entry_boot_flag, boot_flag_active, grid, FXString()));
    // All three begin fields share one offset and range and differ only in part; the same holds
    // for the three end fields.
    appendField(new qv_number_chs_cylinder(this, e + entry_begin_chs, grid));
    appendField(new qv_number_chs_head(this, e + entry_begin_chs, grid));
    appendField(new qv_number_chs_sector(this, e + entry_begin_chs, grid));
    appendField(new qv_number_chs_cylinder(this, e + entry_end_chs, grid));
    appendField(new qv_number_chs_head(this, e + entry_end_chs, grid));
    appendField(new qv_number_chs_sector(this, e + entry_end_chs, grid));
    appendField(new qv_number_dword_dec(this, e + entry_relative, grid));
    appendField(new qv_number_dword_dec(this, e + entry_count, grid));
  }
}

void qv_partition_table_form::addSignatureGrid() {
  addWordHex(addGrid(2), table_signature_offset, catalogString(MSG_TABLE_SIGNATURE));
}

void qv_partition_table_form::focusFirstField() {
  // When no field sits at that offset, fieldAt gives null and nothing takes the focus.
  if (field_link* type = fieldAt(FirstFocusOffset)) focusField(type);
}
