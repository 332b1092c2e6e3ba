// A window that plays a strip of frames (the frames side by side in one
// image), one frame per timer tick.
//
// The timer runs only while the window can be seen: hiding the window stops
// the animation, hiding a parent composite only pauses it (showing the
// parent again resumes at the current frame).
#pragma once

#include "platform/fxtypes.h"
#include "platform/look/FXZWindow.h"

#include <fx.h>

class FXZIconAnimation : public FXZPlainWindow {
  FXDECLARE(FXZIconAnimation)
 public:
  enum : FXuint {
    // The animation owns its strip: it deletes it when replaced and at the end.
    ICONANIMATION_OWNSTRIP = 0x01000000,
  };
  enum { ID_TIMER = FX::FXWindow::ID_LAST, ID_LAST };
  static constexpr FXint defaultInterval = 200;

  FXZIconAnimation(FX::FXComposite* parent, FXuint opts = 0, FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0);
  ~FXZIconAnimation() override;

  // Plays `strip` with `frames` frames (0: square frames, as many as the
  // strip's width holds), from frame 0.  The same strip again changes
  // nothing; null stops the animation.
  void setImage(FX::FXImage* strip, FXint frames);
  FX::FXImage* getImage() const { return strip; }
  // Milliseconds per frame; 0 means the default.
  void setInterval(FXint milliseconds);
  FXint getInterval() const { return interval; }
  // Starts again from frame 0.
  void start();

  FXint getFrame() const { return frame; }
  FXint getFrameCount() const { return count; }
  FXint getFrameWidth() const { return frameWidth; }
  FXint getFrameHeight() const { return frameHeight; }
  bool isRunning() const { return running; }
  bool isTimerPending() const;

  FXint getDefaultWidth() override;
  FXint getDefaultHeight() override;
  void show() override;
  void hide() override;

  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;
  long onCmdParentShown(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;

  long onTimer(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  FXZIconAnimation() = default;

 private:
  void armTimer();
  void cancelTimer();

  FX::FXImage* strip = nullptr;
  FXint frame = 0;
  FXint count = 0;
  FXshort frameWidth = 0;
  FXshort frameHeight = 0;
  FXint interval = defaultInterval;
  bool running = false;
};
