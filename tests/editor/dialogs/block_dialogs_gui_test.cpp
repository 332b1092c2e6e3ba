// The file-block, fill and search dialogs on the test server: the sizes
// and numbers the block-file dialog offers OK for (the size following the
// file in read mode, Browse cancelled or answered), the fill values, and the
// search pattern kept as text and bytes in step through a change of code
// page (also one that shrinks the bytes under the hex field's cursor), with
// OK refused for the impossible searches, for a text the code page cannot
// hold and for an offset that is no number or passes the sector.
#include "editor/core/file_block_params.h"
#include "editor/core/qv_encodings.h"
#include "editor/core/search_params.h"
#include "editor/dialogs/fx_file_dlg.h"
#include "editor/dialogs/qv_fill_dlg.h"
#include "editor/dialogs/qv_hex_field.h"
#include "editor/dialogs/qv_search_dlg.h"
#include "editor/support/modal_user.h"
#include "editor/support/screenshot.h"
#include "editor/support/shown_dialog.h"
#include "editor/support/typed_keys.h"
#include "editor/views/editor_font.h"
#include "engine/support/tool_run.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXCheckButton.h"
#include "platform/look/FXComboBox.h"
#include "platform/support/gui_harness.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

using testgui::Screen;

namespace {

std::string textOf(FX::FXTextField* field) { return field->getText().text(); }

std::string u8(const FXString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string hexOf(const search_params& p) {
  std::string out;
  char digits[4];
  for (uint32_t i = 0; i < p.patternLength; ++i) {
    std::snprintf(digits, sizeof digits, i ? " %02X" : "%02X", p.pattern[i]);
    out += digits;
  }
  return out;
}

// OK as its update leaves it.
bool okOffered(FX::FXWindow* ok) {
  ok->handle(ok->getApp(), FXSEL(FX::SEL_UPDATE, 0), nullptr);
  return ok->isEnabled();
}

// Refreshes the size field as an update pass does.
void refresh(FX::FXWindow* field) { field->handle(field->getApp(), FXSEL(FX::SEL_UPDATE, 0), nullptr); }

// The editor's encodings and font for a search dialog.
struct search_setting {
  explicit search_setting(FX::FXApp* app) : font(qv_acquireEditorFont(app)) {
    qv_startEncodings();
    qv_createEditorFont(app);
  }
  ~search_setting() {
    qv_releaseEditorFont();
    qv_stopEncodings();
  }
  const qv_editor_font& font;
};

// The code page of the charset chosen in the dialog's encoding list, as a
// user's choice there tells the dialog.
void chooseEncoding(qv_search_dlg* dialog, const char* charset) {
  const FX::FXString name = toFox(FXString(qv_encodingName(qv_findCharsetByName(charset))));
  dialog->encodingCombo()->setText(name);
  dialog->handle(dialog->encodingCombo(), FXSEL(FX::SEL_COMMAND, qv_search_dlg::ID_ENCODING),
                 const_cast<FX::FXchar*>(name.text()));
}

// A search dialog over the settings in the code page of that charset, for
// sectors of 512 bytes.
qv_search_dlg* searchDialog(const search_setting& setting, search_params& params, const char* charset) {
  params.encodingIndex = qv_findCharsetByName(charset);
  EXPECT_GE(params.encodingIndex, 0) << charset;
  return new qv_search_dlg(nullptr, setting.font.font, setting.font.cellWidth, &params, 512);
}

}  // namespace

// A block of 1,536 bytes is proposed as the size; an offset beyond 32 bits,
// an empty name or a size of 0 take OK away.
TEST(FileBlockDialog, WriteModeProposesTheBlockAndChecksTheNumbers) {
  GUI_APP(app, Screen::Depth24);
  file_block_params params;
  params.fileName = FXString(u"/tmp/block.bin");
  shown<fx_file_dlg> dialog(new fx_file_dlg(nullptr, &params, 1536));
  EXPECT_EQ(std::string(dialog->getTitle().text()), "Write to file");
  EXPECT_EQ(textOf(dialog->sizeField()), "1536");
  EXPECT_EQ(textOf(dialog->fileNameField()), "/tmp/block.bin");
  EXPECT_EQ(dialog->fileNameField()->getParent()->getFocus(), dialog->fileNameField());
  EXPECT_TRUE(dialog->okButton()->isDefault());
  EXPECT_TRUE(okOffered(dialog->okButton()));
  screenshot(app, "file-dialog-write-24");

  struct typed {
    const char* offset;
    const char* size;
    bool offered;
  };
  const typed cases[] = {
      {"4294967296", "1536", false}, {"4294967295", "1536", true}, {"10", "0", false},
      {"0x10", "200h", true},        {"ten", "1536", false},       {"10", "4294967296", false},
  };
  for (const typed& c : cases) {
    SCOPED_TRACE(std::string(c.offset) + " " + c.size);
    typeInto(dialog->offsetField(), c.offset);
    typeInto(dialog->sizeField(), c.size);
    EXPECT_EQ(okOffered(dialog->okButton()), c.offered);
  }
  typeInto(dialog->offsetField(), "10");
  typeInto(dialog->sizeField(), "1000");
  EXPECT_EQ(params.fileOffset, 10u);
  EXPECT_EQ(params.size, 1000u);
  typeInto(dialog->fileNameField(), "x");
  pressIn(dialog->fileNameField(), FX::KEY_BackSpace);
  EXPECT_TRUE(params.fileName.isEmpty());
  EXPECT_FALSE(okOffered(dialog->okButton())) << "no name";
}

// The size is the chosen file's length, whatever is typed; a name of no
// file gives 0 and no OK.
TEST(FileBlockDialog, ReadModeSizeFollowsTheFile) {
  GUI_APP(app, Screen::Depth8);
  tool_temp_dir dir;
  const std::string path = dir.file("block.bin");
  std::ofstream(path, std::ios::binary) << std::string(3000, 'x');
  file_block_params params;
  params.size = 77;
  shown<fx_file_dlg> dialog(new fx_file_dlg(nullptr, &params));
  EXPECT_EQ(std::string(dialog->getTitle().text()), "Read from file");
  EXPECT_EQ(textOf(dialog->sizeField()), "0") << "no file yet";
  EXPECT_FALSE(okOffered(dialog->okButton()));

  typeInto(dialog->fileNameField(), path.c_str());
  refresh(dialog->sizeField());
  EXPECT_EQ(textOf(dialog->sizeField()), "3000");
  EXPECT_TRUE(okOffered(dialog->okButton()));
  screenshot(app, "file-dialog-read-8");
  typeInto(dialog->sizeField(), "12");
  refresh(dialog->sizeField());
  EXPECT_EQ(textOf(dialog->sizeField()), "3000");
  EXPECT_EQ(params.size, 3000u);

  typeInto(dialog->fileNameField(), (path + ".missing").c_str());
  refresh(dialog->sizeField());
  EXPECT_EQ(textOf(dialog->sizeField()), "0");
  EXPECT_FALSE(okOffered(dialog->okButton()));
}

// A file of 20 GiB (sparse, made by truncate) shows its whole length, and
// the field is wide enough for every digit of any 64-bit length: a field
// that cut the first digits off would show another size.
TEST(FileBlockDialog, ReadModeShowsEveryDigitOfALongFile) {
  GUI_APP(app, Screen::Depth24);
  tool_temp_dir dir;
  const std::string path = dir.file("huge.bin");
  ASSERT_EQ(run_tool({"truncate", "-s", "20G", path}).exit_code, 0);
  file_block_params params;
  shown<fx_file_dlg> dialog(new fx_file_dlg(nullptr, &params));
  typeInto(dialog->fileNameField(), path.c_str());
  refresh(dialog->sizeField());
  EXPECT_EQ(textOf(dialog->sizeField()), "21474836480");
  EXPECT_EQ(params.size, 21474836480u);
  FX::FXTextField* field = dialog->sizeField();
  const FXint room = field->getWidth() - field->getPadLeft() - field->getPadRight() - 2 * field->getBorderWidth();
  EXPECT_GE(room, field->getFont()->getTextWidth("18446744073709551615"));
}

// Browse opens the toolkit's file dialog at the typed name: cancelled, the
// name stays; answered, the chosen path comes in.
TEST(FileBlockDialog, BrowseCancelledKeepsTheTypedName) {
  GUI_APP(app, Screen::Depth24);
  tool_temp_dir dir;
  const std::string chosen = dir.file("chosen.bin");
  file_block_params params;
  shown<fx_file_dlg> dialog(new fx_file_dlg(nullptr, &params, 512));
  typeInto(dialog->fileNameField(), dir.file("typed.bin").c_str());

  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    std::string offered;
    modal_user user(
        app, [](FX::FXWindow* w) { return dynamic_cast<FX::FXFileDialog*>(w) != nullptr; },
        [&](FX::FXWindow* w) {
          auto* files = static_cast<FX::FXFileDialog*>(w);
          offered = files->getFilename().text();
          if (accept) files->setFilename(chosen.c_str());
          files->handle(files, FXSEL(FX::SEL_COMMAND, accept ? FX::FXDialogBox::ID_ACCEPT : FX::FXDialogBox::ID_CANCEL),
                        nullptr);
        });
    dialog->handle(dialog->browseButton(), FXSEL(FX::SEL_COMMAND, fx_file_dlg::ID_BROWSE), nullptr);
    EXPECT_EQ(user.seen, 1);
    EXPECT_EQ(offered, dir.file("typed.bin"));
    const std::string expected = accept ? chosen : dir.file("typed.bin");
    EXPECT_EQ(textOf(dialog->fileNameField()), expected);
    EXPECT_EQ(toFox(params.fileName).text(), expected);
    if (accept) break;
  }
}

