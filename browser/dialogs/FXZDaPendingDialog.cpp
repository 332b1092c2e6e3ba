/*
 * Extends the pending dialog with a timer that moves the step and overall bars by elapsed time
 * during a final step of known length. Cancel here also cancels the engine. The clock is a
 * replaceable function pointer, and the overall bar's progress at timer start is kept as the base
 * the step's share is added to.
 */
#include "browser/dialogs/FXZDaPendingDialog.h"

#include "browser/app/FXZDaApp.h"
#include "browser/app/engine_link.h"
#include "browser/app/pending_step_list.h"
#include "platform/look/FXProgressBar.h"

#include <chrono>

FXDEFMAP(FXZDaPendingDialog) FXZDaPendingDialogMap[] = {
    FXMAPFUNC(FX::SEL_COMMAND, FXZDaPendingDialog::ID_START_TIMER, FXZDaPendingDialog::onCmdStartTimer),
    FXMAPFUNC(FX::SEL_TIMEOUT, FXZDaPendingDialog::ID_TIMER, FXZDaPendingDialog::onTimeout),
};

FXIMPLEMENT(FXZDaPendingDialog, FXZPendingDialog, FXZDaPendingDialogMap, ARRAYNUMBER(FXZDaPendingDialogMap))

namespace {

std::int64_t steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

FXZDaPendingDialog::ClockMs FXZDaPendingDialog::clockMilliseconds = &steadyMilliseconds;

FXZDaPendingDialog::~FXZDaPendingDialog() {
  if (timerRunning) getApp()->removeTimeout(this, ID_TIMER);
}

void FXZDaPendingDialog::startTimer() { deliver(ID_START_TIMER, nullptr); }

void FXZDaPendingDialog::requestCancel() {
  engine_link::command(CMD_CANCEL, 1);
  if (auto* app = dynamic_cast<FXZDaApp*>(getApp())) app->onOperationsFinished();
  FXZPendingDialog::requestCancel();
}

long FXZDaPendingDialog::onCmdStartTimer(FX::FXObject*, FX::FXSelector, void*) {
  timerStart = clockMilliseconds();
  overallBase = getOverallBar()->getProgress();
  getApp()->addTimeout(this, ID_TIMER, timerInterval);
  timerRunning = true;
  return 1;
}

long FXZDaPendingDialog::onTimeout(FX::FXObject*, FX::FXSelector, void*) {
  const std::int64_t elapsed = clockMilliseconds() - timerStart;
  const FXuint length = getStepBar()->getTotal();
  // The step bar's total is the step's length in milliseconds, and elapsed < length also rules out
  // length 0 before the division. With length 2000, 500 ms elapsed and weight 40, the step bar
  // shows 500 and the overall bar base + 40*500/2000 = base + 10.
  if (!timerStopped && elapsed >= 0 && elapsed < std::int64_t(length)) {
    const auto done = static_cast<FXuint>(elapsed);
    setStepProgress(done);
    const std::uint64_t part = std::uint64_t(pending_step_list::steps().currentWeight()) * done / length;
    setOverallProgress(static_cast<FXuint>(overallBase + part));
  }
  // The timer is re-armed on every tick, including after the step's length has passed.
  getApp()->addTimeout(this, ID_TIMER, timerInterval);
  if (auto* app = dynamic_cast<FXZarvoldApp*>(getApp())) app->runWhileEvents(nullptr);
  return 1;
}
