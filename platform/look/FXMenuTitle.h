// The system's menu title (an entry of a menu bar): UTF-16 text with its
// hot key, drawn by the skinned look with a highlight while its menu is
// open.
#pragma once

#include "platform/FXString.h"
#include "platform/look/FXZEventWindow.h"
#include "platform/look/FXZWindow.h"
#include "platform/look/label_layout.h"

#include <fx.h>

class FXMenuTitle : public FXZEventWindow<FX::FXMenuTitle> {
  FXDECLARE(FXMenuTitle)
 protected:
  FXMenuTitle() = default;

 public:
  FXMenuTitle(FX::FXComposite* parent, const FXString& text, FX::FXIcon* icon = nullptr, FX::FXPopup* popup = nullptr,
              FXuint opts = 0);

  void setText(const FXString& text);
  const FXString& getText() const { return label; }
  FXint getHotOffset() const { return hotoff16; }
  // The menu is open (the title is active).
  bool isOpen() const;

  // The text at (x, y) (its top left), in the context's foreground colour,
  // with the hot-key character underlined.
  void drawTitleText(FXDCWindow* dc, FXint x, FXint y);

  void paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) override;

 protected:
  void afterEvent(FXuint type) override;

 private:
  FXString label;
  FXint hotoff16 = -1;
  bool shownOpen = false;
};
