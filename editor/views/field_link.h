// What every field editor of a structure form is to its form: a widget bound
// to a byte range of the cursor's sector, which shows the value stored
// there, writes an edited value back as an undoable edit, is highlighted
// while it lies in the marked block, and tells which bytes it covers.
//
// Deleting a field through its link deletes the whole field editor.
#pragma once

#include "editor/core/qv_object.h"
#include "platform/fxtypes.h"

#include <cstdint>

#include <unicode/ucnv.h>

namespace FX {
class FXWindow;
}

class fx_form_view;
class sector_buffer;
class stddisk;
struct disk_position;

class field_link : public qv_object {
 public:
  // The background of a field inside the marked block and its text there,
  // and the text of a field of an unreadable sector.
  static constexpr FX::FXColor HighlightColor = FXRGB(0, 0, 255);
  static constexpr FX::FXColor HighlightTextColor = FXRGB(255, 255, 255);
  static constexpr FX::FXColor UnreadableColor = FXRGB(255, 0, 0);

  field_link(fx_form_view* form, uint32_t offset);
  ~field_link() override;

  // The field's widget, and the one that takes the keyboard focus.
  virtual FX::FXWindow* getWidget() = 0;
  virtual FX::FXWindow* getFocusWidget() { return getWidget(); }
  // Shows the value from the sector ("?" when it cannot be read), then the
  // linked field shows its own again.
  virtual void showValue() = 0;
  // Writes the shown value when the user changed it and it is valid, else
  // shows the stored value again.
  virtual void applyText() = 0;
  // The normal background, then the text colour of the sector's state.
  virtual void unhighlight();
  // Red text while the cursor's sector cannot be read, the normal text
  // colour otherwise.
  virtual void markUnreadable();
  // The background of the marked block (the text on it white).
  virtual void highlight();
  // The bytes of the field in block ranges (size 0: none).
  virtual uint32_t getOffset() { return offset; }
  virtual uint32_t getSize() = 0;
  // The offset the cursor takes when the field gets the focus.
  virtual uint32_t getCursorOffset() { return offset; }
  // The slot whose field shows its value again after this one showed or
  // wrote its own (null: none).
  virtual void setLinked(field_link** slot) { linked = slot; }

  // The field covers that byte of the sector, or any of a range.
  bool covers(uint32_t sectorOffset);
  bool overlaps(uint32_t first, uint32_t size);
  // The user changed what the field shows and it is not written yet.
  virtual bool pendingEdit() { return edited; }
  // The field in the linked slot shows its value again.
  void refreshLinked();

  fx_form_view* const form;
  const uint32_t offset;
  field_link** linked = nullptr;
  // The user changed the shown value since it was last shown or written.
  bool edited = false;

 protected:
  // The cursor's sector buffer (made when not cached), whether it can be
  // read, the cursor, the converter of the chosen code page, the disk.
  sector_buffer* buffer();
  bool readable();
  const disk_position& editCursor();
  UConverter* converter();
  stddisk* disk();
  // After a write: this field shows the stored value, the linked one too,
  // and every other view of the sector shows the new bytes.
  void written();

  // The widget's colours, as each kind of widget sets them.
  virtual void setBackground(FX::FXColor colour) = 0;
  virtual FX::FXColor normalBackground() = 0;
  virtual void setTextColour(FX::FXColor colour) = 0;
  virtual FX::FXColor normalTextColour() = 0;
};
