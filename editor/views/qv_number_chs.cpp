/*
 * Edits one part of a packed cylinder/head/sector address through the field_numbers helpers,
 * passing the part and whether the disk has large heads; that flag is asked of the disk on every
 * read, write and limit check.
 */
#include "editor/views/qv_number_chs.h"

#include "editor/core/field_numbers.h"
#include "engine/ptable/chs.h"

qv_number_chs::qv_number_chs(fx_form_view* f, uint32_t o, FX::FXComposite* parent, FXuint opts, FXint width, chs_part p)
    : qv_number(f, o, parent, opts, width), part(p) {}

bool qv_number_chs::largeHeads() { return disk_has_large_heads(disk()); }

uint64_t qv_number_chs::getMax() { return qv_chsPartMaximum(part, largeHeads()); }

void qv_number_chs::format(FXString& out, uint64_t value) { out = qv_decimalText(value); }

uint64_t qv_number_chs::read() { return qv_chsRead(buffer(), offset, part, largeHeads()); }

bool qv_number_chs::write(uint64_t value) {
  return qv_chsWrite(buffer(), editCursor(), offset, part, uint32_t(value), largeHeads());
}
