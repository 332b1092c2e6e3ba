// The hex byte field on the test server: its size by the editor's font,
// keys typed into it reaching the dialog's bytes and telling the dialog of
// each change, keys it leaves alone, clicks, and what it draws at both
// depths (the digits, and the cursor's digit in exchanged colours only
// while it has the focus).
#include "editor/dialogs/qv_hex_field.h"
#include "editor/support/modal_user.h"
#include "editor/views/editor_font.h"
#include "platform/support/gui_harness.h"

#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

using testgui::Screen;

namespace {

// The dialog that holds the field: it counts the changes the field tells.
class field_dialog : public FXZDialog {
  FXDECLARE(field_dialog)
 public:
  enum { ID_FIELD = FX::FXDialogBox::ID_LAST, ID_LAST };
  field_dialog() = default;
  explicit field_dialog(FX::FXApp* app) : FXZDialog(app, "field", FX::DECOR_NONE, 0, 0, 0, 0, 8, 8, 8, 8, 0, 0) {}
  long onChanged(FX::FXObject* sender, FX::FXSelector, void* ptr) {
    ++changes;
    EXPECT_EQ(ptr, nullptr);
    from = sender;
    return 1;
  }
  int changes = 0;
  FX::FXObject* from = nullptr;
};

FXDEFMAP(field_dialog) field_dialogMap[] = {
    FXMAPFUNC(FX::SEL_CHANGED, field_dialog::ID_FIELD, field_dialog::onChanged),
};
FXIMPLEMENT(field_dialog, FXZDialog, field_dialogMap, ARRAYNUMBER(field_dialogMap))

struct field_window {
  explicit field_window(FXZApp* app, uint32_t rows = 3) : font(qv_acquireEditorFont(app)) {
    dialog = new field_dialog(app);
    field = new qv_hex_field(dialog, field_dialog::ID_FIELD, &bytes, &count, font.font, font.cellWidth, FXint(rows));
    dialog->create();
    qv_createEditorFont(app);
    dialog->show(FX::PLACEMENT_SCREEN);
    testgui::pump(app);
  }
  ~field_window() {
    delete dialog;
    qv_releaseEditorFont();
  }
  std::vector<uint8_t> now() const { return std::vector<uint8_t>(bytes.get(), bytes.get() + count); }
  // A key press (and its release) with this symbol and text.
  long key(FXuint code, const char* text = "", FXuint state = 0) {
    FX::FXEvent e{};
    e.type = FX::SEL_KEYPRESS;
    e.code = code;
    e.state = state;
    e.text = text;
    const long handled = field->handle(field, FXSEL(FX::SEL_KEYPRESS, 0), &e);
    e.type = FX::SEL_KEYRELEASE;
    field->handle(field, FXSEL(FX::SEL_KEYRELEASE, 0), &e);
    return handled;
  }
  void typeText(const char* text) {
    for (const char* p = text; *p; ++p) key(FXuint(FXuchar(*p)), std::string(1, *p).c_str());
  }

  const qv_editor_font& font;
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t count = 0;
  field_dialog* dialog;
  qv_hex_field* field;
};

}  // namespace

