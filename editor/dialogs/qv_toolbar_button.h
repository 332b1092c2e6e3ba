// A button of the main window's tool bar. It never takes the keyboard
// focus: a click leaves the focus where it was, so that Copy and Paste act
// on the field editor that holds it, as the same entries of the Edit menu do.
#pragma once

#include "platform/look/FXButton.h"

class qv_toolbar_button : public FXButton {
  FXDECLARE(qv_toolbar_button)
 protected:
  qv_toolbar_button() = default;

 public:
  // A flat tool-bar button with a raised frame and padding `pad`.
  qv_toolbar_button(FX::FXComposite* bar, const FXString& text, FX::FXIcon* icon, FX::FXObject* target,
                    FX::FXSelector message, FXint pad);

  bool canFocus() const override { return false; }
};