// The fill dialog on a screen of 24 and of 8 bits.
class FillDialog : public testgui::OnEachScreen {};

TEST_P(FillDialog, AcceptsTheValuesOfAByte) {
  GUI_APP(app, GetParam());
  shown<qv_fill_dlg> dialog(new qv_fill_dlg(nullptr));
  EXPECT_EQ(std::string(dialog->getTitle().text()), "Fill");
  EXPECT_EQ(textOf(dialog->valueField()), "0");
  EXPECT_EQ(dialog->valueField()->getParent()->getFocus(), dialog->valueField());
  EXPECT_TRUE(dialog->okButton()->isEnabled());
  EXPECT_TRUE(dialog->okButton()->isDefault());
  screenshot(app, std::string("fill-dialog-") + testgui::depthBits(GetParam()));

  struct value {
    const char* typed;
    bool valid;
    uint8_t byte;
  };
  const value cases[] = {
      {"255", true, 255}, {"FFh", true, 255}, {"0xFF", true, 255}, {"  7 ", true, 7},
      {"256", false, 0},  {"100h", false, 0}, {"", false, 0},      {"x", false, 0},
  };
  for (const value& c : cases) {
    SCOPED_TRACE(c.typed);
    typeInto(dialog->valueField(), c.typed);
    uint8_t byte = 0;
    EXPECT_EQ(dialog->value(&byte), c.valid);
    EXPECT_EQ(bool(dialog->okButton()->isEnabled()), c.valid);
    if (c.valid) {
      EXPECT_EQ(byte, c.byte);
    }
  }
  // Return in the field is OK's, only for a value.
  typeInto(dialog->valueField(), "256");
  pressIn(dialog->valueField(), FX::KEY_Return);
  EXPECT_TRUE(dialog->shown());
  typeInto(dialog->valueField(), "0xAB");
  pressIn(dialog->valueField(), FX::KEY_Return);
  EXPECT_FALSE(dialog->shown()) << "accepted";
}

