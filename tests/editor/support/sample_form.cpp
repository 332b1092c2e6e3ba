/*
 * Builds three grids of fields: the boot manager's record, the two partition entries and the FAT
 * folder entry. Each field goes to the form through appendField right after it is made; numbers
 * given to the fields are byte offsets in the sector. The record's fields get the address of
 * checksumSlot, which is filled only once the computed checksum exists.
 */
#include "editor/support/sample_form.h"

#include "editor/views/field_values.h"
#include "editor/views/fx_logic.h"
#include "editor/views/fx_partition_type.h"
#include "editor/views/fx_text.h"
#include "editor/views/qv_empty_field.h"
#include "editor/views/qv_field_group.h"
#include "editor/views/qv_jump_button.h"
#include "editor/views/qv_number.h"
#include "editor/views/qv_number_chs.h"
#include "editor/views/qv_number_computed.h"
#include "editor/views/qv_number_fat.h"

#include <fx.h>

sample_form::sample_form(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector,
                         uint32_t sectorCount, disk_position* cursor)
    : fx_form_view(parent, host, disk, firstSector, sectorCount, cursor) {
  FX::FXMatrix* record = addGrid(2);
  addLabel(record, u"Boot sector:");
  FX::FXHorizontalFrame* row = addRow(record);
  bootSector = new qv_number_dword_dec(this, 426, row);
  // The slot is still null here; the field gets its address, so it sees the value set further
  // down.
  appendField(bootSector, &checksumSlot);
  bootJump = new qv_jump_button(this, row, QV_JUMP_BOOT_SECTOR);
  appendField(bootJump);
  addLabel(record, u"Hidden partition:");
  hiddenType = new full_partition_type(this, record, 430);
  appendField(hiddenType, &checksumSlot);
  // addByteHex takes the label text itself, where other fields need addLabel first.
  bootDisk = addByteHex(record, 434, u"Boot disk:", &checksumSlot);
  addLabel(record, u"Patch flags:");
  row = addRow(record);
  // Two check buttons on the same byte 435, one for bit 0x01 and one for bit 0x80.
  flags[0] = new fx_logic(this, 435, 0x01, row, u"FAT16");
  appendField(flags[0], &checksumSlot);
  flags[1] = new fx_logic(this, 435, 0x80, row, u"OS/2");
  appendField(flags[1], &checksumSlot);
  addLabel(record, u"Checksum:");
  row = addRow(record);
  checksum = new qv_number_byte_hex(this, 437, row);
  appendField(checksum, &checksumSlot);
  addCell(row, u"Valid:");
  // It has no offset: its value comes from qv_bootManagerChecksum.
  computedChecksum = new qv_number_computed(this, row, qv_bootManagerChecksum);
  appendField(computedChecksum);
  // Filled after every field above that holds its address; recordSize below takes it too, and the
  // fields after that do not.
  checksumSlot = computedChecksum;
  addLabel(record, u"Structure size:");
  row = addRow(record);
  recordSize = new qv_number_word_dec(this, 438, row);
  appendField(recordSize, &checksumSlot);
  addCell(row, u"Valid:");
  computedSize = new qv_number_computed(this, row, qv_bootManagerRecordSize);
  appendField(computedSize);
  serial = addDwordHex(record, 440, u"Serial number:");
  oemName = addText(record, 8, 3, u"OEM ID:");
  total = addQwordDec(record, 40, u"Big total sectors:");
  bytesPerSector = addWordHex(record, 11, u"Bytes per sector:");
  sectorsPerCluster = addByteDec(record, 13, u"Sectors per cluster:");

  // Eight columns: jump button, type, boot flag, cylinder, head, sector, start and a blank field.
  FX::FXMatrix* table = addGrid(8);
  // The header row has an empty cell above the jump buttons, then one header per column, the last
  // one blank above the blank fields.
  addCell(table, FXString());
  for (const char16_t* header :
       {u"Partition type", u"Boot", u"Begin\ncylinder", u"Begin\nhead", u"Begin\nsect", u"Relative\nsectors", u""})
    addHeader(table, header);
  for (int k = 0; k < 2; ++k) {
    // 446 for the first entry and 462 for the second; the type is at e + 4 and the start at e + 8.
    const uint32_t e = 446 + 16 * uint32_t(k);
    entry_row& r = entries[k];
    r.jump = new qv_jump_button(this, table, QV_JUMP_ENTRY_1 + k);
    appendField(r.jump);
    r.type = new full_partition_type(this, table, e + 4);
    appendField(r.type);
    r.boot = new fx_logic(this, e, 0x80, table, FXString());
    appendField(r.boot);
    // All three CHS fields are given the same offset e.
    r.cylinder = new qv_number_chs_cylinder(this, e, table);
    appendField(r.cylinder);
    r.head = new qv_number_chs_head(this, e, table);
    appendField(r.head);
    r.sector = new qv_number_chs_sector(this, e, table);
    appendField(r.sector);
    r.start = new qv_number_dword_dec(this, e + 8, table);
    appendField(r.start);
    // The blank field fills the eighth column; only the first entry's is kept in empty.
    auto* blank = new qv_empty_field(this, table);
    appendField(blank);
    if (k == 0) empty = blank;
  }

  FX::FXMatrix* folder = addGrid(2);
  addLabel(folder, u"Name:");
  row = addRow(folder);
  // Name and extension both take offset 64; fx_fat_name::Name and ::Extension tell them apart.
  name = new fx_fat_name(this, 64, row, fx_fat_name::Name);
  appendField(name);
  addCell(row, u".");
  extension = new fx_fat_name(this, 64, row, fx_fat_name::Extension);
  appendField(extension);
  addLabel(folder, u"Cluster:");
  cluster = new qv_number_fat_cluster(this, 64, folder);
  appendField(cluster);
  addLabel(folder, u"Date and time:");
  row = addRow(folder);
  // The date at 64 + 24 = 88 and the time at 64 + 22 = 86, with the date first in the row.
  date = new qv_number_fat_date(this, 64 + 24, row);
  appendField(date);
  time = new qv_number_fat_time(this, 64 + 22, row);
  appendField(time);
  addLabel(folder, u"Long name:");
  row = addRow(folder);
  // The long-name entry at 96 follows the 32-byte folder entry at 64.
  longName = new fx_long_name(this, 96, row);
  appendField(longName);
  lfnChecksum = new qv_number_lfn_checksum(this, 96, row);
  appendField(lfnChecksum);
}

void sample_form::focusFirstField() { focusField(entries[0].type); }
