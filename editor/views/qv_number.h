// The numeric field editors of the structure forms: a text field of a fixed
// width showing a value of the sector, written back when the user changed
// it and leaves the field. The value is typed in decimal, or in hexadecimal
// with a trailing "h" or a leading "0x"; a value the field cannot hold is
// refused and the stored one shown again.
//
// qv_number is the abstract field; qv_number_value the little-endian values
// of 1, 2, 4 and 8 bytes in decimal or hexadecimal, whose named variants
// the form's adders make. The FAT folder's fields are in qv_number_fat.h,
// the packed cylinder/head/sector fields in qv_number_chs.h, the read-only
// computed ones in qv_number_computed.h.
#pragma once

#include "editor/views/qv_text_field.h"
#include "platform/FXString.h"

#include <cstdint>

class qv_number : public qv_text_field {
  FXDECLARE_ABSTRACT(qv_number)
 public:
  // `width` characters: the field's columns, and its width in pixels
  // (width times the widest of 0-9, A-F, H and X, plus 4).
  qv_number(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXuint opts, FXint width);

  // The largest value the field takes (0: any 64-bit value) and the least.
  virtual uint64_t getMax() = 0;
  virtual uint64_t getMin() { return 0; }
  // The value as the field shows it.
  virtual void format(FXString& out, uint64_t value) = 0;
  // The value in the sector, and storing one as one undoable edit (nothing
  // for an unchanged value). write answers whether the bytes changed.
  virtual uint64_t read() = 0;
  virtual bool write(uint64_t value) = 0;

  FXint getDefaultWidth() override;

  // field_link
  void showValue() override;
  void applyText() override;

 protected:
  qv_number() = default;

  // The characters whose widest glyph is one character of the field.
  virtual const char* widthCharacters() const { return "0123456789ABCDEFHX"; }

  FXint widthChars = 0;
};

// A little-endian value of `bytes` (1, 2, 4 or 8) bytes at the offset, in
// decimal ("%I64u") or hexadecimal ("0%I64Xh"); a qword takes any value.
class qv_number_value : public qv_number {
 public:
  qv_number_value(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXuint opts, FXint width,
                  unsigned bytes, bool hex);
  uint64_t getMax() override;
  void format(FXString& out, uint64_t value) override;
  uint64_t read() override;
  bool write(uint64_t value) override;
  uint32_t getSize() override { return bytes; }

 private:
  const unsigned bytes;
  const bool hex;
};

// The variants by width and base, each with the width in characters the
// forms give it unless told otherwise.
template <unsigned Bytes, bool Hex, FXint Width>
class qv_number_of : public qv_number_value {
 public:
  qv_number_of(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXuint opts = 0, FXint width = Width)
      : qv_number_value(form, offset, parent, opts, width, Bytes, Hex) {}
};

using qv_number_byte_dec = qv_number_of<1, false, 4>;
using qv_number_byte_hex = qv_number_of<1, true, 4>;
using qv_number_word_dec = qv_number_of<2, false, 6>;
using qv_number_word_hex = qv_number_of<2, true, 6>;
using qv_number_dword_dec = qv_number_of<4, false, 10>;
using qv_number_dword_hex = qv_number_of<4, true, 10>;
using qv_number_qword_dec = qv_number_of<8, false, 20>;
