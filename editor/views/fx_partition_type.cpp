/*
 * Shows a partition type byte as a non-editable combo of the engine's named types. fillTypes
 * appends every named type in type order. itemOfType maps a type to its list item by counting the
 * named types before it. showValue goes through setType, and an unreadable sector shows "?". A
 * choice only sets the edited flag; the byte is written by applyText when the focus leaves. Every
 * handler that changes the shown name calls showFromStart after the toolkit has set the text.
 */
#include "editor/views/fx_partition_type.h"

#include "editor/views/field_values.h"
#include "editor/views/fx_form_view.h"
#include "engine/ptable/partition_types.h"
#include "platform/fxstring_convert.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <fx.h>

FXDEFMAP(fx_partition_type) fx_partition_typeMap[] = {
    FXMAPFUNC(FX::SEL_COMMAND, fx_partition_type::ID_TYPE, fx_partition_type::onCmdType),
    FXMAPFUNC(FX::SEL_FOCUSIN, 0, fx_partition_type::onFocusIn),
    FXMAPFUNC(FX::SEL_FOCUSOUT, 0, fx_partition_type::onFocusOut),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXComboBox::ID_LIST, fx_partition_type::onNameShown),
    FXMAPFUNC(FX::SEL_FOCUS_UP, 0, fx_partition_type::onNameShown),
    FXMAPFUNC(FX::SEL_FOCUS_DOWN, 0, fx_partition_type::onNameShown),
    FXMAPFUNC(FX::SEL_MOUSEWHEEL, FX::FXComboBox::ID_TEXT, fx_partition_type::onNameShown),
};

FXIMPLEMENT(fx_partition_type, FXComboBox, fx_partition_typeMap, ARRAYNUMBER(fx_partition_typeMap))

namespace {

constexpr int type_count = 256;

// The list item of a named type: how many named types come before it.
int itemOfType(uint8_t type) {
  // An unnamed type has no item. If only types 0, 1 and 4 were named, type 4 would be item 2.
  if (!partition_type_name(type)) return -1;
  int item = 0;
  for (int t = 0; t < type; ++t)
    if (partition_type_name(uint8_t(t))) ++item;
  return item;
}

}  // namespace

fx_partition_type::fx_partition_type() : field_link(nullptr, 0) {}

fx_partition_type::fx_partition_type(fx_form_view* f, uint32_t o, FX::FXComposite* parent, FXint columns, FXuint opts)
    : FXComboBox(parent, columns, this, ID_TYPE, opts | FX::COMBOBOX_STATIC | FX::FRAME_SUNKEN | FX::FRAME_THICK),
      field_link(f, o) {
  setNumVisible(VisibleItems);
  // The list stays empty for an unreadable sector; setType fills it on the first readable one.
  if (readable()) fillTypes();
}

FXint fx_partition_type::getDefaultWidth() {
  // The toolkit's combo grows to its widest item; this one keeps the width
  // of its columns, whatever names the list holds (none while only
  // unreadable sectors were shown).
  return field->getDefaultWidth() + button->getDefaultWidth() + (border << 1);
}

void fx_partition_type::layout() {
  // The pane is widened only after the base layout has sized it, and it is never narrowed below
  // the toolkit's width.
  FXComboBox::layout();
  // The list drops down as wide as its longest name.
  if (pane->getDefaultWidth() > pane->getWidth()) pane->resize(pane->getDefaultWidth(), pane->getHeight());
}

void fx_partition_type::fillTypes() {
  for (int t = 0; t < type_count; ++t)
    if (const char* name = partition_type_name(uint8_t(t))) appendItem(name);
}

FX::FXColor fx_partition_type::normalBackground() { return getApp()->getBackColor(); }

FX::FXColor fx_partition_type::normalTextColour() { return getApp()->getForeColor(); }

void fx_partition_type::showFromStart() {
  field->setAnchorPos(0);
  field->setCursorPos(0);
  field->makePositionVisible(0);
}

void fx_partition_type::setType(uint8_t type) {
  // Without this, an empty list would put every type under the unknown text.
  if (getNumItems() == 0) fillTypes();
  const int item = itemOfType(type);
  // The upper bound keeps setCurrentItem within the list even when the list was filled with fewer
  // items than itemOfType counts.
  if (item >= 0 && item < getNumItems()) {
    setCurrentItem(item);
  } else {
    // No item is current, so the text can hold the unknown-type message, which is no list item.
    setCurrentItem(-1);
    setText(toFox(catalogString(MSG_UNKNOWN_TYPE)));
  }
  showFromStart();
}

void fx_partition_type::showValue() {
  if (readable())
    setType(uint8_t(qv_readValue(buffer(), offset, 1)));
  else
    setText("?");
  // Showing the stored value discards a pending choice.
  edited = false;
  refreshLinked();
}

void fx_partition_type::applyText() {
  if (!edited) return;
  // The combo's text is mapped back to a type. A negative result or a failed write puts the stored
  // value back on show.
  const int type = qv_partitionTypeByName(getText().text());
  if (type >= 0 && qv_writeValue(buffer(), editCursor(), offset, 1, uint64_t(type)))
    written();
  else
    showValue();
}

long fx_partition_type::onCmdType(FX::FXObject*, FX::FXSelector, void*) {
  // Writing waits for onFocusOut.
  chosen();
  return 1;
}

long fx_partition_type::onNameShown(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // The toolkit sets the new text first; only then can the cursor be moved back to its start.
  const long handled = FXComboBox::handle(sender, sel, ptr);
  showFromStart();
  return handled;
}

long fx_partition_type::onFocusIn(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  const long handled = FXComboBox::handle(sender, sel, ptr);
  form->fieldFocused(this);
  return handled;
}

long fx_partition_type::onFocusOut(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // The pending choice is written before the base handler takes the focus away.
  applyText();
  return FXComboBox::handle(sender, sel, ptr);
}
