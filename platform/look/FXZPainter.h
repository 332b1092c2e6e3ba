// The look object of the application: where a widget asks whether the
// current look draws a part of it, and how large some parts are.
//
// Drawing operations answer true when the painter has drawn the part; on
// false the widget draws it the classic toolkit way.  Queries answer true
// when they have written their value; on false the caller keeps the default
// it preset (13 for check sizes, 15 for the scrollbar size, the
// application's colour for getColor).
//
// This class itself is the plain painter of displays with 8 bits per pixel
// or less: it draws nothing, answers false everywhere and only gives the
// classic scrollbar size.  The skin painter overrides what it supports.
//
// The widget arguments are the widget being painted (always the caller
// itself); a painter that draws a part knows the widget's class.
#pragma once

#include "platform/fxtypes.h"

#include <fxdefs.h>

namespace FX {
class FXWindow;
class FXRectangle;
}  // namespace FX

class FXDCWindow;

class FXZPainter {
 public:
  FXZPainter() = default;
  FXZPainter(const FXZPainter&) = delete;
  FXZPainter& operator=(const FXZPainter&) = delete;

  virtual ~FXZPainter();

  // Window-system resources of the look: made before the application's
  // windows are created, released after they are destroyed.
  virtual void createResources();
  virtual void destroyResources();

  // A colour of the look by index (8: the border colour of packers).
  virtual FXbool getColor(FX::FXColor* out, FXint index);

  virtual FXbool drawHeader(FXDCWindow* dc, FX::FXWindow* header);

  // Kept free for looks to come; nothing asks them.
  virtual FXbool reservedHook5(FXDCWindow* dc, FX::FXWindow* widget);
  virtual FXbool reservedHook6(FXDCWindow* dc, FX::FXWindow* widget);
  virtual FXbool reservedHook7(FXDCWindow* dc, FX::FXWindow* widget);
  virtual FXbool reservedHook8(FXDCWindow* dc, FX::FXWindow* widget);
  virtual FXbool reservedHook9(FXDCWindow* dc, FX::FXWindow* widget);
  virtual FXbool reservedHook10(FXDCWindow* dc, FX::FXWindow* widget);
  virtual FXbool reservedHook11(FXDCWindow* dc, FX::FXWindow* widget, FXint part);
  virtual FXbool reservedHook12(FXDCWindow* dc, FX::FXWindow* widget);
  virtual FXbool reservedHook13(FXDCWindow* dc, FX::FXWindow* widget);

  // which 0: the check indicator's width; 1: the check icon's width and height.
  virtual FXbool getCheckSize(FXint* size, FXint which);
  virtual FXbool drawCheckButton(FXDCWindow* dc, FX::FXWindow* button, FXint strip, FXint checked);

  // The thickness of scrollbars: 15 in the classic look.
  virtual FXbool getScrollbarSize(FXint* size);
  // `mode` carries the pressed part's bits; thumb size and position are
  // along the scrollbar's length.
  virtual FXbool drawScrollbar(FXDCWindow* dc, FX::FXWindow* scrollbar, FXuint mode, FXint thumbSize, FXint thumbPos);

  virtual FXbool reservedHook18(FXDCWindow* dc, FX::FXWindow* widget);

  virtual FXbool drawDragCorner(FXDCWindow* dc, FX::FXWindow* corner);
  virtual FXbool drawProgressBar(FXDCWindow* dc, FX::FXWindow* bar);
  // False: the bar repaints its whole interior itself.
  virtual FXbool updateProgress(FX::FXWindow* bar, FXuint newValue, FXuint oldValue);
  virtual FXbool drawTextFieldFrame(FXDCWindow* dc, const FX::FXRectangle& rect, FX::FXWindow* field);
  virtual FXbool drawMenuButton(FXDCWindow* dc, FX::FXWindow* button);
  virtual FXbool drawComboBox(FXDCWindow* dc, FX::FXWindow* box);
  virtual FXbool drawSlider(FXDCWindow* dc, const FX::FXRectangle& rect, FX::FXWindow* slider);
  virtual FXbool drawSunkenRectangle(FXDCWindow* dc, FXint x, FXint y, FXint w, FXint h);
  // True when widgets should repaint on pointer enter and leave and on focus
  // changes (the look has hover states).
  virtual FXbool wantsHoverRepaint(FXint ignored);
  virtual FXbool drawMenuTitle(FXDCWindow* dc, FX::FXWindow* title, const FX::FXRectangle& rect);

  // The look's own images, made with the painter and dropped with it.
  virtual void loadImages();
  virtual void unloadImages();
};
