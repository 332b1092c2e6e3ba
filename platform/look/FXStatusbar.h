// The system's status bar and its status line.
//
// In the skinned look the status bar is composited and buffered: its
// children have no windows of their own and are painted into the bar's back
// image over the skin's background, which is stretched over the whole bar.
// A bar made or switched while the skinned look is active stays so.
#pragma once

#include "platform/look/FXZEventWindow.h"
#include "platform/look/FXZWindow.h"

#include <fx.h>

class FXStatusline : public FXZEventWindow<FX::FXStatusLine> {
  FXDECLARE(FXStatusline)
 protected:
  FXStatusline() = default;

 public:
  explicit FXStatusline(FX::FXComposite* parent, FX::FXObject* target = nullptr, FX::FXSelector sel = 0)
      : FXZEventWindow(parent, target, sel) {}

  // The toolkit's drawing of the status text, also when painted by a
  // composite parent.
  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;
  // Skinned look: no frame; classic look: a thin sunken or raised frame in
  // the shadow colour.
  long onDisplayChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;

 protected:
  // The toolkit changes the text without repainting a windowless line.
  void afterEvent(FXuint type) override;

 private:
  FX::FXString shown;
};

class FXStatusbar : public FXZComposite<FX::FXStatusBar> {
  FXDECLARE(FXStatusbar)
 protected:
  FXStatusbar() = default;

 public:
  FXStatusbar(FX::FXComposite* parent, FXuint opts = 0, FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0,
              FXint padLeft = 3, FXint padRight = 3, FXint padTop = 2, FXint padBottom = 2, FXint hSpacing = 4,
              FXint vSpacing = 0);
  ~FXStatusbar() override;

  void create() override;
  void destroy() override;
  void paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) override;
  long onDisplayChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;

  FXStatusline* getStatusline() const;
  // The background image, made by the first themed paint after a bar was
  // created (null before); and how many bars are created now.
  static FX::FXImage* getBackgroundImage() { return background; }
  static FXint getCreatedCount() { return created; }

 private:
  void release();

  static FX::FXImage* background;
  static FXint created;
  bool counted = false;
};
