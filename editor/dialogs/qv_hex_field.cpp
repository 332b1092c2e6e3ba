/*
 * Draws the model's bytes as rows of sixteen two-digit cells separated by blanks, and turns keys
 * and left clicks into model calls. Each handled key repaints the field. When the bytes changed,
 * SEL_CHANGED with the field's selector goes to its shell window, where the dialog reacts. Gaining
 * the focus refits the cursor, and the cursor is drawn only while the field has the focus. The
 * owner calls bytesReplaced after putting other bytes in place.
 */
#include "editor/dialogs/qv_hex_field.h"

#include "platform/look/FXDCWindow.h"

#include <cstdio>

#include <fxkeys.h>

FXDEFMAP(qv_hex_field) qv_hex_fieldMap[] = {
    FXMAPFUNC(FX::SEL_KEYPRESS, 0, qv_hex_field::onKeyPress),
    FXMAPFUNC(FX::SEL_KEYRELEASE, 0, qv_hex_field::onKeyRelease),
    FXMAPFUNC(FX::SEL_LEFTBUTTONPRESS, 0, qv_hex_field::onLeftBtnPress),
    FXMAPFUNC(FX::SEL_FOCUSIN, 0, qv_hex_field::onFocusChange),
    FXMAPFUNC(FX::SEL_FOCUSOUT, 0, qv_hex_field::onFocusChange),
};

FXIMPLEMENT(qv_hex_field, qv_hex_field_base, qv_hex_fieldMap, ARRAYNUMBER(qv_hex_fieldMap))

namespace {

// Cells of one row: sixteen bytes of two digits and a blank, but the last
// blank.
constexpr FXint row_cells = 3 * FXint(hex_field_model::bytes_per_row) - 1;

// The value of a hexadecimal digit, or -1.
int digitValue(FXuint c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  return -1;
}

// The key's digit: from its text (so that the keypad's digits count too),
// else from its symbol.
int keyDigit(const FX::FXEvent& event) {
  // Only the first byte of a one-character text is looked at; anything but a hex digit gives -1.
  if (event.text.length() == 1) return digitValue(FXuchar(event.text[0]));
  // Codes from 0x80 up are key symbols rather than characters, so only the text can make them
  // digits.
  return event.code < 0x80 ? digitValue(event.code) : -1;
}

}  // namespace

qv_hex_field::qv_hex_field() = default;

qv_hex_field::qv_hex_field(FX::FXComposite* parent, FX::FXSelector sel, std::unique_ptr<uint8_t[]>* bytes,
                           uint32_t* count, FX::FXFont* f, FXint cellWidth, FXint rowCount)
    : qv_hex_field_base(parent, FXuint(FX::HSCROLLER_NEVER) | FX::VSCROLLER_NEVER, 0, 0, 0, 0),
      model_(bytes, count, uint32_t(rowCount > 0 ? rowCount : 1)),
      font(f),
      cellW(cellWidth > 0 ? cellWidth : 1),
      rows(rowCount > 0 ? rowCount : 1) {
  // This selector is the one sent with SEL_CHANGED by changed.
  message = sel;
  enable();
}

FXint qv_hex_field::rowHeight() const { return font ? font->getFontHeight() : 1; }

FXint qv_hex_field::getDefaultWidth() { return row_cells * cellW; }
FXint qv_hex_field::getDefaultHeight() { return rows * rowHeight(); }
FXint qv_hex_field::getContentWidth() { return getDefaultWidth(); }
FXint qv_hex_field::getContentHeight() { return getDefaultHeight(); }

void qv_hex_field::bytesReplaced() {
  model_.fitCursor();
  update();
}

void qv_hex_field::changed() {
  // The notice goes to the shell, the dialog window, rather than to a target.
  if (FX::FXWindow* shell = getShell()) shell->handle(this, FXSEL(FX::SEL_CHANGED, message), nullptr);
}

bool qv_hex_field::runKey(const FX::FXEvent& event) {
  // Keys with Ctrl or Alt are left to the base class.
  if (event.state & (FX::CONTROLMASK | FX::ALTMASK)) return false;
  bool edited = false;
  switch (event.code) {
    case FX::KEY_BackSpace: edited = model_.backspace(); break;
    case FX::KEY_Delete:
    case FX::KEY_KP_Delete: edited = model_.deleteByte(); break;
    case FX::KEY_Home:
    case FX::KEY_KP_Home: model_.home(); break;
    case FX::KEY_End:
    case FX::KEY_KP_End: model_.end(); break;
    case FX::KEY_Left:
    case FX::KEY_KP_Left: model_.left(); break;
    case FX::KEY_Right:
    case FX::KEY_KP_Right: model_.right(); break;
    case FX::KEY_Up:
    case FX::KEY_KP_Up: model_.up(); break;
    case FX::KEY_Down:
    case FX::KEY_KP_Down: model_.down(); break;
    default: {
      const int digit = keyDigit(event);
      // A key that is no digit is not handled, so onKeyPress passes it on.
      if (digit < 0) return false;
      edited = model_.typeDigit(unsigned(digit));
      break;
    }
  }
  // Moves repaint too, since the cursor may have moved without an edit.
  update();
  if (edited) changed();
  return true;
}

