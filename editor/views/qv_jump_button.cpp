/*
 * Makes the form's jump button: an "Enter" button whose target and message come from the form's
 * switcher for its jump number, so pressing it issues that jump. It sits among the form's fields,
 * but taking the focus only tells the form and scrolls, and its highlight state picks plain or
 * themed drawing.
 */
#include "editor/views/qv_jump_button.h"

#include "editor/core/sector_view.h"
#include "editor/views/fx_form_view.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <fx.h>

FXDEFMAP(qv_jump_button) qv_jump_buttonMap[] = {
    FXMAPFUNC(FX::SEL_FOCUSIN, 0, qv_jump_button::onFocusIn),
};

FXIMPLEMENT(qv_jump_button, FXButton, qv_jump_buttonMap, ARRAYNUMBER(qv_jump_buttonMap))

namespace {

constexpr FXint pad_x = 30;
constexpr FXint pad_y = 2;

// With no form or no switcher the button gets no target, so its presses go nowhere.
FX::FXObject* targetOf(fx_form_view* form) {
  return form && form->switcher ? form->switcher->commandTarget() : nullptr;
}

FX::FXSelector messageOf(fx_form_view* form, int jump) {
  return form && form->switcher ? form->switcher->jumpMessage(jump) : 0;
}

}  // namespace

qv_jump_button::qv_jump_button() : field_link(nullptr, 0) {}

qv_jump_button::qv_jump_button(fx_form_view* f, FX::FXComposite* parent, int j, FXuint opts)
    : FXButton(parent, catalogString(MSG_ENTER), nullptr, targetOf(f), messageOf(f, j), opts | FX::BUTTON_NORMAL, 0, 0,
               0, 0, pad_x, pad_x, pad_y, pad_y),
      field_link(f, 0),
      jump(j) {}

FX::FXColor qv_jump_button::normalBackground() { return getApp()->getBaseColor(); }

FX::FXColor qv_jump_button::normalTextColour() { return getApp()->getForeColor(); }

// The change of background that comes with the block repaints the button.
void qv_jump_button::highlight() {
  // The flag is set before the base call so that the repaint the base call causes already takes
  // the plain path.
  inBlock = true;
  field_link::highlight();
}

void qv_jump_button::unhighlight() {
  inBlock = false;
  field_link::unhighlight();
}

void qv_jump_button::paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) {
  if (inBlock)
    paint(dc, rect);
  else
    FXButton::paintThemed(dc, rect);
}

long qv_jump_button::onFocusIn(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // The base handler runs first and its result is returned, so FXButton's own focus handling is
  // kept.
  const long handled = FXButton::handle(sender, sel, ptr);
  form->keyboardTaken(this);
  form->makeVisible(this);
  return handled;
}
