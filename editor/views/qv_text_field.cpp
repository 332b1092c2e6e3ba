/*
 * Carries the behaviour of a form's text field. The field sends its own changes to itself (target
 * this, ID_TEXT), and onCmdText only marks it edited. Losing the focus calls applyText before the
 * toolkit's handling. Gaining the focus lets the toolkit handle it first and then tells the form
 * through fieldFocused. Key presses go to the shell's accelerator table first whenever it binds
 * the key.
 */
#include "editor/views/qv_text_field.h"

#include "editor/core/sector_view.h"
#include "editor/views/fx_form_view.h"
#include "platform/fxstring_convert.h"

#include <algorithm>

#include <fx.h>

FXDEFMAP(qv_text_field) qv_text_fieldMap[] = {
    FXMAPFUNC(FX::SEL_FOCUSIN, 0, qv_text_field::onFocusIn),
    FXMAPFUNC(FX::SEL_FOCUSOUT, 0, qv_text_field::onFocusOut),
    FXMAPFUNC(FX::SEL_CHANGED, qv_text_field::ID_TEXT, qv_text_field::onCmdText),
    FXMAPFUNC(FX::SEL_SELECTION_GAINED, 0, qv_text_field::onSelectionGained),
    FXMAPFUNC(FX::SEL_KEYPRESS, 0, qv_text_field::onKeyPress),
};

FXIMPLEMENT_ABSTRACT(qv_text_field, FXTextField, qv_text_fieldMap, ARRAYNUMBER(qv_text_fieldMap))

qv_text_field::qv_text_field(fx_form_view* f, uint32_t o, FX::FXComposite* parent, FXint columns, FXuint opts,
                             FXint height)
    : FXTextField(parent, columns, this, ID_TEXT, opts | FX::FRAME_SUNKEN, 0, 0, 0, height), field_link(f, o) {}

FXString qv_text_field::typedText() const { return fromFox(getText()); }

FXint qv_text_field::widestCharacter(const char* characters) {
  FX::FXFont* f = getFont();
  // A font not yet created (no id) cannot measure text, so 0 is returned.
  if (!f || !f->id()) return 0;
  FXint widest = 0;
  // Each character is measured on its own (length 1); for "1W" the result is the larger of the two
  // widths.
  for (const char* c = characters; *c; ++c) widest = std::max(widest, f->getTextWidth(c, 1));
  return widest;
}

FX::FXColor qv_text_field::normalBackground() { return getApp()->getBackColor(); }

FX::FXColor qv_text_field::normalTextColour() { return getApp()->getForeColor(); }

long qv_text_field::onFocusIn(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // The toolkit's focus handling runs first, so the form is told only once the field has the
  // focus.
  const long handled = FXTextField::handle(sender, sel, ptr);
  form->fieldFocused(this);
  return handled;
}

long qv_text_field::onFocusOut(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // The typed text is applied before the toolkit's own focus-out handling runs.
  applyText();
  return FXTextField::handle(sender, sel, ptr);
}

long qv_text_field::onCmdText(FX::FXObject*, FX::FXSelector, void*) {
  // Only marks the field; returning 1 ends the message here.
  edited = true;
  return 1;
}

// The window's keys come before the field's own: the toolkit's text field
// takes Ctrl-C and Ctrl-V itself, so that a block of fields could not be
// copied or pasted from the keyboard. The window's Copy and Paste copy or
// paste the field's text where that is what they do.
long qv_text_field::onKeyPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  FX::FXWindow* shell = getShell();
  FX::FXAccelTable* keys = shell ? shell->getAccelTable() : nullptr;
  // Only these four modifier bits take part in the lookup, so other state bits such as lock keys
  // or buttons do not stop a binding from matching.
  const FXuint modifiers = FX::SHIFTMASK | FX::CONTROLMASK | FX::ALTMASK | FX::METAMASK;
  // A disabled field skips the table. A bound key is taken only if the table also handles it;
  // otherwise it falls through to the text field's own handling.
  if (event && keys && isEnabled() && keys->hasAccel(MKUINT(event->code, event->state & modifiers)) &&
      keys->handle(this, sel, ptr))
    return 1;
  return FXTextField::handle(sender, sel, ptr);
}

long qv_text_field::onSelectionGained(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  qv_clearAllBlocks();
  return FXTextField::handle(sender, sel, ptr);
}
