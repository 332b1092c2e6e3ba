// Plays the user of a modal dialog: once a dialog of the wanted class runs
// its modal loop and is shown, the action is run with it (which answers
// it). Gives up after some seconds by stopping the loop, so that a test
// never hangs.
#pragma once

#include <fx.h>

#include <functional>

class modal_user : public FX::FXObject {
  FXDECLARE(modal_user)
 public:
  enum { ID_LOOK = 1 };
  using action_fn = std::function<void(FX::FXWindow*)>;

  modal_user() = default;
  // Looks for a modal window for which `wanted` holds.
  modal_user(FX::FXApp* app, std::function<bool(FX::FXWindow*)> wanted, action_fn action);
  ~modal_user() override;

  long onLook(FX::FXObject*, FX::FXSelector, void*);

  int seen = 0;

 private:
  FX::FXApp* app_ = nullptr;
  std::function<bool(FX::FXWindow*)> wanted_;
  action_fn action_;
  int tries_ = 0;
};

// Gives a top-level window the keyboard, as a window manager gives it to a
// new dialog; true when the application then counts it as active.
bool activateWindow(FX::FXWindow* top);
