// Several fields shown in one grid cell and handled as one: the group
// passes showing, writing and highlighting on to its fields in order, and
// covers the bytes it was given. full_partition_type is the partition type
// byte in hexadecimal beside the combo box of type names, each following
// the other.
#pragma once

#include "editor/core/ptr_list.h"
#include "editor/views/field_link.h"
#include "platform/look/FXZWindow.h"

#include <cstdint>

class fx_partition_type;
class qv_number;

class qv_field_group : public FXZHorizontalFrame, public field_link {
 public:
  qv_field_group(fx_form_view* form, FX::FXComposite* parent, uint32_t offset, uint32_t size, FXuint opts = 0);
  ~qv_field_group() override;

  // Appends a field made as a child of the group.
  void addField(field_link* field);
  field_link* firstField() const;

  // field_link
  FX::FXWindow* getWidget() override { return this; }
  FX::FXWindow* getFocusWidget() override;
  void showValue() override;
  void applyText() override;
  void unhighlight() override;
  void markUnreadable() override;
  void highlight() override;
  uint32_t getSize() override { return size; }
  bool pendingEdit() override;
  // The fields' slots too.
  void setLinked(field_link** slot) override;

 protected:
  qv_field_group() : field_link(nullptr, 0), size(0) {}

  template <class F>
  void each(F f) {
    for (ptr_list_iterator it(fields); it.valid(); it.next()) f(it.currentAs<field_link>());
  }

  // The group's own frame keeps its colours.
  void setBackground(FX::FXColor) override {}
  FX::FXColor normalBackground() override { return 0; }
  void setTextColour(FX::FXColor) override {}
  FX::FXColor normalTextColour() override { return 0; }

  ptr_list fields{false};
  const uint32_t size;
};

class full_partition_type : public qv_field_group {
  FXDECLARE(full_partition_type)
 public:
  enum { ID_HEX = FX::FXHorizontalFrame::ID_LAST, ID_NAME, ID_LAST };

  static constexpr FXint NameColumns = 10;

  // The type byte at offset.
  full_partition_type(fx_form_view* form, FX::FXComposite* parent, uint32_t offset, FXuint opts = 0);

  qv_number* hexField() const { return hex; }
  fx_partition_type* nameField() const { return names; }

  // Typing a type number shows its name; choosing a name puts its number
  // in the hexadecimal field ("0%02xh"). The byte is written when the
  // fields are applied, the number first.
  long onHexChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onNameChosen(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  full_partition_type();

 private:
  qv_number* hex = nullptr;
  fx_partition_type* names = nullptr;
};
