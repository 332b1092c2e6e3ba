/*
 * Builds the tool-bar button as a plain button in the tool-bar style, with a raised frame and the
 * same padding `pad` on all four sides.
 */
#include "editor/dialogs/qv_toolbar_button.h"

FXIMPLEMENT(qv_toolbar_button, FXButton, nullptr, 0)

qv_toolbar_button::qv_toolbar_button(FX::FXComposite* bar, const FXString& text, FX::FXIcon* icon, FX::FXObject* target,
                                     FX::FXSelector message, FXint pad)
    : FXButton(bar, text, icon, target, message, FXuint(FX::BUTTON_TOOLBAR) | FX::FRAME_RAISED, 0, 0, 0, 0, pad, pad,
               pad, pad) {}
