// The "Enter" button of a form that jumps through a partition entry, or to
// the boot manager's boot sector: it sends the window's jump command. It
// covers no bytes; taking the focus only scrolls it into view.
#pragma once

#include "editor/views/field_link.h"
#include "platform/look/FXButton.h"

class qv_jump_button : public FXButton, public field_link {
  FXDECLARE(qv_jump_button)
 public:
  // `jump` is one of QV_JUMP_*: the button sends the host's message for it
  // to the host's command target.
  qv_jump_button(fx_form_view* form, FX::FXComposite* parent, int jump, FXuint opts = 0);

  FX::FXWindow* getWidget() override { return this; }
  void showValue() override { refreshLinked(); }
  void applyText() override {}
  uint32_t getSize() override { return 0; }
  // The button shows no bytes of the sector: its text keeps its colour.
  void markUnreadable() override { setTextColour(normalTextColour()); }
  void highlight() override;
  void unhighlight() override;

  // Inside the marked block the button is drawn in the block's colours as
  // the plain look draws it: the skin's face is pale, and the block's white
  // text would hardly show on it.
  void paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) override;

  long onFocusIn(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

  const int jump = 0;

 protected:
  qv_jump_button();

  void setBackground(FX::FXColor colour) override { setBackColor(colour); }
  FX::FXColor normalBackground() override;
  void setTextColour(FX::FXColor colour) override { setTextColor(colour); }
  FX::FXColor normalTextColour() override;

 private:
  bool inBlock = false;
};
