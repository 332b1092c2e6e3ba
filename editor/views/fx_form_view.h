// The base of the views that show the cursor's sector as a form of named
// fields: a scrolled window holding a status line ("Absolute sector ...")
// and, below it, grids of labels and field editors, each field bound to
// bytes of the sector. The form keeps its fields in creation order and
// drives them: every field shows its value at each redraw, edited texts go
// into the sector before any command runs, the fields of a marked block
// are highlighted, the focused field is the cursor, and a vertical drag of
// the mouse marks the fields it crosses as a block.
//
// A derived form builds its grids with the adders in its constructor.
// Return asks the window to jump through the partition entry under the
// cursor, Page Up and Page Down move to the previous and next sector of the
// range. The first layout gives the focus to the field at the cursor.
#pragma once

#include "editor/core/ptr_list.h"
#include "editor/core/sector_view.h"
#include "platform/FXString.h"
#include "platform/look/FXZWindow.h"

#include <cstdint>

class FXLabel;
class field_link;
class fx_logic;
class fx_text;
class qv_number;

class fx_form_view : public FXZComposite<FX::FXScrollWindow>, public sector_view {
  FXDECLARE(fx_form_view)
 public:
  enum {
    // Presses, drags and releases on the content, its grids and labels.
    ID_CONTENT = FX::FXScrollWindow::ID_LAST,
    // The autoscroll timers, up and down.
    ID_AUTOSCROLL_UP,
    ID_AUTOSCROLL_DOWN,
    ID_LAST
  };

  // Autoscrolling while the mouse drags beyond the viewport: a step of
  // AutoScrollStep pixels every AutoScrollDelay ms.
  static constexpr FXuint AutoScrollDelay = 40;
  static constexpr FXint AutoScrollStep = 20;
  // The band below the top of the cursor's field that decides its grid row.
  static constexpr FXint RowBand = 10;

  // Fills its parent; host and cursor are the command dispatcher's.
  fx_form_view(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector,
               uint32_t sectorCount, disk_position* cursor);
  ~fx_form_view() override;

  // --- the fields, in creation order ---
  class field_iterator {
   public:
    virtual ~field_iterator() = default;
  };
  // Starts a walk over the fields (*it is set) and gives the first; null
  // when there are none. endFields ends the walk and frees the iterator.
  virtual field_link* firstField(field_iterator** it);
  virtual field_link* nextField(field_iterator* it);
  virtual void endFields(field_iterator* it);
  // Gives the focus to the first field and scrolls it into view, without
  // moving the cursor.
  virtual void focusFirstField();

  // --- building a form ---
  // A grid of `columns` columns (filled by columns) in the content.
  FX::FXMatrix* addGrid(FXint columns);
  // A row of widgets in one grid cell.
  FX::FXHorizontalFrame* addRow(FX::FXComposite* parent);
  // The label in front of a field (at the right of its cell), a plain
  // label (separators, empty cells), a column header filling its cell.
  FXLabel* addLabel(FX::FXComposite* parent, const FXString& text);
  FXLabel* addCell(FX::FXComposite* parent, const FXString& text);
  FXLabel* addHeader(FX::FXComposite* parent, const FXString& text, bool gaps = true);
  // A label cell and a field: numbers by width and base, with the widths
  // in characters the forms use.
  qv_number* addByteDec(FX::FXComposite* parent, uint32_t offset, const FXString& label);
  qv_number* addByteHex(FX::FXComposite* parent, uint32_t offset, const FXString& label, field_link** linked = nullptr);
  qv_number* addWordDec(FX::FXComposite* parent, uint32_t offset, const FXString& label);
  qv_number* addWordHex(FX::FXComposite* parent, uint32_t offset, const FXString& label);
  qv_number* addDwordDec(FX::FXComposite* parent, uint32_t offset, const FXString& label,
                         field_link** linked = nullptr);
  qv_number* addDwordHex(FX::FXComposite* parent, uint32_t offset, const FXString& label,
                         field_link** linked = nullptr);
  qv_number* addQwordDec(FX::FXComposite* parent, uint32_t offset, const FXString& label);
  // A text of `length` bytes filled with blanks (the structures' names).
  fx_text* addText(FX::FXComposite* parent, uint32_t length, uint32_t offset, const FXString& label);
  // A bit of a byte as a check button whose text is the label (no label
  // cell).
  fx_logic* addFlag(FX::FXComposite* parent, uint32_t offset, uint8_t mask, const FXString& label, field_link** linked);
  // Takes a field the form made itself into the field list.
  void appendField(field_link* field, field_link** linked = nullptr);

