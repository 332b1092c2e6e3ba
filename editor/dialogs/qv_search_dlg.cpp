/*
 * Runs the search dialog over a search_params that the caller owns. A text field and a hex byte
 * field edit the same pattern bytes: text is converted to bytes through the chosen code page, and
 * bytes are shown back as text. Changing either side rewrites the other and records which side the
 * user typed in, so a new encoding is applied from that side. Each change rechecks the pattern,
 * the case option and the fixed offset, colours refused fields red with a tip, and enables OK only
 * when acceptable agrees; the update pass checks it again.
 */
#include "editor/dialogs/qv_search_dlg.h"

#include "editor/core/code_page_text.h"
#include "editor/core/field_numbers.h"
#include "editor/core/key_char.h"
#include "editor/core/qv_encodings.h"
#include "editor/core/search_params.h"
#include "editor/dialogs/qv_help.h"
#include "editor/dialogs/qv_hex_field.h"
#include "editor/dialogs/qv_widgets.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXCheckButton.h"
#include "platform/look/FXComboBox.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <cstring>
#include <vector>

#include <unicode/ucnv.h>

FXDEFMAP(qv_search_dlg) qv_search_dlgMap[] = {
    FXMAPFUNC(FX::SEL_CHANGED, qv_search_dlg::ID_TEXT, qv_search_dlg::onChangedText),
    FXMAPFUNC(FX::SEL_VERIFY, qv_search_dlg::ID_TEXT, qv_search_dlg::onVerifyText),
    FXMAPFUNC(FX::SEL_CHANGED, qv_search_dlg::ID_HEX, qv_search_dlg::onChangedHex),
    FXMAPFUNC(FX::SEL_COMMAND, qv_search_dlg::ID_ENCODING, qv_search_dlg::onCmdEncoding),
    FXMAPFUNC(FX::SEL_COMMAND, qv_search_dlg::ID_CASE_SENSITIVE, qv_search_dlg::onCmdCaseSensitive),
    FXMAPFUNC(FX::SEL_COMMAND, qv_search_dlg::ID_AT_OFFSET, qv_search_dlg::onCmdAtOffset),
    FXMAPFUNC(FX::SEL_CHANGED, qv_search_dlg::ID_OFFSET, qv_search_dlg::onChangedOffset),
    FXMAPFUNC(FX::SEL_UPDATE, FX::FXDialogBox::ID_ACCEPT, qv_search_dlg::onUpdOk),
    FXMAPFUNC(FX::SEL_COMMAND, qv_search_dlg::ID_TEXT, qv_search_dlg::onCmdEnter),
    FXMAPFUNC(FX::SEL_COMMAND, qv_search_dlg::ID_OFFSET, qv_search_dlg::onCmdEnter),
    FXMAPFUNC(FX::SEL_COMMAND, qv_search_dlg::ID_HELP, qv_search_dlg::onCmdHelp),
};

FXIMPLEMENT(qv_search_dlg, FXZDialog, qv_search_dlgMap, ARRAYNUMBER(qv_search_dlgMap))

namespace {

// The text of a refused field, as the editor shows what it cannot use.
constexpr FX::FXColor refused_text_colour = FXRGB(255, 0, 0);

constexpr FXint text_columns = 48;
constexpr FXint hex_rows = 3;
constexpr FXint encoding_columns = 20;
constexpr FXint encoding_lines = 8;
constexpr FXint offset_columns = 5;
constexpr FXint offset_row_spacing = 60;
constexpr FXuint field_options = FXuint(FX::TEXTFIELD_NORMAL) | FX::TEXTFIELD_ENTER_ONLY;
constexpr FXint button_spacing = 10;
constexpr FXuint dialog_decorations = FXuint(FX::DECOR_TITLE) | FX::DECOR_BORDER | FX::DECOR_CLOSE;

UConverter* converterOf(const search_params& params) { return qv_encodingConverter(params.encodingIndex); }

// The first encoding that is listed (has a converter), or -1.
int firstListedEncoding() {
  // Example: if indices 0 and 1 have no converter and index 2 has one, 2 is returned.
  for (int i = 0; i < qv_encodingCount(); ++i)
    if (qv_encodingConverter(i)) return i;
  return -1;
}

}  // namespace

