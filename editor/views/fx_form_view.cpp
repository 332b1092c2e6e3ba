/*
 * Implements the base form view: a scroll window whose content frame holds a status label above
 * the grids that derived forms add, with the fields kept in a list in creation order. The adders
 * put a label cell and a field into a grid and append the field. redraw and redrawAt then make the
 * fields show their values, and sectorWritten passes a stored value on to overlapping fields and
 * to other views of the sector. fieldFocused, focusField and quietFocus tie the focus to the
 * cursor without loops. A left-button drag sets dragStartY and dragCurrentY, from which
 * blockFields finds the block of fields, while timers scroll as long as the pointer is outside the
 * viewport.
 */
#include "editor/views/fx_form_view.h"

#include "editor/core/block_clipboard.h"
#include "editor/core/buffer_list.h"
#include "editor/core/sector_buffer.h"
#include "editor/dialogs/qv_messages.h"
#include "editor/dialogs/qv_widgets.h"
#include "editor/views/editor_font.h"
#include "editor/views/field_link.h"
#include "editor/views/fx_logic.h"
#include "editor/views/fx_text.h"
#include "editor/views/qv_number.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXScrollbar.h"

#include <algorithm>
#include <climits>

#include <fx.h>
#include <fxkeys.h>

// Presses, releases and motion arrive both from the form itself (id 0) and from content widgets
// that target it with ID_CONTENT, so each maps twice to one handler.
FXDEFMAP(fx_form_view) fx_form_viewMap[] = {
    FXMAPFUNC(FX::SEL_KEYPRESS, 0, fx_form_view::onKeyPress),
    FXMAPFUNC(FX::SEL_KEYRELEASE, 0, fx_form_view::onKeyRelease),
    FXMAPFUNC(FX::SEL_LEFTBUTTONPRESS, 0, fx_form_view::onContentPress),
    FXMAPFUNC(FX::SEL_LEFTBUTTONPRESS, fx_form_view::ID_CONTENT, fx_form_view::onContentPress),
    FXMAPFUNC(FX::SEL_LEFTBUTTONRELEASE, 0, fx_form_view::onContentRelease),
    FXMAPFUNC(FX::SEL_LEFTBUTTONRELEASE, fx_form_view::ID_CONTENT, fx_form_view::onContentRelease),
    FXMAPFUNC(FX::SEL_MOTION, 0, fx_form_view::onContentMotion),
    FXMAPFUNC(FX::SEL_MOTION, fx_form_view::ID_CONTENT, fx_form_view::onContentMotion),
    FXMAPFUNC(FX::SEL_FOCUSOUT, 0, fx_form_view::onFocusOut),
    FXMAPFUNC(FX::SEL_FOCUS_SELF, 0, fx_form_view::onFocusSelf),
    FXMAPFUNC(FX::SEL_UNGRABBED, 0, fx_form_view::onUngrabbed),
    FXMAPFUNC(FX::SEL_FOCUS_UP, 0, fx_form_view::onFocusUpDown),
    FXMAPFUNC(FX::SEL_FOCUS_DOWN, 0, fx_form_view::onFocusUpDown),
    FXMAPFUNC(FX::SEL_CHORE, FX::FXWindow::ID_AUTOSCROLL, fx_form_view::onAutoScrollChore),
    FXMAPFUNC(FX::SEL_TIMEOUT, fx_form_view::ID_AUTOSCROLL_UP, fx_form_view::onAutoScrollUp),
    FXMAPFUNC(FX::SEL_TIMEOUT, fx_form_view::ID_AUTOSCROLL_DOWN, fx_form_view::onAutoScrollDown),
};

FXIMPLEMENT(fx_form_view, FXZComposite<FX::FXScrollWindow>, fx_form_viewMap, ARRAYNUMBER(fx_form_viewMap))

bool fx_form_view::focusFollowsCursor = true;

