/*
 * Reads the X resource Xft.rgba and reports whether its value is one of four sub-pixel orders.
 */
#include "platform/textview/x11_smoothing.h"

#include <cstring>
#include <initializer_list>

#include <X11/Xlib.h>

bool xftSubpixelSmoothing(void* display) {
  if (!display) return false;
  const char* order = XGetDefault(static_cast<Display*>(display), "Xft", "rgba");
  if (!order) return false;
  for (const char* subpixel : {"rgb", "bgr", "vrgb", "vbgr"})
    if (std::strcmp(order, subpixel) == 0) return true;
  return false;
}
