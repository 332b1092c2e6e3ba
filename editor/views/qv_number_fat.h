// The numeric fields of FAT folder entries: the first cluster, stored in two
// words of the entry, the packed dates and times shown and typed in the
// locale's formats, and the checksum a long-name entry should hold of the
// short name after it.
#pragma once

#include "editor/views/qv_number.h"

// The first cluster of the entry at `offset`: its high word at offset + 20
// and its low word at offset + 26, edited as one value and reported as the
// 8 bytes from offset + 20.
class qv_number_fat_cluster : public qv_number {
 public:
  qv_number_fat_cluster(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXuint opts = 0,
                        FXint width = 10);
  uint64_t getMax() override { return 0xFFFFFFFFu; }
  void format(FXString& out, uint64_t value) override;
  uint64_t read() override;
  bool write(uint64_t value) override;
  uint32_t getOffset() override;
  uint32_t getSize() override;
  uint32_t getCursorOffset() override { return getOffset(); }
};

// A FAT date or time word. Typed text is parsed with the locale's short
// date (medium time) format when the user changed it. A text that is no
// date (time), or a date in a year the word cannot hold (before 1980,
// after 2107), writes nothing: it stays as typed, in red, with a tip that
// says why, until the field shows a value again.
class qv_number_fat_stamp : public qv_number {
 public:
  // Ten times the width of "0", or the widest text of the locale's format
  // when that is wider (a time with its AM and PM).
  FXint getDefaultWidth() override;
  uint64_t getMax() override { return 0xFFFF; }
  uint64_t read() override;
  bool write(uint64_t value) override;
  uint32_t getSize() override { return 2; }
  void showValue() override;
  void applyText() override;
  void markUnreadable() override;

  // The typed text was refused and is still shown.
  bool isRefused() const { return refused; }

 protected:
  qv_number_fat_stamp(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXuint opts);
  // The word of a typed text; false when it is none, with the catalog
  // message that says why.
  virtual bool parse(const FXString& text, uint16_t* word, FXuint* why) = 0;
  const char* widthCharacters() const override { return "0"; }
  // A value whose text is among the widest.
  virtual uint16_t widestValue() const = 0;

 private:
  void refuse(FXuint why);
  void clearRefusal();

  bool refused = false;
};

class qv_number_fat_date : public qv_number_fat_stamp {
 public:
  qv_number_fat_date(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXuint opts = 0);
  void format(FXString& out, uint64_t value) override;

 protected:
  bool parse(const FXString& text, uint16_t* word, FXuint* why) override;
  uint16_t widestValue() const override;
};

class qv_number_fat_time : public qv_number_fat_stamp {
 public:
  qv_number_fat_time(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXuint opts = 0);
  void format(FXString& out, uint64_t value) override;

 protected:
  bool parse(const FXString& text, uint16_t* word, FXuint* why) override;
  uint16_t widestValue() const override;
};

// Read-only: the checksum of the 11 name bytes of the short entry that the
// long-name entry at `offset` belongs to, after the rest of its chain (0
// when the chain runs past the sector's end). It covers no bytes.
class qv_number_lfn_checksum : public qv_number {
 public:
  qv_number_lfn_checksum(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXuint opts = 0,
                         FXint width = 4);
  uint64_t getMax() override { return 0xFF; }
  void format(FXString& out, uint64_t value) override;
  uint64_t read() override;
  bool write(uint64_t) override { return false; }
  uint32_t getOffset() override { return 0; }
  uint32_t getSize() override { return 0; }
};