namespace {

using form_base = FXZComposite<FX::FXScrollWindow>;

// The vertical scroll step in rows of the fixed font.
constexpr FXint rows_per_line_step = 3;
// Padding in pixels on each side of a header label when addHeader is asked for gaps.
constexpr FXint header_gap = 2;

// The list's walk as the base form does it.
class list_iterator : public fx_form_view::field_iterator {
 public:
  // firstField hands this out behind the opaque field_iterator. nextField casts it back, so every
  // iterator given to nextField or endFields must come from firstField.
  explicit list_iterator(ptr_list& list) : walk(list) {}
  ptr_list_iterator walk;
};

// Labels in front of fields sit at the right of their cell, centred vertically, against the field
// that follows.
FXuint labelOptions() { return FXuint(FX::JUSTIFY_RIGHT) | FX::LAYOUT_RIGHT | FX::LAYOUT_CENTER_Y; }

// With either modifier held, the form's own Return and page handling steps aside and the key goes
// to the base class.
bool controlOrAlt(const FX::FXEvent* event) { return (event->state & (FX::CONTROLMASK | FX::ALTMASK)) != 0; }

// The main keys and the keypad keys both count.
bool isPageUp(FXuint code) { return code == FX::KEY_Page_Up || code == FX::KEY_KP_Page_Up; }
bool isPageDown(FXuint code) { return code == FX::KEY_Page_Down || code == FX::KEY_KP_Page_Down; }
bool isReturn(FXuint code) { return code == FX::KEY_Return || code == FX::KEY_KP_Enter; }

// The toolkit's scroll window makes its own scroll bars; the form takes the
// look's, as thick as those of the hex view, so that the window keeps its
// width for 16 bytes a row whichever view it opened in. They go where the
// toolkit's were, before the corner: the window's content is the child
// after the corner.
void useLookScrollbars(FX::FXScrollBar*& horizontal, FX::FXScrollBar*& vertical, FX::FXWindow* corner,
                       FX::FXComposite* area) {
  // The toolkit's bars are deleted before their replacements are made. The new bars take their
  // places in the pointer members that the scroll window lays out.
  delete horizontal;
  delete vertical;
  horizontal = new FXScrollbar(area, area, FX::FXWindow::ID_HSCROLLED, FX::SCROLLBAR_HORIZONTAL);
  vertical = new FXScrollbar(area, area, FX::FXWindow::ID_VSCROLLED, FX::SCROLLBAR_VERTICAL);
  horizontal->reparent(area, corner);
  vertical->reparent(area, corner);
}

// Shared by the number adders: the label comes first, then the field, so the two fill consecutive
// cells of the grid. The field class is the template argument.
template <class Field>
Field* addNumber(fx_form_view* form, FX::FXComposite* parent, uint32_t offset, const FXString& label,
                 field_link** linked) {
  form->addLabel(parent, label);
  auto* field = new Field(form, offset, parent);
  form->appendField(field, linked);
  return field;
}

}  // namespace

// Builds no widgets and takes no font hold, so holdsFont stays false. The sector_view gets no
// host, disk or cursor, first sector 0 and a count of 1.
fx_form_view::fx_form_view() : sector_view(nullptr, nullptr, 0, 1, nullptr) {}

fx_form_view::fx_form_view(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector,
                           uint32_t sectorCount, disk_position* cursor)
    : form_base(parent, FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_FILL_Y),
      sector_view(host, disk, firstSector, sectorCount, cursor) {
  qv_acquireEditorFont(getApp());
  // Tells the destructor that this constructor took a hold on the editor font, so that release
  // matches acquire.
  holdsFont = true;
  enable();
  useLookScrollbars(horizontal, vertical, corner, this);
  // Every content widget targets the form with ID_CONTENT, so presses on it reach onContentPress.
  // The status label is added first, so it sits above the grids.
  contentFrame = qv_makeVerticalTarget(this, this, ID_CONTENT, FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_FILL_Y);
  status = qv_makeLabelTarget(contentFrame, FXString(), this, ID_CONTENT, FXuint(FX::JUSTIFY_LEFT) | FX::LAYOUT_FILL_X);
  const qv_editor_font* font = qv_editorFont();
  // Until the font is created its row height may be zero, and create sets the steps again.
  // Example: a row height of 16 gives a vertical line step of 48 pixels.
  if (font && font->rowHeight > 0) {
    verticalScrollBar()->setLine(rows_per_line_step * font->rowHeight);
    horizontalScrollBar()->setLine(font->cellWidth);
  }
}

fx_form_view::~fx_form_view() {
  // The autoscroll timers stop first, so that none fires at this form once it is gone.
  sector_view::stopAutoScroll();
  fields.clear();
  // The fields go while the form they report to is still whole.
  delete contentFrame;
  contentFrame = nullptr;
  if (holdsFont) qv_releaseEditorFont();
}

