// A dialog that shows that work goes on: an animation, a text and an
// optional progress bar.  It is the application's busy dialog and the base
// of the editor's block-operation progress dialog.
//
// The dialog grows to fit a longer text or a shown bar and never shrinks
// by itself, so that it does not jitter while its text changes.  It cannot
// be closed from the window manager: it goes when its owner removes it.
#pragma once

#include "platform/FXString.h"
#include "platform/fxtypes.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXProgressBar.h"
#include "platform/look/FXZWindow.h"

#include <fx.h>

class FXZIconAnimation;

// The label (it wraps its text) and bar classes the dialog is made of.
using FXZProgressLabel = FXLabel;
using FXZProgressBar = FXProgressBar;

class FXZProgressDialog : public FXZDialog {
  FXDECLARE(FXZProgressDialog)
 public:
  enum : FXuint {
    // The dialog owns the strips given to setAnimation (the default strip
    // it always owns).
    PROGRESSDIALOG_OWNSTRIPS = 0x20000000,
  };

  FXZProgressDialog(FX::FXWindow* owner, const FXString& title, FXuint opts = FX::DECOR_TITLE | FX::DECOR_BORDER,
                    FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0);
  // A dialog without an owner window.
  FXZProgressDialog(FX::FXApp* app, const FXString& title, FXuint opts = FX::DECOR_TITLE | FX::DECOR_BORDER,
                    FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0);
  ~FXZProgressDialog() override;

  // Without a strip on the animation, the default animation goes in first.
  void create() override;
  // Grows the dialog to the height its content needs at its width.
  void recalc() override;
  // The height the content needs at `width`, with the label's text
  // wrapped to the width it gets there.
  FXint getHeightForWidth(FXint width) override;

  void setText(const FXString& text);
  FXString getText() const;
  // Sets the bar's value and shows it.
  void setProgress(FXuint value);
  void hideProgress();
  // Plays `strip` (null: the default animation) with `frames` frames
  // (0: square frames) and `interval` ms per frame (0: the default).
  void setAnimation(FX::FXImage* strip, FXint frames, FXint interval);

  // The default animation's strip, created on the display; null when the
  // dialog has none.
  virtual FX::FXImage* createDefaultAnimation();

  FX::FXVerticalFrame* getContent() const { return content; }
  FXZProgressLabel* getLabel() const { return label; }
  FXZProgressBar* getProgressBar() const { return bar; }
  FXZIconAnimation* getAnimation() const { return animation; }
  FX::FXImage* getDefaultStrip() const { return defaultStrip; }

  // A close request is never obeyed; it counts as handled exactly when the
  // dialog has a close box.
  long onClose(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  FXZProgressDialog() = default;
  // The height the content frame needs at `width`, its label wrapped there.
  FXint contentHeightForWidth(FXint width);

 private:
  void build();

  FXZProgressLabel* label = nullptr;
  FXZProgressBar* bar = nullptr;
  FXZIconAnimation* animation = nullptr;
  FX::FXImage* defaultStrip = nullptr;
  FX::FXVerticalFrame* content = nullptr;
  bool built = false;
};