GUI_ON_EACH_SCREEN(FillDialog);

// Text typed in a code page shows as its bytes; a new code page converts
// the side last typed in; bytes typed show as text.
TEST(SearchDialog, KeepsTextAndBytesInStep) {
  GUI_APP(app, Screen::Depth24);
  search_setting setting(app);
  search_params params;
  shown<qv_search_dlg> dialog(searchDialog(setting, params, "cp437"));
  EXPECT_EQ(std::string(dialog->getTitle().text()), "Search");
  EXPECT_EQ(std::string(dialog->encodingCombo()->getText().text()), "US (DOS)");
  EXPECT_FALSE(dialog->caseCheck()->getCheck()) << "ignore case at first";
  EXPECT_FALSE(dialog->offsetField()->isEnabled());
  EXPECT_EQ(dialog->textField()->getWidth(), dialog->hexField()->getParent()->getWidth());

  typeInto(dialog->textField(), "abc\xC3\xA9");  // abcé
  EXPECT_EQ(hexOf(params), "61 62 63 82");
  EXPECT_TRUE(params.textMode);
  screenshot(app, "search-dialog-24");

  chooseEncoding(dialog.dialog, "utf-16");
  EXPECT_EQ(hexOf(params), "61 00 62 00 63 00 E9 00") << "the text again, in the new code page";

  // Bytes typed in the hex field: the text follows, and the bytes stay
  // through the next change of code page.
  dialog->hexField()->setFocus();
  pressIn(dialog->hexField(), FX::KEY_End);
  for (int i = 0; i < 16; ++i) pressIn(dialog->hexField(), FX::KEY_BackSpace);
  typeKeys(dialog->hexField(), "4142");
  EXPECT_EQ(hexOf(params), "41 42");
  EXPECT_FALSE(params.textMode);
  EXPECT_EQ(u8(fromFox(dialog->textField()->getText())), u8(FXString(u"\u4241")));
  chooseEncoding(dialog.dialog, "iso-8859-1");
  EXPECT_EQ(hexOf(params), "41 42");
  EXPECT_EQ(textOf(dialog->textField()), "AB");
}

