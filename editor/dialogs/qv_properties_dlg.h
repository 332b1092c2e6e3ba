// The disk-properties dialog: what the disk engine knows of one disk
// (system name, model, geometry, size, interface and its address), a
// label and a value a row, and an OK button.
#pragma once

#include "platform/look/FXZWindow.h"

#include <cstdint>

class qv_properties_dlg : public FXZDialog {
 public:
  // Selects the disk in the engine and asks it.
  qv_properties_dlg(FX::FXWindow* owner, uint32_t diskId);

  // At least as wide as the title in the application's font.
  FXint getDefaultWidth() override;

  FX::FXVerticalFrame* labelColumn() const { return labels; }
  FX::FXVerticalFrame* valueColumn() const { return values; }

 private:
  void addRow(FXuint label, const FXString& value);

  FX::FXVerticalFrame* labels = nullptr;
  FX::FXVerticalFrame* values = nullptr;
};

// Builds the dialog for the disk, runs it modally centred on the screen and
// deletes it.
void qv_showDiskProperties(FX::FXWindow* owner, uint32_t diskId);
