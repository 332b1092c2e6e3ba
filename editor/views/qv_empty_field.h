// An empty cell of a form's grid that still takes part in it: it covers no
// bytes, and showing it only refreshes its linked field.
#pragma once

#include "editor/views/field_link.h"
#include "platform/look/FXZWindow.h"

class qv_empty_field : public FXZPlainWindow, public field_link {
 public:
  qv_empty_field(fx_form_view* form, FX::FXComposite* parent, FXuint opts = 0);

  FX::FXWindow* getWidget() override { return this; }
  void showValue() override { refreshLinked(); }
  void applyText() override {}
  uint32_t getSize() override { return 0; }

 protected:
  void setBackground(FX::FXColor colour) override { setBackColor(colour); }
  FX::FXColor normalBackground() override;
  void setTextColour(FX::FXColor) override {}
  FX::FXColor normalTextColour() override { return 0; }
};