// More text than 48 bytes of the code page is refused as it is typed.
TEST(SearchDialog, RefusesTextBeyondTheLimit) {
  GUI_APP(app, Screen::Depth8);
  search_setting setting(app);
  search_params params;
  shown<qv_search_dlg> dialog(searchDialog(setting, params, "utf-16"));
  typeInto(dialog->textField(), std::string(30, 'z').c_str());
  EXPECT_EQ(textOf(dialog->textField()), std::string(24, 'z'));
  EXPECT_EQ(params.patternLength, 48u);
  screenshot(app, "search-dialog-8");
}

// The pattern typed as text in "utf-16" (16 bytes) with the hex field's
// cursor at its append position: the code page changed to UTF-8 makes the
// pattern 8 bytes long under that cursor. The next hex digits are appended
// to the 8 bytes (nothing past them is read or written: under
// AddressSanitizer that would end the test).
TEST(SearchDialog, APatternShrunkByTheCodePageUnderTheHexCursor) {
  GUI_APP(app, Screen::Depth24);
  search_setting setting(app);
  search_params params;
  shown<qv_search_dlg> dialog(searchDialog(setting, params, "utf-16"));
  typeInto(dialog->textField(), "abcdefgh");
  ASSERT_EQ(params.patternLength, 16u);
  dialog->hexField()->setFocus();
  pressIn(dialog->hexField(), FX::KEY_End);
  ASSERT_EQ(dialog->hexField()->model().cursor(), 16u);

  chooseEncoding(dialog.dialog, "utf-8");
  ASSERT_EQ(hexOf(params), "61 62 63 64 65 66 67 68");
  EXPECT_EQ(dialog->hexField()->model().cursor(), 8u) << "the cursor stays inside the bytes";
  EXPECT_FALSE(dialog->hexField()->model().onLowNibble());
  testgui::pump(app);
  typeKeys(dialog->hexField(), "41");
  EXPECT_EQ(hexOf(params), "61 62 63 64 65 66 67 68 41");
  EXPECT_EQ(textOf(dialog->textField()), "abcdefghA");
}

// The search dialog's refused texts and offsets, on a screen of 24 and of 8
// bits.
class SearchDialogRefusal : public testgui::OnEachScreen {};

