/*
 * Puts one form view over the sector at the given position in a borderless main window and offers
 * lookups and layout checks on its fields. The constructor starts the encodings, sets the host's
 * code page, cursor and view index, and loads the sector's buffer before the form is built. It
 * then shows the window and pumps events so the form is laid out. The destructor undoes this:
 * window, pending events, encodings, editor lists and the shared selection owner.
 */
#include "editor/support/form_host.h"

#include "editor/core/block_clipboard.h"
#include "editor/core/qv_encodings.h"
#include "editor/dialogs/qv_widgets.h"
#include "editor/views/field_link.h"
#include "editor/views/form_views.h"
#include "editor/views/fx_form_view.h"
#include "platform/look/FXLabel.h"
#include "platform/support/gui_harness.h"

#include <cstdlib>

#include <fx.h>
#include <gtest/gtest.h>

form_host::form_host(FX::FXApp* app, int index, stddisk* disk, uint32_t first, uint32_t count, uint32_t sector,
                     uint32_t offset, FXint w, FXint h)
    : app_(app) {
  qv_startEncodings();
  host.code_page = qv_encodingConverter(qv_findCharsetByName("cp437"));
  host.cursor = at(disk, sector, offset);
  host.view_index = index;
  sector_buffer* b = qv_bufferForPosition(host.cursor);
  // The buffer's data is loaded before the form is made; a FAT folder form also has its entries
  // classified first.
  b->data();
  if (index == QV_FORM_FAT_FOLDER) b->classifyFatEntries();
  shell = new FX::FXMainWindow(app, "form", nullptr, nullptr, FX::DECOR_NONE, 0, 0, w, h);
  form = qv_makeFormView(index, shell, &host, disk, first, count, &host.cursor);
  qv_liveViews().append(form);
  shell->create();
  shell->show(FX::PLACEMENT_DEFAULT);
  testgui::pump(app);
}

form_host::~form_host() {
  delete shell;
  testgui::pump(app_);
  qv_stopEncodings();
  qv_closeEditorLists();
  fake_host::owner = nullptr;
}

field_link* form_host::field(uint32_t offset) const {
  if (field_link* f = form->fieldAt(offset)) return f;
  // When fieldAt finds nothing, the fields are walked for one of size zero starting at that
  // offset; the iterator is ended either way.
  field_link* found = nullptr;
  fx_form_view::field_iterator* it = nullptr;
  for (field_link* f = form->firstField(&it); f && !found; f = form->nextField(it))
    if (f->getSize() == 0 && f->offset == offset) found = f;
  form->endFields(it);
  return found;
}

std::string form_host::text(uint32_t offset) const {
  field_link* f = field(offset);
  // A missing field gives a message naming the offset instead of an empty string, so a failed
  // comparison shows what was looked for.
  return f ? textOf(f) : "(no field at " + std::to_string(offset) + ")";
}

std::string form_host::textOf(field_link* field) {
  FX::FXWindow* w = field->getFocusWidget();
  if (auto* t = dynamic_cast<FX::FXTextField*>(w)) return t->getText().text();
  // A check button reads as "1" or "0"; a widget of any other kind reads as empty.
  if (auto* c = dynamic_cast<FX::FXCheckButton*>(w)) return c->getCheck() ? "1" : "0";
  if (auto* c = dynamic_cast<FX::FXComboBox*>(w)) return c->getText().text();
  return "";
}

FX::FXWindow* form_host::cellBefore(FX::FXWindow* widget) {
  FX::FXWindow* w = widget;
  while (w->getParent() && !dynamic_cast<FX::FXMatrix*>(w->getParent())) w = w->getParent();
  return w->getPrev();
}

std::string form_host::labelOf(field_link* field) {
  auto* label = dynamic_cast<FX::FXLabel*>(cellBefore(field->getWidget()));
  return label ? label->getText().text() : "";
}

void form_host::type(field_link* field, const char* text) {
  auto* t = dynamic_cast<FX::FXTextField*>(field->getFocusWidget());
  if (!t) return;
  // The field is cleared and each character is sent as its own key press, so the field's key
  // handling runs as it does for typing.
  t->setText("");
  t->setCursorPos(0);
  for (const char* c = text; *c; ++c) {
    FX::FXEvent ev{};
    ev.type = FX::SEL_KEYPRESS;
    ev.code = FXuint(*c);
    ev.text = FX::FXString(c, 1);
    t->handle(t, FXSEL(FX::SEL_KEYPRESS, 0), &ev);
  }
}

void form_host::expectFieldsWhole() const { qv_expectFieldsWhole(form); }

void qv_expectFieldsWhole(fx_form_view* form) {
  FXLabel* status = form->statusLabel();
  EXPECT_GE(status->getHeight(), status->getDefaultHeight()) << "the status line";
  EXPECT_GE(status->getWidth(), status->getDefaultWidth()) << "the status line";
  const FXint contentWidth = form->content()->getWidth();
  int index = 0;
  fx_form_view::field_iterator* it = nullptr;
  for (field_link* f = form->firstField(&it); f; f = form->nextField(it), ++index) {
    FX::FXWindow* w = f->getWidget();
    EXPECT_GE(w->getWidth(), w->getDefaultWidth()) << "field " << index;
    // The text fields are 20 pixels high by design.
    if (!(w->getLayoutHints() & FX::LAYOUT_FIX_HEIGHT)) {
      EXPECT_GE(w->getHeight(), w->getDefaultHeight()) << index;
    }
    if (auto* t = dynamic_cast<FX::FXTextField*>(w)) {
      // The text must fit in the inner width, which is the width minus left and right padding and
      // both borders.
      EXPECT_LE(t->getFont()->getTextWidth(t->getText()),
                t->getWidth() - t->getPadLeft() - t->getPadRight() - 2 * t->getBorderWidth())
          << "field " << index << ": " << t->getText().text();
    }
    FXint x = 0, y = 0;
    // The right edge, measured in the content's coordinates, must lie within the content's width.
    qv_offsetInAncestor(&x, &y, w, form->content());
    EXPECT_LE(x + w->getWidth(), contentWidth) << "field " << index;
  }
  form->endFields(it);
  // A form with no fields fails.
  EXPECT_GT(index, 0);
}

FX::FXWindow* form_host::focused() const {
  FX::FXWindow* w = shell;
  while (w->getFocus()) w = w->getFocus();
  return w;
}

void form_host::keepScreenshot(const std::string& name) const {
  const char* folder = std::getenv("QV_SCREENSHOT_DIR");
  // A screenshot is saved only when QV_SCREENSHOT_DIR is set and non-empty.
  if (folder && *folder) testgui::savePng(shell, std::string(folder) + "/" + name);
}