void fx_form_view::create() {
  form_base::create();
  qv_createEditorFont(getApp());
  const qv_editor_font* font = qv_editorFont();
  // Repeated from the constructor, because only after qv_createEditorFont can the row height be
  // known.
  if (font && font->rowHeight > 0) {
    verticalScrollBar()->setLine(rows_per_line_step * font->rowHeight);
    horizontalScrollBar()->setLine(font->cellWidth);
  }
}

// --- the fields ---

field_link* fx_form_view::firstField(field_iterator** it) {
  // The iterator is made on the heap and given to the caller, who must pass it to endFields even
  // when there is no first field.
  auto* walk = new list_iterator(fields);
  *it = walk;
  return walk->walk.valid() ? walk->walk.currentAs<field_link>() : nullptr;
}

field_link* fx_form_view::nextField(field_iterator* it) {
  auto* walk = static_cast<list_iterator*>(it);
  walk->walk.next();
  return walk->walk.valid() ? walk->walk.currentAs<field_link>() : nullptr;
}

void fx_form_view::endFields(field_iterator* it) { delete it; }

namespace {

// Runs f on every field of the form, in its order.
template <class F>
void eachField(fx_form_view* form, F f) {
  fx_form_view::field_iterator* it = nullptr;
  for (field_link* field = form->firstField(&it); field; field = form->nextField(it)) f(field);
  form->endFields(it);
}

}  // namespace

void fx_form_view::focusFirstField() {
  field_iterator* it = nullptr;
  // The walk ends before the focus moves. An empty form leaves the focus where it was.
  field_link* first = firstField(&it);
  endFields(it);
  if (first) focusField(first);
}

field_link* fx_form_view::fieldAt(uint32_t offset) {
  field_link* found = nullptr;
  // eachField cannot stop early, so the !found test keeps the first covering field when fields
  // overlap.
  eachField(this, [&](field_link* f) {
    if (!found && f->covers(offset)) found = f;
  });
  return found;
}

// --- building ---

FX::FXMatrix* fx_form_view::addGrid(FXint columns) {
  return qv_makeMatrixTarget(contentFrame, columns, this, ID_CONTENT);
}

FX::FXHorizontalFrame* fx_form_view::addRow(FX::FXComposite* parent) {
  return qv_makeHorizontalTarget(parent, this, ID_CONTENT);
}

FXLabel* fx_form_view::addLabel(FX::FXComposite* parent, const FXString& text) {
  return qv_makeLabelTarget(parent, text, this, ID_CONTENT, labelOptions());
}

FXLabel* fx_form_view::addCell(FX::FXComposite* parent, const FXString& text) {
  return qv_makeLabelTarget(parent, text, this, ID_CONTENT, FXuint(FX::LAYOUT_CENTER_Y));
}

FXLabel* fx_form_view::addHeader(FX::FXComposite* parent, const FXString& text, bool gaps) {
  const FXint pad = gaps ? header_gap : 0;
  auto* header = new FXLabel(parent, text, nullptr,
                             FXuint(FX::JUSTIFY_CENTER_X) | FX::JUSTIFY_BOTTOM | FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y,
                             0, 0, 0, 0, pad, pad, pad, pad);
  header->setTarget(this);
  header->setSelector(ID_CONTENT);
  return header;
}

qv_number* fx_form_view::addByteDec(FX::FXComposite* parent, uint32_t offset, const FXString& label) {
  return addNumber<qv_number_byte_dec>(this, parent, offset, label, nullptr);
}

qv_number* fx_form_view::addByteHex(FX::FXComposite* parent, uint32_t offset, const FXString& label,
                                    field_link** linked) {
  return addNumber<qv_number_byte_hex>(this, parent, offset, label, linked);
}

qv_number* fx_form_view::addWordDec(FX::FXComposite* parent, uint32_t offset, const FXString& label) {
  return addNumber<qv_number_word_dec>(this, parent, offset, label, nullptr);
}

qv_number* fx_form_view::addWordHex(FX::FXComposite* parent, uint32_t offset, const FXString& label) {
  return addNumber<qv_number_word_hex>(this, parent, offset, label, nullptr);
}

