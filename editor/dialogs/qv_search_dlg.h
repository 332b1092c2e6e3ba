// The search dialog: the pattern as text in a code page or as bytes (the
// two kept in step: typing in one shows the other), the code page, case
// sensitivity and an optional fixed offset within every sector. It edits
// the dispatcher's search settings in place, so that it opens with the last
// search.
//
// The text is refused as typed where its bytes would pass the pattern's
// limit; OK is not offered for an empty pattern, for a fixed offset beyond
// the sector, or for a one-byte pattern searched case-insensitively in the
// "utf-16" code page (which compares 16-bit units).
//
// A text the code page cannot hold (a character it has no byte for, or,
// after a change of code page, more bytes than the limit) and an offset
// that is no number or passes the sector are refused: the pattern and the
// offset keep their last good values, OK is not offered, and the field
// shows its text in red, with the reason as its tip where the catalog has
// one.
#pragma once

#include "platform/FXString.h"
#include "platform/look/FXZWindow.h"

#include <cstdint>
#include <string>

class FXButton;
class FXCheckButton;
class FXComboBox;
class qv_hex_field;
struct search_params;

class qv_search_dlg : public FXZDialog {
  FXDECLARE(qv_search_dlg)
 public:
  enum {
    ID_TEXT = FX::FXDialogBox::ID_LAST,
    ID_HEX,
    ID_ENCODING,
    ID_CASE_SENSITIVE,
    ID_AT_OFFSET,
    ID_OFFSET,
    ID_HELP,
    ID_LAST
  };

  // font: the editor's fixed font, cellWidth its cell width (the hex
  // field's bytes); sectorSize bounds the fixed offset.
  qv_search_dlg(FX::FXWindow* owner, FX::FXFont* font, FXint cellWidth, search_params* params, uint32_t sectorSize);

  // The text is selected and takes the focus.
  void create() override;

  // OK may be pressed (what its update decides).
  bool acceptable() const;

  // Why the text or the offset is not taken.
  enum class refusal { none, too_long, not_in_code_page, not_a_number, out_of_range };
  refusal textRefusal() const { return textRefused; }
  refusal offsetRefusal() const { return offsetRefused; }

  FX::FXTextField* textField() const { return text; }
  qv_hex_field* hexField() const { return hex; }
  FXComboBox* encodingCombo() const { return encoding; }
  FXCheckButton* caseCheck() const { return caseSensitive; }
  FXCheckButton* offsetCheck() const { return atOffset; }
  FX::FXTextField* offsetField() const { return offset; }
  FXButton* okButton() const { return ok; }

  long onChangedText(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onVerifyText(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onChangedHex(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdEncoding(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdCaseSensitive(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdAtOffset(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onChangedOffset(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdOk(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdEnter(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdHelp(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;

 protected:
  qv_search_dlg() = default;

 private:
  void showOk();
  // The offset field's text as the offset, when it is one.
  void takeOffset();
  // A refused field's text in red and its reason as the tip.
  void markRefusal(FX::FXTextField* field, refusal why);
  search_params* params = nullptr;
  refusal textRefused = refusal::none;
  refusal offsetRefused = refusal::none;
  FX::FXColor fieldTextColour = 0;
  uint32_t sectorSize = 512;
  FX::FXTextField* text = nullptr;
  qv_hex_field* hex = nullptr;
  FXComboBox* encoding = nullptr;
  FXCheckButton* caseSensitive = nullptr;
  FXCheckButton* atOffset = nullptr;
  FX::FXTextField* offset = nullptr;
  FXButton* ok = nullptr;
};

// The bytes of text in the code page of the search settings' encoding, at
// most `limit` of them, into *bytes (may be null): fits, too_long when the
// text needs more, not_in_code_page when the code page has no byte for one
// of its characters (no substitute stands in for it) or there is no
// converter.
qv_search_dlg::refusal qv_patternFromText(const search_params& params, const FXString& text, uint32_t limit,
                                          std::string* bytes);
// The pattern's bytes read in that code page.
FXString qv_patternText(const search_params& params);
