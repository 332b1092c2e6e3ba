/*
 * Groups fields in one horizontal frame, four pixels apart, and passes each field_link call on to
 * the fields in the order they were added. full_partition_type keeps its hex number and its name
 * combo in step through two message handlers. The number also refreshes the combo each time it
 * shows the stored byte again.
 */
#include "editor/views/qv_field_group.h"

#include "editor/views/field_values.h"
#include "editor/views/fx_partition_type.h"
#include "editor/views/qv_number.h"
#include "platform/fxstring_convert.h"
#include "platform/number_text.h"

#include <cstdio>

#include <fx.h>

namespace {

constexpr FXint group_spacing = 4;

}  // namespace

qv_field_group::qv_field_group(fx_form_view* f, FX::FXComposite* parent, uint32_t o, uint32_t n, FXuint opts)
    : FXZHorizontalFrame(parent, opts, 0, 0, 0, 0, 0, 0, 0, 0, group_spacing, group_spacing),
      field_link(f, o),
      size(n) {}

qv_field_group::~qv_field_group() { fields.clear(); }

void qv_field_group::addField(field_link* field) {
  if (field) fields.append(field);
}

field_link* qv_field_group::firstField() const { return static_cast<field_link*>(fields.first()); }

FX::FXWindow* qv_field_group::getFocusWidget() {
  field_link* first = firstField();
  return first ? first->getFocusWidget() : this;
}

void qv_field_group::showValue() {
  each([](field_link* f) { f->showValue(); });
}
void qv_field_group::applyText() {
  each([](field_link* f) { f->applyText(); });
}
void qv_field_group::unhighlight() {
  each([](field_link* f) { f->unhighlight(); });
}
void qv_field_group::markUnreadable() {
  each([](field_link* f) { f->markUnreadable(); });
}
void qv_field_group::highlight() {
  each([](field_link* f) { f->highlight(); });
}

// Stops asking the remaining fields once one of them reports a pending edit.
bool qv_field_group::pendingEdit() {
  bool pending = false;
  each([&pending](field_link* f) { pending = pending || f->pendingEdit(); });
  return pending;
}

void qv_field_group::setLinked(field_link** slot) {
  field_link::setLinked(slot);
  each([slot](field_link* f) { f->setLinked(slot); });
}

// --- the partition type in both forms ---

FXDEFMAP(full_partition_type) full_partition_typeMap[] = {
    FXMAPFUNC(FX::SEL_CHANGED, full_partition_type::ID_HEX, full_partition_type::onHexChanged),
    FXMAPFUNC(FX::SEL_COMMAND, full_partition_type::ID_NAME, full_partition_type::onNameChosen),
};

// FOX's message map sends changes of the number (ID_HEX) to onHexChanged and commands of the combo
// (ID_NAME) to onNameChosen.
FXIMPLEMENT(full_partition_type, qv_field_group, full_partition_typeMap, ARRAYNUMBER(full_partition_typeMap))

namespace {

constexpr FXint hex_width = 4;

// The type number of the pair. Whenever it shows the stored byte again (a
// refused text too, left by the keyboard or applied by a command) the name
// beside it shows that byte's name, not that of a number typed on the way.
class partition_type_number : public qv_number_byte_hex {
 public:
  partition_type_number(fx_form_view* f, uint32_t o, FX::FXComposite* parent, fx_partition_type* const* name)
      : qv_number_byte_hex(f, o, parent, 0, hex_width), name_(name) {}

  void showValue() override {
    qv_number_byte_hex::showValue();
    // name_ points at the group's names member, which is still null while the number is being
    // built, so an early showValue finds no combo to refresh.
    if (*name_) (*name_)->showValue();
  }

 private:
  fx_partition_type* const* name_;
};

}  // namespace

// FOX's FXIMPLEMENT needs a default constructor for its object factory.
full_partition_type::full_partition_type() = default;

full_partition_type::full_partition_type(fx_form_view* f, FX::FXComposite* parent, uint32_t o, FXuint opts)
    : qv_field_group(f, parent, o, 1, opts) {
  // The number is made before names exists, so it is given the member's address rather than its
  // value.
  hex = new partition_type_number(f, o, this, &names);
  hex->setTarget(this);
  hex->setSelector(ID_HEX);
  names = new fx_partition_type(f, o, this, NameColumns);
  names->setTarget(this);
  names->setSelector(ID_NAME);
  addField(hex);
  addField(names);
}

long full_partition_type::onHexChanged(FX::FXObject*, FX::FXSelector, void*) {
  // The text now differs from the byte, so it is marked edited whether or not it parses.
  hex->edited = true;
  FXulong value = 0;
  // Text that does not parse, or that is above 0xFF, leaves the combo's type as it was.
  if (parseNumber(value, fromFox(hex->getText()), 10) && value <= 0xFF) names->setType(uint8_t(value));
  return 1;
}

long full_partition_type::onNameChosen(FX::FXObject*, FX::FXSelector, void* ptr) {
  // The chosen name comes in ptr when the sender passes one, and otherwise from the combo's own
  // text.
  const FX::FXString shown = ptr ? FX::FXString(static_cast<const char*>(ptr)) : names->getText();
  char text[8];
  // Example: type 83h gives the text 083h, with the leading 0 and the trailing h.
  std::snprintf(text, sizeof text, "0%02xh", unsigned(qv_findPartitionTypeByName(shown.text())));
  hex->setText(text);
  hex->edited = true;
  return 1;
}