qv_number* fx_form_view::addDwordDec(FX::FXComposite* parent, uint32_t offset, const FXString& label,
                                     field_link** linked) {
  return addNumber<qv_number_dword_dec>(this, parent, offset, label, linked);
}

qv_number* fx_form_view::addDwordHex(FX::FXComposite* parent, uint32_t offset, const FXString& label,
                                     field_link** linked) {
  return addNumber<qv_number_dword_hex>(this, parent, offset, label, linked);
}

qv_number* fx_form_view::addQwordDec(FX::FXComposite* parent, uint32_t offset, const FXString& label) {
  return addNumber<qv_number_qword_dec>(this, parent, offset, label, nullptr);
}

fx_text* fx_form_view::addText(FX::FXComposite* parent, uint32_t length, uint32_t offset, const FXString& label) {
  addLabel(parent, label);
  auto* field = new fx_text(this, offset, parent, length);
  appendField(field);
  return field;
}

fx_logic* fx_form_view::addFlag(FX::FXComposite* parent, uint32_t offset, uint8_t mask, const FXString& label,
                                field_link** linked) {
  auto* field = new fx_logic(this, offset, mask, parent, label);
  appendField(field, linked);
  return field;
}

void fx_form_view::appendField(field_link* field, field_link** linked) {
  // A null field is dropped. setLinked receives linked as given, null included.
  if (!field) return;
  fields.append(field);
  field->setLinked(linked);
}

// --- focus and the cursor ---

void fx_form_view::fieldFocused(field_link* field) {
  // The field gets the keyboard back after a later focus-self even when the cursor does not follow
  // it.
  keyboardTaken(field);
  if (!focusFollowsCursor || !cursor) return;
  // A group's field compares by the widget the program focused.
  const bool quiet = quietFocus && field->getFocusWidget() == quietFocus;
  // Cleared on every focus-in, so only the first focus-in after focusField is quiet.
  quietFocus = nullptr;
  if (quiet) return;
  // Only the offset changes; the disk and the sector stay the cursor's.
  disk_position to = *cursor;
  to.offset = field->getCursorOffset();
  cursor->moveTo(to);
  cursorMoved(field);
}

void fx_form_view::fieldGone(field_link* field) {
  if (keyboardField == field) keyboardField = nullptr;
}

void fx_form_view::focusField(field_link* field) {
  if (!field) return;
  keyboardTaken(field);
  // With focusFollowsCursor off during setFocus, a focus-in delivered at once does not move the
  // cursor. A focus-in delayed until the window gets the focus is caught instead by quietFocus,
  // which stays set.
  const bool follows = focusFollowsCursor;
  focusFollowsCursor = false;
  if (FX::FXWindow* widget = field->getFocusWidget()) {
    quietFocus = widget;
    widget->setFocus();
    // Taken at once (the window has the focus): nothing is left to come.
    if (widget->hasFocus()) quietFocus = nullptr;
  }
  focusFollowsCursor = follows;
  // With a non-null field, makeVisible only scrolls.
  makeVisible(field);
}

void fx_form_view::focusCursorField() {
  if (!cursor) return;
  if (field_link* field = fieldAt(cursor->offset)) {
    focusField(field);
    return;
  }
  // Only in the partition-table form, and only when no field covers the cursor's byte, the form
  // first scrolls to the end of its content.
  if (switcher && switcher->viewIndex() == qv_partition_table_view_index)
    setPosition(getXPosition(), -getContentHeight());
  focusFirstField();
  // No field focus moved the cursor here, so the status is brought up to date directly.
  if (switcher) switcher->updateStatus();
}

void fx_form_view::sectorWritten(field_link* field) {
  // Other fields over the same bytes show them too, unless the user is
  // changing one of them.
  const uint32_t first = field->getOffset(), size = field->getSize();
  eachField(this, [&](field_link* f) {
    if (f != field && f->overlaps(first, size) && !f->pendingEdit()) f->showValue();
  });
  for (ptr_list_iterator it(qv_liveViews()); it.valid(); it.next()) {
    auto* view = it.currentAs<sector_view>();
    // Every other live view of the same disk and sector redraws, whatever its kind. Views without
    // a cursor are skipped.
    if (view != this && view->cursor && view->disk == disk && view->cursor->sector == cursor->sector) view->redraw();
  }
}

