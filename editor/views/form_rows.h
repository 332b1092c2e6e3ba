// The rows of the boot-sector forms as tables: each row a label from the
// message catalog and one field, or several fields of one kind in a row
// with a separator between them (a serial number shown as words, a
// version as major and minor). The forms are these tables and nothing more.
#pragma once

#include "platform/fxtypes.h"

#include <cstddef>
#include <cstdint>

namespace FX {
class FXComposite;
}

class fx_form_view;

enum class form_editor { byte_dec, byte_hex, word_dec, word_hex, dword_dec, dword_hex, qword_dec, text };

struct form_row {
  FXuint label;  // catalog message
  form_editor editor;
  // The fields' offsets in the order they are shown; `fields` of them.
  uint32_t offsets[4];
  unsigned fields = 1;
  // Text fields only: the number of bytes.
  uint32_t length = 0;
  // Between the fields of a row of several.
  const char16_t* separator = u"";
};

// Adds the rows, label cell and field cell each, to a two-column grid.
void qv_addFormRows(fx_form_view* form, FX::FXComposite* grid, const form_row* rows, size_t count);

template <size_t N>
void qv_addFormRows(fx_form_view* form, FX::FXComposite* grid, const form_row (&rows)[N]) {
  qv_addFormRows(form, grid, rows, N);
}

// The parameter block every boot sector starts with (the OEM name at 3 to
// the big total at 32), each row labelled as the file system words it.
inline constexpr size_t parameter_block_rows = 13;
void qv_addParameterBlockRows(fx_form_view* form, FX::FXComposite* grid, const FXuint (&labels)[parameter_block_rows]);
// The extended block of the FAT boot sectors at `base`: drive, reserved
// byte, signature, serial number (high word, then low word), volume label
// and the file system's name.
void qv_addExtendedBlockRows(fx_form_view* form, FX::FXComposite* grid, uint32_t base);
// The boot sector's signature at 510.
void qv_addBootSignatureRow(fx_form_view* form, FX::FXComposite* grid);