  FX::FXVerticalFrame* content() const { return contentFrame; }
  FXLabel* statusLabel() const { return status; }

  // --- focus and the cursor ---
  // While set (the default), a field that takes the focus moves the cursor
  // to itself; the program clears it while it moves the focus itself.
  static bool focusFollowsCursor;
  // A field took the focus.
  void fieldFocused(field_link* field);
  // A field's widget took the keyboard: it gets it back when the form is
  // asked to take the focus after another window of the main window (the
  // tool bar's encodings) had it.
  void keyboardTaken(field_link* field) { keyboardField = field; }
  // A field goes: the form keeps no pointer to it.
  void fieldGone(field_link* field);
  // Gives the field the focus without moving the cursor, and scrolls it in.
  void focusField(field_link* field);
  // The first field that covers that byte of the sector, or null.
  field_link* fieldAt(uint32_t offset);
  // A field stored its value: the other fields over its bytes and the
  // other views of the sector show it.
  void sectorWritten(field_link* field);
  // The first and the last field of the marked block (in list order);
  // false when the block holds no field that covers bytes.
  bool blockFields(field_link** first, field_link** last);
  // The vertical extent of a field in content coordinates; false when its
  // widget is not shown.
  bool fieldExtent(field_link* field, FXint* top, FXint* height);
  // The vertical extent of the block being dragged, in content coordinates.
  FXint dragTop() const;
  FXint dragBottom() const;

  bool canFocus() const override { return true; }
  void create() override;
  // The first layout shows the values and gives the focus to the field at
  // the cursor.
  void layout() override;

  // --- sector_view ---
  void redraw() override;
  void redrawBlock() override;
  void redrawAt(const disk_position* position) override;
  int getScrollbarWidth() override;
  bool isBlockUnusable() override;
  void resetView() override;
  void releaseGrab() override;
  FX::FXWindow* getWindow() override { return this; }
  void redrawCursor(bool) override {}
  void redrawCursorAll(bool) override {}
  void makeVisible(field_link* field) override;
  void commitEdits() override;
  void getBlock(disk_position* out) override;
  void getCursor(disk_position* out) override;

  long onKeyPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onKeyRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onContentPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onContentRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onContentMotion(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onFocusOut(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onFocusSelf(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUngrabbed(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onFocusUpDown(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onAutoScrollChore(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onAutoScrollUp(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onAutoScrollDown(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

  // The block dragged with the mouse, in content coordinates.
  FXint dragStartY = 0;
  FXint dragCurrentY = 0;
  // The first layout since creation or resetView has run.
  bool laidOut = false;

 protected:
  fx_form_view();

  // The point of a mouse event in content coordinates: events of the form
  // itself are in its own, those its content and labels pass on in theirs.
  FX::FXPoint contentPoint(FX::FXObject* sender, const FX::FXEvent* event);
  // The fields from the first to the last whose extent meets [y1, y2].
  bool fieldsInBand(FXint y1, FXint y2, field_link** first, field_link** last);
  // Focus to the field at the cursor; in the partition-table form, when
  // there is none, the form scrolls to its end and focusFirstField runs.
  void focusCursorField();
  // The previous or next sector of the range, with the offset kept.
  void stepSector(int direction);
  void scrollBy(FXint dy);
  // The drag's band marks a block when it meets a field of bytes, and none
  // otherwise.
  void markDraggedBlock();
  void endDrag();

 private:
  FX::FXVerticalFrame* contentFrame = nullptr;
  FXLabel* status = nullptr;
  ptr_list fields{false};
  bool holdsFont = false;
  // The widget the program gave the focus while its window had none: its
  // focus-in, which the toolkit delivers when the window gets the focus,
  // moves nothing.
  FX::FXWindow* quietFocus = nullptr;
  // The field that had the keyboard last, null while the form itself has
  // it (after a press on its labels).
  field_link* keyboardField = nullptr;
};
