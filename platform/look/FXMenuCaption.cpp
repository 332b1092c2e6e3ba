/*
 * Draws a menu caption as an entry with no accelerator text.
 */
#include "platform/look/FXMenuCaption.h"

FXIMPLEMENT(FXMenuCaption, FXZMenuEntry<FX::FXMenuCaption>, nullptr, 0)

void FXMenuCaption::paint(FXDCWindow* dc, const FX::FXRectangle& rect) { paintEntry(dc, rect, FXString()); }
