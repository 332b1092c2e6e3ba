/*
 * Shows one bit of a sector byte as a check button linked to the form through field_link.
 * showValue reads the byte and tests the mask. A toggle marks the field edited and writes at once
 * through applyText. A failed write reads the stored byte back, so the button never shows a bit
 * the sector does not hold.
 */
#include "editor/views/fx_logic.h"

#include "editor/core/sector_buffer.h"
#include "editor/views/field_values.h"
#include "editor/views/fx_form_view.h"

#include <fx.h>

FXDEFMAP(fx_logic) fx_logicMap[] = {
    FXMAPFUNC(FX::SEL_COMMAND, fx_logic::ID_CHECK, fx_logic::onCmdCheck),
    FXMAPFUNC(FX::SEL_FOCUSIN, 0, fx_logic::onFocusIn),
};

FXIMPLEMENT(fx_logic, FXCheckButton, fx_logicMap, ARRAYNUMBER(fx_logicMap))

fx_logic::fx_logic() : field_link(nullptr, 0), mask(0) {}

fx_logic::fx_logic(fx_form_view* f, uint32_t o, uint8_t m, FX::FXComposite* parent, const FXString& label, FXuint opts)
    : FXCheckButton(parent, label, this, ID_CHECK, opts | FX::CHECKBUTTON_NORMAL | FX::LAYOUT_FIX_HEIGHT, 0, 0, 0,
                    FieldHeight),
      field_link(f, o),
      mask(m) {}

FX::FXColor fx_logic::normalBackground() { return getApp()->getBaseColor(); }

FX::FXColor fx_logic::normalTextColour() { return getApp()->getForeColor(); }

void fx_logic::showValue() {
  // An unreadable sector shows unchecked. For example, mask 0x10 on byte 0x30 gives checked.
  const bool set = readable() && (qv_readValue(buffer(), offset, 1) & mask) != 0;
  setCheck(set ? TRUE : FALSE);
  edited = false;
  refreshLinked();
}

void fx_logic::applyText() {
  if (!edited) return;
  const uint8_t byte = uint8_t(qv_readValue(buffer(), offset, 1));
  // Only this button's bit changes: byte 0x30 with mask 0x10 unchecked becomes 0x20.
  const uint8_t now = getCheck() == TRUE ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
  if (qv_writeValue(buffer(), editCursor(), offset, 1, now)) {
    written();
    update();
  } else {
    // Rereads the sector so the button and the edited flag match what is stored.
    showValue();
  }
}

long fx_logic::onCmdCheck(FX::FXObject*, FX::FXSelector, void*) {
  edited = true;
  applyText();
  return 1;
}

long fx_logic::onFocusIn(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // The base handler runs first, and only then is the form told which field holds the focus.
  const long handled = FXCheckButton::handle(sender, sel, ptr);
  form->fieldFocused(this);
  return handled;
}
