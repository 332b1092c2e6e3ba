// The pending-operations dialog of the disk application: a confirmed
// cancel goes to the engine (CMD_CANCEL), and during a final step of known
// length a one-second timer advances both bars by the time that passed.
#pragma once

#include "browser/dialogs/FXZPendingDialog.h"

class FXZDaPendingDialog : public FXZPendingDialog {
  FXDECLARE(FXZDaPendingDialog)
 public:
  enum {
    ID_TIMER = FXZPendingDialog::ID_LAST,
    ID_START_TIMER,
    ID_LAST,
  };
  static constexpr FXuint timerInterval = 1000;

  // Milliseconds of a steady clock; replaceable for tests.
  using ClockMs = std::int64_t (*)();
  static ClockMs clockMilliseconds;

  using FXZPendingDialog::FXZPendingDialog;
  ~FXZDaPendingDialog() override;

  // The final step's bars from now on (the step bar's total is its length
  // in milliseconds).
  void startTimer() override;
  // CMD_CANCEL 1 to the engine, the application's final page, then the flag.
  void requestCancel() override;

  bool isTimerRunning() const { return timerRunning; }

  long onCmdStartTimer(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onTimeout(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  FXZDaPendingDialog() = default;

 private:
  FXuint overallBase = 0;
  bool timerRunning = false;
};
