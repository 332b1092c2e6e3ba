// The save prompt: whether modified sectors are to be written before they
// are left, before a direct write covers them, or before the program ends.
// Yes saves, No (the default button) drops the edits, Cancel (also the
// close box) keeps everything as it is; the caller does what the answer
// says.
#pragma once

#include "editor/core/core_user.h"
#include "platform/look/FXZWindow.h"

#include <vector>

class sector_buffer;

class qv_save_dlg : public FXZDialog {
  FXDECLARE(qv_save_dlg)
 public:
  enum { ID_YES = FX::FXDialogBox::ID_LAST, ID_NO, ID_LAST };

  // The question about one sector.
  qv_save_dlg(FX::FXWindow* owner, sector_buffer* buffer);
  // The question about several, listed one a line as "drive d sector s".
  qv_save_dlg(FX::FXWindow* owner, const std::vector<sector_buffer*>& buffers);

  // SAVE_ANSWER_SAVE, SAVE_ANSWER_DISCARD or SAVE_ANSWER_CANCEL.
  int result() const { return answer; }
  FX::FXButton* defaultButton() const { return noButton; }

  long onCmdAnswer(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  qv_save_dlg() = default;

 private:
  void addButtons();

  int answer = SAVE_ANSWER_CANCEL;
  FX::FXButton* noButton = nullptr;
};

// Runs the question modally (centred on the screen) and answers
// SAVE_ANSWER_*: about one sector, about every cached sector with edits,
// or about the given ones.
int qv_askSaveSector(FX::FXWindow* owner, sector_buffer* buffer);
int qv_askSaveAll(FX::FXWindow* owner);
int qv_askSaveSectors(FX::FXWindow* owner, const std::vector<sector_buffer*>& buffers);