// --- layout ---

void fx_form_view::layout() {
  form_base::layout();
  // The base layout runs every time. The rest runs once per creation or resetView, and only once
  // the window exists and a cursor is set.
  if (laidOut || !id() || !cursor) return;
  laidOut = true;
  // The focus given here must not start a change of sector.
  const bool outer = cursorUpdating;
  cursorUpdating = true;
  redraw();
  // The texts just shown size their widgets anew; asked for while the
  // window's own layout runs, that would wait for a change of its size.
  form_base::layout();
  focusCursorField();
  // The caller's flag is restored rather than cleared, for a layout that runs during a cursor
  // update.
  cursorUpdating = outer;
}

// --- blocks ---

bool fx_form_view::fieldExtent(field_link* field, FXint* top, FXint* height) {
  FX::FXWindow* widget = field->getWidget();
  if (!widget || !widget->shown()) return false;
  FXint x = 0, y = 0;
  // top is measured from the content frame, so it compares directly with the drag's content
  // coordinates. A hidden widget has no extent and drops out of band searches.
  qv_offsetInAncestor(&x, &y, widget, contentFrame);
  *top = y;
  *height = widget->getHeight();
  return true;
}

bool fx_form_view::fieldsInBand(FXint y1, FXint y2, field_link** first, field_link** last) {
  *first = *last = nullptr;
  eachField(this, [&](field_link* f) {
    FXint top = 0, height = 0;
    if (!fieldExtent(f, &top, &height)) return;
    // A field is in the band when its span meets [y1, y2], with touching edges included. Example:
    // a field at top 40 with height 20 meets the band 60..90, since 40 <= 90 and 60 >= 60.
    if (top <= y2 && top + height >= y1) {
      if (!*first) *first = f;
      *last = f;
    }
  });
  return *first != nullptr;
}

// The drag can run up or down; min and max put the band in order.
FXint fx_form_view::dragTop() const { return std::min(dragStartY, dragCurrentY); }

FXint fx_form_view::dragBottom() const { return std::max(dragStartY, dragCurrentY); }

bool fx_form_view::blockFields(field_link** first, field_link** last) {
  if (!fieldsInBand(dragTop(), dragBottom(), first, last)) return false;
  // Buttons and computed fields cover no bytes: a band that meets only
  // them (the strip beside a jump button) is no block.
  bool bytes = false;
  bool inside = false;
  // inside is true from first to last in list order, so bytes becomes true when any field of that
  // span covers at least one byte.
  eachField(this, [&](field_link* f) {
    if (f == *first) inside = true;
    if (inside && f->getSize() != 0) bytes = true;
    if (f == *last) inside = false;
  });
  // Both outputs are cleared so that callers see no block.
  if (!bytes) *first = *last = nullptr;
  return bytes;
}

void fx_form_view::redrawBlock() {
  field_link* first = nullptr;
  field_link* last = nullptr;
  const bool block = hasBlock() && blockFields(&first, &last);
  bool inside = false;
  // Each call sets every field to highlighted or unhighlighted, so a shrinking block loses its old
  // highlight. With no block, inside never becomes true and every field is unhighlighted.
  eachField(this, [&](field_link* f) {
    if (block && f == first) inside = true;
    if (inside)
      f->highlight();
    else
      f->unhighlight();
    if (f == last) inside = false;
  });
}

bool fx_form_view::isBlockUnusable() {
  field_link* first = nullptr;
  field_link* last = nullptr;
  // Unusable when no block is marked or when the marked band meets no field of bytes.
  return !(hasBlock() && blockFields(&first, &last));
}

// Without a block of fields the pair is the cursor's own byte: a reversed
// pair holds no bytes, and the block commands refuse it.
void fx_form_view::getBlock(disk_position* out) {
  uint32_t low = cursor->offset, high = cursor->offset;
  field_link* first = nullptr;
  field_link* last = nullptr;
  if (hasBlock() && blockFields(&first, &last)) {
    // Starting from an empty range lets min and max take the first field's bytes. Example: fields
    // at 0x0B of size 2 and at 0x0D of size 1 give low 0x0B and high 0x0D.
    low = UINT32_MAX;
    high = 0;
    bool inside = false;
    eachField(this, [&](field_link* f) {
      if (f == first) inside = true;
      if (inside && f->getSize() != 0) {
        low = std::min(low, f->getOffset());
        high = std::max(high, f->getOffset() + f->getSize() - 1);
      }
      if (f == last) inside = false;
    });
  }
  // init takes the low end, and offset is then set to the high end.
  out->init(cursor->disk, cursor->sector, low);
  out->offset = high;
}