// A character the code page has no byte for ("\u20AC" in code page 437) is
// not searched as a substitute byte: the text is refused, shown in red, OK
// is not offered and the bytes stay those of the last text the code page
// could hold. Without that character, or in a code page that holds it,
// the text is taken again; a change back to code page 437 refuses it.
TEST_P(SearchDialogRefusal, OfATextTheCodePageCannotHold) {
  GUI_APP(app, GetParam());
  search_setting setting(app);
  search_params params;
  shown<qv_search_dlg> dialog(searchDialog(setting, params, "cp437"));
  FX::FXTextField* text = dialog->textField();
  const FX::FXColor normal = text->getTextColor();
  typeInto(text,
           "a\xE2\x82\xAC"
           "b");  // a, the euro sign, b
  EXPECT_EQ(textOf(text),
            "a\xE2\x82\xAC"
            "b")
      << "the text stays as typed";
  EXPECT_EQ(dialog->textRefusal(), qv_search_dlg::refusal::not_in_code_page);
  EXPECT_FALSE(okOffered(dialog->okButton()));
  EXPECT_EQ(hexOf(params), "61") << "the bytes of \"a\", never 61 7F 62";
  EXPECT_NE(text->getTextColor(), normal);
  text->killFocus();
  testgui::pump(app);
  screenshot(app, std::string("search-dialog-refused-text-") + testgui::depthBits(GetParam()));

  typeInto(text, "ab");
  EXPECT_EQ(dialog->textRefusal(), qv_search_dlg::refusal::none);
  EXPECT_EQ(hexOf(params), "61 62");
  EXPECT_TRUE(okOffered(dialog->okButton()));
  EXPECT_EQ(text->getTextColor(), normal);

  typeInto(text,
           "a\xE2\x82\xAC"
           "b");
  chooseEncoding(dialog.dialog, "windows-1252");
  EXPECT_EQ(hexOf(params), "61 80 62");
  EXPECT_TRUE(okOffered(dialog->okButton()));
  chooseEncoding(dialog.dialog, "cp437");
  EXPECT_EQ(dialog->textRefusal(), qv_search_dlg::refusal::not_in_code_page);
  EXPECT_FALSE(okOffered(dialog->okButton()));

  // Text that needs more bytes than the pattern holds in the new code page
  // is refused too, until it is shortened to fit.
  typeInto(text, std::string(25, 'z').c_str());
  chooseEncoding(dialog.dialog, "utf-16");
  EXPECT_EQ(dialog->textRefusal(), qv_search_dlg::refusal::too_long);
  EXPECT_FALSE(okOffered(dialog->okButton()));
  EXPECT_EQ(params.patternLength, 25u) << "the bytes of the last text held";
  pressIn(text, FX::KEY_End);
  pressIn(text, FX::KEY_BackSpace);
  EXPECT_EQ(textOf(text), std::string(24, 'z'));
  EXPECT_EQ(dialog->textRefusal(), qv_search_dlg::refusal::none);
  EXPECT_EQ(params.patternLength, 48u);
  EXPECT_TRUE(okOffered(dialog->okButton()));
}

