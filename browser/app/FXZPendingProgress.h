// What the application's progress handlers drive in a dialog that shows a
// run of queued engine operations: a description, a bar for the current
// step (or a notice in its place), a bar for the whole run and a Cancel
// button.  The pending-operations dialog implements it; an application
// that runs queued operations stores one in FXZDaApp's pending dialog
// field, and every progress handler then reports there instead of to the
// busy dialog.  GUI thread.
#pragma once

#include "platform/FXString.h"
#include "platform/fxtypes.h"

class FXZPendingProgress {
 public:
  virtual ~FXZPendingProgress() = default;

  virtual bool isShown() const = 0;
  virtual void setDescription(const FXString& text) = 0;
  virtual void setCaption(const FXString& text) = 0;
  virtual void setStepTotal(FXuint total) = 0;
  virtual void setStepProgress(FXuint position) = 0;
  virtual void setOverallTotal(FXuint total) = 0;
  virtual void setOverallProgress(FXuint position) = 0;
  // The step bar, or the "Checking partition..." notice in its place.
  virtual void showProgressPage() = 0;
  virtual void showCheckingPage() = 0;
  // Takes away the cancel confirmation when it is up (a question about the
  // engine comes first).
  virtual void closeConfirmation() = 0;
  virtual bool hasCancelButton() const = 0;
  virtual void setCancelable(FXuint cancelable) = 0;
  virtual void disableCancel() = 0;
  // Advances the bars by elapsed time during a final step of known length;
  // nothing for a dialog without that timer.
  virtual void startTimer() = 0;
};
