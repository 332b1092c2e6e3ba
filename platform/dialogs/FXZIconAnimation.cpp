/*
 * Shows one frame at a time from a strip image of equal frames side by side, moving to the next
 * frame on each application timeout. setImage counts the frames (as given, or width over height
 * for square ones) and calls start. start works out the frame width, goes back to frame 0 and arms
 * the timer when there are at least two frames. onTimer re-arms it. Hiding the widget stops it,
 * and hiding the parent cancels it. With ICONANIMATION_OWNSTRIP, the widget deletes a strip it
 * replaces and the strip it holds when it is destroyed.
 */
#include "platform/dialogs/FXZIconAnimation.h"

#include "platform/look/FXDCWindow.h"

FXDEFMAP(FXZIconAnimation) FXZIconAnimationMap[] = {
    FXMAPFUNC(FX::SEL_TIMEOUT, FXZIconAnimation::ID_TIMER, FXZIconAnimation::onTimer),
};

FXIMPLEMENT(FXZIconAnimation, FXZPlainWindow, FXZIconAnimationMap, ARRAYNUMBER(FXZIconAnimationMap))

FXZIconAnimation::FXZIconAnimation(FX::FXComposite* parent, FXuint opts, FXint x, FXint y, FXint w, FXint h)
    : FXZPlainWindow(parent, opts, x, y, w, h) {
  // Shown from the start, as the toolkit's widgets are (its bare window
  // class is not).
  flags |= FLAG_SHOWN;
}

FXZIconAnimation::~FXZIconAnimation() {
  cancelTimer();
  if ((options & ICONANIMATION_OWNSTRIP) && strip) delete strip;
  strip = nullptr;
}

bool FXZIconAnimation::isTimerPending() const {
  return getApp()->hasTimeout(const_cast<FXZIconAnimation*>(this), ID_TIMER);
}

void FXZIconAnimation::armTimer() {
  // The pending check keeps repeated calls from queuing a second timeout with the same id.
  if (!isTimerPending()) getApp()->addTimeout(this, ID_TIMER, static_cast<FXuint>(interval));
}

void FXZIconAnimation::cancelTimer() { getApp()->removeTimeout(this, ID_TIMER); }

void FXZIconAnimation::setImage(FX::FXImage* newStrip, FXint frames) {
  // Returning early here keeps an owned strip from being deleted while it is still kept.
  if (newStrip == strip) return;
  if ((options & ICONANIMATION_OWNSTRIP) && strip) {
    delete strip;
    strip = nullptr;
    update();
  }
  strip = newStrip;
  // A null strip stops the animation; count and frame keep their old values.
  if (!strip) {
    cancelTimer();
    running = false;
    return;
  }
  strip->create();
  frameHeight = static_cast<FXshort>(strip->getHeight());
  // For example, a 64×16 strip with frames 0 has 4 frames; a 10×16 strip has none.
  if (frames > 0) {
    count = frames;
  } else {
    // Square frames; a strip narrower than it is high has none.
    count = strip->getHeight() > 0 ? strip->getWidth() / strip->getHeight() : 0;
  }
  start();
}

void FXZIconAnimation::start() {
  if (!strip) return;
  strip->create();
  frameHeight = static_cast<FXshort>(strip->getHeight());
  // Integer division: a 64-wide strip given 3 frames gets frames 21 wide, and its last column is
  // never drawn.
  frameWidth = static_cast<FXshort>(count > 0 ? strip->getWidth() / count : 0);
  frame = 0;
  if (count > 1) armTimer();
  running = true;
  update();
}

void FXZIconAnimation::setInterval(FXint milliseconds) {
  if (milliseconds == 0) milliseconds = defaultInterval;
  if (milliseconds == interval) return;
  interval = milliseconds;
  cancelTimer();
  // This arms the timer even for a single frame; onTimer then does not re-arm it, so it fires
  // once.
  if (strip && count >= 1) getApp()->addTimeout(this, ID_TIMER, static_cast<FXuint>(interval));
}

long FXZIconAnimation::onTimer(FX::FXObject*, FX::FXSelector, void*) {
  // This wraps at count: with 4 frames, frame 3 goes to 0. With count 0, the frame stays 0.
  frame = count > 0 ? (frame + 1) % count : 0;
  if (count > 1) armTimer();
  update();
  return 0;
}

FXint FXZIconAnimation::getDefaultWidth() { return strip ? frameWidth : 0; }

FXint FXZIconAnimation::getDefaultHeight() { return strip ? frameHeight : 0; }

void FXZIconAnimation::show() {
  // The timer is armed only on a change from hidden to shown, and only while running with more
  // than one frame.
  if (!shown() && running && count > 1) armTimer();
  FXZPlainWindow::show();
}

void FXZIconAnimation::hide() {
  if (shown()) {
    cancelTimer();
    // Clearing running means a later show does not resume; only start does.
    running = false;
  }
  FXZPlainWindow::hide();
}

long FXZIconAnimation::onCmdParentShown(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  if (shown()) {
    // A non-zero ptr re-arms and zero cancels. running is left as it is, so the animation resumes
    // when the parent shows again.
    if (reinterpret_cast<FXival>(ptr) != 0) {
      if (running && count > 1) armTimer();
    } else {
      cancelTimer();
    }
  }
  return FXZPlainWindow::onCmdParentShown(sender, sel, ptr);
}

void FXZIconAnimation::paint(FXDCWindow* dc, const FX::FXRectangle& rect) {
  const bool windowless = hasLookFlag(FLAG_WINDOWLESS);
  // Without a strip, or with zero-width frames, the widget only fills with its back colour.
  if (!strip || frameWidth <= 0) {
    dc->setForeground(getBackColor());
    dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
    return;
  }
  // A window of its own blends the frame over its back colour; a
  // windowless one over what its parent painted below it.
  dc->setBackground(getBackColor());
  const FXuchar blend[4] = {static_cast<FXuchar>(windowless ? 1 : 0), 0, 1, 0};
  // The source x is frame × frame width: frame 2 of 16-wide frames starts at 32.
  dc->drawImageBlended(FX::FXRectangle(0, 0, frameWidth, frameHeight), strip, frame * frameWidth, 0, blend);
  if (!windowless) {
    // Whatever of the window the frame does not cover.
    dc->setForeground(getBackColor());
    // The right band is full height; the bottom band spans only the frame width, so the corner is
    // not filled twice.
    if (getWidth() > frameWidth) dc->fillRectangle(frameWidth, 0, getWidth() - frameWidth, getHeight());
    if (getHeight() > frameHeight) dc->fillRectangle(0, frameHeight, frameWidth, getHeight() - frameHeight);
  }
}