// Conversion is checked before length, so a text with a character the code page lacks is
// not_in_code_page whatever its length. With bytes null, the call only checks.
qv_search_dlg::refusal qv_patternFromText(const search_params& params, const FXString& text, uint32_t limit,
                                          std::string* bytes) {
  std::string out;
  if (!qv_codePageForm(converterOf(params), reinterpret_cast<const UChar*>(text.text()), text.length(), &out))
    return qv_search_dlg::refusal::not_in_code_page;
  // The limit applies to the converted bytes, so a text shorter than the limit in characters can
  // still be too long once converted.
  if (out.size() > limit) return qv_search_dlg::refusal::too_long;
  if (bytes) *bytes = std::move(out);
  return qv_search_dlg::refusal::none;
}

FXString qv_patternText(const search_params& params) {
  UConverter* converter = converterOf(params);
  // No converter, no pattern or an empty pattern each give an empty text.
  if (!converter || !params.pattern || params.patternLength == 0) return FXString();
  return qv_codePageText(params.pattern.get(), params.patternLength, converter);
}

// A sector size of 0 is taken as 512, and the sector size bounds the offset field.
qv_search_dlg::qv_search_dlg(FX::FXWindow* owner, FX::FXFont* font, FXint cellWidth, search_params* p, uint32_t size)
    : FXZDialog(qv_dialogOwner(owner), toFox(catalogString(MSG_SEARCH_TITLE)), dialog_decorations, 0, 0, 0, 0, 10, 10,
                10, 10, 4, 4),
      params(p),
      sectorSize(size ? size : 512) {
  // The combo box shows the settings' code page; one that is not listed
  // gives way to the first that is.
  if (!converterOf(*params)) params->encodingIndex = firstListedEncoding();

  FX::FXMatrix* grid = qv_makeMatrix(this, 2);
  qv_makeLabel(grid, catalogString(MSG_TEXT));
  text = qv_makeTextField(grid, text_columns, this, ID_TEXT, field_options | FX::LAYOUT_FIX_WIDTH);
  qv_makeLabel(grid, catalogString(MSG_HEX));
  auto* frame = new FXZVerticalFrame(grid, FXuint(FX::FRAME_SUNKEN) | FX::FRAME_THICK, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // The hex field edits the pattern array and length in params in place, so its edits reach the
  // caller without a copy back.
  hex = new qv_hex_field(frame, ID_HEX, &params->pattern, &params->patternLength, font, cellWidth, hex_rows);
  hex->setBackColor(getApp()->getBackColor());
  // The text is as wide as the bytes' frame.
  text->setWidth(frame->getDefaultWidth());

  qv_makeLabel(grid, catalogString(MSG_ENCODING));
  encoding = new FXComboBox(grid, encoding_columns, this, ID_ENCODING,
                            FXuint(FX::COMBOBOX_STATIC) | FX::FRAME_SUNKEN | FX::FRAME_THICK);
  encoding->setNumVisible(encoding_lines);
  for (int i = 0; i < qv_encodingCount(); ++i)
    if (qv_encodingConverter(i)) encoding->appendItem(toFox(FXString(qv_encodingName(i))));
  // Encodings without a converter are not listed, so qv_countConverters maps the encoding index to
  // a combo position. A negative index or a position past the list is not applied.
  const FXint item = qv_countConverters(params->encodingIndex);
  if (params->encodingIndex >= 0 && item < encoding->getNumItems()) encoding->setCurrentItem(item);

  // A blank cell fills the label column, so the check box sits under the fields.
  new FXZPlainWindow(grid, 0, 0, 0, 1, 1);
  caseSensitive = new FXCheckButton(grid, catalogString(MSG_CASE_SENSITIVE), this, ID_CASE_SENSITIVE);
  caseSensitive->setCheck(!params->ignoreCase);

  new FXZPlainWindow(grid, 0, 0, 0, 1, 1);
  auto* row = new FXZHorizontalFrame(grid, 0, 0, 0, 0, 0, 0, 0, 0, 0, offset_row_spacing, offset_row_spacing);
  atOffset = new FXCheckButton(row, catalogString(MSG_SEARCH_AT_OFFSET), this, ID_AT_OFFSET);
  atOffset->setCheck(params->atFixedOffset);
  offset = qv_makeTextField(row, offset_columns, this, ID_OFFSET, field_options);
  // The normal text colour is saved once the fields exist, so markRefusal can restore it.
  fieldTextColour = text->getTextColor();

  ok = qv_makeOkCancelHelp(this, this, button_spacing, ID_HELP, 0);

  // The text shows the pattern; the offset field takes its state.
  onChangedHex(nullptr, 0, nullptr);
  // As with onChangedHex just above, a null sender fills the field from params without reading the
  // check box or touching textMode.
  onCmdAtOffset(nullptr, 0, nullptr);
}

void qv_search_dlg::create() {
  FXZDialog::create();
  text->setFocus();
  text->selectAll();
  // The field's focus took the default from OK, which it keeps.
  ok->setDefault(TRUE);
  showOk();
}

bool qv_search_dlg::acceptable() const {
  // An empty pattern or a refused text is never accepted.
  if (textRefused != refusal::none || params->patternLength == 0) return false;
  // A case-insensitive search in "utf-16" compares 16-bit units.
  const char* charset = qv_charsetName(params->encodingIndex);
  const char* utf16 = catalogText8(MSG_UTF16_CHARSET);
  // As a result, a one-byte pattern cannot be searched case-insensitively in that charset.
  if (params->patternLength < 2 && params->ignoreCase && charset && utf16 && std::strcmp(charset, utf16) == 0)
    return false;
  // The offset is checked only when a fixed offset is asked for.
  return !(params->atFixedOffset && offsetRefused != refusal::none);
}

void qv_search_dlg::markRefusal(FX::FXTextField* field, refusal why) {
  field->setTextColor(why == refusal::none ? fieldTextColour : refused_text_colour);
  // The catalog has words for a number that is none or out of range; a
  // text the code page cannot hold is shown in red alone.
  FXString reason;
  if (why == refusal::out_of_range) reason = catalogString(MSG_OUT_OF_RANGE);
  if (why == refusal::not_a_number) reason = catalogString(MSG_INVALID_FORMAT);
  // The reason is empty for every other refusal, which clears the tip.
  field->setTipText(toFox(reason));
}

long qv_search_dlg::onChangedText(FX::FXObject* sender, FX::FXSelector, void*) {
  std::string bytes;
  // The pattern is replaced only when the text converts; a refused text leaves the last good bytes
  // in params and in the hex field.
  textRefused = qv_patternFromText(*params, fromFox(text->getText()), search_params::max_pattern_length, &bytes);
  if (textRefused == refusal::none) {
    uint8_t* pattern = params->setPatternBuffer(uint32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(pattern, bytes.data(), bytes.size());
    hex->bytesReplaced();
  }
  markRefusal(text, textRefused);
  // A null sender is a call from code, such as an encoding change, and must not flip textMode.
  if (sender) params->textMode = true;
  showOk();
  return 1;
}

long qv_search_dlg::onVerifyText(FX::FXObject*, FX::FXSelector, void* ptr) {
  // Without a tentative text, the change is let through.
  if (!ptr) return 0;
  const FXString tentative = fromFox(static_cast<const FX::FXchar*>(ptr));
  // Non-zero refuses the change. A character the code page lacks is let in,
  // to be shown refused.
  const bool tooLong =
      qv_patternFromText(*params, tentative, search_params::max_pattern_length, nullptr) == refusal::too_long;
  return tooLong ? 1 : 0;
}

long qv_search_dlg::onChangedHex(FX::FXObject* sender, FX::FXSelector, void*) {
  // Dropped because the bytes it was built from have changed.
  params->dropSkipTable();
  text->setText(toFox(qv_patternText(*params)));
  // The text is now the bytes' own.
  textRefused = refusal::none;
  markRefusal(text, textRefused);
  if (sender) params->textMode = false;
  showOk();
  return 1;
}

long qv_search_dlg::onCmdEncoding(FX::FXObject*, FX::FXSelector, void* ptr) {
  const int index = ptr ? qv_findEncodingByName(fromFox(static_cast<const FX::FXchar*>(ptr))) : -1;
  // An encoding name that is not found changes nothing.
  if (index < 0) return 1;
  params->encodingIndex = index;
  params->dropSkipTable();
  // The side the user last typed in stays as it is.
  if (params->textMode)
    onChangedText(nullptr, 0, nullptr);
  else
    onChangedHex(nullptr, 0, nullptr);
  showOk();
  return 1;
}

long qv_search_dlg::onCmdCaseSensitive(FX::FXObject*, FX::FXSelector, void*) {
  params->ignoreCase = !caseSensitive->getCheck();
  showOk();
  return 1;
}

long qv_search_dlg::onCmdAtOffset(FX::FXObject* sender, FX::FXSelector, void*) {
  // Only a user click reads the check box; from the constructor, the flag in params is taken as it
  // is.
  if (sender) params->atFixedOffset = atOffset->getCheck() != FALSE;
  if (params->atFixedOffset) {
    offset->enable();
    // The field starts from the stored offset whenever it is enabled. Disabling empties it, and
    // takeOffset then refuses nothing.
    offset->setText(toFox(qv_decimalText(params->sectorOffset)));
  } else {
    offset->disable();
    offset->setText("");
  }
  takeOffset();
  showOk();
  return 1;
}

void qv_search_dlg::takeOffset() {
  offsetRefused = refusal::none;
  if (params->atFixedOffset) {
    uint64_t typed = 0;
    // Example: with a 512-byte sector, 511 is taken, 512 is out of range, and text that is not a
    // number is refused. A refused entry leaves the last good sectorOffset in params.
    if (!qv_acceptNumber(fromFox(offset->getText()), 0, &typed)) {
      offsetRefused = refusal::not_a_number;
    } else if (typed >= sectorSize) {
      // Never its low 32 bits either: 4294967296 is not offset 0.
      offsetRefused = refusal::out_of_range;
    } else {
      params->sectorOffset = uint32_t(typed);
    }
  }
  markRefusal(offset, offsetRefused);
}

long qv_search_dlg::onChangedOffset(FX::FXObject*, FX::FXSelector, void*) {
  takeOffset();
  showOk();
  return 1;
}

// OK follows every change at once, and the update passes (a file may come
// or go meanwhile).
void qv_search_dlg::showOk() {
  if (!ok) return;
  if (acceptable())
    ok->enable();
  else
    ok->disable();
}

// The sender, OK, is told to enable or disable itself through the ID_ENABLE and ID_DISABLE
// commands.
long qv_search_dlg::onUpdOk(FX::FXObject* sender, FX::FXSelector, void*) {
  if (sender)
    sender->handle(this, FXSEL(FX::SEL_COMMAND, acceptable() ? FX::FXWindow::ID_ENABLE : FX::FXWindow::ID_DISABLE),
                   nullptr);
  return 1;
}

long qv_search_dlg::onCmdEnter(FX::FXObject*, FX::FXSelector, void*) {
  // Enter in the text or offset field accepts only when the pattern is acceptable; otherwise it
  // does nothing.
  if (acceptable()) qv_acceptOnEnter(this, ok);
  return 1;
}

long qv_search_dlg::onCmdHelp(FX::FXObject*, FX::FXSelector, void*) {
  qv_showHelp(this, HELP_KIND_SEARCH);
  return 1;
}
