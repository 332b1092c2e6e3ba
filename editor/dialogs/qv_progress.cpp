/*
 * Keeps the editor's single progress dialog in file-local state. Begin ends any dialog still
 * shown, then creates, shows and pushes a new one as modal, and blocks input to the other
 * top-level windows, recording each one it blocks. Each step or text change updates the dialog and
 * then drains pending events, so repaints and Cancel get through. End hides the dialog and drains
 * events while the blocks still hold, then pops the modal, unblocks only the recorded windows and
 * deletes the dialog. Cancel only sets the caller's flag; the dialog stays until end is called.
 */
#include "editor/dialogs/qv_progress.h"

#include "platform/look/FXButton.h"
#include "platform/look/FXZApp.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <vector>

// The close box is routed to the same handler as Cancel, so it also only sets the flag.
FXDEFMAP(qv_progress) qv_progressMap[] = {
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL, qv_progress::onCmdCancel),
    FXMAPFUNC(FX::SEL_CLOSE, 0, qv_progress::onCmdCancel),
};

FXIMPLEMENT(qv_progress, FXZProgressDialog, qv_progressMap, ARRAYNUMBER(qv_progressMap))

namespace {

constexpr FXuint progress_decorations = FX::DECOR_TITLE | FX::DECOR_CLOSE | FX::DECOR_BORDER;

struct progress_state {
  qv_progress* dialog = nullptr;
  FXuint steps = 0;
  // The top-level windows kept from input while the dialog is shown.
  std::vector<FX::FXWindow*> blocked;
};

progress_state state;

FX::FXApp* application() { return FX::FXApp::instance(); }

void runPendingEvents() {
  if (FX::FXApp* app = application()) app->runWhileEvents();
}

void blockOtherWindows(FXZApp* app, FX::FXWindow* dialog) {
  FX::FXWindow* root = app->getRootWindow();
  if (!root) return;
  for (FX::FXWindow* top = root->getFirst(); top; top = top->getNext()) {
    // Windows without a native id and windows already blocked are skipped, so end unblocks only
    // what this call blocked.
    if (top == dialog || !top->id() || app->isInputBlocked(top)) continue;
    app->setInputBlocked(top, true);
    state.blocked.push_back(top);
  }
}

}  // namespace

qv_progress::qv_progress(FX::FXWindow* owner, const FXString& title, bool* c)
    : FXZProgressDialog(owner, title, progress_decorations, 0, 0, Width, 0), cancel(c) {
  addCancelButton();
}

qv_progress::qv_progress(FX::FXApp* app, const FXString& title, bool* c)
    : FXZProgressDialog(app, title, progress_decorations, 0, 0, Width, 0), cancel(c) {
  addCancelButton();
}

void qv_progress::addCancelButton() {
  FX::FXComposite* place = this;
  // The button goes into the first composite child in sibling order, or into the dialog itself
  // when there is none.
  for (FX::FXWindow* child = getFirst(); child; child = child->getNext()) {
    if (child->isComposite()) {
      place = static_cast<FX::FXComposite*>(child);
      break;
    }
  }
  cancelButton =
      new FXButton(place, catalogString(MSG_DIALOG_CANCEL), nullptr, this, FX::FXDialogBox::ID_CANCEL,
                   FXuint(FX::FRAME_RAISED) | FX::FRAME_THICK | FX::LAYOUT_CENTER_X, 0, 0, 0, 0, 30, 30, 2, 2);
}

void qv_progress::create() {
  FXZProgressDialog::create();
  // The first child that reports it can focus wins; the Cancel button is the fallback.
  for (FX::FXWindow* child = getFirst(); child; child = child->getNext()) {
    if (child->canFocus()) {
      child->setFocus();
      return;
    }
  }
  if (cancelButton) cancelButton->setFocus();
}

long qv_progress::onCmdCancel(FX::FXObject*, FX::FXSelector, void*) {
  // The dialog stays until the operation sees the flag and ends it.
  if (cancel) *cancel = true;
  return 1;
}

qv_progress* qv_currentProgress() { return state.dialog; }

void qv_beginProgress(FX::FXWindow* owner, const FXString& title, bool* cancel) {
  FX::FXApp* app = application();
  if (!app) return;
  // A dialog still shown is ended first, so the state holds one dialog and one list of blocked
  // windows at a time.
  qv_endProgress();
  state.dialog = owner ? new qv_progress(owner, title, cancel) : new qv_progress(app, title, cancel);
  state.dialog->create();
  state.dialog->show(FX::PLACEMENT_SCREEN);
  if (FXZApp* own = FXZApp::of(app)) {
    own->pushModal(state.dialog);
    blockOtherWindows(own, state.dialog);
  }
  state.steps = 0;
  runPendingEvents();
  app->flush();
}

void qv_stepProgress() {
  if (!state.dialog) return;
  // The count starts at 0 in begin and rises by one on each call, so the tenth step sets progress
  // 10.
  state.dialog->setProgress(++state.steps);
  runPendingEvents();
}

void qv_setProgressText(uint64_t sectorsLeft) {
  if (!state.dialog) return;
  FXString text;
  text.formatMessage(catalogString(MSG_SECTORS_LEFT), FXFormattable(sectorsLeft));
  state.dialog->setText(text);
  runPendingEvents();
}

void qv_endProgress() {
  qv_progress* dialog = state.dialog;
  if (!dialog) return;
  state.dialog = nullptr;
  // The windows repaint where the dialog was while it still keeps them from
  // input: the operation's command is still running, and a click or a close
  // that came meanwhile must not start another one inside it (the running
  // window's close still counts as the Cancel of what has ended).
  dialog->hide();
  runPendingEvents();
  if (FXZApp* own = FXZApp::of(dialog->getApp())) {
    own->popModal(dialog);
    for (FX::FXWindow* top : state.blocked) own->setInputBlocked(top, false);
  }
  state.blocked.clear();
  dialog->destroy();
  delete dialog;
}
