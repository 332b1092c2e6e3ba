// One bit of a byte of the sector as a check button whose own text is the
// field's label. Toggling it writes the byte at once.
#pragma once

#include "editor/views/field_link.h"
#include "platform/look/FXCheckButton.h"

#include <cstdint>

class fx_logic : public FXCheckButton, public field_link {
  FXDECLARE(fx_logic)
 public:
  enum { ID_CHECK = FXCheckButton::ID_LAST, ID_LAST };

  static constexpr FXint FieldHeight = 20;

  fx_logic(fx_form_view* form, uint32_t offset, uint8_t mask, FX::FXComposite* parent, const FXString& label,
           FXuint opts = 0);

  // field_link
  FX::FXWindow* getWidget() override { return this; }
  // Checked while the sector can be read and the bit is set.
  void showValue() override;
  // Sets or clears the bit as the button shows it, when the user toggled it.
  void applyText() override;
  uint32_t getSize() override { return 1; }

  long onCmdCheck(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onFocusIn(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

  const uint8_t mask;

 protected:
  fx_logic();

  void setBackground(FX::FXColor colour) override { setBackColor(colour); }
  FX::FXColor normalBackground() override;
  void setTextColour(FX::FXColor colour) override { setTextColor(colour); }
  FX::FXColor normalTextColour() override;
};
