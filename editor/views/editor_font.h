// The editor's fixed font and the cell it lays text out in: the width of
// "W" and the font's height. One font serves every view, the forms and the
// search dialog; it is made by the first holder and deleted when the last
// one lets go. "Courier New" at 10 points is what the editor was drawn for;
// Liberation Mono has the same metrics.
#pragma once

#include "platform/fxtypes.h"

namespace FX {
class FXApp;
class FXFont;
}  // namespace FX

struct qv_editor_font {
  FX::FXFont* font = nullptr;
  FXint cellWidth = 0;  // width of "W"
  FXint rowHeight = 0;  // the font's height
};

// The face and size asked for.
inline constexpr const char* qv_editor_font_face = "Liberation Mono";
inline constexpr FXuint qv_editor_font_points = 10;

// Takes a hold on the font, making it on first use; it is created on the
// display (and measured) as soon as the application has one.
const qv_editor_font& qv_acquireEditorFont(FX::FXApp* app);
// Creates the font on the application's display and measures it, when it
// is not created yet.
void qv_createEditorFont(FX::FXApp* app);
// Lets go of one hold; the last deletes the font.
void qv_releaseEditorFont();
// The font while someone holds it, else null. Measured once created.
const qv_editor_font* qv_editorFont();
