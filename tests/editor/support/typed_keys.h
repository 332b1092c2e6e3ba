// Typing into a dialog as the user does: each character a key press, so
// that the field tells its dialog of every change (and asks it to verify
// each one).
#pragma once

#include "platform/fxtypes.h"

#include <string>

#include <fx.h>

// Presses the key of each character in the window (a field keeps it).
void typeKeys(FX::FXWindow* window, const char* text);
// Empties the field, then types the text into it.
void typeInto(FX::FXTextField* field, const char* text);
// A key without text (Return, BackSpace, ...) pressed in the window.
long pressIn(FX::FXWindow* window, FXuint keysym);
