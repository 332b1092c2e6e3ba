// The system's combo box: the skinned look draws its outline.
#pragma once

#include "platform/look/FXZWindow.h"

#include <fx.h>

class FXComboBox : public FXZComposite<FX::FXComboBox> {
  FXDECLARE(FXComboBox)
 protected:
  FXComboBox() = default;

 public:
  FXComboBox(FX::FXComposite* parent, FXint columns, FX::FXObject* target = nullptr, FX::FXSelector sel = 0,
             FXuint opts = FX::COMBOBOX_NORMAL, FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0,
             FXint padLeft = FX::DEFAULT_PAD, FXint padRight = FX::DEFAULT_PAD, FXint padTop = FX::DEFAULT_PAD,
             FXint padBottom = FX::DEFAULT_PAD)
      : FXZComposite(parent, columns, target, sel, opts, x, y, w, h, padLeft, padRight, padTop, padBottom) {}

  void paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) override;
};

// The system's text field: in the skinned look a sunken field gets the
// look's frame instead of the toolkit's.
class FXTextField : public FXZWindow<FX::FXTextField> {
  FXDECLARE(FXTextField)
 protected:
  FXTextField() = default;

 public:
  FXTextField(FX::FXComposite* parent, FXint columns, FX::FXObject* target = nullptr, FX::FXSelector sel = 0,
              FXuint opts = FX::TEXTFIELD_NORMAL, FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0,
              FXint padLeft = FX::DEFAULT_PAD, FXint padRight = FX::DEFAULT_PAD, FXint padTop = FX::DEFAULT_PAD,
              FXint padBottom = FX::DEFAULT_PAD)
      : FXZWindow(parent, columns, target, sel, opts, x, y, w, h, padLeft, padRight, padTop, padBottom) {}

  void paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) override;
};

// The system's packer: its border colour is the look's (index 8), else the
// application's shadow colour.
class FXPacker : public FXZComposite<FX::FXPacker> {
  FXDECLARE(FXPacker)
 protected:
  FXPacker() = default;

 public:
  FXPacker(FX::FXComposite* parent, FXuint opts = 0, FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0,
           FXint padLeft = FX::DEFAULT_SPACING, FXint padRight = FX::DEFAULT_SPACING,
           FXint padTop = FX::DEFAULT_SPACING, FXint padBottom = FX::DEFAULT_SPACING,
           FXint hSpacing = FX::DEFAULT_SPACING, FXint vSpacing = FX::DEFAULT_SPACING);
};
