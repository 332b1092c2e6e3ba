// Read-only numbers the partition-table form shows beside the boot
// manager's record: a byte computed from the sector (the checksum the
// record should hold), in hexadecimal, and a word that does not depend on
// it (the record's size), in decimal. They cover no bytes.
#pragma once

#include "editor/views/qv_number.h"

class qv_number_computed : public qv_number {
 public:
  using byte_function = uint8_t (*)(sector_buffer*);
  using word_function = uint16_t (*)();

  qv_number_computed(fx_form_view* form, FX::FXComposite* parent, byte_function f, FXuint opts = 0, FXint width = 4);
  qv_number_computed(fx_form_view* form, FX::FXComposite* parent, word_function f, FXuint opts = 0, FXint width = 6);

  uint64_t getMax() override { return byteValue ? 0xFF : 0xFFFF; }
  void format(FXString& out, uint64_t value) override;
  uint64_t read() override;
  bool write(uint64_t) override { return false; }
  uint32_t getOffset() override { return 0; }
  uint32_t getSize() override { return 0; }

 private:
  const byte_function byteValue = nullptr;
  const word_function wordValue = nullptr;
};
