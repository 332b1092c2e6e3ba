// Text fields of the structure forms: bytes of the sector shown as text of
// the chosen code page and written back, when the user changed them, into
// the same bytes with the rest filled. The names the structures hold (OEM
// and file-system names, volume labels) are filled with blanks.
//
// Two specialisations share the class record: the 8.3 name, extension and
// volume label of a FAT folder entry (trailing blanks and zero bytes cut
// when shown), and the 13 UTF-16 characters of a long-name entry.
#pragma once

#include "editor/views/qv_text_field.h"
#include "platform/FXString.h"

#include <cstdint>

class fx_text : public qv_text_field {
  FXDECLARE(fx_text)
 public:
  // The fill of the names the structures hold.
  static constexpr uint8_t NameFill = ' ';
  // The height of the field in pixels.
  static constexpr FXint FieldHeight = 20;

  // `length` bytes at offset, as many columns; the text is followed by
  // `fill` bytes up to the length.
  fx_text(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, uint32_t length, FXuint opts = 0,
          uint8_t fill = NameFill);

  // As wide as its columns of the widest digit or capital, so that no name
  // of the structures is cut (the toolkit measures columns of "8").
  FXint getDefaultWidth() override;

  // field_link
  void showValue() override;
  void applyText() override;
  uint32_t getSize() override { return length; }

 protected:
  fx_text();
  fx_text(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXint columns, uint32_t length, FXuint opts,
          uint8_t fill);

  // The text of the sector's bytes, and storing a typed one as one edit;
  // store answers whether the bytes changed (false also for a character the
  // code page has no form for).
  virtual FXString storedText();
  virtual bool store(const FXString& text);

  const uint32_t length;
  const uint8_t fill;
};

// The name (kind 0: 8 bytes at the entry), extension (kind 1: 3 bytes at
// entry + 8) or volume label (kind 2: 11 bytes at the entry) of the FAT
// folder entry at `offset`. Each covers the entry's 11 name bytes.
class fx_fat_name : public fx_text {
 public:
  enum : int { Name = 0, Extension = 1, Label = 2 };

  fx_fat_name(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, int kind, FXuint opts = 0);
  uint32_t getCursorOffset() override;

  const int kind;

 protected:
  FXString storedText() override;
  bool store(const FXString& text) override;
};

// The 13 characters of the long-name entry at `offset` (5 at offset + 1, 6
// at + 14, 2 at + 28), shown up to the first zero character; it covers the
// whole entry.
class fx_long_name : public fx_text {
 public:
  fx_long_name(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXuint opts = 0);
  uint32_t getCursorOffset() override { return offset + 1; }

 protected:
  FXString storedText() override;
  bool store(const FXString& text) override;
};
