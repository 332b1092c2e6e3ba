#include "platform/look/FXZSkinPainter.h"

namespace {
// Widths of the skin's check indicator and check box images and of its
// scrollbar arrow buttons.
constexpr FXint SkinCheckSize = 16;
constexpr FXint SkinScrollbarSize = 17;
}  // namespace

FXZSkinPainter::FXZSkinPainter(FX::FXApp* a) : app(a) { loadImages(); }

FXZSkinPainter::~FXZSkinPainter() { unloadImages(); }

FXbool FXZSkinPainter::getColor(FX::FXColor* out, FXint index) {
  FX::FXColor colour = 0;
  switch (index) {
    case 0: colour = 0xffe6f6f8; break;
    case 1: colour = 0xff743c00; break;
    case 2: colour = 0xffffffff; break;
    case 8: colour = 0xffb99d7f; break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
      return true;  // the caller's colour stays
    default:
      return false;
  }
  if (out) *out = colour;
  return true;
}

FXbool FXZSkinPainter::getCheckSize(FXint* size, FXint) {
  if (size) *size = SkinCheckSize;
  return true;
}

FXbool FXZSkinPainter::getScrollbarSize(FXint* size) {
  if (size) *size = SkinScrollbarSize;
  return true;
}

FXbool FXZSkinPainter::wantsHoverRepaint(FXint) { return true; }
