// What the text-field kinds of field editor (numbers and texts) share: the
// text field reports its own changes to itself, which marks the field
// edited; leaving it writes the typed text; taking the focus puts the
// cursor on the field; taking the selection clears every view's block; the
// window's keys (Copy and Paste) come before the field's own.
#pragma once

#include "editor/views/field_link.h"
#include "platform/look/FXComboBox.h"

#include <cstdint>

class qv_text_field : public FXTextField, public field_link {
  FXDECLARE_ABSTRACT(qv_text_field)
 public:
  enum {
    // The text changed: the field's own message to itself.
    ID_TEXT = FXTextField::ID_LAST,
    ID_LAST
  };

  // field_link
  FX::FXWindow* getWidget() override { return this; }

  long onFocusIn(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onFocusOut(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdText(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onSelectionGained(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onKeyPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  qv_text_field() : field_link(nullptr, 0) {}
  qv_text_field(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXint columns, FXuint opts,
                FXint height = 0);

  // The text as the user left it.
  FXString typedText() const;
  // The width of the widest of those characters in the field's font; 0
  // before the font exists.
  FXint widestCharacter(const char* characters);

  void setBackground(FX::FXColor colour) override { setBackColor(colour); }
  FX::FXColor normalBackground() override;
  void setTextColour(FX::FXColor colour) override { setTextColor(colour); }
  FX::FXColor normalTextColour() override;
};
