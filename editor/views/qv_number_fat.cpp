/*
 * Implements the FAT folder entry fields on top of qv_number. The date and time fields replace the
 * edit cycle: a text that fails to parse is not written but kept in red, with the catalog message
 * as its tip, until showValue clears it. The first cluster joins two words into one value, and the
 * long-name checksum is computed from the buffer.
 */
#include "editor/views/qv_number_fat.h"

#include "editor/core/fat_entry_fields.h"
#include "editor/core/field_numbers.h"
#include "editor/views/field_values.h"
#include "platform/fxstring_convert.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <algorithm>

#include <fx.h>

namespace {

// The columns of a date or time field.
constexpr FXint stamp_columns = 10;
// A typed date or time the field refused.
constexpr FX::FXColor refused_text_colour = FXRGB(255, 0, 0);

}  // namespace

// --- first cluster ---

qv_number_fat_cluster::qv_number_fat_cluster(fx_form_view* f, uint32_t o, FX::FXComposite* parent, FXuint opts,
                                             FXint width)
    : qv_number(f, o, parent, opts, width) {}

void qv_number_fat_cluster::format(FXString& out, uint64_t value) { out = qv_decimalText(value); }

uint64_t qv_number_fat_cluster::read() { return qv_fatClusterRead(buffer(), offset); }

bool qv_number_fat_cluster::write(uint64_t value) {
  return qv_fatClusterWrite(buffer(), editCursor(), offset, uint32_t(value));
}

uint32_t qv_number_fat_cluster::getOffset() { return offset + fat_cluster_high_offset; }

// The range runs from the high word to the end of the low one: with the header's 20 and 26 that is
// 26 + 2 - 20 = 8 bytes.
uint32_t qv_number_fat_cluster::getSize() { return fat_cluster_low_offset + 2 - fat_cluster_high_offset; }

// --- dates and times ---

qv_number_fat_stamp::qv_number_fat_stamp(fx_form_view* f, uint32_t o, FX::FXComposite* parent, FXuint opts)
    : qv_number(f, o, parent, opts, stamp_columns) {}

uint64_t qv_number_fat_stamp::read() { return qv_readValue(buffer(), offset, 2); }

bool qv_number_fat_stamp::write(uint64_t value) { return qv_writeValue(buffer(), editCursor(), offset, 2, value); }

void qv_number_fat_stamp::showValue() {
  // Clearing first drops the red and the tip, so a refused text that the stored value replaces
  // leaves no trace.
  clearRefusal();
  qv_number::showValue();
}

void qv_number_fat_stamp::applyText() {
  // An untouched field is left as shown, without redisplaying the stored value.
  if (!edited) return;
  uint16_t word = 0;
  FXuint why = 0;
  if (!parse(typedText(), &word, &why)) {
    // edited stays set, so leaving the field again parses the same text and refuses it again.
    refuse(why);
    return;
  }
  // A text that parses drops any earlier red before the write.
  clearRefusal();
  if (write(word))
    written();
  else
    showValue();
}

void qv_number_fat_stamp::markUnreadable() {
  // While the text is refused, the red wins over whatever colour the base field would set.
  if (refused)
    setTextColour(refused_text_colour);
  else
    qv_number::markUnreadable();
}

void qv_number_fat_stamp::refuse(FXuint why) {
  refused = true;
  setTextColour(refused_text_colour);
  setTipText(toFox(catalogString(why)));
}

void qv_number_fat_stamp::clearRefusal() {
  if (!refused) return;
  refused = false;
  setTipText(FX::FXString());
  // refused is already false here, so this call reaches qv_number::markUnreadable and restores the
  // base colouring.
  markUnreadable();
}

FXint qv_number_fat_stamp::getDefaultWidth() {
  // Because widthCharacters gives "0", this is ten widths of "0" plus 4 pixels.
  const FXint columns = qv_number::getDefaultWidth();
  FX::FXFont* f = getFont();
  FXString widest;
  format(widest, widestValue());
  // Before the editor's formats exist the text is empty.
  if (!f || !f->id() || widest.isEmpty()) return columns;
  // The widest value's text plus both pads and both borders. For example, a 90-pixel time with
  // pads of 2 and a 1-pixel border gives 96, which wins over 10 * 7 + 4 = 74.
  const FXint text = f->getTextWidth(toFox(widest)) + getPadLeft() + getPadRight() + 2 * getBorderWidth();
  return std::max(columns, text);
}

qv_number_fat_date::qv_number_fat_date(fx_form_view* f, uint32_t o, FX::FXComposite* parent, FXuint opts)
    : qv_number_fat_stamp(f, o, parent, opts) {}

void qv_number_fat_date::format(FXString& out, uint64_t value) { out = qv_fatDateText(uint16_t(value)); }

bool qv_number_fat_date::parse(const FXString& text, uint16_t* word, FXuint* why) {
  bool outsideYears = false;
  // outsideYears tells a date with an unstorable year apart from text that is no date, and so
  // chooses the message.
  if (qv_parseFatDate(text, word, &outsideYears)) return true;
  *why = outsideYears ? MSG_FAT_DATE_YEARS : MSG_INVALID_FORMAT;
  return false;
}

// Two-digit months and days: 28 December 2088.
uint16_t qv_number_fat_date::widestValue() const { return qv_fatDatePack(28, 11, 2088); }

qv_number_fat_time::qv_number_fat_time(fx_form_view* f, uint32_t o, FX::FXComposite* parent, FXuint opts)
    : qv_number_fat_stamp(f, o, parent, opts) {}

void qv_number_fat_time::format(FXString& out, uint64_t value) { out = qv_fatTimeText(uint16_t(value)); }

bool qv_number_fat_time::parse(const FXString& text, uint16_t* word, FXuint* why) {
  if (qv_parseFatTime(text, word)) return true;
  *why = MSG_INVALID_FORMAT;
  return false;
}

// Two-digit hours on a 12-hour and on a 24-hour clock, before noon (AM is
// the wider): 10:58:58.
uint16_t qv_number_fat_time::widestValue() const { return qv_fatTimePack(10, 58, 58); }

// --- long-name checksum ---

qv_number_lfn_checksum::qv_number_lfn_checksum(fx_form_view* f, uint32_t o, FX::FXComposite* parent, FXuint opts,
                                               FXint width)
    : qv_number(f, o, parent, opts, width) {
  // Not editable, so the inherited applyText only redisplays the value and never calls write.
  setEditable(false);
}

void qv_number_lfn_checksum::format(FXString& out, uint64_t value) { out = qv_hexText(value); }

uint64_t qv_number_lfn_checksum::read() { return qv_lfnChecksum(buffer(), offset); }
