/*
 * Default bodies of the plain painter. Every drawing operation and reserved hook answers false, so
 * the widget draws its part the classic toolkit way. Every query except the scrollbar size leaves
 * the caller's preset value. Resource and image operations do nothing.
 */
#include "platform/look/FXZPainter.h"

namespace {
// The classic thickness of a scrollbar.
constexpr FXint ClassicScrollbarSize = 15;
}  // namespace

FXZPainter::~FXZPainter() = default;

void FXZPainter::createResources() {}
void FXZPainter::destroyResources() {}

// False without touching `out`, so the caller keeps the application's colour for every index.
FXbool FXZPainter::getColor(FX::FXColor*, FXint) { return false; }
FXbool FXZPainter::drawHeader(FXDCWindow*, FX::FXWindow*) { return false; }

FXbool FXZPainter::reservedHook5(FXDCWindow*, FX::FXWindow*) { return false; }
FXbool FXZPainter::reservedHook6(FXDCWindow*, FX::FXWindow*) { return false; }
FXbool FXZPainter::reservedHook7(FXDCWindow*, FX::FXWindow*) { return false; }
FXbool FXZPainter::reservedHook8(FXDCWindow*, FX::FXWindow*) { return false; }
FXbool FXZPainter::reservedHook9(FXDCWindow*, FX::FXWindow*) { return false; }
FXbool FXZPainter::reservedHook10(FXDCWindow*, FX::FXWindow*) { return false; }
FXbool FXZPainter::reservedHook11(FXDCWindow*, FX::FXWindow*, FXint) { return false; }
FXbool FXZPainter::reservedHook12(FXDCWindow*, FX::FXWindow*) { return false; }
FXbool FXZPainter::reservedHook13(FXDCWindow*, FX::FXWindow*) { return false; }

// False for both values of `which`, so the caller keeps its preset check size.
FXbool FXZPainter::getCheckSize(FXint*, FXint) { return false; }
FXbool FXZPainter::drawCheckButton(FXDCWindow*, FX::FXWindow*, FXint, FXint) { return false; }

// A null pointer gives false with nothing written. Otherwise 15 is written: the only query the
// plain painter answers.
FXbool FXZPainter::getScrollbarSize(FXint* size) {
  if (!size) return false;
  *size = ClassicScrollbarSize;
  return true;
}

FXbool FXZPainter::drawScrollbar(FXDCWindow*, FX::FXWindow*, FXuint, FXint, FXint) { return false; }
FXbool FXZPainter::reservedHook18(FXDCWindow*, FX::FXWindow*) { return false; }
FXbool FXZPainter::drawDragCorner(FXDCWindow*, FX::FXWindow*) { return false; }
FXbool FXZPainter::drawProgressBar(FXDCWindow*, FX::FXWindow*) { return false; }
FXbool FXZPainter::updateProgress(FX::FXWindow*, FXuint, FXuint) { return false; }
FXbool FXZPainter::drawTextFieldFrame(FXDCWindow*, const FX::FXRectangle&, FX::FXWindow*) { return false; }
FXbool FXZPainter::drawMenuButton(FXDCWindow*, FX::FXWindow*) { return false; }
FXbool FXZPainter::drawComboBox(FXDCWindow*, FX::FXWindow*) { return false; }
FXbool FXZPainter::drawSlider(FXDCWindow*, const FX::FXRectangle&, FX::FXWindow*) { return false; }
FXbool FXZPainter::drawSunkenRectangle(FXDCWindow*, FXint, FXint, FXint, FXint) { return false; }
// False: under the plain look, widgets skip the extra repaints on pointer enter, leave and focus
// changes.
FXbool FXZPainter::wantsHoverRepaint(FXint) { return false; }
FXbool FXZPainter::drawMenuTitle(FXDCWindow*, FX::FXWindow*, const FX::FXRectangle&) { return false; }

// The plain painter has no images of its own, so there is nothing to load or release.
void FXZPainter::loadImages() {}
void FXZPainter::unloadImages() {}
