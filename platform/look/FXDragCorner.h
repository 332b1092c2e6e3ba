// The system's drag corner (the grip at the end of a status bar).
#pragma once

#include "platform/look/FXZWindow.h"

#include <fx.h>

class FXDragCorner : public FXZWindow<FX::FXDragCorner> {
  FXDECLARE(FXDragCorner)
 protected:
  FXDragCorner() = default;

 public:
  explicit FXDragCorner(FX::FXComposite* parent) : FXZWindow(parent) {}

  // The toolkit's lines, also when painted by a composite parent.
  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;
  void paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) override;
};