void fx_form_view::getCursor(disk_position* out) {
  // Starts from the base cursor. The offset then moves back to the lowest byte of any
  // byte-covering field that meets the band from the top of the cursor's field to RowBand pixels
  // below it. If the cursor's field is absent or hidden, the base result stands.
  sector_view::getCursor(out);
  field_link* field = fieldAt(cursor->offset);
  FXint top = 0, height = 0;
  if (!field || !fieldExtent(field, &top, &height)) return;
  field_link* first = nullptr;
  field_link* last = nullptr;
  if (!fieldsInBand(top, top + RowBand, &first, &last)) return;
  // Starting from the cursor's offset means the result can only move lower. Example: the cursor at
  // 0x0E with a field of its row at 0x0B gives 0x0B.
  uint32_t lowest = out->offset;
  bool inside = false;
  eachField(this, [&](field_link* f) {
    if (f == first) inside = true;
    if (inside && f->getSize() != 0) lowest = std::min(lowest, f->getOffset());
    if (f == last) inside = false;
  });
  out->offset = lowest;
}

// --- sector_view ---

void fx_form_view::redraw() {
  if (cursor && status) {
    FXString text;
    // The status line shows the cursor's absolute sector.
    qv_absoluteSectorText(text, *cursor);
    status->setText(text);
  }
  // Every field shows its value, then the block highlight is applied again.
  eachField(this, [](field_link* f) { f->showValue(); });
  redrawBlock();
}

void fx_form_view::redrawAt(const disk_position* position) {
  // Only a position on this disk and in the cursor's sector matters. The fields that cover its
  // byte show it again; the others keep their text.
  if (!position || !cursor || position->disk != disk || position->sector != cursor->sector) return;
  eachField(this, [&](field_link* f) {
    if (f->covers(position->offset)) f->showValue();
  });
}

// Zero while the vertical bar is hidden.
int fx_form_view::getScrollbarWidth() { return vertical && vertical->shown() ? vertical->getWidth() : 0; }

void fx_form_view::resetView() {
  // Clearing laidOut makes the layout that recalc brings on show the values and focus the cursor's
  // field again.
  laidOut = false;
  recalc();
}

void fx_form_view::releaseGrab() {
  if (grabbed()) ungrab();
}

void fx_form_view::makeVisible(field_link* field) {
  // A null field means the field at the cursor, which focusCursorField focuses and scrolls into
  // view.
  if (!field) {
    focusCursorField();
    return;
  }
  FX::FXWindow* widget = field->getWidget();
  if (!widget) return;
  FXint x = 0, y = 0;
  qv_offsetInAncestor(&x, &y, widget, this);
  FXint dy = 0, dx = 0;
  // The view scrolls by as much as the bottom overhangs the viewport, but if that would push the
  // top above it, the top is aligned instead, so a widget taller than the viewport shows its top.
  // Example: viewport_h 300, widget at y 280 with height 40 gives dy 20. The horizontal case works
  // the same way.
  if (y + widget->getHeight() > viewport_h) dy = y + widget->getHeight() - viewport_h;
  if (y - dy < 0) dy = y;
  if (x + widget->getWidth() > viewport_w) dx = x + widget->getWidth() - viewport_w;
  if (x - dx < 0) dx = x;
  // Subtracting the overhang from the position moves the content up or left by that much.
  if (dx || dy) setPosition(pos_x - dx, pos_y - dy);
}

void fx_form_view::commitEdits() {
  // Every field, in list order, applies its pending text to the sector.
  eachField(this, [](field_link* f) { f->applyText(); });
}

// --- keys ---

void fx_form_view::stepSector(int direction) {
  if (!cursor) return;
  // The view never steps past either end of the range. The offset is kept, and cursorMoved gets
  // null because no field moved the cursor.
  if (direction < 0 ? cursor->sector <= firstSector : cursor->sector >= lastSector) return;
  disk_position to = *cursor;
  to.sector = direction < 0 ? cursor->sector - 1 : cursor->sector + 1;
  cursor->moveTo(to);
  cursorMoved(nullptr);
}

