// The fill dialog: the byte a marked block is filled with, typed as a
// number (decimal, or hexadecimal with a trailing "h" or a leading "0x").
// OK is offered only for a value below 256.
#pragma once

#include "platform/look/FXZWindow.h"

#include <cstdint>

class FXButton;

class qv_fill_dlg : public FXZDialog {
  FXDECLARE(qv_fill_dlg)
 public:
  enum { ID_VALUE = FX::FXDialogBox::ID_LAST, ID_HELP, ID_LAST };

  explicit qv_fill_dlg(FX::FXWindow* owner);

  // The value field shows "0" and takes the focus.
  void create() override;

  // The entered byte; false when the text is no value below 256.
  bool value(uint8_t* out) const;

  FX::FXTextField* valueField() const { return field; }
  FXButton* okButton() const { return ok; }

  long onChangedValue(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdEnter(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdHelp(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;

 protected:
  qv_fill_dlg() = default;

 private:
  void enableOk();

  FX::FXTextField* field = nullptr;
  FXButton* ok = nullptr;
};