long qv_hex_field::onKeyPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  flags &= ~FLAG_TIP;
  if (isEnabled() && ptr && runKey(*static_cast<const FX::FXEvent*>(ptr))) return 1;
  // Unhandled keys, such as Tab or Return, reach the base class.
  return qv_hex_field_base::handle(sender, sel, ptr);
}

long qv_hex_field::onKeyRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  // Releases of keys the press handled are swallowed, so the base class sees neither half.
  if (isEnabled() && event && !(event->state & (FX::CONTROLMASK | FX::ALTMASK))) {
    switch (event->code) {
      case FX::KEY_BackSpace:
      case FX::KEY_Delete:
      case FX::KEY_Home:
      case FX::KEY_End:
      case FX::KEY_Left:
      case FX::KEY_Right:
      case FX::KEY_Up:
      case FX::KEY_Down: return 1;
      default:
        if (keyDigit(*event) >= 0) return 1;
    }
  }
  return qv_hex_field_base::handle(sender, sel, ptr);
}

long qv_hex_field::onLeftBtnPress(FX::FXObject*, FX::FXSelector, void* ptr) {
  flags &= ~FLAG_TIP;
  // Disabled, the field answers 0 and does not take the focus.
  if (!isEnabled() || !ptr) return 0;
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  uint32_t index = 0;
  bool low = false;
  hex_field_model::positionAt(event->win_x, event->win_y, cellW, rowHeight(), &index, &low);
  // A click past the bytes leaves the cursor in place, but the field still takes the focus.
  model_.click(index, low);
  update();
  setFocus();
  return 1;
}

long qv_hex_field::onFocusChange(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  if (FXSELTYPE(sel) == FX::SEL_FOCUSIN) {
    model_.focusIn();
    update();
    return FX::FXWindow::onFocusIn(sender, sel, ptr);
  }
  // Repainting on focus out removes the cursor, which paint draws only with the focus.
  update();
  return FX::FXWindow::onFocusOut(sender, sel, ptr);
}

void qv_hex_field::paint(FXDCWindow* dc, const FX::FXRectangle& rect) {
  const FX::FXColor back = getBackColor();
  const FX::FXColor fore = getApp()->getForeColor();
  dc->setForeground(back);
  dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
  if (!font) return;
  dc->setFont(font);
  const FXint H = rowHeight();
  const FXint ascent = font->getFontAscent();
  const uint32_t n = model_.count();
  const uint8_t* bytes = model_.bytes();
  dc->setForeground(fore);
  char digits[3];
  for (uint32_t i = 0; i < n; ++i) {
    // Each byte takes 3 cells. Byte 18 is at column 2 of row 1: x = 6 × cellW and y = H.
    const FXint x = FXint(i % hex_field_model::bytes_per_row) * 3 * cellW;
    const FXint y = FXint(i / hex_field_model::bytes_per_row) * H;
    // Rows outside the damaged rectangle are skipped.
    if (y + H <= rect.y || y >= rect.y + rect.h) continue;
    // Three chars hold the two digits and the terminating null.
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    dc->drawText(x, y + ascent, digits, 2);
  }
  if (!hasFocus()) return;
  // The cursor's digit (a blank at the append position) with the colours
  // exchanged.
  const uint32_t at = model_.cursor();
  const bool low = model_.onLowNibble();
  // The low digit is one cell right of the high one.
  const FXint x = FXint(at % hex_field_model::bytes_per_row) * 3 * cellW + (low ? cellW : 0);
  const FXint y = FXint(at / hex_field_model::bytes_per_row) * H;
  dc->setForeground(fore);
  dc->fillRectangle(x, y, cellW, H);
  // At the append position only the filled block is drawn, with no digit.
  if (at < n) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[at]);
    dc->setForeground(back);
    // Only the digit under the cursor is redrawn, in the background colour.
    dc->drawText(x, y + ascent, digits + (low ? 1 : 0), 1);
  }
}
