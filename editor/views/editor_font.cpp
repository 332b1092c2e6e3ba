/*
 * Keeps one font that all holders share and count: acquire makes it on the first hold, create
 * measures it once the application is initialized, and release deletes it on the last hold and
 * resets the cell metrics.
 */
#include "editor/views/editor_font.h"

#include <fx.h>

namespace {

qv_editor_font shared;
int holds = 0;

}  // namespace

void qv_createEditorFont(FX::FXApp* app) {
  // A positive cellWidth means the font was already created and measured, so it is done once per
  // font.
  if (!shared.font || shared.cellWidth > 0 || !app || !app->isInitialized()) return;
  shared.font->create();
  shared.cellWidth = shared.font->getTextWidth("W", 1);
  shared.rowHeight = shared.font->getFontHeight();
}

const qv_editor_font& qv_acquireEditorFont(FX::FXApp* app) {
  if (holds++ == 0 || !shared.font)
    shared.font = new FX::FXFont(app, qv_editor_font_face, qv_editor_font_points, FX::FXFont::Normal);
  qv_createEditorFont(app);
  return shared;
}

void qv_releaseEditorFont() {
  if (holds == 0) return;
  if (--holds > 0) return;
  delete shared.font;
  shared = qv_editor_font{};
}

const qv_editor_font* qv_editorFont() { return holds > 0 ? &shared : nullptr; }
