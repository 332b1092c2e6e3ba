// The go-to dialog: a sector by its absolute number or by cylinder, head
// and sector, the two kept in step as the user types (goto_address.h). OK
// is offered only for a sector of the opened range.
#pragma once

#include "editor/core/disk_position.h"
#include "editor/dialogs/goto_address.h"
#include "platform/look/FXZWindow.h"

#include <cstdint>

class FXButton;

class qv_goto_dlg : public FXZDialog {
  FXDECLARE(qv_goto_dlg)
 public:
  enum { ID_ABSOLUTE = FX::FXDialogBox::ID_LAST, ID_CYLINDER, ID_HEAD, ID_SECTOR, ID_HELP, ID_LAST };

  // The range first..last of the cursor's disk; the absolute field starts
  // with the cursor's sector.
  qv_goto_dlg(FX::FXWindow* owner, const disk_position& cursor, uint32_t firstSector, uint32_t lastSector);

  // The absolute field takes the focus.
  void create() override;

  // After OK: the chosen sector, offset 0, hex pane, high digit.
  void result(disk_position* out) const;

  FX::FXTextField* absoluteField() const { return absolute; }
  FX::FXTextField* cylinderField() const { return cylinder; }
  FX::FXTextField* headField() const { return head; }
  FX::FXTextField* sectorField() const { return sector; }
  FXButton* okButton() const { return ok; }

  long onChangedAbsolute(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onChangedChs(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdEnter(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdHelp(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;

 protected:
  qv_goto_dlg() = default;

 private:
  void showAddress();
  void showAbsolute();

  stddisk* disk = nullptr;
  goto_address address;
  FX::FXTextField* absolute = nullptr;
  FX::FXTextField* cylinder = nullptr;
  FX::FXTextField* head = nullptr;
  FX::FXTextField* sector = nullptr;
  FXButton* ok = nullptr;
};

// Runs the go-to dialog modally, centred on the screen; true when it was
// accepted, with the target in *target.
bool qv_runGoto(FX::FXWindow* owner, const disk_position& cursor, uint32_t firstSector, uint32_t lastSector,
                disk_position* target);
