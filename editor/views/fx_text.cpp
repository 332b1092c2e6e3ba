/*
 * Shows sector bytes as code-page text and writes typed text back into them, for three kinds of
 * field. showValue fills the field from storedText, or "?" when the bytes can't be read, and
 * clears edited. applyText calls store only after an edit and shows the stored text again when
 * store reports no change. fx_text reads length bytes at offset; fx_fat_name takes the name,
 * extension or label out of a 32-byte entry; fx_long_name goes through the long-name helpers.
 */
#include "editor/views/fx_text.h"

#include "editor/core/code_page_text.h"
#include "editor/core/fat_entry_fields.h"
#include "editor/core/sector_buffer.h"
#include "editor/views/field_values.h"
#include "platform/fxstring_convert.h"

#include <fx.h>

FXIMPLEMENT(fx_text, qv_text_field, nullptr, 0)

namespace {

constexpr uint32_t fat_entry_bytes = 32;
// The characters measured for the field's width.
constexpr const char* name_characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

fx_text::fx_text() : length(0), fill(NameFill) {}

// As many columns as bytes: a length of 8 gives 8 columns.
fx_text::fx_text(fx_form_view* f, uint32_t o, FX::FXComposite* parent, uint32_t n, FXuint opts, uint8_t padding)
    : fx_text(f, o, parent, FXint(n), n, opts, padding) {}

fx_text::fx_text(fx_form_view* f, uint32_t o, FX::FXComposite* parent, FXint columns, uint32_t n, FXuint opts,
                 uint8_t padding)
    : qv_text_field(f, o, parent, columns, opts | FX::LAYOUT_FIX_HEIGHT, FieldHeight), length(n), fill(padding) {}

FXint fx_text::getDefaultWidth() {
  const FXint widest = widestCharacter(name_characters);
  // Example: 11 columns, widest 9 px, pads 2 and 2, border 2 gives 2 + 2 + 4 + 99 = 107 px.
  if (widest == 0) return FXTextField::getDefaultWidth();
  return getPadLeft() + getPadRight() + 2 * getBorderWidth() + getNumColumns() * widest;
}

FXString fx_text::storedText() {
  sector_buffer* b = buffer();
  // The sum is taken in 64 bits so that offset plus length cannot wrap. No buffer, or bytes past
  // the buffer's end, give an empty text.
  if (!b || uint64_t(offset) + length > b->size()) return FXString();
  return qv_codePageText(b->data() + offset, length, converter());
}

bool fx_text::store(const FXString& text) {
  return qv_writeCodePageText(buffer(), editCursor(), offset, length, text, converter(), fill);
}

void fx_text::showValue() {
  setText(toFox(readable() ? storedText() : FXString(u"?")));
  // With edited cleared, applyText writes nothing until the user types again.
  edited = false;
  refreshLinked();
}

void fx_text::applyText() {
  if (!edited) return;
  // When store reports no change, the typed text is dropped and the bytes are shown again.
  if (store(typedText()))
    written();
  else
    showValue();
}

// --- FAT names ---

namespace {

// Unknown kinds get the name's width.
FXint fatNameColumns(int kind) {
  switch (kind) {
    case fx_fat_name::Extension: return FXint(fat_extension_size);
    case fx_fat_name::Label: return FXint(fat_label_size);
    default: return FXint(fat_name_size);
  }
}

}  // namespace

fx_fat_name::fx_fat_name(fx_form_view* f, uint32_t o, FX::FXComposite* parent, int k, FXuint opts)
    : fx_text(f, o, parent, fatNameColumns(k), fat_label_size, opts, NameFill), kind(k) {}

uint32_t fx_fat_name::getCursorOffset() { return kind == Extension ? offset + fat_extension_offset : offset; }

FXString fx_fat_name::storedText() {
  sector_buffer* b = buffer();
  // The whole 32-byte entry must lie inside the buffer, not just the name bytes.
  if (!b || uint64_t(offset) + fat_entry_bytes > b->size()) return FXString();
  const uint8_t* entry = b->data() + offset;
  const std::string bytes = kind == Extension ? qv_fatExtension(entry)
                            : kind == Label   ? qv_fatLabel(entry)
                                              : qv_fatShortName(entry);
  return qv_codePageText(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), converter());
}

bool fx_fat_name::store(const FXString& text) {
  // Writes exactly the kind's columns at its own start, blank-filled: for the extension, 3 bytes
  // at offset + fat_extension_offset.
  const uint32_t at = kind == Extension ? offset + fat_extension_offset : offset;
  return qv_writeCodePageText(buffer(), editCursor(), at, uint32_t(fatNameColumns(kind)), text, converter(), NameFill);
}

// --- long names ---

fx_long_name::fx_long_name(fx_form_view* f, uint32_t o, FX::FXComposite* parent, FXuint opts)
    : fx_text(f, o, parent, FXint(fat_long_name_chars), fat_entry_bytes, opts, 0) {}

FXString fx_long_name::storedText() { return qv_longNameText(buffer(), offset); }

bool fx_long_name::store(const FXString& text) { return qv_writeLongName(buffer(), editCursor(), offset, text); }
