// A partition type byte chosen by its name: a combo box listing every type
// the engine's table names, in type order. A type the table does not name
// shows as "Unknown"; an unreadable sector as "?". A name is shown from its
// first letter, cut at its end where it is wider than the field, however it
// came (the sector's byte, a choice from the list, a key or the wheel).
#pragma once

#include "editor/views/field_link.h"
#include "platform/look/FXComboBox.h"

#include <cstdint>

class fx_partition_type : public FXComboBox, public field_link {
  FXDECLARE(fx_partition_type)
 public:
  enum { ID_TYPE = FXComboBox::ID_LAST, ID_LAST };

  static constexpr FXint VisibleItems = 8;

  fx_partition_type(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXint columns, FXuint opts = 0);

  // Shows the name of a type. The list is filled first when it is empty
  // (it stays empty while only unreadable sectors were shown), so an item
  // is only ever chosen among those the list holds.
  void setType(uint8_t type);

  // As wide as its columns and its arrow button, not as the widest name,
  // whether the list is filled or not.
  FXint getDefaultWidth() override;
  void layout() override;

  // field_link
  FX::FXWindow* getWidget() override { return this; }
  void showValue() override;
  // Writes the type whose name the combo shows, when the user chose one.
  void applyText() override;
  uint32_t getSize() override { return 1; }

  // The user chose a name (the combo's own message, or its group's).
  void chosen() { edited = true; }

  long onCmdType(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  // The combo's own messages that show another name.
  long onNameShown(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onFocusIn(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onFocusOut(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  fx_partition_type();

  // Every named type, in type order.
  void fillTypes();
  // The toolkit's field puts its cursor after the text it is given, and
  // scrolls a text wider than itself so that its end shows: the cursor goes
  // back to the first letter, and the text with it.
  void showFromStart();

  void setBackground(FX::FXColor colour) override { setBackColor(colour); }
  FX::FXColor normalBackground() override;
  void setTextColour(FX::FXColor colour) override { setTextColor(colour); }
  FX::FXColor normalTextColour() override;
};