long fx_form_view::onKeyPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  // Any key press cancels a pending tooltip.
  flags &= ~FLAG_TIP;
  if (!isEnabled() || !event) return 0;
  if (!controlOrAlt(event)) {
    if (isReturn(event->code)) {
      // Return is taken even when there is no command target or jump message, so it never reaches
      // the fields.
      FX::FXObject* target = switcher ? switcher->commandTarget() : nullptr;
      const FXuint message = switcher ? switcher->jumpMessage(QV_JUMP_CURRENT_ENTRY) : 0;
      if (target && message) target->handle(this, FXSEL(FX::SEL_COMMAND, message), nullptr);
      return 1;
    }
    if (isPageUp(event->code) || isPageDown(event->code)) {
      stepSector(isPageUp(event->code) ? -1 : 1);
      return 1;
    }
  }
  // Tab and the arrows move between the fields.
  if (form_base::handle(sender, sel, ptr)) return 1;
  // Modified Page keys that the base did not use scroll the viewport by a page instead of stepping
  // the sector. Page Up adds a page to pos_y.
  if (isPageUp(event->code) || isPageDown(event->code)) {
    const FXint page = verticalScrollBar()->getPage();
    setPosition(pos_x, pos_y + (isPageUp(event->code) ? page : -page));
    return 1;
  }
  return 0;
}

long fx_form_view::onKeyRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  if (!isEnabled() || !event) return 0;
  if (!controlOrAlt(event)) {
    const FXuint code = event->code;
    // Without modifiers, the releases of Return, Up, Down and the Page keys stop here and never
    // reach the base handler.
    if (isReturn(code) || code == FX::KEY_Up || code == FX::KEY_Down || isPageUp(code) || isPageDown(code)) return 1;
  }
  if (form_base::handle(sender, sel, ptr)) return 1;
  return isPageUp(event->code) || isPageDown(event->code) ? 1 : 0;
}

// Focus-up and focus-down are swallowed, so the scroll window's own focus moves never run.
long fx_form_view::onFocusUpDown(FX::FXObject*, FX::FXSelector, void*) { return 1; }

// --- the mouse ---

FX::FXPoint fx_form_view::contentPoint(FX::FXObject* sender, const FX::FXEvent* event) {
  FXint x = event->win_x, y = event->win_y;
  auto* from = dynamic_cast<FX::FXWindow*>(sender);
  if (from && contentFrame && (from == contentFrame || from->isChildOf(contentFrame))) {
    qv_offsetInAncestor(&x, &y, from, contentFrame);
  } else {
    x -= pos_x;
    y -= pos_y;
  }
  // Clamped to the short range of FXPoint, so a far drag saturates instead of wrapping.
  return FX::FXPoint(FXshort(std::clamp(x, SHRT_MIN, SHRT_MAX)), FXshort(std::clamp(y, SHRT_MIN, SHRT_MAX)));
}

long fx_form_view::onContentPress(FX::FXObject* sender, FX::FXSelector, void* ptr) {
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  flags &= ~FLAG_TIP;
  if (!isEnabled() || !event) return 0;
  const FX::FXPoint at = contentPoint(sender, event);
  // The band starts empty at the press point.
  dragStartY = dragCurrentY = at.y;
  // The field that had the focus writes its text as it loses it.
  if (getFocus()) getFocus()->killFocus();
  setFocus();
  // Null means the form itself holds the keyboard, so a later onFocusSelf keeps the focus on the
  // form.
  keyboardTaken(nullptr);
  // The grab keeps motion and release events coming while the pointer is outside the content.
  grab();
  mouseDown = true;
  // Each press drops any earlier block. A new block appears only once the drag meets a field of
  // bytes.
  clearBlock();
  return 1;
}

