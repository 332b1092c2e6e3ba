// The question the disk engine puts when it cannot lock a volume: a text
// whose "More" link opens the list of opened files, and one button for
// each choice the options word offers (lock_choices.h), in the order
// Retry, Dismount, Reboot (either form), Choose another disk.  The
// choose-another-disk choice comes with the close box.  Run modally, the
// dialog answers LOCK_ANSWER_*: 0 also when it was closed.
//
// The link sends the dialog's target the dialog's message; the disk
// application answers it with the list of opened files.
#pragma once

#include "platform/FXString.h"
#include "platform/look/FXZWindow.h"

#include <vector>

#include <fx.h>

class FXZTextView;

class FXZDaLockDialog : public FXZDialog {
  FXDECLARE(FXZDaLockDialog)
 public:
  enum {
    ID_LOCK_MORE = FX::FXDialogBox::ID_LAST,
    ID_LOCK_CHOOSE_OTHER,
    ID_LOCK_RETRY,
    ID_LOCK_DISMOUNT,
    ID_LOCK_REBOOT,
    ID_LOCK_CHOICE_LAST = ID_LOCK_CHOOSE_OTHER + 5,
    ID_LAST,
  };

  // Widest the dialog makes itself; the question wraps to fit.
  static constexpr FXint widthLimit = 400;

  FXZDaLockDialog(FX::FXWindow* owner, FXuint flags);

  FXint getDefaultWidth() override;
  FXint getDefaultHeight() override;
  void layout() override;

  FXZTextView* getTextView() const { return textView; }
  // The choice buttons in the order they are shown.
  const std::vector<FX::FXButton*>& getChoiceButtons() const { return buttons; }

  long onCmdMore(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdChoice(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  FXZDaLockDialog() = default;

 private:
  FXint textWidthFor(FXint dialogWidth) const;
  // The question's wrap width and the buttons' heights for a dialog this wide.
  void fitButtons(FXint dialogWidth);

  FXZTextView* textView = nullptr;
  std::vector<FX::FXButton*> buttons;
};
