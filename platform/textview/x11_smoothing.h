// The X server's text smoothing settings, read without the toolkit.
#pragma once

// True when the X resource "Xft.rgba" names a sub-pixel order (rgb, bgr,
// vrgb, vbgr): text is then smoothed per colour channel.  `display` is the
// toolkit's Display pointer; null gives false.
bool xftSubpixelSmoothing(void* display);
