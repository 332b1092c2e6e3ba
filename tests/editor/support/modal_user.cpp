#include "editor/support/modal_user.h"

#include "platform/support/gui_harness.h"

// The X headers last: their macros (None, ...) clash with names above.
#include <X11/Xlib.h>

FXDEFMAP(timed_look) timed_lookMap[] = {
    FXMAPFUNC(FX::SEL_TIMEOUT, timed_look::ID_LOOK, timed_look::onLook),
};
FXIMPLEMENT(timed_look, FX::FXObject, timed_lookMap, ARRAYNUMBER(timed_lookMap))

namespace {

constexpr int look_every_ms = 10;
constexpr int most_tries = 500;

}  // namespace

timed_look::timed_look(FX::FXApp* app) : app_(app) { app_->addTimeout(this, ID_LOOK, look_every_ms); }

timed_look::~timed_look() {
  if (app_) app_->removeTimeout(this, ID_LOOK);
}

long timed_look::onLook(FX::FXObject*, FX::FXSelector, void*) {
  if (look()) return 1;
  if (++tries_ >= most_tries) {
    tries_ = 0;
    if (!giveUp()) return 1;
  }
  app_->addTimeout(this, ID_LOOK, look_every_ms);
  return 1;
}

modal_user::modal_user(FX::FXApp* app, std::function<bool(FX::FXWindow*)> wanted, action_fn action)
    : timed_look(app), wanted_(std::move(wanted)), action_(std::move(action)) {}

bool modal_user::look() {
  FX::FXWindow* modal = app_->getModalWindow();
  if (modal && modal->shown() && wanted_(modal)) {
    ++seen;
    testgui::pump(app_);
    action_(modal);
    return true;
  }
  // Only a modal window that stays up unanswered counts: the time before
  // the wanted one comes (the test's own work, a dialog that another user
  // answers) may be long on a slow machine.
  if (!modal || modal != waited_under_) restartCount();
  waited_under_ = modal;
  return false;
}

bool modal_user::giveUp() {
  app_->stopModal(0);
  return true;
}

bool activateWindow(FX::FXWindow* top) {
  FX::FXApp* app = top->getApp();
  Display* d = static_cast<Display*>(app->getDisplay());
  XSetInputFocus(d, static_cast<Window>(top->id()), RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  testgui::pump(app);
  return app->getActiveWindow() == top;
}
