/*
 * Works on the test application's X connection directly. pump alternates XSync with draining the
 * toolkit's queue. column reads pixels back through XGetImage and the visual's colour masks. The
 * timer and chore helpers take their entry off the loop before handling its message.
 */
#include "editor/support/views_gui.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace viewsgui {

namespace {

Display* displayOf(FX::FXApp* app) { return static_cast<Display*>(app->getDisplay()); }

// The share of a pixel value under a colour mask, as 8 bits.
FXuint channel(unsigned long value, unsigned long mask) {
  // A zero mask would never end the shift loop below, so it gives 0.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long bits = mask >> shift;
  const unsigned long v = (value & mask) >> shift;
  // Scales the share to 0 to 255: with a red mask 0xF800 bits is 31, and a value of 16 gives 16 *
  // 255 / 31 = 131.
  return static_cast<FXuint>(v * 255 / bits);
}

}  // namespace

void pump(FX::FXApp* app) {
  Display* d = displayOf(app);
  // At most 50 rounds, so events that keep coming cannot hold the test here.
  for (int round = 0; round < 50; ++round) {
    XSync(d, False);
    bool any = false;
    while (app->peekEvent()) {
      app->runOneEvent(false);
      any = true;
    }
    // Idle tasks and the layout and update passes run when no event waits.
    app->runOneEvent(false);
    app->repaint();
    XSync(d, False);
    // Stops once a round handled no event and none arrived after the sync.
    if (!any && !app->peekEvent()) break;
  }
}

std::vector<FX::FXColor> column(FX::FXWindow* window, FXint x, FXint y0, FXint h) {
  FX::FXApp* app = window->getApp();
  pump(app);
  Display* d = displayOf(app);
  std::vector<FX::FXColor> out;
  XImage* image = XGetImage(d, static_cast<Window>(window->id()), x, y0, 1, static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
  // Empty when the area cannot be read, such as a column outside the window.
  if (!image) return out;
  for (FXint y = 0; y < h; ++y) {
    const unsigned long p = XGetPixel(image, 0, y);
    out.push_back(FXRGB(channel(p, image->red_mask), channel(p, image->green_mask),
                        channel(p, image->blue_mask)));
  }
  XDestroyImage(image);
  return out;
}

FX::FXColor pixel(FX::FXWindow* window, FXint x, FXint y) {
  const std::vector<FX::FXColor> one = column(window, x, y, 1);
  // A pixel that cannot be read comes back as 0.
  return one.empty() ? 0 : one.front();
}

void warpPointer(FX::FXWindow* window, FXint x, FXint y) {
  Display* d = displayOf(window->getApp());
  XWarpPointer(d, None, static_cast<Window>(window->id()), 0, 0, 0, 0, x, y);
  XSync(d, False);
}

long fireTimer(FX::FXWindow* target, FXuint id) {
  FX::FXApp* app = target->getApp();
  // Taken off the list first, so the loop does not fire it again later.
  app->removeTimeout(target, id);
  return target->handle(app, FXSEL(FX::SEL_TIMEOUT, id), nullptr);
}

long runChore(FX::FXWindow* target, FXuint id) {
  FX::FXApp* app = target->getApp();
  app->removeChore(target, id);
  return target->handle(app, FXSEL(FX::SEL_CHORE, id), nullptr);
}

FX::FXEvent mouseEvent(FXuint type, FXint x, FXint y, FXuint state) {
  FX::FXEvent ev{};
  ev.type = type;
  ev.win_x = x;
  ev.win_y = y;
  ev.last_x = x;
  ev.last_y = y;
  ev.click_x = x;
  ev.click_y = y;
  ev.state = static_cast<FXint>(state);
  return ev;
}

}  // namespace viewsgui
