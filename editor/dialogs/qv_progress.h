// The progress dialog of the editor's block operations (search, fill,
// paste, block transfers), which run on the GUI thread without an event
// loop of their own: the dialog is modal without a loop, and every step
// lets pending events run, so that windows repaint and Cancel can set the
// caller's flag. At most one exists at a time.
//
// The block operations reach it through the user of the core that the
// application installs (qv_dialog_user).
#pragma once

#include "platform/FXString.h"
#include "platform/dialogs/FXZProgressDialog.h"

#include <cstdint>

class FXButton;

class qv_progress : public FXZProgressDialog {
  FXDECLARE(qv_progress)
 public:
  // The dialog's width in pixels.
  static constexpr FXint Width = 250;

  // Owned by owner (null: no owner), with a centred Cancel button; Cancel
  // (and Escape) set *cancel.
  qv_progress(FX::FXWindow* owner, const FXString& title, bool* cancel);
  qv_progress(FX::FXApp* app, const FXString& title, bool* cancel);

  // Gives the focus to the first child that can take it.
  void create() override;

  FXButton* getCancelButton() const { return cancelButton; }

  long onCmdCancel(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  qv_progress() = default;

 private:
  void addCancelButton();

  bool* cancel = nullptr;
  FXButton* cancelButton = nullptr;
};

// Shows a progress dialog owned by owner (null: none) centred on the screen,
// modal without a loop of its own (no other window takes input meanwhile),
// and lets pending events run; the step count starts at 0.
void qv_beginProgress(FX::FXWindow* owner, const FXString& title, bool* cancel);
// One more step on the bar (full after 100), then pending events run.
void qv_stepProgress();
// "{n} sectors left", then pending events run.
void qv_setProgressText(uint64_t sectorsLeft);
// Hides the dialog and lets pending events run while no other window takes
// input yet, then closes and deletes it.
void qv_endProgress();
// The dialog shown now, or null.
qv_progress* qv_currentProgress();