long fx_form_view::onContentMotion(FX::FXObject* sender, FX::FXSelector, void* ptr) {
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  if (!isEnabled() || !event) return 0;
  // A cursor sector that cannot be read marks nothing, though a drag still swallows its motion.
  if (!cursorReadable()) {
    clearBlock();
    return mouseDown ? 1 : 0;
  }
  if (!mouseDown) return 0;
  const FX::FXPoint at = contentPoint(sender, event);
  // The pointer's y in the viewport: above it the view scrolls up, below it the view scrolls down,
  // and inside it the timers stop.
  const FXint viewportY = at.y + pos_y;
  if (viewportY < 0)
    sector_view::startAutoScroll(AutoScrollDelay, this, ID_AUTOSCROLL_UP);
  else if (viewportY >= viewport_h)
    sector_view::startAutoScroll(AutoScrollDelay, this, ID_AUTOSCROLL_DOWN);
  else
    sector_view::stopAutoScroll();
  // Updated even while autoscrolling, so the band follows the pointer outside the viewport.
  dragCurrentY = at.y;
  markDraggedBlock();
  return 1;
}

void fx_form_view::markDraggedBlock() {
  if (!mouseDown) {
    redrawBlock();
    return;
  }
  field_link* first = nullptr;
  field_link* last = nullptr;
  // beginMark runs only when a block first appears, so that further dragging keeps the block's
  // start.
  const bool fields = blockFields(&first, &last);
  if (fields && !hasBlock())
    beginMark();
  else if (!fields && hasBlock())
    clearBlock();  // back over no field: the selection goes with the block
  redrawBlock();
}

void fx_form_view::endDrag() {
  releaseGrab();
  sector_view::stopAutoScroll();
  mouseDown = false;
}

long fx_form_view::onContentRelease(FX::FXObject*, FX::FXSelector, void*) {
  if (!isEnabled()) return 0;
  endDrag();
  return 1;
}

long fx_form_view::onFocusOut(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  endDrag();
  // The drag ends before the base handles the focus-out, so no grab or timer outlives the focus.
  return form_base::handle(sender, sel, ptr);
}

// The window's commands give the view the focus again when they are done.
// A widget outside the form (the tool bar's encodings) that took the
// keyboard has taken it from the form's fields, which the toolkit then
// forgets: the field that had it takes it back, so that the next keys go
// to it, as they go to the hex view.
long fx_form_view::onFocusSelf(FX::FXObject*, FX::FXSelector, void*) {
  if (!isEnabled()) return 0;
  // If a widget of the form still has the focus, or no field took the keyboard, the form itself
  // takes the focus.
  if (getFocus() || !keyboardField)
    setFocus();
  else
    focusField(keyboardField);
  return 1;
}

long fx_form_view::onUngrabbed(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // A lost grab ends the drag without calling ungrab, since the grab is already gone.
  mouseDown = false;
  sector_view::stopAutoScroll();
  return form_base::handle(sender, sel, ptr);
}

// --- autoscrolling ---

void fx_form_view::scrollBy(FXint dy) {
  const FXint before = pos_y;
  // A positive dy scrolls down. Example: with pos_y at -100, scrollBy(20) asks for -120 and
  // dragCurrentY grows by 20. If the window limits the move, the difference is what it actually
  // moved.
  setPosition(pos_x, pos_y - dy);
  // The pointer stays where it is in the viewport: the content under it
  // moved by what the form scrolled.
  dragCurrentY += before - pos_y;
}

long fx_form_view::onAutoScrollChore(FX::FXObject*, FX::FXSelector, void*) {
  // The queued autoscroll message is sent only when no timer is pending, so the chore and a timer
  // never both take a step.
  if (!autoScrollTimerPending() && autoscrollMessage) handle(this, autoscrollMessage, nullptr);
  return 1;
}

long fx_form_view::onAutoScrollUp(FX::FXObject*, FX::FXSelector, void*) {
  // While a chore is queued, the timer does nothing and does not rearm.
  if (autoScrollChorePending()) return 1;
  scrollBy(-AutoScrollStep);
  markDraggedBlock();
  // The timer rearms only while the button is down. A release or onUngrabbed clears mouseDown and
  // ends the cycle.
  if (mouseDown) sector_view::startAutoScroll(AutoScrollDelay, this, ID_AUTOSCROLL_UP);
  return 1;
}

long fx_form_view::onAutoScrollDown(FX::FXObject*, FX::FXSelector, void*) {
  if (autoScrollChorePending()) return 1;
  scrollBy(AutoScrollStep);
  markDraggedBlock();
  if (mouseDown) sector_view::startAutoScroll(AutoScrollDelay, this, ID_AUTOSCROLL_DOWN);
  return 1;
}