// An offset beyond 32 bits is not its low 32 bits (4294967296 is not 0),
// and a text that is no number does not keep the last offset: both refuse
// OK, and the field says why in its tip; the offset keeps its last good
// value. Each text comes whole, as a paste brings it.
TEST_P(SearchDialogRefusal, OfOffsetsBeyond32BitsAndOfTextsThatAreNoNumber) {
  GUI_APP(app, GetParam());
  search_setting setting(app);
  search_params params;
  params.atFixedOffset = true;
  params.sectorOffset = 7;
  std::memcpy(params.setPatternBuffer(3), "abc", 3);
  shown<qv_search_dlg> dialog(searchDialog(setting, params, "cp437"));
  FX::FXTextField* offset = dialog->offsetField();
  ASSERT_TRUE(okOffered(dialog->okButton()));
  const FX::FXColor normal = offset->getTextColor();
  using refusal = qv_search_dlg::refusal;
  struct Case {
    const char* typed;
    refusal why;
    uint32_t kept;
    const char* tip;
  };
  const Case cases[] = {
      {"4294967296", refusal::out_of_range, 7, "Out of range."},
      {"100000000h", refusal::out_of_range, 7, "Out of range."},
      {"seven", refusal::not_a_number, 7, "Invalid format"},
      {"", refusal::not_a_number, 7, "Invalid format"},
      {"512", refusal::out_of_range, 7, "Out of range."},
      {"511", refusal::none, 511, ""},
      {"0x10", refusal::none, 16, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    offset->setText(c.typed);
    dialog->handle(offset, FXSEL(FX::SEL_CHANGED, qv_search_dlg::ID_OFFSET), const_cast<char*>(c.typed));
    EXPECT_EQ(dialog->offsetRefusal(), c.why);
    EXPECT_EQ(okOffered(dialog->okButton()), c.why == refusal::none);
    EXPECT_EQ(params.sectorOffset, c.kept);
    EXPECT_EQ(std::string(offset->getTipText().text()), c.tip);
    EXPECT_EQ(offset->getTextColor() == normal, c.why == refusal::none);
  }
  typeInto(offset, "4294967296");
  testgui::pump(app);
  screenshot(app, std::string("search-dialog-refused-offset-") + testgui::depthBits(GetParam()));
  // Without the fixed offset nothing is refused.
  dialog->offsetCheck()->setCheck(FALSE);
  dialog->handle(dialog->offsetCheck(), FXSEL(FX::SEL_COMMAND, qv_search_dlg::ID_AT_OFFSET), nullptr);
  EXPECT_EQ(dialog->offsetRefusal(), refusal::none);
  EXPECT_TRUE(okOffered(dialog->okButton()));
}

GUI_ON_EACH_SCREEN(SearchDialogRefusal);

// OK is refused for an empty pattern, a one-byte case-insensitive search
// in "utf-16" and a fixed offset beyond the sector.
TEST(SearchDialog, RefusesImpossibleSearches) {
  GUI_APP(app, Screen::Depth24);
  search_setting setting(app);
  search_params params;
  shown<qv_search_dlg> dialog(searchDialog(setting, params, "utf-16"));
  FX::FXWindow* ok = dialog->okButton();
  EXPECT_FALSE(okOffered(ok)) << "empty";
  dialog->hexField()->setFocus();
  typeKeys(dialog->hexField(), "41");
  EXPECT_EQ(params.patternLength, 1u);
  EXPECT_FALSE(okOffered(ok)) << "one byte, ignoring case, 16-bit units";
  dialog->caseCheck()->setCheck(TRUE);
  dialog->handle(dialog->caseCheck(), FXSEL(FX::SEL_COMMAND, qv_search_dlg::ID_CASE_SENSITIVE), nullptr);
  EXPECT_FALSE(params.ignoreCase);
  EXPECT_TRUE(okOffered(ok));

  dialog->offsetCheck()->setCheck(TRUE);
  dialog->handle(dialog->offsetCheck(), FXSEL(FX::SEL_COMMAND, qv_search_dlg::ID_AT_OFFSET), nullptr);
  EXPECT_TRUE(params.atFixedOffset);
  EXPECT_TRUE(dialog->offsetField()->isEnabled());
  EXPECT_EQ(textOf(dialog->offsetField()), "0");
  typeInto(dialog->offsetField(), "512");
  EXPECT_FALSE(okOffered(ok)) << "past the sector";
  typeInto(dialog->offsetField(), "511");
  EXPECT_EQ(params.sectorOffset, 511u);
  EXPECT_TRUE(okOffered(ok));
  dialog->offsetCheck()->setCheck(FALSE);
  dialog->handle(dialog->offsetCheck(), FXSEL(FX::SEL_COMMAND, qv_search_dlg::ID_AT_OFFSET), nullptr);
  EXPECT_FALSE(dialog->offsetField()->isEnabled());
  EXPECT_EQ(textOf(dialog->offsetField()), "");
}
