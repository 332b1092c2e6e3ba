// The system's scrollbar: the toolkit's, drawn by the look when it draws
// scrollbars, as thick as the look says (15 pixels classic, 17 skinned),
// and repainted on hover when the look has hover states.
#pragma once

#include "platform/look/FXZEventWindow.h"

#include <fx.h>

// The pressed part, as the look is told it: one bit per part.
enum : FXuint {
  SCROLLBAR_MODE_INC = 1,         // the increment (far) arrow button
  SCROLLBAR_MODE_DEC = 2,         // the decrement (near) arrow button
  SCROLLBAR_MODE_PAGE_INC = 4,    // the trough after the thumb
  SCROLLBAR_MODE_PAGE_DEC = 8,    // the trough before the thumb
  SCROLLBAR_MODE_DRAG = 16,       // the thumb
  SCROLLBAR_MODE_FINE_DRAG = 32,  // the thumb, moved finely
};

// The scrollbar thickness the look asks for (15 preset).
FXint fxScrollbarSize(FX::FXWindow* w);

class FXScrollbar : public FXZEventWindow<FX::FXScrollBar> {
  FXDECLARE(FXScrollbar)
 protected:
  FXScrollbar() = default;

 public:
  FXScrollbar(FX::FXComposite* parent, FX::FXObject* target = nullptr, FX::FXSelector sel = 0,
              FXuint opts = FX::SCROLLBAR_VERTICAL, FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0)
      : FXZEventWindow(parent, target, sel, opts, x, y, w, h) {}

  FXint getDefaultWidth() override;
  FXint getDefaultHeight() override;
  void paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) override;

  // The pressed part's bit, or 0.
  FXuint getModeBits() const;
  FXint getThumbSize() const { return thumbsize; }
  FXint getThumbPos() const { return thumbpos; }

 protected:
  void afterEvent(FXuint type) override;

 private:
  FXuint shownMode = 0;  // the pressed part last painted
};
