// The system's push button: the reworked label over the toolkit's button.
// In the skinned look it draws its own skin from two strips shared by all
// buttons: the framed-button strip (normal, hot, pressed, disabled, focused
// or default) and the toolbar-button strip (hot and pressed).
#pragma once

#include "platform/look/FXLabel.h"

class FXButton : public FXZLabelWidget<FX::FXButton> {
  FXDECLARE(FXButton)
 protected:
  FXButton() = default;

 public:
  FXButton(FX::FXComposite* parent, const FXString& text, FX::FXIcon* icon = nullptr, FX::FXObject* target = nullptr,
           FX::FXSelector sel = 0, FXuint opts = FX::BUTTON_NORMAL, FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0,
           FXint padLeft = FX::DEFAULT_PAD, FXint padRight = FX::DEFAULT_PAD, FXint padTop = FX::DEFAULT_PAD,
           FXint padBottom = FX::DEFAULT_PAD)
      : FXZLabelWidget(parent, text, icon, target, sel, opts, x, y, w, h, padLeft, padRight, padTop, padBottom) {}
  ~FXButton() override;

  void create() override;
  void destroy() override;

  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;
  void paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) override;

  // The frame of its strip the skinned look shows now; -1: none.
  FXint getSkinState();
  // The strips, made by the first themed paint after a button was created
  // (null before); and how many buttons are created now.
  static FX::FXImage* getFramedStrip() { return framedStrip; }
  static FX::FXImage* getToolbarStrip() { return toolbarStrip; }
  static FXint getCreatedCount() { return created; }

 protected:
  void afterEvent(FXuint type) override;

 private:
  void drawContents(FXDCWindow* dc, const FX::FXRectangle& clip, bool shift);
  void release();

  static FX::FXImage* framedStrip;
  static FX::FXImage* toolbarStrip;
  static FXint created;
  bool counted = false;
};
