/*
 * Builds the empty cell on a plain window, linked at offset 0, with the application's base colour
 * as its normal background.
 */
#include "editor/views/qv_empty_field.h"

#include <fx.h>

qv_empty_field::qv_empty_field(fx_form_view* f, FX::FXComposite* parent, FXuint opts)
    : FXZPlainWindow(parent, opts), field_link(f, 0) {}

FX::FXColor qv_empty_field::normalBackground() { return getApp()->getBaseColor(); }
