// A form view made by view index, over an image drive, in a window of its
// own with a stand-in dispatcher, as the command dispatcher makes it: the
// tests of the structure forms and of the FAT folder view use it, and so do
// their screenshots.
#pragma once

#include "editor/support/editor_fixture.h"

#include <cstdint>
#include <string>

namespace FX {
class FXApp;
class FXMainWindow;
class FXWindow;
}  // namespace FX

class field_link;
class fx_form_view;

class form_host {
 public:
  // The cursor at (sector, offset); the FAT folder's sector is classified
  // before its view is made.
  form_host(FX::FXApp* app, int index, stddisk* disk, uint32_t first, uint32_t count, uint32_t sector, uint32_t offset,
            FXint w = 760, FXint h = 560);
  ~form_host();
  form_host(const form_host&) = delete;
  form_host& operator=(const form_host&) = delete;

  // The first field, in the form's order, that covers the byte (or, for the
  // fields that cover none, whose own offset it is), and the text it shows.
  field_link* field(uint32_t offset) const;
  std::string text(uint32_t offset) const;
  // The text a field shows: a text field's text, "1"/"0" for a check button,
  // a combo box's text.
  static std::string textOf(field_link* field);
  // The text of the label in the grid cell in front of the field's cell.
  static std::string labelOf(field_link* field);
  // The grid cell in front of the one that holds the widget.
  static FX::FXWindow* cellBefore(FX::FXWindow* widget);
  // Types a text into a field as the keyboard does, in place of its text.
  void type(field_link* field, const char* text);
  // qv_expectFieldsWhole of the form.
  void expectFieldsWhole() const;
  // The window at the end of the focus chain.
  FX::FXWindow* focused() const;
  // With QV_SCREENSHOT_DIR set, the window as a PNG file of that name
  // there.
  void keepScreenshot(const std::string& name) const;

  sector_buffer* buffer() { return qv_bufferForPosition(host.cursor); }

  fake_host host;
  FX::FXMainWindow* shell = nullptr;
  fx_form_view* form = nullptr;

 private:
  FX::FXApp* app_;
};

// Every field of the form as wide as it asks to be and, for text fields, as
// wide as the text it shows (nothing squeezed or cut), and inside the
// content; the status line above them as high as its text.
void qv_expectFieldsWhole(fx_form_view* form);
