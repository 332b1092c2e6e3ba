/*
 * Builds key-press events by hand and hands each one straight to the window's handler: one per
 * character, or one for a bare keysym.
 */
#include "editor/support/typed_keys.h"

void typeKeys(FX::FXWindow* window, const char* text) {
  for (const char* p = text; *p; ++p) {
    FX::FXEvent key{};
    key.type = FX::SEL_KEYPRESS;
    // Going through FXuchar keeps bytes above 127 from turning negative, so the code is 0 to 255.
    key.code = FXuint(FXuchar(*p));
    key.text = FX::FXString(p, 1);
    window->handle(window, FXSEL(FX::SEL_KEYPRESS, 0), &key);
  }
}

void typeInto(FX::FXTextField* field, const char* text) {
  field->setText("");
  typeKeys(field, text);
}

long pressIn(FX::FXWindow* window, FXuint keysym) {
  FX::FXEvent key{};
  key.type = FX::SEL_KEYPRESS;
  key.code = keysym;
  return window->handle(window, FXSEL(FX::SEL_KEYPRESS, 0), &key);
}