TEST(HexField, KeysEditTheDialogsBytesAndTellIt) {
  GUI_APP(app, Screen::Depth24);
  field_window w(app);
  const qv_editor_font* font = qv_editorFont();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(w.field->getWidth(), 47 * font->cellWidth);
  EXPECT_EQ(w.field->getHeight(), 3 * font->rowHeight);

  w.typeText("ab");
  w.key(FX::KEY_KP_1, "1");  // the keypad's digits count too
  w.typeText("F");
  EXPECT_EQ(w.now(), (std::vector<uint8_t>{0xAB, 0x1F}));
  EXPECT_EQ(w.dialog->changes, 4);
  EXPECT_EQ(w.dialog->from, w.field);
  // Moves change nothing the dialog hears of; BackSpace and Delete do.
  w.key(FX::KEY_Home);
  w.key(FX::KEY_Right);
  w.key(FX::KEY_Right);
  EXPECT_EQ(w.dialog->changes, 4);
  w.key(FX::KEY_Delete);
  EXPECT_EQ(w.now(), (std::vector<uint8_t>{0xAB}));
  w.key(FX::KEY_BackSpace);
  EXPECT_EQ(w.now(), (std::vector<uint8_t>{0xA0}));
  EXPECT_EQ(w.dialog->changes, 6);
  // Not the field's: other characters, and anything with Control or Alt.
  EXPECT_EQ(w.key('g', "g"), 0);
  EXPECT_EQ(w.key('1', "1", FX::CONTROLMASK), 0);
  EXPECT_EQ(w.key(FX::KEY_Return), 0);
  EXPECT_EQ(w.now(), (std::vector<uint8_t>{0xA0}));
  EXPECT_EQ(w.dialog->changes, 6);
}

TEST(HexField, AClickMovesTheCursorOntoABytesDigit) {
  GUI_APP(app, Screen::Depth24);
  field_window w(app);
  w.typeText("112233");
  const FXint W = w.field->cellWidth(), H = w.field->rowHeight();
  auto click = [&](FXint x, FXint y) {
    FX::FXEvent e{};
    e.type = FX::SEL_LEFTBUTTONPRESS;
    e.win_x = x;
    e.win_y = y;
    w.field->handle(w.field, FXSEL(FX::SEL_LEFTBUTTONPRESS, 0), &e);
  };
  click(3 * W + W + 1, 1);
  EXPECT_EQ(w.field->model().cursor(), 1u);
  EXPECT_TRUE(w.field->model().onLowNibble());
  click(12 * W + 1, H / 2);  // past the append position in the same row
  EXPECT_EQ(w.field->model().cursor(), 1u);
  click(9 * W + 1, 0);  // the append position's first digit
  EXPECT_EQ(w.field->model().cursor(), 3u);
  EXPECT_FALSE(w.field->model().onLowNibble());
}

class HexFieldLook : public testgui::OnEachScreen {};

// The digits in the foreground colour; with the focus the cursor's digit
// in exchanged colours, and a filled cell at the append position.
TEST_P(HexFieldLook, DrawsTheDigitsAndTheCursorWithTheFocus) {
  GUI_APP(app, GetParam());
  field_window w(app);
  w.typeText("88");
  const FXint W = w.field->cellWidth(), H = w.field->rowHeight();
  const FX::FXColor back = w.field->getBackColor();
  const FX::FXColor fore = app->getForeColor();
  auto cellHas = [&](FXint cell, FX::FXColor colour) {
    const std::vector<FX::FXColor> seen = testgui::pixels(w.field, cell * W, 0, W, H);
    EXPECT_FALSE(seen.empty());
    int count = 0;
    for (FX::FXColor c : seen) count += c == colour;
    return count;
  };
  // Without the focus: no cursor; the digits draw on the background.
  EXPECT_GT(cellHas(0, fore), 0);
  EXPECT_GT(cellHas(0, back), W * H / 2);
  EXPECT_EQ(cellHas(3, fore), 0) << "nothing drawn at the append position";
  if (!activateWindow(w.dialog)) GUI_SKIP_OR_FAIL("the server gave the dialog no focus");
  w.field->setFocus();
  testgui::pump(app);
  ASSERT_TRUE(w.field->hasFocus());
  EXPECT_EQ(cellHas(3, fore), W * H) << "the cursor at the append position";
  w.key(FX::KEY_Home);
  testgui::pump(app);
  EXPECT_GT(cellHas(0, fore), W * H / 2) << "the first digit in exchanged colours";
  EXPECT_GT(cellHas(0, back), 0);
  EXPECT_EQ(cellHas(3, fore), 0);
}

GUI_ON_EACH_SCREEN(HexFieldLook);
