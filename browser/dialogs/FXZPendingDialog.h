// The progress dialog of a run of queued engine operations: the current
// operation's description (markup), a bar for the current step or, in its
// place, the "Checking partition..." or "Trying to cancel the current
// operation..." notice, a bar for the whole run with an estimate of the
// time left, an optional banner at the left and, with the close box, a
// Cancel button that asks before it cancels.
//
// Its setters may be called from any thread: on the GUI thread they act at
// once; from another thread they are run on the GUI thread through the
// application's GUI-thread calls, the caller waiting, so that they act in
// the order they were made.
//
// Cancel (the button, the close box, Escape) puts up a confirmation that
// is not modal of its own: the operations go on under it while it keeps
// the dialog from other input; Yes calls requestCancel.
#pragma once

#include "browser/app/FXZPendingProgress.h"
#include "platform/FXString.h"
#include "platform/look/FXZWindow.h"

#include <cstdint>

#include <fx.h>

class FXLabel;
class FXProgressBar;
class FXZMessageBox;
class FXZTextView;

class FXZPendingDialog : public FXZDialog, public FXZPendingProgress {
  FXDECLARE(FXZPendingDialog)
 public:
  enum {
    ID_SET_DESCRIPTION = FX::FXDialogBox::ID_LAST,
    ID_SET_STEP_PROGRESS,
    ID_SET_STEP_TOTAL,
    ID_SET_CAPTION,
    ID_SHOW_PAGE,
    ID_SET_OVERALL_PROGRESS,
    ID_SET_OVERALL_TOTAL,
    // Has no effect: the Cancel button is disabled for the final step.
    ID_SET_CANCELABLE,
    ID_CANCEL_ANSWER,
    ID_LAST,
  };
  // The switcher's pages.
  enum : FXuint { PAGE_PROGRESS = 0, PAGE_CHECKING = 1, PAGE_CANCELLING = 2 };

  static constexpr FXint defaultWidth = 370;
  static constexpr FXint defaultHeight = 400;

  // Seconds of a steady clock; replaceable for tests.
  using Clock = std::int64_t (*)();
  static Clock clockSeconds;

  // The x argument is not used: the dialog starts at x 0.
  FXZPendingDialog(FX::FXWindow* owner, const FXString& title, FXuint opts, FXint x, FXint y, FXint w, FXint h,
                   FXint pl, FXint pr, FXint pt, FXint pb, FXint hs, FXint vs);
  ~FXZPendingDialog() override;

  // The text the time-left label shows for an estimate of `seconds`.
  static FXString timeLeftText(double seconds);

  // FXZPendingProgress.
  bool isShown() const override;
  void setDescription(const FXString& text) override;
  void setCaption(const FXString& text) override;
  void setStepTotal(FXuint total) override;
  void setStepProgress(FXuint position) override;
  void setOverallTotal(FXuint total) override;
  void setOverallProgress(FXuint position) override;
  void showProgressPage() override;
  void showCheckingPage() override;
  void closeConfirmation() override;
  bool hasCancelButton() const override { return cancelButton != nullptr; }
  void setCancelable(FXuint cancelable) override;
  void disableCancel() override;
  void startTimer() override {}

  // Sets the cancel flag; the engine's dialog tells the engine first.
  virtual void requestCancel();
  bool isCancelRequested() const { return cancelRequested; }

  // The banner and its children take the colour (when there is a banner).
  void setBannerColor(FX::FXColor color);

  FXint getDefaultWidth() override;
  FXint getDefaultHeight() override;

  FXZTextView* getDescriptionView() const { return description; }
  FXLabel* getCaptionLabel() const { return caption; }
  FXLabel* getTimeLeftLabel() const { return timeLeft; }
  FX::FXSwitcher* getSwitcher() const { return switcher; }
  FXProgressBar* getStepBar() const { return stepBar; }
  FXProgressBar* getOverallBar() const { return overallBar; }
  FX::FXButton* getCancelButton() const { return cancelButton; }
  FXZMessageBox* getConfirmation() const { return confirmation; }
  // The banner at the left, null without its picture.
  FX::FXVerticalFrame* getBanner() const { return banner; }

  long onKeyPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdCancel(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdSetDescription(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdSetStepProgress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdSetStepTotal(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdSetCaption(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdSetOverallProgress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdSetOverallTotal(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdShowPage(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdCancelAnswer(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  FXZPendingDialog() = default;

  // The message `id` with `data` handled on the GUI thread (see above).
  void deliver(FXuint id, void* data);

 private:
  void build();
  void dropConfirmation();

  FXZTextView* description = nullptr;
  FXLabel* timeLeft = nullptr;
  FXLabel* caption = nullptr;
  FXLabel* totalLabel = nullptr;
  FX::FXSwitcher* switcher = nullptr;
  FXProgressBar* stepBar = nullptr;
  FXProgressBar* overallBar = nullptr;
  FX::FXButton* cancelButton = nullptr;
  FX::FXVerticalFrame* banner = nullptr;
  FX::FXIcon* bannerIcon = nullptr;
  FX::FXIcon* logoIcon = nullptr;
  FXZMessageBox* confirmation = nullptr;
  bool confirmationUp = false;
  bool cancelRequested = false;
  std::int64_t startTime = 0;
  std::int64_t lastRefresh = 0;
  double lastEstimate = 0;

 protected:
  // Used by the engine's dialog's timer.
  std::int64_t timerStart = 0;
  bool timerStopped = false;
};
