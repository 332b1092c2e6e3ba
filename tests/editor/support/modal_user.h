// Plays the user of a modal dialog: once a dialog of the wanted class runs
// its modal loop and is shown, the action is run with it (which answers
// it). A modal window left unanswered for some seconds is stopped, so that
// a test never hangs; the user goes on looking after that.
#pragma once

#include <functional>

#include <fx.h>

// Looks every few milliseconds, from whatever runs the events, until look()
// says it is done; after some seconds of looks counted (see restartCount) it
// gives up (giveUp()), which may go on looking.
class timed_look : public FX::FXObject {
  FXDECLARE(timed_look)
 public:
  enum { ID_LOOK = 1 };
  ~timed_look() override;

  long onLook(FX::FXObject*, FX::FXSelector, void*);

 protected:
  timed_look() = default;
  explicit timed_look(FX::FXApp* app);
  // True: done, no more looks.
  virtual bool look() { return true; }
  // True: the looks go on, counted afresh.
  virtual bool giveUp() { return false; }
  // The seconds before giving up count from the next look.
  void restartCount() { tries_ = 0; }

  FX::FXApp* app_ = nullptr;

 private:
  int tries_ = 0;
};

class modal_user : public timed_look {
 public:
  using action_fn = std::function<void(FX::FXWindow*)>;

  // Looks for a modal window for which `wanted` holds.
  modal_user(FX::FXApp* app, std::function<bool(FX::FXWindow*)> wanted, action_fn action);

  int seen = 0;

 protected:
  bool look() override;
  bool giveUp() override;

 private:
  std::function<bool(FX::FXWindow*)> wanted_;
  action_fn action_;
  FX::FXWindow* waited_under_ = nullptr;  // compared, never used
};

// Gives a top-level window the keyboard, as a window manager gives it to a
// new dialog; true when the application then counts it as active.
bool activateWindow(FX::FXWindow* top);
